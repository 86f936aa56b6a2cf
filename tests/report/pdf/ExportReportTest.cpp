/*
 * Exports a FakeReport holding two quote pages into a filter that only records its calls. One test
 * expects Start, both pages and Finish in that order, with the title, paper size and font of the
 * report; the other makes the report or the filter throw and expects Abort in place of Finish.
 * Both check that the progress window is gone once ExportReport has returned or thrown.
 */
#include "ExportReport.h"

#include "PdfTestSupport.h"

#include <QWidget>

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
        // The size and font are stored and the call recorded before this, so a failing start is
        // still visible in the list.
        if (failAtStart) throw std::runtime_error("cannot start");
    }
    void AddPage(const Page&) override {
        calls.push_back("AddPage");
        // Sampled while the export is inside AddPage, the moment at which the window has to be up;
        // later pages cannot reset it.
        progressShown = progressShown || ProgressVisible();
    }
    void Finish() override { calls.push_back("Finish"); }
    void Abort() noexcept override { calls.push_back("Abort"); }

    static bool ProgressVisible() {
        // The title, visibility and lack of modality must all match.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Exporting Progress" && !w->isModal()) return true;
        return false;
    }
};

using Calls = std::vector<std::string>;

TEST(ExportReport, FeedsEveryPageToTheFilterAsThePreviewMeasuresThem) {
    FakeReport report;
    report.pages = {QuotePage(true), QuotePage(false)};
    RecordingFilter filter;
    ExportReport(report, filter);
    EXPECT_EQ(filter.calls, (Calls{"Start", "AddPage", "AddPage", "Finish"}));
    EXPECT_EQ(report.generations, 1);
    EXPECT_EQ(filter.title, tavelo::texts::ReportTitle());
    // Tenths of a millimetre: 2100 by 2970 is A4 portrait.
    EXPECT_EQ(filter.width, 2100);
    EXPECT_EQ(filter.height, 2970);
    EXPECT_EQ(filter.font, (ReportFont{"Courier New", 10}));
    EXPECT_TRUE(filter.progressShown);
    EXPECT_FALSE(RecordingFilter::ProgressVisible());
}

TEST(ExportReport, AbortsTheFilterAndPassesTheErrorOn) {
    // The number in failAt tells how far the report gets: 2 lets one page through, 1 none. The
    // last row leaves the failing to the filter's Start.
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
        FakeReport report;
        report.pages = {QuotePage(true), QuotePage(false)};
        report.failAt = c.failAt;
        RecordingFilter filter;
        filter.failAtStart = c.failAtStart;
        // The error must come out of ExportReport as a std::runtime_error, whichever side raised
        // it.
        EXPECT_THROW(ExportReport(report, filter), std::runtime_error);
        EXPECT_EQ(filter.calls, c.calls);
        EXPECT_FALSE(RecordingFilter::ProgressVisible());
    }
}

}  // namespace
