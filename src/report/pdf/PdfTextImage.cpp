#include "PdfTextImage.h"

#include "GlyphStamps.h"
#include "PageRenderer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelo::report::pdf {
namespace {

constexpr int kMaxSide = 20000;  // a block far larger than any paper is not drawn
// A strip holds one band of the PDF filter with the row above it: a line crossing two strips is
// shaped and drawn twice, so tall strips draw less (measured: 256 rows 20 % faster than 96).
constexpr int kStripRows = 256;

int PixelSpan(double tenths, double dpi) {
    const double px = std::ceil(tenths * dpi / 254.0 - 1e-6);
    if (!(px > 0)) return 0;
    return static_cast<int>(std::min<double>(px, kMaxSide));
}

// Green at 128 or more is paper (bit 15 of an RGB32 pixel), darker is ink.
unsigned PackEight(const quint32* p, int n) {
    unsigned byte = 0xFF;
    for (int i = 0; i < n; ++i) byte &= ~((((p[i] >> 15) & 1u) ^ 1u) << (7 - i));
    return byte;
}

#if defined(__SSE2__)
struct BitReversal {
    unsigned char of[256];
    constexpr BitReversal() : of{} {
        for (int i = 0; i < 256; ++i)
            for (int b = 0; b < 8; ++b)
                if (i >> b & 1) of[i] = static_cast<unsigned char>(of[i] | 0x80 >> b);
    }
};
constexpr BitReversal kReversed;

// Sixteen pixels at once: each one's bit 15 moved to its lane's sign, the signs packed to bytes
// and gathered; the gathered bits run from the first pixel up, so each byte is reversed.
int PackSixteens(const quint32* src, int width, unsigned char* dst) {
    const int sixteens = width / 16;
    for (int g = 0; g < sixteens; ++g) {
        const auto* p = reinterpret_cast<const __m128i*>(src + g * 16);
        const __m128i a = _mm_slli_epi32(_mm_loadu_si128(p), 16);
        const __m128i b = _mm_slli_epi32(_mm_loadu_si128(p + 1), 16);
        const __m128i c = _mm_slli_epi32(_mm_loadu_si128(p + 2), 16);
        const __m128i d = _mm_slli_epi32(_mm_loadu_si128(p + 3), 16);
        const int mask = _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
        dst[2 * g] = kReversed.of[mask & 0xFF];
        dst[2 * g + 1] = kReversed.of[mask >> 8 & 0xFF];
    }
    return sixteens * 16;
}
#else
int PackSixteens(const quint32*, int, unsigned char*) { return 0; }
#endif

void PackRows(const QImage& rgb, int rows, unsigned char* dst, int rowBytes, int width) {
    for (int y = 0; y < rows; ++y, dst += rowBytes) {
        const auto* src = reinterpret_cast<const quint32*>(rgb.constScanLine(y));
        for (int x = PackSixteens(src, width, dst); x < width; x += 8)
            dst[x / 8] = static_cast<unsigned char>(PackEight(src + x, std::min(8, width - x)));
    }
}

// Where the rows go: packed bits, or their changes for Group 4.
struct RowsTarget {
    MonoImage* bits = nullptr;
    Group4Rows* changes = nullptr;
};

void DrawRows(const TextBlock& block, int firstRow, int rows, double dpi, TextImagePainter by,
              const RowsTarget& target);

}  // namespace

ImageSize TextImageSize(const TextBlock& block, double dpi) {
    ImageSize size{PixelSpan(block.rect.width, dpi), PixelSpan(block.rect.height, dpi)};
    if (size.width <= 0 || size.height <= 0) size = {};
    return size;
}

MonoImage RenderTextImage(const TextBlock& block, double dpi, TextImagePainter by) {
    return RenderTextImageRows(block, 0, TextImageSize(block, dpi).height, dpi, by);
}

MonoImage RenderTextImageRows(const TextBlock& block, int firstRow, int rows, double dpi, TextImagePainter by) {
    MonoImage out;
    DrawRows(block, firstRow, rows, dpi, by, {&out, nullptr});
    return out;
}

