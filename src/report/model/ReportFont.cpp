/*
 * Turns a report font into a Qt font sized in pixels for a given resolution, swapping three known
 * families for their Liberation counterparts outside Windows; other names pass through unchanged.
 */
#include "ReportFont.h"

#include <cmath>

namespace tavelo::report {

int ReportFont::PixelHeight(double dpi) const { return static_cast<int>(std::floor(pointSize * dpi / 72.0 + 0.5)); }

QString ResolvedFamily(const std::string& family) {
#ifdef _WIN32
    return QString::fromStdString(family);
#else
    // The Liberation faces keep the widths of the faces the template was designed with.
    if (family == "Arial") return QStringLiteral("Liberation Sans");
    if (family == "Times New Roman") return QStringLiteral("Liberation Serif");
    if (family == "Courier New") return QStringLiteral("Liberation Mono");
    return QString::fromStdString(family);
#endif
}

QFont ToQFont(const ReportFont& reportFont, double dpi) {
    QFont font(ResolvedFamily(reportFont.family));
    // Qt rejects a pixel size of zero or less, so a tiny or zero point size becomes one pixel.
    font.setPixelSize(std::max(1, reportFont.PixelHeight(dpi)));
    font.setBold(reportFont.bold);
    font.setItalic(reportFont.italic);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

}  // namespace tavelo::report
