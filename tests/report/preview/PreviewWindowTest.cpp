// The preview window on its own job: captions, status bar, page commands, keys, zoom, copy, and
// which commands are on while the pages are made and after.
#include "PageView.h"
#include "PreviewFixture.h"
#include "PreviewJob.h"
#include "QRPreview.h"
#include "QtText.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelo::report {
namespace {

using namespace std::chrono_literals;
using testing::FakeReport;
using C = TQRPreview::Command;
using P = TQRPreview::Panel;

using PreviewWindow = testing::PreviewFixture;

TEST_F(PreviewWindow, CaptionAndStatusBar) {
    OpenFinished(3);
    EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("Report Preview : Relatório de Teste"));
    EXPECT_TRUE(window_->isMaximized());
    EXPECT_EQ(window_->StatusText(P::Progress), "100%");
    EXPECT_EQ(window_->StatusText(P::Page), "Page 1 of 3");
    EXPECT_EQ(window_->StatusText(P::Title), QString::fromUtf8("Relatório de Teste"));
}

TEST_F(PreviewWindow, KeysMoveBetweenPages) {
    OpenFinished(4);
    // Each step starts from the page the one before left, beginning at page 1. PageDown on page 4
    // and PageUp on page 1 stay where they are: the keys stop at the ends and do not wrap round.
    struct Step {
        int key;
        int page;
    } steps[] = {
        {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_End, 4},    {Qt::Key_PageDown, 4},
        {Qt::Key_PageUp, 3},   {Qt::Key_Home, 1},     {Qt::Key_PageUp, 1},
    };
    for (const Step& step : steps) {
        Key(step.key);
        EXPECT_EQ(window_->PageNumber(), step.page) << "after key " << step.key;
        EXPECT_EQ(window_->StatusText(P::Page), QStringLiteral("Page %1 of 4").arg(step.page));
        EXPECT_EQ(window_->View()->CurrentPage(), &window_->Pages()[static_cast<std::size_t>(step.page - 1)]);
    }
}

TEST_F(PreviewWindow, PageButtons) {
    OpenFinished(3);
    const std::pair<C, int> steps[] = {{C::LastPage, 3}, {C::PriorPage, 2}, {C::FirstPage, 1}, {C::NextPage, 2}};
    for (const auto& [command, page] : steps) {
        window_->Action(command)->trigger();
        EXPECT_EQ(window_->PageNumber(), page);
    }
}

TEST_F(PreviewWindow, SelectsAPageInTheInputBox) {
    OpenFinished(3);
    QString caption, prompt;
    testing::WhenModal<QInputDialog>([&](QInputDialog& box) {
        caption = box.windowTitle();
        prompt = box.labelText();
        box.setIntValue(3);
        box.accept();
    });
    window_->Action(C::SelectPage)->trigger();
    EXPECT_EQ(caption, "Select a page from 1 to 3");
    EXPECT_EQ(prompt, "Enter page number");
    EXPECT_EQ(window_->PageNumber(), 3);
    EXPECT_EQ(window_->StatusText(P::Page), "Page 3 of 3");

    // Enters 1 and cancels: with page 3 on view, a box that applied its value anyway would show.
    testing::WhenModal<QInputDialog>([](QInputDialog& box) {
        box.setIntValue(1);
        box.reject();
    });
    window_->Action(C::SelectPage)->trigger();
    EXPECT_EQ(window_->PageNumber(), 3);
}

// While the pages are made only zoom, copy, cancel and close are on; afterwards all but cancel.
TEST_F(PreviewWindow, CommandsDuringAndAfterGeneration) {
    const C onWhileGenerating[] = {C::ZoomToFit, C::ZoomToWidth, C::Zoom100, C::ZoomIn,
                                   C::ZoomOut,   C::Copy,        C::Cancel,  C::Close};
    std::map<C, bool> during;
    Open(5);
    report_->onPage = [&](int page) {
        if (page != 3) return;
        // Relies on the command values running from 0 to ZoomOut without gaps; a command added
        // after ZoomOut would not be covered.
        for (int c = 0; c <= static_cast<int>(C::ZoomOut); ++c)
            during[static_cast<C>(c)] = window_->Action(static_cast<C>(c))->isEnabled();
    };
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
    // An empty map would let the loop below pass without a check, so this also proves that the
    // callback reached page 3.
    ASSERT_EQ(during.size(), static_cast<std::size_t>(C::ZoomOut) + 1);
    for (const auto& [command, enabled] : during) {
        const bool expected = std::find(std::begin(onWhileGenerating), std::end(onWhileGenerating), command) !=
                              std::end(onWhileGenerating);
        EXPECT_EQ(enabled, expected) << "command " << static_cast<int>(command) << " while generating";
        EXPECT_EQ(window_->Action(command)->isEnabled(), command != C::Cancel)
            << "command " << static_cast<int>(command) << " when finished";
    }
}

