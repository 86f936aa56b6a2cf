// The report's printer settings onto a QPrinter and back, on Qt's PDF printer (no print server).
#include "PrinterDevice.h"
#include "QtTestSupport.h"

#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavelo::report {
namespace {

const bool kNoPrintServer = [] {
    qputenv("CUPS_SERVER", "/nonexistent/tavelo-test/cups.sock");
    return true;
}();

PrinterSettings RoundTrip(const PrinterSettings& settings) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    ApplyPrinterSettings(printer, settings);
    printer.setPrintRange(settings.FirstPage || settings.LastPage ? QPrinter::PageRange : QPrinter::AllPages);
    printer.setFromTo(settings.FirstPage, settings.LastPage);
    PrinterSettings back;
    StorePrinterSettings(printer, back);
    return back;
}

TEST(PrinterSettings, ReachThePrinterAndComeBack) {
    ASSERT_TRUE(kNoPrintServer);
    // Duplex is left out: Qt's PDF printer does not print on both sides.
    PrinterSettings settings[3];
    settings[1].Copies = 3;
    settings[1].Collate = 1;
    settings[2].FirstPage = 2;
    settings[2].LastPage = 3;
    for (const PrinterSettings& s : settings) {
        const PrinterSettings back = RoundTrip(s);
        EXPECT_EQ(back.Copies, s.Copies);
        EXPECT_EQ(back.Collate, s.Collate);
        EXPECT_FALSE(back.Duplex);
        EXPECT_EQ(back.FirstPage, s.FirstPage);
        EXPECT_EQ(back.LastPage, s.LastPage);
        EXPECT_FALSE(back.Landscape);
    }
}

TEST(PrinterSettings, PrintoutIsA4PortraitMeasuredFromTheSheetsEdges) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    PrinterSettings settings;
    settings.Landscape = true;  // kept for the dialog; the report's pages are portrait
    ApplyPrinterSettings(printer, settings);
    const PrinterDevice device(printer);
    EXPECT_TRUE(printer.fullPage());
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_NEAR(device.PaperWidthTenths(), 2100, 0.5);
    EXPECT_NEAR(device.PaperHeightTenths(), 2970, 0.5);
    EXPECT_EQ(device.Dpi(), printer.resolution());
    // The painter's origin is the sheet's corner: the page rectangle starts at 0.
    EXPECT_EQ(printer.pageRect(QPrinter::DevicePixel).topLeft(), QPointF(0, 0));
}

}  // namespace
}  // namespace tavelo::report
