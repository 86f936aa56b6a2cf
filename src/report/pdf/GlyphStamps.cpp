#include "GlyphStamps.h"

#include "AnsiText.h"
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
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
    // Each row's ink as its changes from the box's left, rising, in a record of kRecord ints: their
    // count, then the changes when they fit, else (rarely) their place in `more`. Read eight at a
    // time, so eight more follow the last record.
    static constexpr int kRecord = 8;
    std::vector<int> rowChanges, more;
    int mostChanges = 0;  // in any one row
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

// False for what the stamps cannot follow: glyphs from another face (a fallback font), text set
// right to left, a line the engine did not lay out whole, a line ending in a soft hyphen (painting
// draws it as a hyphen, which the line's glyph runs do not hold).
bool Shape(const QString& text, const QFont& font, const QRawFont& raw, std::vector<Run>& runs) {
    if (text.endsWith(QChar(0xAD))) return false;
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

// A glyph of a line laid out from the table: its place from the line's start, in 1/64 pixel.
struct Laid {
    std::uint32_t glyph = 0;
    std::int32_t x = 0;
};

// The report's faces are set without kerning, and most then give each character one glyph and
// each glyph one advance whatever stands beside it: a line is its characters' glyphs at the sums
// of their advances, which is where Qt's text engine puts them (its advances are whole 1/64
// pixels, so the sums are exact), and the line need not be shaped at all. Shaping a line costs
// allocations and locks inside Qt, which the drawing threads contend for.
//
// A byte is taken into the table only once Qt has shaped it beside every byte already taken and
// beside itself, at a line's start and end, in lines with a Latin letter and (for punctuation,
// digits and blanks, which take the script of their neighbours) in lines of such characters
// alone, and placed every glyph exactly as the table does. A byte that fails, that the face
// lacks, or that the engine treats apart (controls, tabs, the soft hyphen) leaves its lines to
// Qt's shaping.
class GlyphTable;

// The strip's font as Qt knows it, made only when a byte, line or glyph is new or a shared box is
// painted: most strips need neither, and making them allocates and takes Qt's font lock.
class StripFont {
public:
    explicit StripFont(const ReportFont& face) : face_(&face) {}
    StripFont(const QFont& font, const QRawFont& raw) : font_(font), raw_(raw) {}
    const QFont& Font() {
        if (!font_) font_.emplace(ToQFont(*face_, 96.0));
        return *font_;
    }
    const QRawFont& Raw() {
        if (!raw_) raw_.emplace(QRawFont::fromFont(Font()));
        return *raw_;
    }

private:
    const ReportFont* face_ = nullptr;
    std::optional<QFont> font_;
    std::optional<QRawFont> raw_;
};

class GlyphTable {
public:
    // The line's glyphs, when every byte of it is in the table.
    bool Lay(std::string_view text, StripFont& font, std::vector<Laid>& out) {
        if (text.size() > kLongestLine) return false;
        for (;;) {
            bool unknown = false;
            for (const char c : text) {
                const State s = state_[static_cast<unsigned char>(c)].load(std::memory_order_acquire);
                if (s == State::Bad) return false;
                unknown = unknown || s == State::Unknown;
            }
            if (!unknown) break;
            Learn(text, font.Font(), font.Raw());
        }
        out.clear();
        std::int32_t x = 0;
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            out.push_back({glyph_[b], x});
            x += advance_[b];
        }
        return true;
    }

private:
    // Lines past this length are not checked here: the engine may split them into several items.
    static constexpr std::size_t kLongestLine = 1000;
    enum class State : std::uint8_t { Unknown, Good, Bad };

    static bool Candidate(unsigned char b, const QRawFont& raw) {
        const char32_t u = AnsiToUnicode(b);
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD) return false;
        const QChar::Script script = QChar::script(u);
        return (script == QChar::Script_Latin || script == QChar::Script_Common) && raw.supportsCharacter(u);
    }
    static bool Latin(unsigned char b) { return QChar::script(AnsiToUnicode(b)) == QChar::Script_Latin; }

    void Learn(std::string_view text, const QFont& font, const QRawFont& raw) {
        const std::lock_guard lock(mutex_);
        if (!anchorChosen_) {
            anchorChosen_ = true;
            for (const char c : std::string_view("aeoAEO"))
                if (Candidate(static_cast<unsigned char>(c), raw)) {
                    anchor_ = c;
                    break;
                }
            if (anchor_ == 0) {  // no Latin letter to check in: every line is shaped
                for (auto& s : state_) s.store(State::Bad, std::memory_order_release);
                return;
            }
            if (!Take({static_cast<unsigned char>(anchor_)}, font, raw)) {
                for (auto& s : state_) s.store(State::Bad, std::memory_order_release);
                return;
            }
        }
        std::vector<unsigned char> fresh;
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (state_[b].load(std::memory_order_relaxed) != State::Unknown ||
                std::find(fresh.begin(), fresh.end(), b) != fresh.end())
                continue;
            if (Candidate(b, raw))
                fresh.push_back(b);
            else
                state_[b].store(State::Bad, std::memory_order_release);
        }
        if (fresh.empty()) return;
        if (Take(fresh, font, raw)) return;
        for (const unsigned char b : fresh)  // one of them fails: which
            if (!Take({b}, font, raw)) state_[b].store(State::Bad, std::memory_order_release);
    }

    // Checks the fresh bytes against those in the table and takes them in when they pass.
    bool Take(const std::vector<unsigned char>& fresh, const QFont& font, const QRawFont& raw) {
        std::vector<unsigned char> good;
        for (int b = 0; b < 256; ++b)
            if (state_[b].load(std::memory_order_relaxed) == State::Good) good.push_back(static_cast<unsigned char>(b));
        std::vector<unsigned char> freshCommon, goodCommon;
        for (const unsigned char b : fresh)
            if (!Latin(b)) freshCommon.push_back(b);
        for (const unsigned char b : good)
            if (!Latin(b)) goodCommon.push_back(b);
        std::vector<std::string> lines = EveryPair(good, fresh);
        for (std::string& line : lines)
            if (std::none_of(line.begin(), line.end(), [](char c) { return Latin(static_cast<unsigned char>(c)); }))
                line = anchor_ + line + anchor_;
        for (const unsigned char b : fresh)
            lines.push_back(std::string{static_cast<char>(b), anchor_, static_cast<char>(b)});
        if (!freshCommon.empty())
            for (std::string& line : EveryPair(goodCommon, freshCommon)) lines.push_back(std::move(line));

        std::array<std::uint32_t, 256> glyph = glyph_;
        std::array<std::int32_t, 256> advance = advance_;
        std::array<bool, 256> seenGlyph{}, seenAdvance{};
        for (const unsigned char b : good) seenGlyph[b] = seenAdvance[b] = true;
        std::vector<Run> runs;
        for (const std::string& line : lines) {
            runs.clear();
            if (!Shape(ToQString(line), font, raw, runs) || runs.size() != 1) return false;
            const Run& run = runs[0];
            if (static_cast<std::size_t>(run.glyphs.size()) != line.size() || run.x != 0) return false;
            std::int32_t x = 0;
            for (std::size_t i = 0; i < line.size(); ++i) {
                const auto b = static_cast<unsigned char>(line[i]);
                const QPointF at = run.positions[static_cast<qsizetype>(i)];
                if (at.y() != run.positions[0].y() || at.x() != x / 64.0) return false;
                if (!seenGlyph[b]) {
                    seenGlyph[b] = true;
                    glyph[b] = run.glyphs[static_cast<qsizetype>(i)];
                }
                if (glyph[b] != run.glyphs[static_cast<qsizetype>(i)]) return false;
                if (i + 1 == line.size()) break;
                const double next = run.positions[static_cast<qsizetype>(i + 1)].x() * 64;
                if (!(std::abs(next) < 1e9) || next != std::floor(next)) return false;
                const auto step = static_cast<std::int32_t>(next) - x;
                if (!seenAdvance[b]) {
                    seenAdvance[b] = true;
                    advance[b] = step;
                }
                if (advance[b] != step) return false;
                x += step;
            }
        }
        for (const unsigned char b : fresh)
            if (!seenGlyph[b] || !seenAdvance[b]) return false;
        for (const unsigned char b : fresh) {
            glyph_[b] = glyph[b];
            advance_[b] = advance[b];
        }
        for (const unsigned char b : fresh) state_[b].store(State::Good, std::memory_order_release);
        return true;
    }

    // Lines in which every ordered pair of bytes with at least one fresh byte stands side by side,
    // and every fresh byte starts and ends a line: a walk through each such pair once, the line's
    // start and end counted as one more byte (every byte has as many pairs in as out, so the walk
    // exists).
    static std::vector<std::string> EveryPair(const std::vector<unsigned char>& good,
                                              const std::vector<unsigned char>& fresh) {
        std::vector<int> all;  // indexes into `symbol`: the line's end, the good bytes, the fresh bytes
        std::vector<int> symbol{-1};
        for (const unsigned char b : good) symbol.push_back(b);
        for (const unsigned char b : fresh) symbol.push_back(b);
        const int n = static_cast<int>(symbol.size());
        const int firstFresh = n - static_cast<int>(fresh.size());
        const auto outs = [&](int v) { return v >= firstFresh ? n : n - firstFresh; };
        const auto target = [&](int v, int k) { return v >= firstFresh ? k : firstFresh + k; };
        std::vector<int> next(static_cast<std::size_t>(n), 0), stack{0}, walk;
        while (!stack.empty()) {
            const int v = stack.back();
            if (next[static_cast<std::size_t>(v)] < outs(v))
                stack.push_back(target(v, next[static_cast<std::size_t>(v)]++));
            else {
                walk.push_back(v);
                stack.pop_back();
            }
        }
        std::vector<std::string> lines;
        std::string line;
        for (std::size_t i = walk.size() - 1; i-- > 0;) {  // the walk backwards, past its first end
            if (walk[i] == 0) {
                lines.push_back(line);
                line.clear();
            } else
                line += static_cast<char>(symbol[static_cast<std::size_t>(walk[i])]);
        }
        return lines;
    }

    std::array<std::atomic<State>, 256> state_{};
    std::array<std::uint32_t, 256> glyph_{};   // written before the byte's state is Good
    std::array<std::int32_t, 256> advance_{};  // the same
    Mutex mutex_;                              // one learner at a time
    bool anchorChosen_ = false;
    char anchor_ = 0;  // a Latin letter, in the table before any other byte
};

