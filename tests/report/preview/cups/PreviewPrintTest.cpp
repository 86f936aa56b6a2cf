// Printing from the preview through a real CUPS queue with the cups-pdf backend: the queue's
// PDFs are the printouts. Needs tests/support/cups-test-queue started and TAVELO_CUPS_OUT set;
// skips otherwise.
#include "PageRaster.h"
#include "PreviewFixture.h"
#include "PrintReport.h"
#include "PrinterDevice.h"
#include "ProgressWindow.h"
#include "QrpFile.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

namespace tavelo::report {
namespace {

using C = TQRPreview::Command;

QString RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000)) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

struct Printout {
    QString file;
    int pages = 0;
    QString pageSize;
};

class PreviewPrint : public testing::PreviewFixture {
protected:
    void SetUp() override {
        out_ = qEnvironmentVariable("TAVELO_CUPS_OUT");
        if (out_.isEmpty())
            GTEST_SKIP()
                << "no test print queue: run tests/support/cups-test-queue start DIR and export TAVELO_CUPS_OUT=DIR";
        if (QPrinterInfo::defaultPrinter().isNull())
            GTEST_SKIP() << "no default printer: the test print queue in " << out_.toStdString() << " is not running";
        before_ = Pdfs();
        // Tests may print at the same time: each finds its printouts by a mark in the job's name.
        // cups-pdf cuts long names short: the process's id is the mark.
        mark_ = QStringLiteral("m%1x").arg(QCoreApplication::applicationPid());
    }

    void OpenMarked(int pages) {
        OpenFinished(pages);
        report_->title += " " + mark_.toStdString();
    }

    std::set<std::string> Pdfs() const {
        std::set<std::string> names;
        for (const QString& name : QDir(out_).entryList({"*.pdf"}, QDir::Files)) names.insert(name.toStdString());
        return names;
    }

    // The next printout of this test: a new PDF with the test's mark, once complete.
    Printout NextPrintout() {
        Printout result;
        QString info;
        const bool done = QTest::qWaitFor(
            [&] {
                for (const std::string& name : Pdfs()) {
                    const QString file = QDir(out_).filePath(QString::fromStdString(name));
                    if (before_.count(name) || !file.contains(mark_)) continue;
                    info = RunTool("pdfinfo", {file});  // fails on a file still being written
                    if (!info.contains("Pages:")) return false;
                    before_.insert(name);
                    result.file = file;
                    return true;
                }
                return false;
            },
            30000);
        if (!done) {
            ADD_FAILURE() << "no printout reached " << out_.toStdString();
            return result;
        }
        const auto pages = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
        const auto size = QRegularExpression(R"(Page size:\s+(.*))").match(info);
        result.pages = pages.hasMatch() ? pages.captured(1).toInt() : -1;
        result.pageSize = size.hasMatch() ? size.captured(1).trimmed() : QString();
        return result;
    }

    // Waits until the queue holds no job, then tells whether any printout of this test came.
    bool AnyPrintoutCame() {
        if (!QTest::qWaitFor([] { return RunTool("lpstat", {"-o"}).trimmed().isEmpty(); }, 30000))
            ADD_FAILURE() << "the print queue does not empty";
        for (const std::string& name : Pdfs())
            if (!before_.count(name) && QString::fromStdString(name).contains(mark_)) return true;
        return false;
    }

    QByteArray Raster(const QString& pdf) { return RunTool("pdftoppm", {"-r", "20", "-gray", pdf}).toLatin1(); }

    QString out_;
    QString mark_;
    std::set<std::string> before_;
};

