#include "GlyphStamps.h"

#include "CcittGroup4.h"
#include "QtText.h"
#include "ReportFont.h"
#include "ThreadScratch.h"
#include "ThreadSync.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelo::report::pdf {
namespace {

std::atomic<std::uint64_t> stampedStrips{0}, stripsLeftToQt{0}, sharedBoxes{0};

using Word = std::uint64_t;
constexpr int kWordBits = 64;

// A word's pixels as bytes in picture order.
Word BigEndian(Word w) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(w);
    return w;
}

// The raster engine takes glyphs from its glyph cache only while the em is below this many device
// pixels; larger glyphs it fills as outlines, placed finer than a pixel, which stamps cannot follow.
constexpr double kLargestCachedGlyph = 64;

#ifdef _WIN32
// Windows' text is blended gamma-corrected: a glyph's faintest edge can leave white as it is and
// still darken a grey pixel, so the pixels a glyph touches are taken one pixel wider.
constexpr int kTouchMargin = 1;
#else
constexpr int kTouchMargin = 0;
#endif

// A glyph as Qt draws it alone on white: its ink (green below 128, as the picture's packing
// reads a painted pixel) and every pixel it changes, in a box placed from the glyph's origin.
struct Stamp {
    int left = 0, top = 0;  // the box's corner from the glyph's pixel origin
    int width = 0, height = 0;
    int words = 0;                 // per row
    std::vector<Word> ink, touch;  // rows of words, the box's first pixel in the top bit
    // Each row's ink as its changes from the box's left, rising: row y's from rowStart[y] to
    // rowStart[y + 1]. Read four at a time, so three more follow the last.
    std::vector<int> changes, rowStart;
    bool Blank() const { return width == 0; }
};

// A line's glyphs as Qt's text engine shapes it, in runs (the engine's items), each glyph's place
// taken from the run's first glyph in the font's pixels. The lists are the glyph run's own, shared:
// copying them would cost allocations, which the drawing threads contend for.
struct Run {
    double x = 0;  // the run's first glyph from the line's start, a whole number of 1/64 pixel
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QPointF Offset(qsizetype i) const { return positions[i] - positions[0]; }
};

// A line shaped once serves every strip it crosses; `ok` false when the stamps cannot follow it.
struct ShapedLine {
    bool ok = false;
    std::vector<Run> runs;
};

constexpr std::size_t kShapedLinesKept = 4096;

struct Face {
    Mutex mutex;  // guards glyphs and lines
    std::unordered_map<std::uint32_t, std::unique_ptr<const Stamp>> glyphs;
    std::unordered_map<std::string, std::shared_ptr<const ShapedLine>> lines;
    std::once_flag checked;
    bool trusted = false;  // set once, inside `checked`
};

Face& FaceFor(const std::string& key) {
    static Mutex mutex;
    static std::map<std::string, std::unique_ptr<Face>> faces;
    const std::lock_guard lock(mutex);
    std::unique_ptr<Face>& face = faces[key];
    if (!face) face = std::make_unique<Face>();
    return *face;
}

QGlyphRun OneGlyph(const QRawFont& raw, std::uint32_t glyph) {
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    return run;
}

bool InkAt(const QImage& image, int x, int y) {
    return qGreen(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]) < 128;
}

