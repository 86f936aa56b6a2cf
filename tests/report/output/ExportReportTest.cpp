/*
 * Runs whole exports of a FakeReport into a filter that writes no document and only records. The
 * tests read back the order of the filter's calls, the title, paper size and font it was given,
 * and whether the progress window was up during pages and gone afterwards. Other cases make the
 * report or the filter throw, cancel a long export midway, and send keys to a second window while
 * a page is being added. The filter's onPage hook is how a test acts in the middle of an export,
 * since ExportReport returns only at its end.
 */
#include "ExportReport.h"
#include "PrinterDevice.h"
#include "ProgressWindow.h"
#include "ReportPaper.h"

#include "CancelClicker.h"
#include "FakeReport.h"
#include "QtApp.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace tavelo::report;
using namespace tavelo::report::testing;

namespace {

// Records the calls, and whether the progress window was on screen during them.
class RecordingFilter : public TQRDocumentFilter {
public:
    std::vector<std::string> calls;
    std::string title;
    ReportFont font;
    double width = 0, height = 0;
    bool progressShown = false;
    bool failAtStart = false;

    void SetDocumentTitle(const std::string& t) override { title = t; }
    void Start(double w, double h, const ReportFont& f) override {
        calls.push_back("Start");
        width = w;
        height = h;
        font = f;
        // Thrown after the call is recorded, so a failed start still leaves "Start" in the list,
        // followed by the expected "Abort".
        if (failAtStart) throw std::runtime_error("cannot start");
    }
    void AddPage(const Page&) override {
        calls.push_back("AddPage");
        // Once true it stays true: one page that saw the window is enough.
        progressShown = progressShown || ProgressVisible();
        if (onPage) onPage();
    }
    // Empty unless a test sets it; AddPage tests it first because calling an empty std::function
    // throws.
    std::function<void()> onPage;
    void Finish() override { calls.push_back("Finish"); }
    void Abort() noexcept override { calls.push_back("Abort"); }

    // Finds the window by its title alone; a hidden or modal window with that title does not
    // count.
    static bool ProgressVisible() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Exporting Progress" && !w->isModal()) return true;
        return false;
    }
};

using Calls = std::vector<std::string>;

TEST(ExportReport, FeedsEveryPageToTheFilterAsThePreviewMeasuresThem) {
    FakeReport report(2);
    RecordingFilter filter;
    ExportReport(report, filter);
    EXPECT_EQ(filter.calls, (Calls{"Start", "AddPage", "AddPage", "Finish"}));
    EXPECT_EQ(report.generations, 1);
    EXPECT_EQ(filter.title, report.title);
    // The report's paper, A4 unless the default printer lacks it: asked as the export asks it.
    const QSizeF paper = ReportPaperTenths(report.Printer());
    EXPECT_EQ(filter.width, paper.width());
    EXPECT_EQ(filter.height, paper.height());
    EXPECT_EQ(filter.font, (ReportFont{"Courier New", 10}));
    EXPECT_TRUE(filter.progressShown);
    EXPECT_FALSE(RecordingFilter::ProgressVisible());
}

TEST(ExportReport, AbortsTheFilterAndPassesTheErrorOn) {
    // With failAt 2 one page reaches the filter before the error, with 1 none does. In the last
    // row the filter itself throws from Start, and it must still be aborted.
    const struct {
        int failAt;
        bool failAtStart;
        Calls calls;
    } cases[] = {
        {2, false, {"Start", "AddPage", "Abort"}},
        {1, false, {"Start", "Abort"}},
        {0, true, {"Start", "Abort"}},
    };
    for (const auto& c : cases) {
        FakeReport report(2);
        report.failAt = c.failAt;
        RecordingFilter filter;
        filter.failAtStart = c.failAtStart;
        EXPECT_THROW(ExportReport(report, filter), std::exception);
        EXPECT_EQ(filter.calls, c.calls);
        EXPECT_FALSE(RecordingFilter::ProgressVisible());
    }
}

TEST(ExportReport, CancelAbortsTheFilterAndEndsTheExportNormally) {
    FakeReport report(400);
    RecordingFilter filter;
    // At 5 ms a page, 400 pages take at least 2 seconds, which leaves time to cancel before the
    // last one.
    filter.onPage = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    const CancelClicker clicker;
    EXPECT_FALSE(ExportReport(report, filter));
    EXPECT_TRUE(clicker.clicked);
    // An ASSERT, because front() and back() below are undefined on an empty list.
    ASSERT_GE(filter.calls.size(), 2u);
    EXPECT_EQ(filter.calls.front(), "Start");
    EXPECT_EQ(filter.calls.back(), "Abort");
    EXPECT_EQ(std::count(filter.calls.begin(), filter.calls.end(), "Finish"), 0);
    EXPECT_LT(std::count(filter.calls.begin(), filter.calls.end(), "AddPage"), 400);
    EXPECT_FALSE(RecordingFilter::ProgressVisible());
    EXPECT_FALSE(report.Generating());
}

// Only the progress window takes input meanwhile: nothing else re-enters the report.
TEST(ExportReport, OtherWindowsTakeNoInputDuringTheExport) {
    struct KeyCounter : QWidget {
        int keys = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
    } other;
    other.show();
    FakeReport report(3);
    RecordingFilter filter;
    filter.onPage = [&] { QTest::keyClick(&other, Qt::Key_Escape); };
    EXPECT_TRUE(ExportReport(report, filter));
    EXPECT_EQ(other.keys, 0);
    // The same key must arrive once the export is over; otherwise the 0 above could come from a
    // widget that never gets keys.
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(other.keys, 1);
}

}  // namespace
