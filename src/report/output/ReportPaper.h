#pragma once
// The report's printer and paper: the one choice of paper that the preview, the printout, the
// prepared report and the PDF all follow.
#include "ReportSource.h"

#include <QPageSize>
#include <QPrinterInfo>
#include <QSizeF>

namespace tavelo::report {

// The installed printer the report prints on: the chosen one while it is installed, otherwise the
// system's default printer; null when there is none.
QPrinterInfo ReportPrinter(const PrinterSettings& settings);

// The report's paper, the one choice that every output follows (preview, printout, saved report,
// PDF): A4 when the printer lists it or when there is no printer (null info), else the printer's
// current paper. It only reads the description, so it may be asked on any thread.
QPageSize ReportPaper(const QPrinterInfo& printer);

// A paper's portrait size in tenths of a millimetre.
QSizeF PaperTenths(const QPageSize& paper);

// The report's paper on the report's printer, in tenths of a millimetre.
QSizeF ReportPaperTenths(const PrinterSettings& settings);

}  // namespace tavelo::report
