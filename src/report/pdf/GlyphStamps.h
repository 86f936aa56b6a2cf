#pragma once
// The services picture's strips drawn without a 32-bit picture: every glyph is drawn by Qt once,
// alone on white, and kept as its 1-bit ink and the pixels it touches; a strip is then those
// stamps put where Qt's raster engine puts the glyphs. Where two glyphs touch the same pixel the
// engine's blending decides, so there Qt paints the glyphs involved into a small picture. The
// result is the picture Qt paints, bit for bit; a face or line this cannot promise is left to Qt.
#include "CcittGroup4.h"
#include "PageModel.h"

#include <QFont>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavelo::report::pdf {

// One strip of `rows` rows from picture row `top` of the block at `scale` times the screen's 96
// dpi, for the lines given: packed rows of `width` pixels as MonoImage holds them (0 is ink),
// `rowBytes` apart, written over whatever `out` holds. False when the strip must be painted by
// Qt instead (out is then unchanged). The first strip of each face is also painted by
// `paintWithQt` (the same rows, the same packing) and compared: a face whose strip differs is
// left to Qt from then on.
using StripPainter = std::function<void(unsigned char* out)>;
bool DrawStripWithStamps(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top, int rows,
                         int width, double scale, unsigned char* out, int rowBytes, const StripPainter& paintWithQt);

// The same strip as its rows' changes for Group 4, into rows `row0` on of `out` (made large
// enough by the caller): the picture's bits are never packed. False as above, when the strip's
// rows must come from Qt's painting; `paintWithQt` still paints packed rows.
bool DrawStripChangesWithStamps(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top,
                                int rows, int width, double scale, Group4Rows& out, int row0,
                                const StripPainter& paintWithQt);

// How the lines of a picture in `font` (as ToQFont sets it for the screen) get their glyphs: from
// the face's table of glyphs and advances, or by Qt's shaping of the whole line; with, for tests,
// the lines that the table lays out otherwise than Qt's shaping of the whole line (there must be
// none).
struct LineLayouts {
    std::size_t fromTable = 0, shaped = 0;
    std::vector<std::string> differing;
};
LineLayouts CompareLineLayouts(const QFont& font, const std::vector<std::string>& lines);

// What the stamps did since the program started (tests and benchmarks read it): strips drawn,
// strips left to Qt, and boxes where glyphs shared pixels and Qt painted them.
struct StampCounts {
    std::uint64_t stamped = 0, leftToQt = 0, shared = 0;
};
StampCounts StampCountsSoFar();

}  // namespace tavelo::report::pdf
