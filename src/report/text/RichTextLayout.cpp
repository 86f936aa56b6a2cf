#include "RichTextLayout.h"

#include "QtText.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include <cmath>

namespace tavelo::report {
namespace {

// A long paragraph is laid out piecewise: the last line of a piece may be cut short by the
// piece's end, so it is laid out again at the start of the next piece.
constexpr std::size_t kPiece = 8192;

}  // namespace

// "ab\r\ncd" from 0 gives end 2 and next 4; without a further break both are the text's size.
ParagraphBounds ParagraphAt(std::string_view text, std::size_t from) {
    const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
    std::size_t next = end;
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    return {end, next};
}

RichTextLayout::RichTextLayout(std::shared_ptr<const IncomingText> text, const ReportFont& font, double widthTenths,
                               const OutputDevice& device)
    : owner_(text ? std::move(text) : std::make_shared<const IncomingText>(std::string())),
      size_(owner_->Size()),
      device_(device),
      font_(device.Font(font)),
      lineWidth_(device.TenthsToPixels(widthTenths)) {
    const LineMetrics metrics = device.Metrics(font);
    pitch_ = device.DevicePixelsToTenths(metrics.height());
    ascent_ = device.DevicePixelsToTenths(metrics.ascent);
}

std::size_t RichTextLayout::Ensure(std::size_t count) {
    while (lines_.size() < count && !Complete()) LayOutNextPiece();
    return lines_.size();
}

std::string_view RichTextLayout::Have(std::size_t count) {
    if (text_.size() < std::min(count, size_)) text_ = owner_->Prefix(count);
    return text_;
}

std::string_view RichTextLayout::Line(std::size_t i) const { return text_.substr(lines_[i].start, lines_[i].length); }

std::size_t RichTextLayout::LinesIn(double heightTenths) const {
    // The negated comparison also turns away a height that is not a number.
    if (pitch_ <= 0 || !(heightTenths > 0)) return 0;
    // A height from a form resource may be any number: far more lines than any text has is "all".
    constexpr double kAll = 1e15;
    // The small addend counts a quotient such as 2.9999999999 as 3. The cap comes before the cast
    // because converting a double beyond the integer's range is undefined.
    return static_cast<std::size_t>(std::min(std::floor(heightTenths / pitch_ + 1e-9), kAll));
}

// The next piece of the paragraph that next_ is in: only its bytes and the break after them
// need to have come in.
void RichTextLayout::LayOutNextPiece() {
    const std::size_t reach = std::min(size_, next_ + kPiece);  // the farthest end of the piece
    const std::string_view text = Have(reach + 2);
    const std::size_t end = text.substr(0, std::min(text.size(), reach + 1)).find_first_of("\r\n", next_);
    if (end == std::string_view::npos && reach < size_) {
        next_ = LayOutPiece(next_, reach, false);
        return;
    }
    const ParagraphBounds p = end == std::string_view::npos ? ParagraphBounds{size_, size_} : ParagraphAt(text, end);
    if (p.end == next_)
        lines_.push_back({next_, 0});
    else
        LayOutPiece(next_, p.end, true);
    next_ = p.next;
}

// Returns where the next piece starts: a piece that is not its paragraph's last leaves out its
// last line, which the piece's end may have cut short.
std::size_t RichTextLayout::LayOutPiece(std::size_t from, std::size_t pieceEnd, bool lastPiece) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(ToQString(text_.substr(from, pieceEnd - from)), font_, device_.PaintDevice());
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    std::vector<LineSpan> piece;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth_);
        piece.push_back(
            {from + static_cast<std::size_t>(line.textStart()), static_cast<std::size_t>(line.textLength())});
    }
    layout.endLayout();
    if (!lastPiece && piece.size() > 1) piece.pop_back();
    lines_.insert(lines_.end(), piece.begin(), piece.end());
    const std::size_t laidOut = piece.empty() ? pieceEnd : piece.back().start + piece.back().length;
    return laidOut > from ? laidOut : pieceEnd;
}

}  // namespace tavelo::report
