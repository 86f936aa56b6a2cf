// With no printer installed the preview works, "Print" does nothing and reports nothing, and
// printer setup fails with its message while the window stays open.
#include "PreviewFixture.h"
#include "PrintReport.h"
#include "PrinterDevice.h"
#include "ReportPaper.h"

#include <QAction>
#include <QMessageBox>
#include <QPrinterInfo>

#include <cstdlib>

namespace tavelo::report {
namespace {

// No print server for this program, whatever runs on the machine: before Qt asks for printers.
const bool kNoPrintServer = [] {
    qputenv("CUPS_SERVER", "/nonexistent/tavelo-test/cups.sock");
    return true;
}();

using C = TQRPreview::Command;

class NoPrinter : public testing::PreviewFixture {
protected:
    void SetUp() override { ASSERT_TRUE(kNoPrintServer && QPrinterInfo::defaultPrinter().isNull()); }
};

TEST_F(NoPrinter, PrintDoesNothing) {
    OpenFinished(2);
    // Any box or progress window would run an event loop of its own, where this one notices it.
    bool shown = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != window_) shown = true;
        testing::Rescue();
    });
    watcher.start(1);
    window_->Action(C::Print)->trigger();
    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(PrintReport(*report_, testing::App()).started);
    watcher.stop();
    EXPECT_FALSE(shown);
    EXPECT_EQ(report_->generations, 1);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->Action(C::Print)->isEnabled());
}

TEST_F(NoPrinter, SetupFailsWithItsMessage) {
    OpenFinished(1);
    const PrinterSettings before = report_->settings;
    QString text;
    testing::WhenModal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    window_->Action(C::PrinterSetup)->trigger();
    EXPECT_EQ(text, "There is no default printer currently selected.");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(report_->settings.FirstPage, before.FirstPage);
    EXPECT_EQ(report_->settings.PrinterName, before.PrinterName);
}

TEST_F(NoPrinter, PagesAreA4) {
    const QSizeF paper = ReportPaperTenths(PrinterSettings{});
    EXPECT_DOUBLE_EQ(paper.width(), 2100);
    EXPECT_DOUBLE_EQ(paper.height(), 2970);
    OpenFinished(1);
    EXPECT_DOUBLE_EQ(window_->Pages()[0].widthTenths, 2100);
    EXPECT_DOUBLE_EQ(window_->Pages()[0].heightTenths, 2970);
}

}  // namespace
}  // namespace tavelo::report
