/*
 * Measures Windows-1252 text in whole pixels from the font's design advances, apart from any
 * device or hinting. A width request picks a table for face, style and pixel height; a missing
 * table is scaled from the face's advances, which are read through Qt once and shared by every
 * size. Both caches are static and keep their entries, so returned references stay valid. A face
 * that cannot be read yields zero widths instead of an error.
 */
#include "TextMeasure.h"

#include "AnsiText.h"

#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <tuple>

namespace tavelo::report {
namespace {

// Advances in font units of the 256 code-page bytes, read unhinted at the em size so that no
// rounding of the font engine enters them.
struct DesignAdvances {
    int unitsPerEm = 0;
    std::array<int, 256> advance{};
};

DesignAdvances ReadDesignAdvances(const ReportFont& reportFont) {
    QFont font = ToQFont(reportFont, 96.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    DesignAdvances result;
    if (!raw.isValid() || raw.unitsPerEm() <= 0) return result;
    result.unitsPerEm = static_cast<int>(raw.unitsPerEm());
    // At a pixel size equal to the em, one pixel is one font unit, so the advances come back in
    // font units.
    raw.setPixelSize(raw.unitsPerEm());
    QString all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) all[b] = QChar(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(b))));
    const QList<quint32> glyphs = raw.glyphIndexesForString(all);
    if (glyphs.size() != 256) return result;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(
        glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    for (int b = 0; b < 256 && b < advances.size(); ++b) result.advance[b] = qRound(advances[b].x());
    return result;
}

using FaceKey = std::tuple<std::string, bool, bool>;
using TableKey = std::tuple<std::string, bool, bool, int>;

const DesignAdvances& FaceAdvances(const ReportFont& reportFont) {
    static std::map<FaceKey, DesignAdvances> faces;
    const FaceKey key{reportFont.family, reportFont.bold, reportFont.italic};
    auto it = faces.find(key);
    if (it == faces.end()) it = faces.emplace(key, ReadDesignAdvances(reportFont)).first;
    return it->second;
}

}  // namespace

// Rounds twice, first to 1/64 pixel and then to a whole pixel. An advance of 1229 in a 2048 em at
// 13 px gives 499/64, which becomes 8 px.
int TextMeasure::AdvancePixels(int designAdvance, int unitsPerEm, int pixelHeight) {
    if (unitsPerEm <= 0) return 0;
    const long long adv26_6 =
        (static_cast<long long>(designAdvance) * pixelHeight * 64 + unitsPerEm / 2) / unitsPerEm;
    return static_cast<int>((adv26_6 + 32) >> 6);
}

const TextMeasure::WidthTable& TextMeasure::Widths(const ReportFont& font, int pixelHeight) {
    static std::map<TableKey, std::unique_ptr<WidthTable>> tables;
    const TableKey key{font.family, font.bold, font.italic, pixelHeight};
    auto it = tables.find(key);
    if (it == tables.end()) {
        const DesignAdvances& face = FaceAdvances(font);
        auto table = std::make_unique<WidthTable>();
        for (int b = 0; b < 256; ++b) (*table)[b] = AdvancePixels(face.advance[b], face.unitsPerEm, pixelHeight);
        it = tables.emplace(key, std::move(table)).first;
    }
    return *it->second;
}

int TextMeasure::Width(const ReportFont& font, std::string_view text) {
    const WidthTable& widths = Widths(font, font.PixelHeight(96.0));
    int width = 0;
    // The cast matters where char is signed: bytes from 0x80 up would otherwise index below the
    // table.
    for (const char c : text) width += widths[static_cast<unsigned char>(c)];
    return width;
}

}  // namespace tavelo::report
