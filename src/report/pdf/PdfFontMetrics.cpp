/*
 * Turns an installed face into the numbers a PDF font dictionary holds. FontMetricsFor looks the
 * face up in a cache shared by the callers and hands it Load for reading a face. Load opens the
 * face through Qt without hinting, fills the widths from the same design advances the screen uses,
 * then has ReadDescriptor take the rest from the raw font tables. The face's units per em must be
 * set before either step, as both divide by it.
 */
#include "PdfFontMetrics.h"

#include "FaceCache.h"
#include "GlyphAdvances.h"
#include "QtText.h"

#include <QRawFont>

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace tavelo::report::pdf {
namespace {

// Big-endian reads from a font table; out-of-range reads give 0.
struct Table {
    QByteArray bytes;
    int U16(int at) const {
        if (at < 0 || at + 2 > bytes.size()) return 0;
        return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
    }
    // Two's complement by hand: 0xFF38 is 65336, which becomes -200.
    int S16(int at) const {
        const int v = U16(at);
        return v >= 0x8000 ? v - 0x10000 : v;
    }
    // 16.16 fixed point: only the high half carries the sign and the fraction is added to it, so
    // FFF3 8000 gives -13 + 0.5 = -12.5.
    double Fixed(int at) const { return S16(at) + U16(at + 2) / 65536.0; }
    bool Has(int at, int size) const { return at >= 0 && at + size <= bytes.size(); }
};

// Font units to thousandths of the font size, rounded: 1466 of 2048 units gives 716.
int Scaled(double units, int upem) { return static_cast<int>(std::lround(units * 1000.0 / upem)); }

void ReadDescriptor(const QRawFont& raw, const ReportFont& face, FontMetrics& m) {
    const int upem = m.unitsPerEm;
    const Table head{raw.fontTable("head")};
    const Table os2{raw.fontTable("OS/2")};
    const Table post{raw.fontTable("post")};
    const Table hhea{raw.fontTable("hhea")};

    m.bbox[0] = Scaled(head.S16(36), upem);
    m.bbox[1] = Scaled(head.S16(38), upem);
    m.bbox[2] = Scaled(head.S16(40), upem);
    m.bbox[3] = Scaled(head.S16(42), upem);

    // Windows' ascent and descent, which the report's line metrics come from.
    if (os2.Has(0, 78)) {
        m.ascent = Scaled(os2.U16(74), upem);
        // OS/2 holds this descent as a positive distance below the baseline, while the one in hhea
        // is already signed; only this branch negates.
        m.descent = -Scaled(os2.U16(76), upem);
    } else {
        m.ascent = Scaled(hhea.S16(4), upem);
        m.descent = Scaled(hhea.S16(6), upem);
    }
    // The cap height field exists from table version 2 on. A missing table reads as version 0 and
    // so takes the ascent too.
    m.capHeight = os2.U16(0) >= 2 && os2.Has(0, 90) ? Scaled(os2.S16(88), upem) : m.ascent;

    // The usual estimate of the vertical stem from the weight class.
    const int weight = os2.Has(0, 6) ? os2.U16(4) : (face.bold ? 700 : 400);
    // Weight 400 gives 50 + 38 = 88, weight 700 gives 50 + 116 = 166.
    m.stemV = 50 + static_cast<int>(std::lround((weight / 65.0) * (weight / 65.0)));

    m.italicAngle = post.Has(0, 16) ? post.Fixed(4) : 0.0;
    // The pitch field is 32 bits wide, so both halves are tested: a nonzero value in either means
    // fixed pitch.
    const bool fixedPitch = post.Has(0, 16) && (post.U16(12) | post.U16(14)) != 0;
    // PANOSE serif style: 11 to 13 are the sans-serif kinds.
    const int serifStyle = os2.Has(0, 34) ? static_cast<unsigned char>(os2.bytes[33]) : 0;
    const bool serif = serifStyle >= 2 && serifStyle <= 10;

    m.flags = 32;  // nonsymbolic: the standard Latin character set
    if (fixedPitch) m.flags |= 1;
    if (serif) m.flags |= 2;
    if (face.italic || m.italicAngle != 0) m.flags |= 64;
}

FontMetrics Load(const ReportFont& face) {
    FontMetrics m;
    m.baseFont = BaseFontName(face.family, face.bold, face.italic);

    QFont font = ToQFont(face, 96.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    // A face Qt cannot open keeps its base font name and the default metrics, with zero widths.
    if (!raw.isValid()) return m;
    m.unitsPerEm = std::max(16, static_cast<int>(std::lround(raw.unitsPerEm())));
    raw.setPixelSize(m.unitsPerEm);  // advances in font units

    // The same advances the screen lays text out with.
    const DesignAdvances& design = DesignAdvancesOf(face);
    // Advances counted in another em would scale wrongly, so on a mismatch both arrays stay zero.
    if (design.unitsPerEm == m.unitsPerEm) {
        m.designAdvance = design.advance;
        for (std::size_t b = 0; b < 256; ++b) m.widths[b] = Scaled(design.advance[b], m.unitsPerEm);
    }
    ReadDescriptor(raw, face, m);
    return m;
}

}  // namespace

int FontMetrics::ScreenAdvance(unsigned char byte, int ppem) const {
    return AdvancePixels(designAdvance[byte], unitsPerEm, ppem);
}

std::string BaseFontName(const std::string& family, bool bold, bool italic) {
    std::string name;
    for (const char c : family)
        if (c != ' ') name += c;
    if (bold && italic)
        name += ",BoldItalic";
    else if (bold)
        name += ",Bold";
    else if (italic)
        name += ",Italic";
    return name;
}

// FontResources::Use keeps the address of the result, so a cached entry must not move while such a
// pointer is in use.
const FontMetrics& FontMetricsFor(const ReportFont& font) {
    static FaceCache<FontMetrics> cache;
    return cache.Get(font, Load);
}

}  // namespace tavelo::report::pdf
