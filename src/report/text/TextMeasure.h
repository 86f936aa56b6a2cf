#pragma once
// Text widths as Windows measures them on a 96-dpi screen: the plain sum of whole-pixel glyph
// advances, without kerning. Labels size and wrap themselves by these widths on every output
// device, so a label breaks its lines the same way in the preview, the printout and the PDF.
#include "ReportFont.h"

#include <array>
#include <string_view>

namespace tavelo::report {

class TextMeasure {
public:
    using WidthTable = std::array<int, 256>;  // pixels, indexed by Windows-1252 byte

    // Width in screen pixels of Windows-1252 text in the font.
    static int Width(const ReportFont& font, std::string_view text);
    // The byte widths of a face at a pixel height (cached; from any thread).
    static const WidthTable& Widths(const ReportFont& font, int pixelHeight);
};

}  // namespace tavelo::report
