#pragma once
// A printer as an output device, and the report's printer settings applied to a QPrinter.
#include "OutputDevice.h"
#include "ReportSource.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace tavelo::report {

// Positions are measured from the paper's physical edges (full-page mode), so a 10 mm margin
// falls 10 mm from the sheet's edge whatever the printer's unprintable border.
class PrinterDevice final : public OutputDevice {
public:
    explicit PrinterDevice(QPrinter& printer);
    double Dpi() const override { return printer_.resolution(); }
    QPaintDevice* PaintDevice() const override { return &printer_; }
    double PaperWidthTenths() const override;
    double PaperHeightTenths() const override;
    QPrinter& Printer() const { return printer_; }

private:
    QPrinter& printer_;
};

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

// Sets a printer up for a printout: the report's paper (A4 by its standard code when the printer
// lists it), portrait, copies, duplex, paper source and collation. Selects no printer.
void ApplyPrinterSettings(QPrinter& printer, const PrinterSettings& settings);

// Keeps what a print dialog chose for the following printouts: printer, copies, orientation,
// paper source, duplex, collation and page range.
void StorePrinterSettings(const QPrinter& printer, PrinterSettings& settings);

}  // namespace tavelo::report