// Per font as the lines are shaped (at the screen's size, whatever the picture's scale).
GlyphTable& TableFor(const QFont& font) {
    static Mutex mutex;
    static std::map<QString, std::unique_ptr<GlyphTable>> tables;
    const std::lock_guard lock(mutex);
    std::unique_ptr<GlyphTable>& table = tables[font.key()];
    if (!table) table = std::make_unique<GlyphTable>();
    return *table;
}

// Glyphs below this number are also found without the face's lock (the Latin ones of common faces).
constexpr std::uint32_t kGlyphsAtHand = 2048;

struct Face {
    Mutex mutex;  // guards glyphs and lines
    std::unordered_map<std::uint32_t, std::unique_ptr<const Stamp>> glyphs;
    std::array<std::atomic<const Stamp*>, kGlyphsAtHand> atHand{};  // set once a glyph's stamp is in `glyphs`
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
        std::vector<int> row;
        for (int y = 0; y < stamp->height; ++y) {
            row.clear();
            bool before = false;
            for (int x = 0; x <= stamp->width; ++x) {
                const bool ink = x < stamp->width && InkAt(tile, left + x, top + y);
                if (ink != before) row.push_back(x);
                before = ink;
            }
            stamp->rowChanges.push_back(static_cast<int>(row.size()));
            stamp->mostChanges = std::max(stamp->mostChanges, static_cast<int>(row.size()));
            if (row.size() < Stamp::kRecord) {
                row.resize(Stamp::kRecord - 1, 0);
                stamp->rowChanges.insert(stamp->rowChanges.end(), row.begin(), row.end());
            } else {
                stamp->rowChanges.push_back(static_cast<int>(stamp->more.size()));
                stamp->rowChanges.resize(stamp->rowChanges.size() + Stamp::kRecord - 2, 0);
                stamp->more.insert(stamp->more.end(), row.begin(), row.end());
            }
        }
        stamp->rowChanges.resize(stamp->rowChanges.size() + Stamp::kRecord, 0);
        return stamp;
    }
    return nullptr;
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
           StripFont& font, GlyphTable& table, std::vector<Placed>& placed, std::vector<Laid>& laid) {
    QTransform strip;
    strip.translate(0, -top);
    strip.scale(scale, scale);
    strip.translate(-TenthsToPixels(block.rect.left), -TenthsToPixels(block.rect.top));
    const double s = 96.0 / 254.0;
    // The glyph `offset` from its run's first glyph, through the run's transform.
    const auto put = [&](const QTransform& m, QPointF offset, std::uint32_t glyph) {
        // The strip's transforms only scale and move: mapped as Qt maps a point through such a
        // transform, without the call (a place within NearEdge of a rounding edge is refused
        // either way, so no last bit of it can move a glyph).
        const QPointF d = m.type() <= QTransform::TxScale
                              ? QPointF(m.m11() * offset.x() + m.dx(), m.m22() * offset.y() + m.dy())
                              : offset * m;
        if (NearEdge(d.x(), 0) || NearEdge(d.y(), 0.5)) return false;
        const int fx = static_cast<int>(d.x() * 64), fy = static_cast<int>(d.y() * 64);
        // Filled in place: a Placed built apart and copied in is read back whole before its parts
        // have reached memory.
        Placed& q = placed.emplace_back();
        q.glyph = glyph;
        q.x = fx >> 6;
        q.y = ((fy + 32) & -64) >> 6;
        return true;
    };
    for (const TextBlockLine* line : lines) {
        const QPointF p(block.rect.left * s, line->baseline * s);
        const int x0 = static_cast<int>(p.x() * 64);
        if (table.Lay(line->text, font, laid)) {
            // One run from the line's start, as the engine gives such a line.
            QTransform m = strip;
            m.translate(x0 / 64.0, p.y());
            for (const Laid& g : laid)
                if (!put(m, QPointF(g.x / 64.0, 0), g.glyph)) return false;
            continue;
        }
        const std::shared_ptr<const ShapedLine> shaped = ShapeOnce(face, line->text, font.Font(), font.Raw());
        if (!shaped->ok) return false;
        for (const Run& run : shaped->runs) {
            QTransform m = strip;
            m.translate((x0 + static_cast<int>(run.x * 64)) / 64.0, p.y());
            for (qsizetype i = 0; i < run.glyphs.size(); ++i)
                if (!put(m, run.Offset(i), run.glyphs[i])) return false;
        }
    }
    return true;
}