// Qt draws the glyph with its origin on a whole pixel of a white tile; null when the glyph
// reaches past any tile tried.
std::unique_ptr<const Stamp> Learn(const QRawFont& raw, std::uint32_t glyph, double scale) {
    const QRectF bounds = raw.boundingRect(glyph);
    for (int margin = 4; margin <= 64; margin *= 4) {
        const int x0 = static_cast<int>(std::floor(bounds.left() * scale)) - margin;
        const int y0 = static_cast<int>(std::floor(bounds.top() * scale)) - margin;
        const int x1 = static_cast<int>(std::ceil(bounds.right() * scale)) + margin;
        const int y1 = static_cast<int>(std::ceil(bounds.bottom() * scale)) + margin;
        const int w = x1 - x0, h = y1 - y0;
        QImage tile(w, h, QImage::Format_RGB32);
        tile.fill(0xFFFFFFFFu);
        {
            QPainter painter(&tile);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.setPen(QColor(Qt::black));
            painter.setTransform(QTransform(scale, 0, 0, scale, -x0, -y0));
            painter.drawGlyphRun(QPointF(0, 0), OneGlyph(raw, glyph));
        }
        int left = w, top = h, right = -1, bottom = -1;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(tile.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        }
        auto stamp = std::make_unique<Stamp>();
        if (right < 0) return stamp;  // nothing drawn: a blank
        if (left <= kTouchMargin || top <= kTouchMargin || right >= w - 1 - kTouchMargin ||
            bottom >= h - 1 - kTouchMargin)
            continue;
        left -= kTouchMargin;
        top -= kTouchMargin;
        right += kTouchMargin;
        bottom += kTouchMargin;
        stamp->left = x0 + left;
        stamp->top = y0 + top;
        stamp->width = right - left + 1;
        stamp->height = bottom - top + 1;
        stamp->words = (stamp->width + kWordBits - 1) / kWordBits;
        stamp->ink.assign(static_cast<std::size_t>(stamp->words * stamp->height), 0);
        stamp->touch = stamp->ink;
        for (int y = 0; y < stamp->height; ++y)
            for (int x = 0; x < stamp->width; ++x) {
                const int tx = left + x, ty = top + y;
                bool touched = false;
                for (int dy = -kTouchMargin; dy <= kTouchMargin; ++dy)
                    for (int dx = -kTouchMargin; dx <= kTouchMargin; ++dx)
                        touched = touched || (reinterpret_cast<const QRgb*>(tile.constScanLine(ty + dy))[tx + dx] &
                                              0xFFFFFFu) != 0xFFFFFFu;
                const Word bit = Word{1} << (kWordBits - 1 - x % kWordBits);
                const std::size_t at = static_cast<std::size_t>(y * stamp->words + x / kWordBits);
                if (touched) stamp->touch[at] |= bit;
                if (InkAt(tile, tx, ty)) stamp->ink[at] |= bit;
            }
        for (int y = 0; y < stamp->height; ++y) {
            stamp->rowStart.push_back(static_cast<int>(stamp->changes.size()));
            bool before = false;
            for (int x = 0; x <= stamp->width; ++x) {
                const bool ink = x < stamp->width && InkAt(tile, left + x, top + y);
                if (ink != before) stamp->changes.push_back(x);
                before = ink;
            }
        }
        stamp->rowStart.push_back(static_cast<int>(stamp->changes.size()));
        stamp->changes.resize(stamp->changes.size() + 3, 0);
        return stamp;
    }
    return nullptr;
}

// False for what the stamps cannot follow: glyphs from another face (a fallback font), text set
// right to left, a line the engine did not lay out whole.
bool Shape(const QString& text, const QFont& font, const QRawFont& raw, std::vector<Run>& runs) {
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);  // else the glyph runs shape the line again
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(QGuiApplication::layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) return false;
    line.setLineWidth(1e6);
    layout.endLayout();
    if (line.textStart() != 0 || line.textLength() != text.size() || layout.lineCount() != 1) return false;
    for (const QGlyphRun& glyphRun : line.glyphRuns()) {
        const QList<quint32> glyphs = glyphRun.glyphIndexes();
        const QList<QPointF> positions = glyphRun.positions();
        if (glyphs.isEmpty()) continue;
        if (glyphRun.rawFont() != raw || glyphRun.isRightToLeft() || positions.size() != glyphs.size()) return false;
        runs.push_back({positions[0].x(), glyphs, positions});
    }
    return true;
}

struct Placed {
    const Stamp* stamp = nullptr;
    std::uint32_t glyph = 0;
    int x = 0, y = 0;  // the glyph's pixel origin in the strip
    int Left() const { return x + stamp->left; }
    int Top() const { return y + stamp->top; }
};

// Within this of a rounding edge a position could round either way, depending on how the text
// engine grouped the additions: such a strip is left to Qt.
bool NearEdge(double v, double edge) { return std::abs(v - std::floor(v) - edge) < 1e-9; }