// Pages outside the range are made and dropped; only the rest reach the printer.
TEST_F(PreviewPrint, PrintsThePagesInRange) {
    struct Case {
        int first, last, sheets;
    } cases[] = {{0, 0, 2}, {2, 2, 1}, {0, 1, 1}};
    OpenMarked(2);
    for (const Case& c : cases) {
        report_->settings.FirstPage = c.first;
        report_->settings.LastPage = c.last;
        const PrintOutcome outcome = PrintReport(*report_, testing::App(), nullptr, window_);
        EXPECT_TRUE(outcome.started);
        EXPECT_EQ(outcome.generated, 2);
        EXPECT_EQ(outcome.printed, c.sheets);
        const Printout printout = NextPrintout();
        EXPECT_EQ(printout.pages, c.sheets) << "pages " << c.first << " to " << c.last;
        EXPECT_TRUE(printout.pageSize.endsWith("(A4)")) << printout.pageSize.toStdString();
    }
}

// The sheet carries the rule centred on its position, as the export does: the quote number's
// white box, drawn after it, leaves it whole.
TEST_F(PreviewPrint, PrintsTheRuleCentredOnItsPosition) {
    OpenMarked(1);
    const std::vector<Page> pages{tavelo::testing::RulePage()};
    ASSERT_EQ(PrintReport(*report_, testing::App(), &pages, window_).printed, 1);
    const QString file = NextPrintout().file;
    const auto beside = tavelo::testing::DarkRunAt(file, 1, 50, 27.5, 29.5);
    const auto under = tavelo::testing::DarkRunAt(file, 1, 185, 27.5, 29.5);
    ASSERT_TRUE(beside.Found() && under.Found()) << file.toStdString();
    EXPECT_NEAR(beside.MiddleMm(), tavelo::testing::kRuleMm, 0.05);
    EXPECT_NEAR(under.MiddleMm(), beside.MiddleMm(), 0.01);
    EXPECT_NEAR(under.HeightMm(), beside.HeightMm(), 0.01);
}

TEST_F(PreviewPrint, ARangeWithNoPageSendsNothing) {
    OpenMarked(2);
    report_->settings.FirstPage = 3;
    const PrintOutcome outcome = PrintReport(*report_, testing::App(), nullptr, window_);
    EXPECT_EQ(outcome.generated, 2);
    EXPECT_EQ(outcome.printed, 0);
    EXPECT_FALSE(AnyPrintoutCame());
}

// The print command generates the pages anew at the printer's resolution, with its progress
// window; the preview's pages stay.
TEST_F(PreviewPrint, PrintCommandMakesThePagesAnewOnThePrinter) {
    OpenMarked(2);
    const std::vector<Page> preview = window_->Pages();
    QString progressCaption;
    bool previewBusy = false;
    testing::When(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<ProgressWindow*>(w) && w->isVisible()) return true;
            return false;
        },
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<ProgressWindow*>(w)) progressCaption = w->windowTitle();
            previewBusy = window_->Busy() && !window_->Action(C::Print)->isEnabled();
        });
    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(report_->generations, 2);
    ASSERT_EQ(report_->deviceDpis.size(), 2u);
    EXPECT_EQ(report_->deviceDpis[1], QPrinter(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution).resolution());
    EXPECT_GT(report_->deviceDpis[1], 96);
    EXPECT_EQ(progressCaption, "Printing progress");
    EXPECT_TRUE(previewBusy);
    EXPECT_FALSE(window_->Busy());
    EXPECT_EQ(window_->Pages(), preview);
    const Printout printout = NextPrintout();
    EXPECT_EQ(printout.pages, 2);
    // The document name reaches the queue (cups-pdf shows its bytes as Latin-1).
    const QString title = QRegularExpression("Title:\\s+(.*)").match(RunTool("pdfinfo", {printout.file})).captured(1);
    EXPECT_TRUE(title.contains("Relat") && title.contains("rio de Teste")) << title.toStdString();
}

