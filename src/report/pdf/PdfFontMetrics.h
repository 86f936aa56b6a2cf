#pragma once
// What a PDF font dictionary of a non-embedded TrueType face needs, taken from the installed
// metric-compatible face: widths by Windows-1252 byte and the font descriptor's values.
#include "ReportFont.h"

#include <array>
#include <string>

namespace tavelo::report::pdf {

struct FontMetrics {
    std::string baseFont;  // "Arial", "Arial,Bold", "TimesNewRoman,BoldItalic", ...
    int unitsPerEm = 1000;
    std::array<int, 256> designAdvance{};  // font units, by Windows-1252 byte
    std::array<int, 256> widths{};         // 1/1000 of the font size, as /Widths holds them

    // Font descriptor, in 1/1000 of the font size.
    int flags = 32;
    int bbox[4] = {0, 0, 0, 0};
    double italicAngle = 0;
    int ascent = 0, descent = 0, capHeight = 0, stemV = 0;

    // The advance of a byte in whole pixels at a pixel height, as the screen lays text out:
    // the design advance rounded to 26.6 fixed point, then to whole pixels.
    int ScreenAdvance(unsigned char byte, int ppem) const;
};

// The metrics of a report font's face and style, read once per face; safe from any thread.
const FontMetrics& FontMetricsFor(const ReportFont& font);

// "Times New Roman" with bold and italic gives "TimesNewRoman,BoldItalic".
std::string BaseFontName(const std::string& family, bool bold, bool italic);

}  // namespace tavelo::report::pdf