// Where the raster engine puts each glyph of the lines: the painter's transform as the Qt path
// sets it, each item's start translated in as QPainter::drawText does, the glyph's position
// mapped and truncated to 1/64 pixel, its pixel origin the floor of x and y rounded.
std::shared_ptr<const ShapedLine> ShapeOnce(Face& face, const std::string& text, const QFont& font,
                                            const QRawFont& raw) {
    {
        const std::lock_guard lock(face.mutex);
        const auto it = face.lines.find(text);
        if (it != face.lines.end()) return it->second;
    }
    auto shaped = std::make_shared<ShapedLine>();
    shaped->ok = Shape(ToQString(text), font, raw, shaped->runs);
    const std::lock_guard lock(face.mutex);
    if (face.lines.size() >= kShapedLinesKept) face.lines.clear();
    face.lines.emplace(text, shaped);
    return shaped;
}

bool Place(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top, double scale, Face& face,
           const QFont& font, const QRawFont& raw, std::vector<Placed>& placed) {
    QTransform strip;
    strip.translate(0, -top);
    strip.scale(scale, scale);
    strip.translate(-TenthsToPixels(block.rect.left), -TenthsToPixels(block.rect.top));
    const double s = 96.0 / 254.0;
    for (const TextBlockLine* line : lines) {
        const std::shared_ptr<const ShapedLine> shaped = ShapeOnce(face, line->text, font, raw);
        if (!shaped->ok) return false;
        const std::vector<Run>& runs = shaped->runs;
        const QPointF p(block.rect.left * s, line->baseline * s);
        const int x0 = static_cast<int>(p.x() * 64);
        for (const Run& run : runs) {
            QTransform m = strip;
            m.translate((x0 + static_cast<int>(run.x * 64)) / 64.0, p.y());
            for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
                const QPointF d = run.Offset(i) * m;
                if (NearEdge(d.x(), 0) || NearEdge(d.y(), 0.5)) return false;
                const int fx = static_cast<int>(d.x() * 64), fy = static_cast<int>(d.y() * 64);
                placed.push_back({nullptr, run.glyphs[i], fx >> 6, ((fy + 32) & -64) >> 6});
            }
        }
    }
    return true;
}

bool FindStamps(Face& face, const QRawFont& raw, double scale, std::vector<Placed>& placed) {
    std::vector<std::uint32_t> missing;
    {
        const std::lock_guard lock(face.mutex);
        for (Placed& p : placed) {
            const auto it = face.glyphs.find(p.glyph);
            if (it != face.glyphs.end())
                p.stamp = it->second.get();
            else
                missing.push_back(p.glyph);
        }
    }
    if (missing.empty()) return true;
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    std::vector<std::unique_ptr<const Stamp>> learnt;
    for (const std::uint32_t glyph : missing) learnt.push_back(Learn(raw, glyph, scale));
    const std::lock_guard lock(face.mutex);
    for (std::size_t i = 0; i < missing.size(); ++i)
        if (learnt[i]) face.glyphs.try_emplace(missing[i], std::move(learnt[i]));
    for (Placed& p : placed) {
        if (p.stamp) continue;
        const auto it = face.glyphs.find(p.glyph);
        if (it == face.glyphs.end()) return false;  // a glyph larger than any tile tried
        p.stamp = it->second.get();
    }
    return true;
}

// The strip's touched pixels and ink, rows of words with `pad` words either side, so that a
// glyph hanging over the picture's left or right edge is put without cutting it. Each touch word
// is followed by its ink word: a glyph's row then reaches one cache line, not one in each plane.
class Planes {
public:
    // On storage kept by the thread: the export draws strips on several threads, and allocation
    // takes a lock of the whole process (a costly one under Wine).
    Planes(int width, int rows, int pad, std::vector<Word>& words)
        : width_(width), rows_(rows), pad_(pad), words_((width + kWordBits - 1) / kWordBits + 2 * pad), w_(words) {
        w_.assign(2 * static_cast<std::size_t>(words_) * static_cast<std::size_t>(rows), 0);
    }