// Page 1 is on view before page 2 exists; the status bar follows each page.
TEST_F(PreviewWindow, ShowsPagesAsTheyCome) {
    std::vector<QString> status;
    // Compared with null and no more: the page it points to may have moved as the window's list
    // grew.
    const Page* shownAtPage2 = nullptr;
    Open(3);
    report_->onPage = [&](int page) {
        status.push_back(window_->StatusText(P::Page));
        if (page == 2) shownAtPage2 = window_->View()->CurrentPage();
    };
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
    // The callback runs before the page it names reaches the window, so pages 1, 2 and 3 see 0, 1
    // and 2 pages: an empty text, then 1 of 1, then 1 of 2.
    EXPECT_EQ(status, (std::vector<QString>{"", "Page 1 of 1", "Page 1 of 2"}));
    ASSERT_NE(shownAtPage2, nullptr);
    EXPECT_EQ(window_->StatusText(P::Page), "Page 1 of 3");
    EXPECT_EQ(window_->View()->CurrentPage(), &window_->Pages()[0]);
}

TEST_F(PreviewWindow, RefusesToCloseWhileGenerating) {
    Open(200, 2ms);
    QSignalSpy detached(window_.data(), &TQRPreview::Detached);
    bool generatingWhenTried = false;
    bool closedWhileGenerating = true;
    testing::When([this] { return window_->PageCount() >= 1; },
                  [&] {
                      generatingWhenTried = window_->Generating();
                      Key(Qt::Key_Escape);
                      window_->Action(C::Close)->trigger();
                      const bool closeAccepted = window_->close();
                      // Counts as closed if close() was accepted or if an earlier attempt, the key
                      // or the command, hid the window.
                      closedWhileGenerating = closeAccepted || !window_->isVisible();
                      window_->Action(C::Cancel)->trigger();
                  });
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
    EXPECT_TRUE(generatingWhenTried);
    EXPECT_FALSE(closedWhileGenerating);
    EXPECT_EQ(detached.count(), 0);

    // Cancelled: the pages made so far stay, and the window now behaves as finished.
    EXPECT_LT(window_->PageCount(), 200);
    // How many pages were made before the cancel depends on timing, so the count is taken from the
    // window.
    EXPECT_EQ(window_->StatusText(P::Page), QStringLiteral("Page 1 of %1").arg(window_->PageCount()));
    EXPECT_FALSE(window_->Action(C::Cancel)->isEnabled());
    EXPECT_TRUE(window_->Action(C::Print)->isEnabled());
    EXPECT_FALSE(report_->Generating());

    Key(Qt::Key_Escape);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(detached.count(), 1);
    EXPECT_FALSE(window_->Attached());
    testing::DisposeClosed();
    // Closing has already hidden and detached the window; once DisposeClosed() has run, the object
    // is gone too and the guarded pointer reads null.
    EXPECT_TRUE(window_.isNull());
}

TEST_F(PreviewWindow, CloseCommandAndCloseBoxClose) {
    for (const bool closeBox : {false, true}) {
        OpenFinished(1);
        if (closeBox)
            window_->close();
        else
            window_->Action(C::Close)->trigger();
        EXPECT_FALSE(window_->isVisible());
        testing::DisposeClosed();
        EXPECT_TRUE(window_.isNull());
    }
}

TEST_F(PreviewWindow, ZoomCommandsAndKeys) {
    OpenFinished(1);
    PageView* view = window_->View();
    // Opened zoomed to the page's width, beside the vertical scroll bar.
    EXPECT_EQ(view->Mode(), PageView::ZoomMode::FitWidth);
    // maximumViewportSize() leaves scroll bars out of account, so the bar's width comes off by
    // hand, along with the margin on both sides of the sheet.
    const int room = view->maximumViewportSize().width() - 2 * PageView::kMargin -
                     view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_NEAR(view->SheetRect().width(), room, 1);

    window_->Action(C::Zoom100)->trigger();
    EXPECT_DOUBLE_EQ(view->ZoomPercent(), 100);
    // 210 / 25.4 * 96 = 793.7, rounded to whole pixels.
    EXPECT_EQ(view->SheetRect().width(), 794);  // 210 mm at 96 pixels per inch
    Key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(view->ZoomPercent(), 125);
    Key(Qt::Key_Minus);
    // Steps are factors of 1.25, not differences of 25: 125 / 1.25 = 100, then 100 / 1.25 = 80.
    Key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(view->ZoomPercent(), 80);

    // A turn of 120 is one notch in Qt's units; with Ctrl held it zooms one step, from 80 to 100.
    // It is sent to the viewport, where a scroll area gets its wheel events.
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_DOUBLE_EQ(view->ZoomPercent(), 100);

    window_->Action(C::ZoomToFit)->trigger();
    EXPECT_TRUE(view->viewport()->rect().contains(view->SheetRect()));
    window_->Action(C::ZoomToWidth)->trigger();
    EXPECT_EQ(view->Mode(), PageView::ZoomMode::FitWidth);
}

