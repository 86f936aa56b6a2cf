/*
 * Finds the report's printer from the settings, then that printer's paper, then the paper's size;
 * ReportPaperTenths chains the three steps.
 */
#include "ReportPaper.h"

#include "QtText.h"

#include <algorithm>

namespace tavelo::report {
namespace {

bool ListsA4(const QPrinterInfo& info) {
    const QList<QPageSize> sizes = info.supportedPageSizes();
    return std::any_of(sizes.begin(), sizes.end(), [](const QPageSize& s) { return s.id() == QPageSize::A4; });
}

}  // namespace

QPrinterInfo ReportPrinter(const PrinterSettings& settings) {
    if (!settings.PrinterName.empty()) {
        QPrinterInfo chosen = QPrinterInfo::printerInfo(ToQString(settings.PrinterName));
        // The name of a printer since removed gives a null info, and the default printer takes
        // over.
        if (!chosen.isNull()) return chosen;
    }
    return QPrinterInfo::defaultPrinter();
}

QPageSize ReportPaper(const QPrinterInfo& printer) {
    if (printer.isNull() || ListsA4(printer)) return QPageSize(QPageSize::A4);
    const QPageSize current = printer.defaultPageSize();
    return current.isValid() ? current : QPageSize(QPageSize::A4);
}

// A4, 210 by 297 mm, gives 2100 by 2970.
QSizeF PaperTenths(const QPageSize& paper) { return paper.size(QPageSize::Millimeter) * 10.0; }

QSizeF ReportPaperTenths(const PrinterSettings& settings) { return PaperTenths(ReportPaper(ReportPrinter(settings))); }

}  // namespace tavelo::report
