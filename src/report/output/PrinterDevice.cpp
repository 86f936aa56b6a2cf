/*
 * Carries print settings both ways between PrinterSettings and a QPrinter, and presents a QPrinter
 * as an output device measured in tenths of a millimetre. ApplyPrinterSettings writes the settings
 * to the printer before a printout; StorePrinterSettings reads the printer's state back, with its
 * name and page range. The device keeps only a reference, so the QPrinter must outlive it.
 */
#include "PrinterDevice.h"

#include "QtText.h"
#include "ReportPaper.h"

#include <QPageLayout>
#include <QPageSize>

#include <algorithm>

namespace tavelo::report {
namespace {

QPrinter::PaperSource ToPaperSource(OutputBin bin) {
    switch (bin) {
    case OutputBin::Upper: return QPrinter::Upper;
    case OutputBin::Lower: return QPrinter::Lower;
    case OutputBin::Manual: return QPrinter::Manual;
    case OutputBin::Auto: break;
    }
    return QPrinter::Auto;
}

// Sources other than these three, such as an envelope feeder, become Auto, so storing and applying
// again does not bring them back.
OutputBin ToOutputBin(QPrinter::PaperSource source) {
    switch (source) {
    case QPrinter::Upper: return OutputBin::Upper;
    case QPrinter::Lower: return OutputBin::Lower;
    case QPrinter::Manual: return OutputBin::Manual;
    default: return OutputBin::Auto;
    }
}

// ExtendedDuplex: 0 the driver's choice, 1 long side, 2 short side.
QPrinter::DuplexMode ToDuplex(const PrinterSettings& s) {
    // Duplex decides first: when it is false, an ExtendedDuplex of 2 still gives one-sided
    // printing.
    if (!s.Duplex) return QPrinter::DuplexNone;
    switch (s.ExtendedDuplex) {
    case 1: return QPrinter::DuplexLongSide;
    case 2: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexAuto;
    }
}

}  // namespace

PrinterDevice::PrinterDevice(QPrinter& printer) : printer_(printer) { printer_.setFullPage(true); }

// fullRect includes the margins and follows the orientation: A4 in portrait is 210 mm wide, which
// gives 2100.
double PrinterDevice::PaperWidthTenths() const {
    return printer_.pageLayout().fullRect(QPageLayout::Millimeter).width() * 10.0;
}

double PrinterDevice::PaperHeightTenths() const {
    return printer_.pageLayout().fullRect(QPageLayout::Millimeter).height() * 10.0;
}

void ApplyPrinterSettings(QPrinter& printer, const PrinterSettings& settings) {
    // Without this a printer that lacks A4 keeps Qt's own default paper (A4 as a custom size),
    // so the printout would not hold the preview's pages.
    printer.setPageSize(ReportPaper(QPrinterInfo(printer)));
    printer.setPageOrientation(QPageLayout::Portrait);
    // A count of 0 or less prints one copy.
    printer.setCopyCount(std::max(1, settings.Copies));
    printer.setDuplex(ToDuplex(settings));
    if (printer.paperSource() != ToPaperSource(settings.Bin)) printer.setPaperSource(ToPaperSource(settings.Bin));
    printer.setCollateCopies(settings.Collate != 0);
}

void StorePrinterSettings(const QPrinter& printer, PrinterSettings& settings) {
    settings.PrinterName = FromQString(printer.printerName());
    settings.Copies = std::max(1, printer.copyCount());
    settings.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    settings.Bin = ToOutputBin(printer.paperSource());
    // DuplexAuto is stored as true with ExtendedDuplex 0, which ToDuplex turns back into
    // DuplexAuto.
    settings.Duplex = printer.duplex() != QPrinter::DuplexNone;
    settings.ExtendedDuplex = printer.duplex() == QPrinter::DuplexLongSide    ? 1
                              : printer.duplex() == QPrinter::DuplexShortSide ? 2
                                                                              : 0;
    settings.Collate = printer.collateCopies() ? 1 : 0;
    // Any choice but a page range stores 0 and 0, which also clears a range kept from an earlier
    // dialog.
    const bool range = printer.printRange() == QPrinter::PageRange;
    settings.FirstPage = range ? printer.fromPage() : 0;
    settings.LastPage = range ? printer.toPage() : 0;
}

}  // namespace tavelo::report
