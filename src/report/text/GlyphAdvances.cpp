#include "GlyphAdvances.h"

#include "AnsiText.h"
#include "FaceCache.h"

#include <QRawFont>
#include <QString>

#include <algorithm>

namespace tavelo::report {
namespace {

QString AllAnsiCharacters() {
    QString all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) all[b] = QChar(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(b))));
    return all;
}

int BigEndian16(const QByteArray& table, qsizetype at) {
    return (static_cast<unsigned char>(table[at]) << 8) | static_cast<unsigned char>(table[at + 1]);
}

// The advances as the face stores them, in its 'hmtx' table: the glyphs up to the count that
// 'hhea' gives have one each, the rest take the last one. This is what the font engines give
// unhinted at the em size, without loading a glyph at that size. False for a face without the
// tables (not TrueType or OpenType), whose advances are then measured.
bool ReadTables(const QRawFont& raw, const QList<quint32>& glyphs, DesignAdvances& result) {
    const QByteArray hhea = raw.fontTable("hhea");
    const QByteArray hmtx = raw.fontTable("hmtx");
    if (hhea.size() < 36) return false;
    const int metrics = BigEndian16(hhea, 34);
    if (metrics <= 0 || hmtx.size() < 4 * qsizetype{metrics}) return false;
    for (int b = 0; b < 256; ++b) {
        const qsizetype glyph = std::min<qsizetype>(glyphs[b], metrics - 1);
        result.advance[static_cast<std::size_t>(b)] = BigEndian16(hmtx, 4 * glyph);
    }
    return true;
}

// Read once per face and style: the raw font at the screen's size (the engine that the screen
// uses for the face anyway), its advances from the face's tables.
DesignAdvances Read(const ReportFont& reportFont) {
    const QRawFont raw = QRawFont::fromFont(ToQFont(reportFont, 96.0));
    DesignAdvances result;
    if (!raw.isValid() || raw.unitsPerEm() <= 0) return result;
    const QList<quint32> glyphs = raw.glyphIndexesForString(AllAnsiCharacters());
    if (glyphs.size() != 256) return result;
    result.unitsPerEm = static_cast<int>(raw.unitsPerEm());
    if (ReadTables(raw, glyphs, result)) return result;
    return MeasuredDesignAdvances(reportFont);
}

}  // namespace

DesignAdvances MeasuredDesignAdvances(const ReportFont& reportFont) {
    QFont font = ToQFont(reportFont, 96.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    DesignAdvances result;
    if (!raw.isValid() || raw.unitsPerEm() <= 0) return result;
    result.unitsPerEm = static_cast<int>(raw.unitsPerEm());
    raw.setPixelSize(raw.unitsPerEm());
    const QList<quint32> glyphs = raw.glyphIndexesForString(AllAnsiCharacters());
    if (glyphs.size() != 256) return result;
    const QList<QPointF> advances =
        raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    for (int b = 0; b < 256 && b < advances.size(); ++b) result.advance[b] = qRound(advances[b].x());
    return result;
}

const DesignAdvances& DesignAdvancesOf(const ReportFont& font) {
    static FaceCache<DesignAdvances> faces;
    return faces.Get(font, Read);
}

int AdvancePixels(int designAdvance, int unitsPerEm, int pixelHeight) {
    if (unitsPerEm <= 0) return 0;
    const long long adv26_6 = (static_cast<long long>(designAdvance) * pixelHeight * 64 + unitsPerEm / 2) / unitsPerEm;
    return static_cast<int>((adv26_6 + 32) >> 6);
}

}  // namespace tavelo::report