bool FindStamps(Face& face, StripFont& font, double scale, std::vector<Placed>& placed) {
    bool lookUp = false;
    for (Placed& p : placed) {
        if (p.glyph < kGlyphsAtHand) p.stamp = face.atHand[p.glyph].load(std::memory_order_acquire);
        lookUp = lookUp || !p.stamp;
    }
    if (!lookUp) return true;
    std::vector<std::uint32_t> missing;
    {
        const std::lock_guard lock(face.mutex);
        for (Placed& p : placed) {
            if (p.stamp) continue;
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
    for (const std::uint32_t glyph : missing) learnt.push_back(Learn(font.Raw(), glyph, scale));
    const std::lock_guard lock(face.mutex);
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (!learnt[i]) continue;
        const auto [it, fresh] = face.glyphs.try_emplace(missing[i], std::move(learnt[i]));
        if (fresh && missing[i] < kGlyphsAtHand)
            face.atHand[missing[i]].store(it->second.get(), std::memory_order_release);
    }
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

// Marks each glyph whose box meets no other glyph's box: it shares no pixel, so it need not be
// put in the planes unless a row it crosses is read from them. Found per run of glyphs going
// right (a line, as a rule) whose rows no other run's glyphs reach; other runs' glyphs are put.
void MarkAlone(const std::vector<Placed>& placed, std::vector<unsigned char>& alone, std::vector<std::size_t>& order) {
    alone.assign(placed.size(), 0);
    order.clear();
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (!placed[i].stamp->Blank()) order.push_back(i);
    struct RunOfGlyphs {
        std::size_t begin, end;  // in `order`
        int top, bottom;
    };
    RunOfGlyphs runs[16];
    std::size_t nRuns = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Placed& p = placed[order[k]];
        if (k == 0 || p.Left() < placed[order[k - 1]].Left()) {
            if (nRuns == std::size(runs)) return;  // too many to compare: every glyph is put
            runs[nRuns++] = {k, k, p.Top(), p.Top()};
        }
        RunOfGlyphs& run = runs[nRuns - 1];
        run.end = k + 1;
        run.top = std::min(run.top, p.Top());
        run.bottom = std::max(run.bottom, p.Top() + p.stamp->height);
    }
    for (std::size_t r = 0; r < nRuns; ++r) {
        const RunOfGlyphs& run = runs[r];
        bool apart = true;
        for (std::size_t o = 0; o < nRuns && apart; ++o)
            apart = o == r || runs[o].bottom <= run.top || runs[o].top >= run.bottom;
        if (!apart) continue;
        // Going right, a glyph meets none before it when it starts past all their ends, and none
        // after it when it ends before the next one starts.
        int reached = std::numeric_limits<int>::min();
        for (std::size_t k = run.begin; k < run.end; ++k) {
            const Placed& p = placed[order[k]];
            const int left = p.Left(), right = left + p.stamp->width;
            alone[order[k]] = left >= reached && (k + 1 == run.end || right <= placed[order[k + 1]].Left());
            reached = std::max(reached, right);
        }
    }
}

// Puts the glyphs kept out of the planes, when their ink is needed after all: those crossing
// the rows counted in `readBefore` (how many rows before each are read from the planes), or all.
void PutLeftOut(const std::vector<Placed>& placed, std::vector<unsigned char>& leftOut, Planes& planes,
                const std::vector<int>* readBefore = nullptr) {
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (!leftOut[i]) continue;
        if (readBefore) {
            const int rows = static_cast<int>(readBefore->size()) - 1;
            const int top = std::clamp(placed[i].Top(), 0, rows);
            const int bottom = std::clamp(placed[i].Top() + placed[i].stamp->height, 0, rows);
            if ((*readBefore)[static_cast<std::size_t>(bottom)] == (*readBefore)[static_cast<std::size_t>(top)])
                continue;
        }
        planes.Put(placed[i]);
        leftOut[i] = 0;
    }
}