    // Puts the stamp; true when it touches a pixel that an earlier glyph touched.
    bool Put(const Placed& p) {
        const Stamp& st = *p.stamp;
        const int x = p.Left() + pad_ * kWordBits;
        const int w0 = x / kWordBits, shift = x % kWordBits;
        if (x < 0 || w0 + st.words >= words_) return false;  // wholly outside the picture, as the pad is wider
        const int first = std::max(0, -p.Top()), last = std::min(st.height, rows_ - p.Top());
        Word shared = 0;
        Word* at = &w_[Index(p.Top() + first, w0)];  // touch at even places, ink at odd ones
        const int stride = 2 * words_;
        const Word* stampInk = &st.ink[static_cast<std::size_t>(first * st.words)];
        const Word* stampTouch = &st.touch[static_cast<std::size_t>(first * st.words)];
        if (st.words == 1) {
            // Most glyphs: one word a row, read before the strip's words are written (the
            // compiler cannot tell that they are not the stamp's).
            const int back = kWordBits - 1 - shift;
            for (int r = first; r < last; ++r, at += stride, ++stampInk, ++stampTouch) {
                const Word i = *stampInk, t = *stampTouch;
                const Word t0 = t >> shift, t1 = t << 1 << back;
                const Word c0 = at[0], c1 = at[2];
                shared |= (c0 & t0) | (c1 & t1);
                at[0] = c0 | t0;
                at[2] = c1 | t1;
                at[1] |= i >> shift;
                at[3] |= i << 1 << back;
            }
            return shared != 0;
        }
        for (int r = first; r < last; ++r, at += stride, stampInk += st.words, stampTouch += st.words) {
            // Each stamp word lands on two of the strip's words (the second one empty when aligned).
            Word touchCarry = 0, inkCarry = 0;
            for (int k = 0; k < st.words; ++k) {
                const Word t = touchCarry | stampTouch[k] >> shift;
                shared |= at[2 * k] & t;
                at[2 * k] |= t;
                at[2 * k + 1] |= inkCarry | stampInk[k] >> shift;
                touchCarry = stampTouch[k] << 1 << (kWordBits - 1 - shift);
                inkCarry = stampInk[k] << 1 << (kWordBits - 1 - shift);
            }
            shared |= at[2 * st.words] & touchCarry;
            at[2 * st.words] |= touchCarry;
            at[2 * st.words + 1] |= inkCarry;
        }
        return shared != 0;
    }

    void SetInk(int x, int y, bool ink) {
        const int at = x + pad_ * kWordBits;
        Word& w = w_[Index(y, at / kWordBits) + 1];
        const Word bit = Word{1} << (kWordBits - 1 - at % kWordBits);
        w = ink ? (w | bit) : (w & ~bit);
    }

    // Row y's ink words from the picture's first pixel, `kInkStep` apart.
    static constexpr std::size_t kInkStep = 2;
    const Word* Ink(int y) const { return &w_[Index(y, pad_) + 1]; }

    // Packed as MonoImage holds it: 0 for ink, the bits past the row's end paper.
    void Pack(unsigned char* out, int rowBytes) const {
        const int used = (width_ + kWordBits - 1) / kWordBits;
        const Word tail = width_ % kWordBits == 0 ? 0 : ~Word{0} >> (width_ % kWordBits);
        for (int y = 0; y < rows_; ++y, out += rowBytes) {
            const Word* ink = &w_[Index(y, pad_) + 1];
            int k = 0;
            for (; (k + 1) * 8 <= rowBytes; ++k) {
                Word paper = ~ink[2 * k];
                if (k == used - 1) paper |= tail;
                paper = BigEndian(paper);
                std::memcpy(out + k * 8, &paper, 8);
            }
            if (k < used) {  // the row's last bytes
                const Word paper = BigEndian(~ink[2 * k] | tail);
                std::memcpy(out + k * 8, &paper, static_cast<std::size_t>(rowBytes - k * 8));
            }
        }
    }

private:
    // The touch word's place.
    std::size_t Index(int y, int word) const {
        return 2 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(words_) + static_cast<std::size_t>(word));
    }
    int width_, rows_, pad_, words_;
    std::vector<Word>& w_;
};

