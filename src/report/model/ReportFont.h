#pragma once
// A report font as the template stores it: face, size in points, style and colour.
#include <QFont>

#include <cstdint>
#include <string>

namespace tavelo::report {

using Rgb = std::uint32_t;  // 0xRRGGBB

constexpr Rgb kBlack = 0x000000;
constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kGreen = 0x008000;

struct ReportFont {
    std::string family = "Courier New";  // the template's face name
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    Rgb color = kBlack;

    // The character height in pixels at a resolution, rounded as Windows does: 9 pt is 12 px,
    // 10 pt 13 px, 12 pt 16 px and 16 pt 21 px at 96 dpi.
    int PixelHeight(double dpi = 96.0) const;

    bool operator==(const ReportFont&) const = default;
};

// The Qt font for a report font at a device resolution: the face resolved to an installed
// metric-compatible one, no kerning (Windows does not kern), full hinting.
QFont ToQFont(const ReportFont& reportFont, double dpi);

// The installed face that stands for a template face.
QString ResolvedFamily(const std::string& family);

}  // namespace tavelo::report