// Each row's changes for Group 4 are the stamps' own, glyph after glyph, where each glyph's ink
// in the row starts past the end of the ink before it: the row's ink is then their union run by
// run. A row where that fails (glyphs overlapping or out of order, a second line's glyphs, ink past
// the picture's sides) or where Qt painted shared pixels is read from the planes instead.
void ListChanges(const std::vector<Placed>& placed, const std::vector<std::size_t>& shared, int rows, int width,
                 Planes& planes, std::vector<unsigned char>& leftOut, const std::vector<int>& roomSteps,
                 Group4Rows& out, int row0, std::vector<int>& lastChange, std::vector<int>& readBefore) {
    constexpr int kFromPlanes = std::numeric_limits<int>::max();  // no change can come after it
    for (int y = 0, room = 0; y < rows; ++y) {
        room += roomSteps[static_cast<std::size_t>(y)];
        if (room > 0) out.MakeRoom(row0 + y, std::min(room, width));
    }
    lastChange.assign(static_cast<std::size_t>(rows), -1);
    int* const count = out.count.data() + row0;
    const auto fromPlanes = [&](const Placed& p) {
        for (int y = std::max(0, p.Top()); y < std::min(rows, p.Top() + p.stamp->height); ++y)
            lastChange[static_cast<std::size_t>(y)] = kFromPlanes;
    };
    for (const std::size_t i : shared) fromPlanes(placed[i]);
    for (const Placed& p : placed) {
        const Stamp& st = *p.stamp;
        if (st.Blank()) continue;
        const int x = p.Left(), top = p.Top();
        if (x < 0 || x + st.width >= width) {  // ink that may reach past the sides
            fromPlanes(p);
            continue;
        }
        const int first = std::max(0, -top), last = std::min(st.height, rows - top);
        const int* record = &st.rowChanges[static_cast<std::size_t>(first * Stamp::kRecord)];
#if defined(__SSE2__)
        const __m128i dx = _mm_set1_epi32(x);
#endif
        for (int y = top + first; y < top + last; ++y, record += Stamp::kRecord) {
            const int n = record[0];
            if (n == 0) continue;
            const int* c = n < Stamp::kRecord ? record + 1 : &st.more[static_cast<std::size_t>(record[1])];
            int& lastOfRow = lastChange[static_cast<std::size_t>(y)];
            if (c[0] + x <= lastOfRow) {
                lastOfRow = kFromPlanes;
                continue;
            }
            int* to = out.Row(row0 + y) + count[y];
            if (n < Stamp::kRecord) {
#if defined(__SSE2__)
                const auto* from = reinterpret_cast<const __m128i*>(c);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_add_epi32(_mm_loadu_si128(from), dx));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_add_epi32(_mm_loadu_si128(from + 1), dx));
#else
                for (int k = 0; k < Stamp::kRecord; ++k) to[k] = c[k] + x;
#endif
            } else {
                for (int k = 0; k < n; ++k) to[k] = c[k] + x;
            }
            count[y] += n;
            lastOfRow = c[n - 1] + x;
        }
    }
    // Rows read from the planes need the ink of every glyph crossing them: rarely any.
    if (std::find(lastChange.begin(), lastChange.end(), kFromPlanes) != lastChange.end()) {
        readBefore.assign(static_cast<std::size_t>(rows) + 1, 0);
        for (int y = 0; y < rows; ++y)
            readBefore[static_cast<std::size_t>(y) + 1] =
                readBefore[static_cast<std::size_t>(y)] + (lastChange[static_cast<std::size_t>(y)] == kFromPlanes);
        PutLeftOut(placed, leftOut, planes, &readBefore);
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

struct KnownFont {
    ReportFont font;
    double scale = 0;
    Face* face = nullptr;  // faces and tables live as long as the program
    GlyphTable* table = nullptr;
    bool stamped = false;  // small enough for Qt's glyph cache at its usual size, and a face Qt reads glyphs from
};

bool DrawStrip(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top, int rows, int width,
               double scale, const StripTarget& target, const StripPainter& paintWithQt) {
    struct Scratch {
        std::vector<Placed> placed;
        std::vector<Laid> laid;
        std::vector<KnownFont> known;
        std::vector<std::size_t> shared;
        std::vector<Word> planes;
        std::vector<int> lastChange, roomSteps, readBefore;
        std::vector<unsigned char> leftOut;
        std::vector<std::size_t> order;
    };
    Scratch& scratch = ThreadScratch<Scratch>();
    std::vector<Placed>& placed = scratch.placed;
    placed.clear();
    std::unique_lock serial(SerialShaping(), std::defer_lock);
    if (kShapeOneThreadAtATime) serial.lock();
    StripFont font(block.font);
    // The face and table of the strip's font, kept by the thread: finding them by the font's key
    // builds strings at every strip.
    auto known = std::find_if(scratch.known.begin(), scratch.known.end(),
                              [&](const KnownFont& k) { return k.font == block.font && k.scale == scale; });
    if (known == scratch.known.end()) {
        if (scratch.known.size() >= 16) scratch.known.clear();
        const QFont& qt = font.Font();
        const bool stamped = qt.pixelSize() * scale < kLargestCachedGlyph &&
                             qEnvironmentVariableIsEmpty("QT_MAX_CACHED_GLYPH_SIZE") && font.Raw().isValid();
        scratch.known.push_back({block.font, scale, &FaceFor(qt.key().toStdString() + "@" + std::to_string(scale)),
                                 &TableFor(qt), stamped});
        known = scratch.known.end() - 1;
    }
    if (!known->stamped) return false;
    Face& face = *known->face;
    if (!Place(block, lines, top, scale, face, font, *known->table, placed, scratch.laid) ||
        !FindStamps(face, font, scale, placed))
        return false;
    if (serial.owns_lock()) serial.unlock();
    int pad = 1;
    // For the changes, each row's room: the most changes a row of each glyph crossing it has, as
    // steps where glyphs start and end. A row read from the planes is given more when Qt's
    // painting of shared pixels changes more often than that.
    std::vector<int>& roomSteps = scratch.roomSteps;
    if (target.changes) roomSteps.assign(static_cast<std::size_t>(rows) + 1, 0);
    for (const Placed& p : placed) {
        const Stamp& st = *p.stamp;
        pad = std::max(pad, (st.width + kWordBits - 1) / kWordBits + 1);
        if (!target.changes) continue;
        const int from = p.Top();
        roomSteps[static_cast<std::size_t>(std::clamp(from, 0, rows))] += st.mostChanges;
        roomSteps[static_cast<std::size_t>(std::clamp(from + st.height, 0, rows))] -= st.mostChanges;
    }
    Planes planes(width, rows, pad, scratch.planes);
    std::vector<std::size_t>& shared = scratch.shared;
    shared.clear();
    // For the changes, glyphs alone are left out of the planes until their ink is needed.
    std::vector<unsigned char>& leftOut = scratch.leftOut;
    if (target.changes)
        MarkAlone(placed, leftOut, scratch.order);
    else
        leftOut.assign(placed.size(), 0);
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (!placed[i].stamp->Blank() && !leftOut[i] && planes.Put(placed[i])) shared.push_back(i);
    for (const std::size_t i : shared) PaintShared(placed, i, font.Raw(), scale, width, rows, planes);
    sharedBoxes += shared.size();
    const int rowBytes = target.changes ? (width + 7) / 8 : target.rowBytes;
    if (target.changes)
        ListChanges(placed, shared, rows, width, planes, leftOut, roomSteps, *target.changes, target.row0,
                    scratch.lastChange, scratch.readBefore);
    else
        planes.Pack(target.bits, rowBytes);

    std::call_once(face.checked, [&] {
        const std::size_t size = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(rows);
        std::vector<unsigned char> byQt(size), mine;
        paintWithQt(byQt.data());
        const unsigned char* drawn = target.bits;
        if (target.changes) {
            PutLeftOut(placed, leftOut, planes);
            mine.resize(size);
            planes.Pack(mine.data(), rowBytes);
            drawn = mine.data();
        }
        face.trusted = std::memcmp(byQt.data(), drawn, size) == 0;
        // The changes listed must be those of the bits drawn.
        if (target.changes) {
            Group4Rows fromBits;
            fromBits.Reset(width, 1);
            fromBits.MakeRoom(0, width);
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

bool CountedStrip(bool stamped) {
    ++(stamped ? stampedStrips : stripsLeftToQt);
    return stamped;
}

}  // namespace

bool DrawStripWithStamps(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top, int rows,
                         int width, double scale, unsigned char* out, int rowBytes, const StripPainter& paintWithQt) {
    return CountedStrip(DrawStrip(block, lines, top, rows, width, scale, {out, rowBytes, nullptr, 0}, paintWithQt));
}

bool DrawStripChangesWithStamps(const TextBlock& block, const std::vector<const TextBlockLine*>& lines, int top,
                                int rows, int width, double scale, Group4Rows& out, int row0,
                                const StripPainter& paintWithQt) {
    return CountedStrip(DrawStrip(block, lines, top, rows, width, scale, {nullptr, 0, &out, row0}, paintWithQt));
}

LineLayouts CompareLineLayouts(const QFont& font, const std::vector<std::string>& lines) {
    const QRawFont raw = QRawFont::fromFont(font);
    GlyphTable& table = TableFor(font);
    LineLayouts out;
    std::vector<Laid> laid;
    std::vector<Run> runs;
    for (const std::string& line : lines) {
        StripFont known(font, raw);
        if (!raw.isValid() || !table.Lay(line, known, laid)) {
            ++out.shaped;
            continue;
        }
        ++out.fromTable;
        runs.clear();
        bool same = Shape(ToQString(line), font, raw, runs) && runs.size() == (laid.empty() ? 0u : 1u);
        if (same && !laid.empty()) {
            const Run& run = runs[0];
            same = run.x == 0 && static_cast<std::size_t>(run.glyphs.size()) == laid.size();
            for (std::size_t i = 0; same && i < laid.size(); ++i) {
                const auto at = static_cast<qsizetype>(i);
                same = run.glyphs[at] == laid[i].glyph && run.Offset(at) == QPointF(laid[i].x / 64.0, 0) &&
                       run.positions[at].y() == run.positions[0].y();
            }
        }
        if (!same) out.differing.push_back(line);
    }
    return out;
}

StampCounts StampCountsSoFar() { return {stampedStrips.load(), stripsLeftToQt.load(), sharedBoxes.load()}; }

}  // namespace tavelo::report::pdf
