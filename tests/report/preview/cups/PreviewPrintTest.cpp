// Printing from the preview through a real CUPS queue with the cups-pdf backend: the queue's
// PDFs are the printouts. Needs tests/support/cups-test-queue started and TAVELO_CUPS_OUT set;
// skips otherwise.
#include "HostTools.h"
#include "NativeDialog.h"
#include "PageRaster.h"
#include "PreviewFixture.h"
#include "PrintReport.h"
#include "PrinterDevice.h"
#include "ProgressWindow.h"
#include "QrpFile.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <iostream>
#include <set>

#ifdef _WIN32
#include <commdlg.h>
#include <dlgs.h>
#endif

namespace tavelo::report {
namespace {

using C = TQRPreview::Command;

QString RunTool(const QString& program, const QStringList& args) {
    return tavelo::testing::RunHostToolText(program, args);
}

// A page of a PDF as a grey picture of 10 pixels a millimetre, without smoothing, so that a
// pixel is a tenth of a millimetre.
QImage Sheet(const QString& pdf, int page) {
    // PNG: the Qt for Windows reads no PGM.
    const QByteArray png = tavelo::testing::RunHostTool(
        "pdftoppm", {"-r", "254", "-gray", "-aa", "no", "-aaVector", "no", "-f", QString::number(page), "-l",
                     QString::number(page), "-singlefile", "-png", pdf});
    return QImage::fromData(png, "PNG");
}

bool Dark(const QImage& sheet, int x, int y) { return qGray(sheet.pixel(x, y)) < 160; }

// The dark run through (x, y) along a row or a column: its first and last pixel, or {-1, -1}.
std::pair<int, int> InkRun(const QImage& sheet, int x, int y, bool alongRow) {
    if (!sheet.rect().contains(x, y) || !Dark(sheet, x, y)) return {-1, -1};
    int from = alongRow ? x : y, to = from;
    const int limit = alongRow ? sheet.width() : sheet.height();
    const auto dark = [&](int at) { return alongRow ? Dark(sheet, at, y) : Dark(sheet, x, at); };
    while (from > 0 && dark(from - 1)) --from;
    while (to + 1 < limit && dark(to + 1)) ++to;
    return {from, to};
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
        // cups-pdf cuts long names short: the mark is short.
        mark_ = tavelo::testing::PrintoutMark();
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

    QByteArray Raster(const QString& pdf) {
        return tavelo::testing::RunHostTool("pdftoppm", {"-r", "20", "-gray", pdf});
    }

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
#ifdef _WIN32
    // Windows prints in whole device pixels, 300 dpi on the test queue, and Wine's PostScript
    // driver turns the sheet upside down on a height rounded to them: the rule lands up to a
    // tenth of a millimetre lower there (0.08 mm measured).
    constexpr double kToleranceMm = 0.1;
#else
    constexpr double kToleranceMm = 0.05;
#endif
    EXPECT_NEAR(beside.MiddleMm(), tavelo::testing::kRuleMm, kToleranceMm);
    EXPECT_NEAR(under.MiddleMm(), beside.MiddleMm(), 0.01);
    EXPECT_NEAR(under.HeightMm(), beside.HeightMm(), 0.01);
}

// The sheet carries the page where the page model puts it, measured from the paper's edges: the
// frame bars of the page (10.0 mm from the left, top and right edges, and 33.7 mm from the top)
// within a tenth of a millimetre.
TEST_F(PreviewPrint, TheFramesStandWhereThePagePutsThem) {
    OpenMarked(1);
    const PrintOutcome outcome = PrintReport(*report_, testing::App(), nullptr, window_);
    ASSERT_EQ(outcome.printed, 1);
    const Printout printout = NextPrintout();
    ASSERT_FALSE(printout.file.isEmpty());
    const QImage sheet = Sheet(printout.file, 1);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(printout.pageSize.endsWith("(A4)")) << printout.pageSize.toStdString();

    std::vector<FrameBar> bars;
    for (const PageOp& op : testing::MakeFakePage(1).ops)
        if (const auto* bar = std::get_if<FrameBar>(&op)) bars.push_back(*bar);
    ASSERT_FALSE(bars.empty());
    for (const FrameBar& bar : bars) {
        const RectT& r = bar.rect;
        const int middleX = static_cast<int>(r.left + r.width / 2), middleY = static_cast<int>(r.top + r.height / 2);
        const auto [top, bottom] = InkRun(sheet, middleX, middleY, false);
        const auto [left, right] = InkRun(sheet, middleX, middleY, true);
        SCOPED_TRACE("the bar at " + std::to_string(r.top / 10) + " mm from the top");
        ASSERT_NE(top, -1) << "no bar there";
        EXPECT_NEAR(top, r.top, 1.0);
        EXPECT_NEAR(bottom + 1, r.bottom(), 1.0);
        EXPECT_NEAR(left, r.left, 1.0);
        EXPECT_NEAR(right + 1, r.right(), 1.0);
    }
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
#ifdef _WIN32
    tavelo::testing::NativeDialogDriver cancel([](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    window_->Action(C::PrinterSetup)->trigger();
    dialogShown = cancel.Acted();
#else
    testing::WhenModal<QPrintDialog>([&](QPrintDialog& dialog) {
        dialogShown = true;
        dialog.reject();
    });
    window_->Action(C::PrinterSetup)->trigger();
#endif
    EXPECT_TRUE(dialogShown);
    const PrinterSettings& s = report_->settings;
    EXPECT_EQ(s.Copies, 2);
    EXPECT_EQ(s.FirstPage, 0);
    EXPECT_EQ(s.LastPage, 0);
    EXPECT_TRUE(s.PrinterName.empty());
}

#ifdef _WIN32
// "Pages" from 2 to 2, then OK, in the system's print dialog (the controls of the classic one,
// which Wine shows for PrintDlgEx too).
void ChoosePagesTwoToTwo(HWND dialog) {
    using tavelo::testing::DialogControl;
    SendMessageW(DialogControl(dialog, rad3), BM_CLICK, 0, 0);
    SetWindowTextW(DialogControl(dialog, edt1), L"2");
    SetWindowTextW(DialogControl(dialog, edt2), L"2");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// Printer setup keeps the range that the system's dialog reports, no other: Windows reports
// pages 2 to 2 with PD_PAGENUMS; Wine 8's PrintDlgEx hands the numbers back without that flag
// (its PrintDlg, the same dialog, sets it), which reads as all pages. The printout follows.
TEST_F(PreviewPrint, SetupKeepsTheRangeTheSystemDialogReports) {
    OpenMarked(2);
    PRINTPAGERANGE range{1, 1};
    PRINTDLGEXW asked{};
    asked.lStructSize = sizeof asked;
    asked.hwndOwner = reinterpret_cast<HWND>(window_->winId());
    asked.Flags = PD_NOSELECTION | PD_NOCURRENTPAGE | PD_ALLPAGES;
    asked.nPageRanges = 1;
    asked.nMaxPageRanges = 1;
    asked.lpPageRanges = &range;
    asked.nMinPage = 1;
    asked.nMaxPage = 2;
    asked.nCopies = 1;
    asked.nStartPage = START_PAGE_GENERAL;
    {
        tavelo::testing::NativeDialogDriver choose(ChoosePagesTwoToTwo);
        ASSERT_EQ(PrintDlgExW(&asked), S_OK);
        ASSERT_TRUE(choose.Acted());
    }
    if (asked.hDevMode) GlobalFree(asked.hDevMode);
    if (asked.hDevNames) GlobalFree(asked.hDevNames);
    ASSERT_EQ(asked.dwResultAction, static_cast<DWORD>(PD_RESULT_PRINT));
    const bool reportsRange = asked.Flags & PD_PAGENUMS;
    std::cout << "the system's print dialog reports pages " << range.nFromPage << " to " << range.nToPage
              << (reportsRange ? " as the range chosen\n" : " without PD_PAGENUMS: all pages\n");

    tavelo::testing::NativeDialogDriver choose(ChoosePagesTwoToTwo);
    window_->Action(C::PrinterSetup)->trigger();
    ASSERT_TRUE(choose.Acted());
    const PrinterSettings& s = report_->settings;
    EXPECT_EQ(s.FirstPage, reportsRange ? 2 : 0);
    EXPECT_EQ(s.LastPage, reportsRange ? 2 : 0);
    window_->Action(C::Print)->trigger();
    EXPECT_EQ(NextPrintout().pages, reportsRange ? 1 : 2);
}
#endif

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