void RenderTextImageChanges(const TextBlock& block, int firstRow, int rows, Group4Rows& out, double dpi) {
    DrawRows(block, firstRow, rows, dpi, TextImagePainter::Stamps, {nullptr, &out});
}

namespace {

void DrawRows(const TextBlock& block, int firstRow, int rows, double dpi, TextImagePainter by,
              const RowsTarget& target) {
    MonoImage scratchImage;
    MonoImage& out = target.bits ? *target.bits : scratchImage;
    out.dpi = dpi;
    const ImageSize size = TextImageSize(block, dpi);
    firstRow = std::clamp(firstRow, 0, size.height);
    out.width = size.width;
    out.height = std::clamp(rows, 0, size.height - firstRow);
    if (out.empty()) out.width = out.height = 0;
    Group4Rows* const changes = target.changes;
    if (changes) changes->Reset(out.width, out.height);  // white until drawn
    if (out.empty()) return;
    const int rowBytes = (out.width + 7) / 8;
    // The changes' way packs only strips that Qt paints, into a strip of its own.
    std::vector<unsigned char> qtRows;
    if (!changes) out.bits.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(out.height), '\xFF');

    // Drawn in strips; only the lines crossing a strip are drawn into it. The mask is drawn in
    // the text's colour, so the ink is drawn black.
    const int stripRows = std::min(out.height, kStripRows);
    QImage strip;  // the Qt path's target, made when first needed
    const double scale = dpi / 96.0;
    const double ppem = block.font.PixelHeight(96.0);
    TextBlock ink;
    ink.rect = block.rect;
    ink.font = block.font;
    ink.font.color = kBlack;
    std::vector<const TextBlockLine*> lines;
    lines.reserve(block.lines.size());  // once, not grown at every strip
    for (int y0 = 0; y0 < out.height; y0 += stripRows) {
        const int stripHeight = std::min(stripRows, out.height - y0);
        const int top = firstRow + y0;  // in the whole picture
        lines.clear();
        for (const TextBlockLine& line : block.lines) {
            const double base = (TenthsToPixels(line.baseline) - TenthsToPixels(block.rect.top)) * scale;
            if (base - 1.5 * ppem * scale < top + stripHeight && base + 0.75 * ppem * scale > top)
                lines.push_back(&line);
        }
        if (lines.empty()) continue;
        const auto paintWithQt = [&](unsigned char* to) {
            if (strip.isNull())
                strip = QImage(out.width, stripRows, QImage::Format_RGB32);  // the raster engine's fastest target
            strip.fill(0xFFFFFFFFu);
            ink.lines.clear();
            for (const TextBlockLine* line : lines) ink.lines.push_back(*line);
            {
                QPainter painter(&strip);
                painter.setRenderHint(QPainter::TextAntialiasing, true);
                // Drawn with the screen's fonts and advances, scaled: the lines stay as the page measured them.
                painter.translate(0, -top);
                painter.scale(scale, scale);
                painter.translate(-TenthsToPixels(block.rect.left), -TenthsToPixels(block.rect.top));
                RenderTextBlock(painter, ink, 96.0);
            }
            PackRows(strip, stripHeight, to, rowBytes, out.width);
        };
        if (changes) {
            if (by == TextImagePainter::Stamps &&
                DrawStripChangesWithStamps(block, lines, top, stripHeight, out.width, scale, *changes, y0, paintWithQt))
                continue;
            qtRows.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(stripRows));
            paintWithQt(qtRows.data());
            for (int y = 0; y < stripHeight; ++y)
                changes->FromBits(y0 + y,
                                  qtRows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes));
            continue;
        }
        unsigned char* dst = reinterpret_cast<unsigned char*>(out.bits.data()) +
                             static_cast<std::size_t>(y0) * static_cast<std::size_t>(rowBytes);
        if (by == TextImagePainter::Qt ||
            !DrawStripWithStamps(block, lines, top, stripHeight, out.width, scale, dst, rowBytes, paintWithQt))
            paintWithQt(dst);
    }
}

}  // namespace

}  // namespace tavelo::report::pdf
