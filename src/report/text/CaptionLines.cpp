/*
 * Splits a caption into paragraphs and, for a wrapping label, each paragraph into lines by adding
 * up whole-pixel byte widths. CaptionLines runs both steps with one width table taken at 96 dpi,
 * and WrapParagraph only appends to the shared vector, so the lines keep the order of the
 * paragraphs.
 */
#include "CaptionLines.h"

namespace tavelo::report {
namespace {

bool IsBreak(char c) { return c == ' ' || c == '-'; }

}  // namespace

std::vector<std::string> CaptionParagraphs(std::string_view caption) {
    std::vector<std::string> paragraphs(1);
    for (const char c : caption) {
        // "a\r\nb" gives "a" and "b", while "a\nb" stays one paragraph, "ab".
        if (c == '\n') continue;
        if (c == '\r')
            paragraphs.emplace_back();
        else
            paragraphs.back() += c;
    }
    return paragraphs;
}

void WrapParagraph(std::string_view p, const TextMeasure::WidthTable& widths, int widthPx,
                   std::vector<std::string>& lines) {
    const std::size_t n = p.size();
    // An empty paragraph still takes a line, so blank rows keep their place.
    if (n == 0) {
        lines.emplace_back();
        return;
    }
    std::size_t start = 0;
    while (start < n) {
        int width = 0;
        std::size_t end = start;  // the characters [start, end) fit
        std::size_t lastBreak = std::string_view::npos;
        while (end < n) {
            width += widths[static_cast<unsigned char>(p[end])];
            // With bytes 10 pixels wide and widthPx 30, two fit: the third makes 30 + 1 > 30.
            if (width + 1 > widthPx) break;
            ++end;
            if (IsBreak(p[end - 1])) lastBreak = end;
        }
        if (end == n) {
            lines.emplace_back(p.substr(start));
            return;
        }
        if (lastBreak != std::string_view::npos) {
            lines.emplace_back(p.substr(start, lastBreak - start));
            start = lastBreak;
            continue;
        }
        // The word does not fit alone: what fits is its line, the rest of it is dropped.
        lines.emplace_back(p.substr(start, end - start));
        // When not even one character fits, end equals start and the line is empty; skipping past
        // the next break still moves start on, so the loop ends.
        std::size_t next = end;
        while (next < n && !IsBreak(p[next])) ++next;
        start = next < n ? next + 1 : n;
    }
}

std::vector<std::string> CaptionLines(std::string_view caption, const ReportFont& font, bool wrap, int widthPx) {
    std::vector<std::string> paragraphs = CaptionParagraphs(caption);
    if (!wrap) return paragraphs;
    const TextMeasure::WidthTable& widths = TextMeasure::Widths(font, font.PixelHeight(96.0));
    std::vector<std::string> lines;
    lines.reserve(paragraphs.size());
    for (const std::string& p : paragraphs) WrapParagraph(p, widths, widthPx, lines);
    return lines;
}

}  // namespace tavelo::report
