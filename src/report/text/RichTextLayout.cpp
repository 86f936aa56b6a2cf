/*
 * Breaks a text into lines on demand. Ensure lays out whole paragraphs from next_ until enough
 * lines are known, and each line is kept as an offset and a length into the shared text, so Line
 * hands out views without copying. Line and LineStart index the known lines unchecked, so Ensure
 * must have reached them first.
 */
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

RichTextLayout::RichTextLayout(std::shared_ptr<const std::string> text, const ReportFont& font, double widthTenths,
                               const OutputDevice& device)
    : owner_(std::move(text)),
      text_(owner_ ? std::string_view(*owner_) : std::string_view()),
      device_(device),
      font_(device.Font(font)),
      lineWidth_(device.TenthsToPixels(widthTenths)) {
    const LineMetrics metrics = device.Metrics(font);
    pitch_ = device.DevicePixelsToTenths(metrics.height());
    ascent_ = device.DevicePixelsToTenths(metrics.ascent);
}

// Returns more than count when the last paragraph laid out has several lines, and less only when
// the text is done.
std::size_t RichTextLayout::Ensure(std::size_t count) {
    while (lines_.size() < count && !Complete()) LayOutNextParagraph();
    return lines_.size();
}

std::string_view RichTextLayout::Line(std::size_t i) const {
    return std::string_view(text_).substr(lines_[i].start, lines_[i].length);
}

std::size_t RichTextLayout::LinesIn(double heightTenths) const {
    // The negated comparison also turns away a height that is not a number.
    if (pitch_ <= 0 || !(heightTenths > 0)) return 0;
    // A height from a form resource may be any number: far more lines than any text has is "all".
    constexpr double kAll = 1e15;
    // The small addend counts a quotient such as 2.9999999999 as 3. The cap comes before the cast
    // because converting a double beyond the integer's range is undefined.
    return static_cast<std::size_t>(std::min(std::floor(heightTenths / pitch_ + 1e-9), kAll));
}

void RichTextLayout::LayOutNextParagraph() {
    const ParagraphBounds p = ParagraphAt(text_, next_);
    if (p.end == next_)
        lines_.push_back({next_, 0});
    else
        LayOutSpan(next_, p.end);
    next_ = p.next;
}

void RichTextLayout::LayOutSpan(std::size_t from, std::size_t end) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    while (from < end) {
        const std::size_t pieceEnd = std::min(end, from + kPiece);
        const bool lastPiece = pieceEnd == end;
        QTextLayout layout(ToQString(std::string_view(text_).substr(from, pieceEnd - from)), font_,
                           device_.PaintDevice());
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        std::vector<LineSpan> piece;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth_);
            // Layout positions count UTF-16 units; they serve as byte offsets because each
            // Windows-1252 byte becomes one unit.
            piece.push_back(
                {from + static_cast<std::size_t>(line.textStart()), static_cast<std::size_t>(line.textLength())});
        }
        layout.endLayout();
        // If a piece from 0 to 8192 has its last line at 8150, that line is dropped and the next
        // piece starts at 8150. A lone line is kept, or the next piece would start at the same
        // place again.
        if (!lastPiece && piece.size() > 1) piece.pop_back();
        lines_.insert(lines_.end(), piece.begin(), piece.end());
        const std::size_t laidOut = piece.empty() ? pieceEnd : piece.back().start + piece.back().length;
        // Goes on to the piece's end when no line moved past from, so the loop cannot stand still.
        from = laidOut > from ? laidOut : pieceEnd;
    }
}

}  // namespace tavelo::report
