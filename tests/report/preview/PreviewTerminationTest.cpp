// A termination request taken while the preview is open ends PreviewReport with the window still
// shown. The request stays taken for the rest of the program, so these tests live apart.
#include "PreviewReport.h"

#include "FakeReport.h"
#include "PreviewFixture.h"
#include "QRPreview.h"

#include <gtest/gtest.h>

namespace tavelo::report {
namespace {

using namespace std::chrono_literals;
using testing::FakeReport;
using testing::OpenPreview;

TEST(PreviewTermination, ReturnsWithTheWindowStillOpen) {
    testing::Watchdog watchdog;
    FakeReport report(3);
    testing::When([] { return OpenPreview() && !OpenPreview()->Generating() && OpenPreview()->PageCount() == 3; },
                  [] { Application->Terminate(); });
    PreviewReport(report, testing::App());
    EXPECT_TRUE(Application->Terminated());
    TQRPreview* w = OpenPreview();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StatusText(TQRPreview::Panel::Page), "Page 1 of 3");
    EXPECT_FALSE(report.Generating());

    // Still a working window: it pages and closes.
    w->ShowPage(2);
    EXPECT_EQ(w->StatusText(TQRPreview::Panel::Page), "Page 2 of 3");
    EXPECT_TRUE(w->close());
    testing::DisposeClosed();
}

// Taken while the pages are made: the generation runs to its end first, so the report is free
// when the call returns.
TEST(PreviewTermination, DuringGenerationReturnsOnceThePagesAreMade) {
    testing::Watchdog watchdog;
    FakeReport report(20, 2ms);
    report.onPage = [](int page) {
        if (page == 2) Application->Terminate();
    };
    PreviewReport(report, testing::App());
    EXPECT_EQ(report.pagesMade, 20);
    EXPECT_FALSE(report.Generating());
    TQRPreview* w = OpenPreview();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PageCount(), 20);
    EXPECT_FALSE(w->Attached());
    delete w;
}

}  // namespace
}  // namespace tavelo::report