TEST_F(PreviewWindow, WheelScrollsThePage) {
    OpenFinished(1);
    PageView* view = window_->View();
    // Precondition: fitted to the width, the sheet must be taller than the viewport, or there is
    // nothing to scroll.
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
    const int top = view->SheetRect().top();
    // A negative turn scrolls down: the bar's value grows and the sheet's top moves up. Without
    // Ctrl the zoom mode stays.
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);
    EXPECT_LT(view->SheetRect().top(), top);
    EXPECT_EQ(view->Mode(), PageView::ZoomMode::FitWidth);
}

TEST_F(PreviewWindow, PaintsTheSheetOverGray) {
    OpenFinished(1);
    window_->Action(C::ZoomToFit)->trigger();
    const QImage shot = window_->View()->viewport()->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    const QRect sheet = window_->View()->SheetRect();
    const double scale = window_->View()->ZoomPercent() / 100.0;
    // Takes widget coordinates and reads device pixels: at a ratio of 2, the point (2, 2) is pixel
    // (4, 4).
    const auto at = [&](double x, double y) { return shot.pixelColor(QPointF(x * ratio, y * ratio).toPoint()); };
    EXPECT_EQ(at(2, 2), QColor(128, 128, 128));
    EXPECT_EQ(at(sheet.left() + 2, sheet.top() + 2), QColor(Qt::white));
    // The page's frame bar, 10 mm from the top-left corner and 0.3 mm thick.
    const double x = sheet.left() + sheet.width() / 2.0;
    // Scaled by the zoom: 10 mm are about 38 pixels at 100 percent and about 19 at 50.
    const double y = sheet.top() + TenthsToPixels(100) * scale;
    EXPECT_EQ(at(x, y - 3), QColor(Qt::white));
    // Even at 100 percent 0.3 mm is little more than one pixel, so rounding may put the bar on
    // either of two rows.
    EXPECT_TRUE(at(x, y) == Qt::black || at(x, y + 1) == Qt::black);
}

TEST_F(PreviewWindow, CopiesThePageAsAPicture) {
    OpenFinished(2);
    // Page 2 goes on view so that a copy of the wrong page would be caught; the last check proves
    // that the two pictures differ.
    Key(Qt::Key_PageDown);
    // Cleared so that a picture left from before cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    Key(Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage expected = TQRPreview::PagePicture(window_->Pages()[1], TQRPreview::kPictureDpi);
    EXPECT_EQ(copied.size(), QSize(1654, 2339));  // A4 at 200 dpi
    // QImage's comparison also takes in the pixel format, which the clipboard may change.
    EXPECT_EQ(copied.convertToFormat(expected.format()), expected);
    EXPECT_NE(expected, TQRPreview::PagePicture(window_->Pages()[0], TQRPreview::kPictureDpi));
}

}  // namespace
}  // namespace tavelo::report

namespace tavelo::report {
namespace {

TEST_F(PreviewWindow, PaintsPageOneBeforeMakingPageTwo) {
    // The window shows a little after page 1 is made, as a window manager may take a moment to
    // map a maximised window.
    FakeReport report(5);
    // Declared in the order report, job, window, so that the window is destroyed first, while the
    // job and the report it was given still exist.
    PreviewJob job(report);
    TQRPreview window(report, testing::App());
    int pagesAtFirstPaint = -1;
    QObject::connect(window.View(), &PageView::PagePainted, &window, [&] {
        if (pagesAtFirstPaint < 0) pagesAtFirstPaint = window.PageCount();
    });
    window.Attach(&job);
    job.Start();
    // A quarter of the wait leaves time to make page 1 with the window still hidden, and shows it
    // before the job would go on without a paint.
    QTest::qWait(TQRPreview::kFirstPaintWaitMs / 4);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !job.Generating() && pagesAtFirstPaint >= 0; }));
    // 0 would mean a paint before the first page had come, 2 or more that the job had not waited
    // for one.
    EXPECT_EQ(pagesAtFirstPaint, 1);
    EXPECT_EQ(window.PageCount(), 5);
}

TEST_F(PreviewWindow, AWindowNotPaintedHoldsItsJobOnlyForAMoment) {
    FakeReport report(4);
    PreviewJob job(report);
    TQRPreview window(report, testing::App());  // never shown, so never painted
    window.Attach(&job);
    job.Start();
    // The wait for a first paint has a limit: without it, this window would hold the job for good.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !job.Generating(); }, 5000));
    EXPECT_EQ(window.PageCount(), 4);
}

}  // namespace
}  // namespace tavelo::report
