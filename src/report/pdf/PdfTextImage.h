#pragma once
// A services-text block as a 1-bit picture: the PDF carries that text as an image, never as
// selectable text.
#include "CcittGroup4.h"
#include "PageModel.h"

#include <string>

namespace tavelo::report::pdf {

// Rows of packed bits, most significant bit first, each row padded to a whole byte; a 0 bit is
// ink, a 1 bit is paper (what an /ImageMask paints with the default /Decode).
struct MonoImage {
    int width = 0, height = 0;
    double dpi = 300;
    std::string bits;
    bool empty() const { return width <= 0 || height <= 0; }
};

constexpr double kTextImageDpi = 300;

// The picture's size in pixels: the block's rectangle rounded up to whole pixels (0 by 0 for an
// empty or absurd rectangle).
struct ImageSize {
    int width = 0, height = 0;
};
ImageSize TextImageSize(const TextBlock& block, double dpi = kTextImageDpi);

// How the lines become pixels: Qt's raster engine paints them into a 32-bit picture that is then
// read as ink and paper; stamps (GlyphStamps.h) give the same bits at a fraction of the cost and
// hand to Qt what they cannot promise. `Qt` is the reference the stamps are held to.
enum class TextImagePainter { Stamps, Qt };

// Draws the block's lines over its rectangle at `dpi`. The text is laid out exactly as on the
// 96-dpi screen that measured the page, only drawn finer. Safe to call from a worker thread.
MonoImage RenderTextImage(const TextBlock& block, double dpi = kTextImageDpi,
                          TextImagePainter painter = TextImagePainter::Stamps);
// Only the rows from `firstRow` on (at most `rows` of them), the same bits as in the whole
// picture: the parts of one picture can be drawn on several threads.
MonoImage RenderTextImageRows(const TextBlock& block, int firstRow, int rows, double dpi = kTextImageDpi,
                              TextImagePainter painter = TextImagePainter::Stamps);

// The same rows as their changes for Group 4 (rows 0 on of `out`, which is made to fit): the
// picture that RenderTextImageRows draws, without packing its bits. `out` keeps room for a row's
// every pixel to change, so it is meant for bands of rows, not for a whole tall picture.
void RenderTextImageChanges(const TextBlock& block, int firstRow, int rows, Group4Rows& out,
                            double dpi = kTextImageDpi);

}  // namespace tavelo::report::pdf
