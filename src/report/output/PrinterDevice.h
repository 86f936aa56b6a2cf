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

// Sets a printer up for a printout: the report's paper (A4 by its standard code when the printer
// lists it), portrait, copies, duplex, paper source and collation. Selects no printer.
void ApplyPrinterSettings(QPrinter& printer, const PrinterSettings& settings);

// Keeps what a print dialog chose for the following printouts: printer, copies, orientation,
// paper source, duplex, collation and page range.
void StorePrinterSettings(const QPrinter& printer, PrinterSettings& settings);

}  // namespace tavelo::report
