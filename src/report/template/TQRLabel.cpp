#include "TQRLabel.h"

#include "CaptionLines.h"
#include "TQRBand.h"
#include "TextMeasure.h"

#include <algorithm>

using namespace tavelo::report;

namespace {

// Label heights are set on the screen, whatever the output device.
const ScreenDevice& Screen() {
    static const ScreenDevice screen;
    return screen;
}

// A line is printed if its bottom lies at most this far below the box (tenths of a millimetre).
constexpr double kBottomTolerance = 1.0;
constexpr double kEpsilon = 1e-6;

}  // namespace

TQRLabel::TQRLabel(std::string name) : TQRPrintable(std::move(name)) {}

void TQRLabel::SetCaption(std::string caption) {
    const LayoutInputs now = Inputs();
    // The layout due for the last caption is done first unless this one undoes all of it: the
    // same inputs, and no centring of an auto-sized label, whose place moves by each layout's
    // rounding.
    if (due_ && !(*due_ == now && !(now.autoSize && now.alignment == TAlignment::taCenter))) Settle();
    caption_ = std::move(caption);
    due_ = now;
}

void TQRLabel::Settle() const {
    if (!due_) return;
    // Only the layout's results change, which every reader asks for through here.
    auto& self = const_cast<TQRLabel&>(*this);
    const LayoutInputs inputs = *self.due_;
    self.due_.reset();
    self.LayOut(inputs);
}

void TQRLabel::Relayout() {
    const LayoutInputs now = Inputs();
    // The same layout twice over is the layout once.
    if (due_ && *due_ != now) Settle();
    due_.reset();
    LayOut(now);
}

ReportFont TQRLabel::Font() const {
    // A label not yet on a band falls back to its own font, even with ParentFont set.
    ReportFont font = ParentFont && Parent() ? Parent()->Font() : font_;
    font.pointSize = FontSize;
    return font;
}

void TQRLabel::SetFont(const ReportFont& font) {
    font_ = font;
    ParentFont = false;
}

void TQRLabel::LayOut(const LayoutInputs& inputs) {
    const ReportFont& font = inputs.font;
    lines_ = CaptionLines(caption_, font, inputs.wordWrap && !inputs.autoSize, Width());
    if (inputs.autoSize) {
        int width = 0;
        for (const std::string& line : lines_) width = std::max(width, TextMeasure::Width(font, line) + 1);
        const int change = Width() - width;
        switch (inputs.alignment) {
        case TAlignment::taLeftJustify: MoveHorizontally(0, width); break;
        case TAlignment::taRightJustify: MoveHorizontally(change, width); break;
        case TAlignment::taCenter: MoveHorizontally(change / 2, width); break;
        }
    }
    const int lowest = Screen().Metrics(font).height() + 1;
    if (Height() < lowest) SetHeightPixels(lowest);
}

int TQRLabel::LineOffset(int lineWidth) const {
    switch (Alignment) {
    case TAlignment::taRightJustify: return Width() - lineWidth;
    case TAlignment::taCenter: return (Width() - lineWidth) / 2;
    case TAlignment::taLeftJustify: break;
    }
    return 0;
}

void TQRLabel::Print(PrintContext& ctx) {
    Relayout();
    // Taken after Relayout, which may have moved or resized the label.
    const RectT box = BoxOn(ctx);
    if (!Transparent) ctx.page.ops.emplace_back(FillRect{box, Color});
    const ReportFont font = Font();
    const LineMetrics metrics = ctx.device.Metrics(font);
    const double pitch = ctx.device.DevicePixelsToTenths(metrics.height());
    const double ascent = ctx.device.DevicePixelsToTenths(metrics.ascent);
    double lineTop = box.top;
    for (const std::string& line : lines_) {
        // With a box 50 high and a pitch of 42, the first line ends at 42 and prints; the second
        // would end at 84, past 51, and ends the loop.
        if (lineTop + pitch > box.bottom() + kBottomTolerance + kEpsilon) break;
        if (!line.empty()) {
            const double x = box.left + DesignPixelsToTenths(LineOffset(TextMeasure::Width(font, line)));
            // The run is placed by its baseline, one ascent below the line's top.
            ctx.page.ops.emplace_back(TextRun{x, lineTop + ascent, font, line});
        }
        // Empty lines draw nothing but still take up their height.
        lineTop += pitch;
    }
    Frame.Draw(ctx.page, RectT{box.left, box.top, box.width, box.height + kBottomTolerance});
}
