#pragma once
// How a label breaks its caption into lines: line feeds are deleted, every carriage return ends a
// paragraph, and a wrapping label breaks each paragraph to its width in screen pixels.
#include "TextMeasure.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavelo::report {

// The paragraphs of a caption; the text after the last carriage return is one too, so there is
// always at least one.
std::vector<std::string> CaptionParagraphs(std::string_view caption);

// Appends the lines of one paragraph wrapped to widthPx. A line breaks only after a blank or a
// hyphen, which stays on it; a line fits when its width plus 1 pixel is not greater than widthPx;
// a word that cannot fit alone is cut to what fits and the rest of the word is dropped.
void WrapParagraph(std::string_view paragraph, const TextMeasure::WidthTable& widths, int widthPx,
                   std::vector<std::string>& lines);

// The lines of a caption: one a paragraph, or wrapped to widthPx when wrap is set.
std::vector<std::string> CaptionLines(std::string_view caption, const ReportFont& font, bool wrap, int widthPx);

}  // namespace tavelo::report
