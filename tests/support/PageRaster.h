#pragma once
// Where a PDF page inks one column, to a fraction of a millimetre: poppler's pdftoppm draws a
// one-pixel-wide strip of the page at 600 dpi, and the dark rows of that strip are measured. The
// rule of an export and of a printout (the print queue's PDF) are checked this way.
#include "HostTools.h"
#include "PageModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cmath>

namespace tavelo::testing {

// The letterhead's rule as the template draws it, through the middle of its 5-pixel shape
// (28.92 mm from the top), and the quote number's white box, drawn after it, from 29.05 mm.
constexpr double kRuleMm = (100 + 69 * 254.0 / 96 + 5 * 254.0 / 96 / 2) / 10;
inline report::Page RulePage() {
    report::Page page;
    page.ops.push_back(report::HLine{100, 1997.06, kRuleMm * 10, report::kBlack});
    page.ops.push_back(report::FillRect{{1798.6, 290.5, 166.7, 45.0}, report::kWhite});
    return page;
}

struct DarkRun {
    double topMm = -1, bottomMm = -1;  // -1: no dark row
    bool Found() const { return topMm >= 0; }
    double MiddleMm() const { return (topMm + bottomMm) / 2; }
    double HeightMm() const { return bottomMm - topMm; }
};

// The first run of dark rows of page `page` at `xMm` from the left edge, between `fromMm` and
// `toMm` from the top edge.
inline DarkRun DarkRunAt(const QString& pdf, int page, double xMm, double fromMm, double toMm) {
    constexpr int kDpi = 600;
    const auto px = [](double mm) { return static_cast<int>(std::floor(mm * kDpi / 25.4)); };
    const int top = px(fromMm), rows = px(toMm) - top;
    const QByteArray pgm =
        RunHostTool("pdftoppm", {"-f", QString::number(page), "-l", QString::number(page), "-r", QString::number(kDpi),
                                 "-gray", "-x", QString::number(px(xMm)), "-y", QString::number(top), "-W", "1", "-H",
                                 QString::number(rows), pdf});
    DarkRun run;
    // "P5", width, height, maximum, each followed by one blank, then one byte per pixel.
    int fields = 0;
    qsizetype pos = 0;
    while (fields < 4 && pos < pgm.size()) {
        while (pos < pgm.size() && QChar(pgm[pos]).isSpace()) ++pos;
        while (pos < pgm.size() && !QChar(pgm[pos]).isSpace()) ++pos;
        ++fields;
    }
    ++pos;
    const auto mm = [&](qsizetype row) { return (top + static_cast<double>(row)) * 25.4 / kDpi; };
    for (qsizetype row = 0; pos + row < pgm.size(); ++row) {
        const bool dark = static_cast<unsigned char>(pgm[pos + row]) < 128;
        if (dark && !run.Found()) run.topMm = mm(row);
        if (dark) run.bottomMm = mm(row + 1);
        if (!dark && run.Found()) break;
    }
    return run;
}

}  // namespace tavelo::testing
