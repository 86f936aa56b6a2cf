// PreviewReport: the report's Preview() with its window and nested event loop.
#include "PreviewReport.h"

#include "Exceptions.h"
#include "FakeReport.h"
#include "PageView.h"
#include "PreviewFixture.h"
#include "QRPreview.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelo::report {
namespace {

using namespace std::chrono_literals;
using testing::FakeReport;
using testing::OpenPreview;
using C = TQRPreview::Command;
using P = TQRPreview::Panel;

// PreviewReport blocks in its own event loop, so a test hands its steps to testing::When before
// the call and checks what they captured after it returns. Unless an action closes the window,
// that loop goes on running.
class Preview : public ::testing::Test {
protected:
    // Windows that a failed assertion left open go first, then closed ones still waiting to be
    // destroyed; otherwise OpenPreview() in a later test could find a leftover.
    void TearDown() override {
        for (TQRPreview* w : testing::OpenPreviews()) delete w;
        testing::DisposeClosed();
    }
    testing::Watchdog watchdog_;
};

// Polled before the window exists, hence the null check. The page count keeps a window with no
// pages yet from passing as finished; a generation that fails on page 1 would therefore not
// satisfy it.
bool Finished(TQRPreview* w) { return w && !w->Generating() && w->PageCount() > 0; }

// The window opens as the report's preview settings say.
TEST_F(Preview, OpensAsTheReportSays) {
    using S = PreviewSettings;
    const struct {
        S settings;
        bool maximized;
        PageView::ZoomMode zoom;
    } cases[] = {
        {{S::Window::Normal, S::Zoom::Percent100}, false, PageView::ZoomMode::Percent},
        {{S::Window::Maximized, S::Zoom::ToFit}, true, PageView::ZoomMode::FitPage},
    };
    for (const auto& c : cases) {
        FakeReport report(1);
        report.preview = c.settings;
        // Starts as the opposite of the expected value, so the check fails if the action below did
        // not run.
        bool maximized = !c.maximized;
        PageView::ZoomMode zoom{};
        double percent = 0;
        testing::When([] { return Finished(OpenPreview()); },
                      [&] {
                          TQRPreview* w = OpenPreview();
                          maximized = w->isMaximized();
                          zoom = w->View()->Mode();
                          percent = w->View()->ZoomPercent();
                          // Closing comes last: it ends PreviewReport, and OpenPreview() does not
                          // return a closed window, so the values are copied out first.
                          w->close();
                      });
        PreviewReport(report, testing::App());
        EXPECT_EQ(maximized, c.maximized);
        EXPECT_EQ(zoom, c.zoom);
        if (c.zoom == PageView::ZoomMode::Percent) {
            EXPECT_DOUBLE_EQ(percent, 100);
        }
        testing::DisposeClosed();
    }
}

TEST_F(Preview, EscapeClosesTheWindowAndReturns) {
    FakeReport report(3);
    QString status;
    bool maximized = false;
    PageView::ZoomMode zoom{};
    testing::When([] { return Finished(OpenPreview()); },
                  [&] {
                      TQRPreview* w = OpenPreview();
                      status = w->StatusText(P::Page);
                      maximized = w->isMaximized();
                      zoom = w->View()->Mode();
                      QTest::keyClick(w, Qt::Key_Escape);
                  });
    PreviewReport(report, testing::App());
    EXPECT_EQ(status, "Page 1 of 3");
    EXPECT_TRUE(maximized);
    EXPECT_EQ(zoom, PageView::ZoomMode::FitWidth);
    EXPECT_EQ(report.generations, 1);
    EXPECT_FALSE(report.Generating());
    EXPECT_EQ(OpenPreview(), nullptr);
    // Disposed of once waiting events are handled.
    testing::DisposeClosed();
    int windows = 0;
    // Counts by type whether or not the window is visible, so one that is hidden but not yet
    // destroyed would show up here, though OpenPreview() leaves it out.
    for (QWidget* w : QApplication::topLevelWidgets()) windows += qobject_cast<TQRPreview*>(w) != nullptr;
    EXPECT_EQ(windows, 0);
}

TEST_F(Preview, RefusesToCloseWhileGenerating) {
    FakeReport report(100, 3ms);
    bool tried = false, generating = false, stillOpen = false;
    testing::When([] { return OpenPreview() && OpenPreview()->PageCount() >= 2; },
                  [&] {
                      TQRPreview* w = OpenPreview();
                      generating = w->Generating();
                      QTest::keyClick(w, Qt::Key_Escape);
                      w->close();
                      stillOpen = w->isVisible() && w->Attached();
                      tried = true;
                  });
    // Needs tried as well, so that the Escape that really closes comes after the refused attempts.
    testing::When([&] { return tried && Finished(OpenPreview()); },
                  [] { QTest::keyClick(OpenPreview(), Qt::Key_Escape); });
    PreviewReport(report, testing::App());
    // Shows that the attempts fell inside the generation; stillOpen would prove nothing otherwise.
    EXPECT_TRUE(generating);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(report.pagesMade, 100);
    EXPECT_EQ(OpenPreview(), nullptr);
}

TEST_F(Preview, ReturnsAtOnceWhileTheReportIsGenerating) {
    FakeReport report(2);
    const ScreenDevice screen;
    const auto busy = report.Generate(screen);
    PreviewReport(report, testing::App());
    EXPECT_EQ(report.generations, 1);
    EXPECT_EQ(OpenPreview(), nullptr);
}

// An error of the generation leaves the call; the window already shown stays open with the
// pages made before it, and behaves as finished.
TEST_F(Preview, GenerationErrorLeavesTheCall) {
    // Failing on page 1 leaves 1 - 1 = 0 pages, failing on page 3 leaves 3 - 1 = 2: the window
    // must cope with having none as well as some. Print is expected to be on in both cases.
    for (const int failAt : {1, 3}) {
        FakeReport report(4);
        report.failAt = failAt;
        std::string message;
        try {
            PreviewReport(report, testing::App());
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, "Page " + std::to_string(failAt) + " cannot be made");
        EXPECT_FALSE(report.Generating());
        TQRPreview* w = OpenPreview();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->PageCount(), failAt - 1);
        EXPECT_FALSE(w->Generating());
        EXPECT_TRUE(w->Action(C::Print)->isEnabled());
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_EQ(OpenPreview(), nullptr);
        testing::DisposeClosed();
    }
}

TEST_F(Preview, AnswersInputWhileGenerating) {
    FakeReport report(60, 3ms);
    int pagesWhenZoomed = 0;
    double before = 0, after = 0;
    testing::When([] { return OpenPreview() && OpenPreview()->PageCount() >= 1; },
                  [&] {
                      TQRPreview* w = OpenPreview();
                      before = w->View()->ZoomPercent();
                      QTest::keyClick(w->View(), Qt::Key_Plus);
                      after = w->View()->ZoomPercent();
                      pagesWhenZoomed = w->PageCount();
                      w->Action(C::Cancel)->trigger();
                  });
    testing::When([] { return Finished(OpenPreview()); }, [] { OpenPreview()->close(); });
    PreviewReport(report, testing::App());
    // The window opens fitted to the width, so the percentage is not known in advance and the step
    // is checked as a factor: 80 would become 100.
    EXPECT_DOUBLE_EQ(after, before * 1.25);
    // Fewer than 60 here shows that the zoom was answered in mid-generation; fewer than 60 made in
    // the end shows that Cancel stopped the rest.
    EXPECT_LT(pagesWhenZoomed, 60);
    EXPECT_LT(report.pagesMade, 60);
}

}  // namespace
}  // namespace tavelo::report