TEST_F(PreviewPrint, LoadedPagesPrintAsSaved) {
    QTemporaryDir dir;
    OpenMarked(2);
    SaveQrpFile(dir.filePath("saved.qrp"), window_->Pages());
    Key(Qt::Key_P, Qt::ControlModifier);
    const Printout fresh = NextPrintout();

    OpenMarked(1);
    window_->LoadReport(dir.filePath("saved.qrp"));
    ASSERT_EQ(window_->PageCount(), 2);
    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(report_->generations, 1);  // the stored pages print, nothing is made anew
    const Printout loaded = NextPrintout();
    EXPECT_EQ(loaded.pages, 2);
    const QByteArray a = Raster(fresh.file), b = Raster(loaded.file);
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
}

// Printer setup keeps what the dialog chose; "Print" then follows it: pages 2 to 2 of two.
TEST_F(PreviewPrint, SetupKeepsTheChoiceForThePrintout) {
    OpenMarked(2);
    report_->settings.Copies = 1;
    struct Proposed {
        int copies = 0;
        QPageLayout::Orientation orientation{};
        QPrinter::PrintRange range{};
        int pageCount = 0;
    } proposed;
    const auto previous = SetPrintDialogRunner([&](QPrinter& printer, int pageCount, QWidget*) {
        proposed = {printer.copyCount(), printer.pageLayout().orientation(), printer.printRange(), pageCount};
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 2);
        printer.setCopyCount(1);
        printer.setCollateCopies(true);
        return true;
    });
    window_->Action(C::PrinterSetup)->trigger();
    SetPrintDialogRunner(previous);

    EXPECT_EQ(proposed.copies, 1);
    EXPECT_EQ(proposed.orientation, QPageLayout::Portrait);
    EXPECT_EQ(proposed.range, QPrinter::AllPages);
    EXPECT_EQ(proposed.pageCount, 2);
    const PrinterSettings& s = report_->settings;
    EXPECT_EQ(s.FirstPage, 2);
    EXPECT_EQ(s.LastPage, 2);
    EXPECT_EQ(s.PrinterName, QPrinterInfo::defaultPrinter().printerName().toStdString());
    EXPECT_EQ(s.Collate, 1);
    EXPECT_EQ(report_->generations, 1);  // nothing printed yet

    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(NextPrintout().pages, 1);
}

TEST_F(PreviewPrint, SetupCancelledChangesNothing) {
    OpenMarked(2);
    report_->settings.Copies = 2;
    bool dialogShown = false;
    testing::WhenModal<QPrintDialog>([&](QPrintDialog& dialog) {
        dialogShown = true;
        dialog.reject();
    });
    window_->Action(C::PrinterSetup)->trigger();
    EXPECT_TRUE(dialogShown);
    const PrinterSettings& s = report_->settings;
    EXPECT_EQ(s.Copies, 2);
    EXPECT_EQ(s.FirstPage, 0);
    EXPECT_EQ(s.LastPage, 0);
    EXPECT_TRUE(s.PrinterName.empty());
}

// A failure of the generation reaches the error box; nothing is sent and the preview goes on.
TEST_F(PreviewPrint, AFailedPrintoutSendsNothing) {
    OpenMarked(3);
    report_->failAt = 2;
    QString text;
    testing::WhenModal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(text, "Page 2 cannot be made.");
    EXPECT_FALSE(report_->Generating());
    EXPECT_FALSE(window_->Busy());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->PageCount(), 3);
    EXPECT_FALSE(AnyPrintoutCame());
}

TEST_F(PreviewPrint, CancelStopsThePrintout) {
    OpenMarked(1);
    report_->pageCount = 50;
    testing::When(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<ProgressWindow*>(w) && w->isVisible()) return true;
            return false;
        },
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<ProgressWindow*>(w))
                    for (auto* button : progress->findChildren<QPushButton*>()) button->click();
        });
    report_->delay = std::chrono::milliseconds(2);
    const PrintOutcome outcome = PrintReport(*report_, testing::App(), nullptr, window_);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(outcome.generated, 50);
    EXPECT_FALSE(report_->Generating());
    EXPECT_EQ(outcome.printed, 0);
    EXPECT_FALSE(AnyPrintoutCame());
}

}  // namespace
}  // namespace tavelo::report