// Where a glyph touches a pixel another glyph touched, the engine's blending decides: Qt paints
// every glyph that reaches the box, in the strip's order, and the box takes what it painted.
void PaintShared(const std::vector<Placed>& placed, std::size_t which, const QRawFont& raw, double scale, int width,
                 int rows, Planes& planes) {
    const Placed& c = placed[which];
    const int bx = std::max(0, c.Left()), by = std::max(0, c.Top());
    const int bw = std::min(width, c.Left() + c.stamp->width) - bx;
    const int bh = std::min(rows, c.Top() + c.stamp->height) - by;
    if (bw <= 0 || bh <= 0) return;
    QImage tile(bw, bh, QImage::Format_RGB32);
    tile.fill(0xFFFFFFFFu);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(QColor(Qt::black));
        for (const Placed& p : placed) {
            if (p.stamp->Blank() || p.Left() >= bx + bw || p.Left() + p.stamp->width <= bx || p.Top() >= by + bh ||
                p.Top() + p.stamp->height <= by)
                continue;
            painter.setTransform(QTransform(scale, 0, 0, scale, p.x - bx, p.y - by));
            painter.drawGlyphRun(QPointF(0, 0), OneGlyph(raw, p.glyph));
        }
    }
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) planes.SetInk(bx + x, by + y, InkAt(tile, x, y));
}

// Each row's changes for Group 4 are the stamps' own, glyph after glyph, where each glyph's ink
// in the row starts past the end of the ink before it: the row's ink is then their union run by
// run. A row where that fails (glyphs overlapping or out of order, a second line's glyphs, ink past
// the picture's sides) or where Qt painted shared pixels is read from the planes instead.
void ListChanges(const std::vector<Placed>& placed, const std::vector<std::size_t>& shared, int rows, int width,
                 const Planes& planes, Group4Rows& out, int row0, std::vector<int>& lastChange) {
    constexpr int kFromPlanes = std::numeric_limits<int>::max();  // no change can come after it
    lastChange.assign(static_cast<std::size_t>(rows), -1);
    int* const count = out.count.data() + row0;
    std::fill(count, count + rows, 0);
    for (const std::size_t i : shared) {
        const Placed& p = placed[i];
        for (int y = std::max(0, p.Top()); y < std::min(rows, p.Top() + p.stamp->height); ++y)
            lastChange[static_cast<std::size_t>(y)] = kFromPlanes;
    }
    for (const Placed& p : placed) {
        const Stamp& st = *p.stamp;
        if (st.Blank()) continue;
        const int x = p.Left(), top = p.Top();
        const int first = std::max(0, -top), last = std::min(st.height, rows - top);
        for (int sy = first; sy < last; ++sy) {
            const int from = st.rowStart[static_cast<std::size_t>(sy)];
            const int n = st.rowStart[static_cast<std::size_t>(sy) + 1] - from;
            if (n == 0) continue;
            const int* c = &st.changes[static_cast<std::size_t>(from)];
            const int y = top + sy;
            int& lastOfRow = lastChange[static_cast<std::size_t>(y)];
            if (c[0] + x <= lastOfRow || c[n - 1] + x >= width) {
                lastOfRow = kFromPlanes;
                continue;
            }
            int* to = out.Row(row0 + y) + count[y];
#if defined(__SSE2__)
            const __m128i dx = _mm_set1_epi32(x);
            for (int k = 0; k < n; k += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                                 _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k)), dx));
#else
            for (int k = 0; k < n; ++k) to[k] = c[k] + x;
#endif
            count[y] += n;
            lastOfRow = c[n - 1] + x;
        }
    }
    for (int y = 0; y < rows; ++y) {
        if (lastChange[static_cast<std::size_t>(y)] == kFromPlanes)
            out.FromInk(row0 + y, planes.Ink(y), Planes::kInkStep);
        else
            out.End(row0 + y);
    }
}

// Where a strip goes: packed bits, or its rows' changes.
struct StripTarget {
    unsigned char* bits = nullptr;
    int rowBytes = 0;
    Group4Rows* changes = nullptr;
    int row0 = 0;
};

