#include "GlyphAdvances.h"

#include "AnsiText.h"
#include "FaceCache.h"

#include <QRawFont>
#include <QString>

namespace tavelo::report {
namespace {

DesignAdvances Read(const ReportFont& reportFont) {
    QFont font = ToQFont(reportFont, 96.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    DesignAdvances result;
    if (!raw.isValid() || raw.unitsPerEm() <= 0) return result;
    result.unitsPerEm = static_cast<int>(raw.unitsPerEm());
    raw.setPixelSize(raw.unitsPerEm());
    QString all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) all[b] = QChar(static_cast<char16_t>(AnsiToUnicode(static_cast<unsigned char>(b))));
    const QList<quint32> glyphs = raw.glyphIndexesForString(all);
    if (glyphs.size() != 256) return result;
    const QList<QPointF> advances =
        raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    for (int b = 0; b < 256 && b < advances.size(); ++b) result.advance[b] = qRound(advances[b].x());
    return result;
}

}  // namespace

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
