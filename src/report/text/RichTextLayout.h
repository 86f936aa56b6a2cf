#pragma once
// The services text laid out for one generation: its paragraphs broken into lines at word
// boundaries to the area's width, in its font, on the output device. Lines are laid out as they
// are asked for, each once and a long paragraph piece by piece, so the first page waits neither
// for the whole text nor for the whole of its first paragraph, and the cost stays linear in the
// text's length however many pages it fills.
#include "IncomingText.h"
#include "OutputDevice.h"
#include "ReportFont.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo::report {

// Where the paragraph that starts at `from` ends, and where the next one starts: a line break
// (CR LF, CR or LF) ends a paragraph.
struct ParagraphBounds {
    std::size_t end;
    std::size_t next;
};
ParagraphBounds ParagraphAt(std::string_view text, std::size_t from);

class RichTextLayout {
public:
    // Windows-1252 text, broken to lines of widthTenths in the font on the device. The shared
    // text is held as it is, not copied, and only the part that the lines asked for need has
    // to have come in: the first page waits neither for a copy nor for a read of the whole.
    RichTextLayout(std::shared_ptr<const IncomingText> text, const ReportFont& font, double widthTenths,
                   const OutputDevice& device);
    RichTextLayout(std::string text, const ReportFont& font, double widthTenths, const OutputDevice& device)
        : RichTextLayout(std::make_shared<const IncomingText>(std::move(text)), font, widthTenths, device) {}

    // Lays out more of the text until at least `count` lines are known or the text is done;
    // returns the number of lines known. Throws what the text's reader threw for bytes it needs.
    std::size_t Ensure(std::size_t count);
    bool Complete() const { return next_ >= size_; }
    std::size_t KnownLines() const { return lines_.size(); }

    // Line i (Ensure'd), Windows-1252 bytes without its paragraph's break.
    std::string_view Line(std::size_t i) const;
    // Byte offset of line i's first character in the area's text.
    std::size_t LineStart(std::size_t i) const { return lines_[i].start; }
    std::size_t TextSize() const { return size_; }

    // Line pitch and ascent on the device, tenths of a millimetre.
    double Pitch() const { return pitch_; }
    double Ascent() const { return ascent_; }
    // How many whole lines fit in a height.
    std::size_t LinesIn(double heightTenths) const;

private:
    struct LineSpan {
        std::size_t start;
        std::size_t length;
    };
    void LayOutNextPiece();
    std::size_t LayOutPiece(std::size_t from, std::size_t pieceEnd, bool lastPiece);
    std::string_view Have(std::size_t count);

    std::shared_ptr<const IncomingText> owner_;
    std::size_t size_;
    std::string_view text_;  // the part of the text that has come in, so far as it was needed
    const OutputDevice& device_;
    QFont font_;
    double lineWidth_;  // device pixels
    double pitch_;
    double ascent_;
    std::size_t next_ = 0;  // where the text not yet laid out starts
    std::vector<LineSpan> lines_;
};

}  // namespace tavelo::report