// Finding the font and shaping the lines allocate at every step, and on Windows every allocation
// takes the one lock of the process heap: threads shaping side by side mostly wait on each other
// there (under Wine the export cost three times the CPU on four threads). So on Windows one
// thread shapes at a time while the others put stamps and code, which allocate next to nothing.
#ifdef _WIN32
constexpr bool kShapeOneThreadAtATime = true;
#else
constexpr bool kShapeOneThreadAtATime = false;
#endif
Mutex& SerialShaping() {
    static Mutex mutex;
    return mutex;
}

bool DrawStrip(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top, int rows, int width,
               double scale, const StripTarget& target, const StripPainter& paintWithQt) {
    struct Scratch {
        std::vector<Placed> placed;
        std::vector<std::size_t> shared;
        std::vector<Word> planes;
        std::vector<int> lastChange;
    };
    Scratch& scratch = ThreadScratch<Scratch>();
    std::vector<Placed>& placed = scratch.placed;
    placed.clear();
    std::unique_lock serial(SerialShaping(), std::defer_lock);
    if (kShapeOneThreadAtATime) serial.lock();
    const QFont font = ToQFont(block.font, 96.0);
    if (font.pixelSize() * scale >= kLargestCachedGlyph || !qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE"))
        return false;
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return false;
    Face& face = FaceFor(font.key().toStdString() + "@" + std::to_string(scale));
    if (!Place(block, lines, top, scale, face, font, raw, placed) || !FindStamps(face, raw, scale, placed))
        return false;
    if (serial.owns_lock()) serial.unlock();
    int pad = 1;
    for (const Placed& p : placed) pad = std::max(pad, (p.stamp->width + kWordBits - 1) / kWordBits + 1);
    Planes planes(width, rows, pad, scratch.planes);
    std::vector<std::size_t>& shared = scratch.shared;
    shared.clear();
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (!placed[i].stamp->Blank() && planes.Put(placed[i])) shared.push_back(i);
    for (const std::size_t i : shared) PaintShared(placed, i, raw, scale, width, rows, planes);
    sharedBoxes += shared.size();
    const int rowBytes = target.changes ? (width + 7) / 8 : target.rowBytes;
    if (target.changes)
        ListChanges(placed, shared, rows, width, planes, *target.changes, target.row0, scratch.lastChange);
    else
        planes.Pack(target.bits, rowBytes);

    std::call_once(face.checked, [&] {
        const std::size_t size = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(rows);
        std::vector<unsigned char> byQt(size), mine;
        paintWithQt(byQt.data());
        const unsigned char* drawn = target.bits;
        if (target.changes) {
            mine.resize(size);
            planes.Pack(mine.data(), rowBytes);
            drawn = mine.data();
        }
        face.trusted = std::memcmp(byQt.data(), drawn, size) == 0;
        // The changes listed must be those of the bits drawn.
        if (target.changes) {
            Group4Rows fromBits;
            fromBits.Reset(width, 1);
            for (int y = 0; y < rows && face.trusted; ++y) {
                fromBits.FromBits(0, drawn + static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes));
                const int n = target.changes->count[static_cast<std::size_t>(target.row0 + y)];
                face.trusted = n == fromBits.count[0] && std::equal(fromBits.Row(0), fromBits.Row(0) + n + 3,
                                                                    target.changes->Row(target.row0 + y));
            }
        }
    });
    return face.trusted;
}

}  // namespace

bool DrawStripWithStamps(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top, int rows,
                         int width, double scale, unsigned char* out, int rowBytes, const StripPainter& paintWithQt) {
    const bool stamped = DrawStrip(block, lines, top, rows, width, scale, {out, rowBytes, nullptr, 0}, paintWithQt);
    ++(stamped ? stampedStrips : stripsLeftToQt);
    return stamped;
}

bool DrawStripChangesWithStamps(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top,
                                int rows, int width, double scale, Group4Rows& out, int row0,
                                const StripPainter& paintWithQt) {
    const bool stamped = DrawStrip(block, lines, top, rows, width, scale, {nullptr, 0, &out, row0}, paintWithQt);
    ++(stamped ? stampedStrips : stripsLeftToQt);
    return stamped;
}

StampCounts StampCountsSoFar() { return {stampedStrips.load(), stripsLeftToQt.load(), sharedBoxes.load()}; }

}  // namespace tavelo::report::pdf
