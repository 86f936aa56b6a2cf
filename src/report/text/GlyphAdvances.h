#pragma once
// The one reading of a face's glyph advances and the one rule that rounds them to pixels as
// Windows does; the screen's text widths and the PDF's font widths both come from here.
#include "ReportFont.h"

#include <array>

namespace tavelo::report {

struct DesignAdvances {
    int unitsPerEm = 0;              // 0 when the face could not be read
    std::array<int, 256> advance{};  // font units, by Windows-1252 byte
};

// Read once per face and style, as the face stores them (no rounding of the font engine enters
// them); safe from any thread.
const DesignAdvances& DesignAdvancesOf(const ReportFont& font);

// The same measured by the font engine, unhinted at the em size, glyph by glyph: the reading for
// a face without advance tables, and what the tables must agree with.
DesignAdvances MeasuredDesignAdvances(const ReportFont& font);

// One glyph advance, given in font units, at a pixel height: rounded to 26.6 fixed point, then
// to whole pixels.
int AdvancePixels(int designAdvance, int unitsPerEm, int pixelHeight);

}  // namespace tavelo::report
