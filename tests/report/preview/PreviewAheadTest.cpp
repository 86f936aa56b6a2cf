// Page 1 made and painted on the preview job's own thread while the window opens: the window's
// first paint of it shows what the view's own paint shows, and anything that changes the view
// before that paint leaves the picture unused.
#include "PreviewFixture.h"
#include "PreviewReport.h"

#include <QAction>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <future>

#include <string>

namespace tavelo::report {
namespace {

using namespace std::chrono_literals;
using C = TQRPreview::Command;
using testing::FakeReport;
using PreviewAhead = testing::PreviewFixture;

// A services block of `lines` lines of `text`, from the top of the body.
TextBlock Block(int lines, const std::string& text) {
    TextBlock block{{100, 600, 1900, 2200}, ReportFont{"Courier New", 9, false, false, kBlack}, {}};
    for (int i = 0; i < lines; ++i) block.lines.push_back({640.0 + 38 * i, std::to_string(i + 1) + " " + text});
    return block;
}

Page Dense() {
    Page page = testing::MakeFakePage(1);
    page.ops.push_back(Block(55,
                             "porta arm\xE1rio gaveta MDF 18mm laca branca puxador (inox) dobradi\xE7"
                             "a c/ amortec"));
    return page;
}

Page Sparse() {
    Page page{2100, 2970, {}};
    page.ops.push_back(TextRun{150, 250, ReportFont{"Arial", 16, true, false, kBlack}, "T A V E L O"});
    page.ops.push_back(HLine{100, 2000, 2800, kBlack});
    page.ops.push_back(TextRun{1500, 2900, ReportFont{"Times New Roman", 8, false, true, 0x0000C0}, "fim"});
    return page;
}

Page Windows1252() {
    std::string all;
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F) all += static_cast<char>(b);
    Page page{2100, 2970, {}};
    TextBlock block = Block(0, "");
    for (std::size_t at = 0; at < all.size(); at += 48)
        block.lines.push_back({640.0 + 38 * (at / 48), all.substr(at, 48)});
    page.ops.push_back(block);
    page.ops.push_back(TextRun{150, 250, ReportFont{"Arial", 12, false, false, kBlack},
                               "\x80 \x93or\xE7"
                               "amento\x94 N\xBA"});
    return page;
}

std::unique_ptr<FakeReport> ReportOf(std::vector<Page> pages, std::chrono::milliseconds perPage = {}) {
    auto report = std::make_unique<FakeReport>(static_cast<int>(pages.size()), perPage);
    report->givenPages = std::move(pages);
    return report;
}

int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

TEST_F(PreviewAhead, FirstPaintIsTheViewsOwnPaint) {
    const struct {
        const char* name;
        Page page;
    } cases[] = {{"dense", Dense()}, {"sparse", Sparse()}, {"Windows-1252", Windows1252()}};
    for (const auto& c : cases) {
        OpenAhead(ReportOf({c.page, Sparse()}));
        int pagePaints = 0;
        QObject::connect(window_->View(), &PageView::PagePainted, window_, [&] { ++pagePaints; });
        job_->Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pagePaints > 0; })) << c.name;
        EXPECT_TRUE(window_->View()->PaintedAhead()) << c.name;
        const QImage ahead = ViewOnScreen();
        window_->View()->viewport()->repaint();
        EXPECT_FALSE(window_->View()->PaintedAhead()) << c.name;
        EXPECT_GT(Colours(ahead), 3) << c.name;
        EXPECT_EQ(ahead, ViewOnScreen()) << c.name;
        TearDown();
    }
}

// The view changes while page 1 is still being made: what the view tells it of (zoom, size, a
// scroll as the page comes) is painted ahead anew; a scroll after that is not, and the page is
// painted as ever. Either way the first paint is the view's own.
TEST_F(PreviewAhead, AViewChangedBeforeTheFirstPaintPaintsRight) {
    const auto scroll = [](TQRPreview& w) { w.View()->verticalScrollBar()->setValue(100); };
    const struct {
        const char* name;
        std::function<void(TQRPreview&, PageStore&)> change;
        bool ahead;
    } cases[] = {
        {"zoom to fit", [](TQRPreview& w, PageStore&) { w.Action(C::ZoomToFit)->trigger(); }, true},
        {"zoom in", [](TQRPreview& w, PageStore&) { w.Action(C::ZoomIn)->trigger(); }, true},
        {"smaller window",
         [](TQRPreview& w, PageStore&) {
             w.showNormal();
             w.resize(640, 480);
         },
         true},
        {"shorter window, as under a frame", [](TQRPreview& w, PageStore&) { w.resize(w.width(), w.height() - 40); },
         true},
        {"scrolled", [&](TQRPreview& w, PageStore&) { scroll(w); }, true},
        {"scrolled once page 1 is there",
         [&](TQRPreview& w, PageStore& pages) {
             // After the window has shown the page, before the view paints it.
             QObject::connect(&pages, &PageStore::PageAdded, &w, [&] { scroll(w); });
         },
         false},
    };
    for (const auto& c : cases) {
        OpenAhead(ReportOf({Dense()}, 300ms));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        c.change(*window_, *job_->Pages());
        int pagePaints = 0;
        QObject::connect(window_->View(), &PageView::PagePainted, window_, [&] { ++pagePaints; });
        job_->Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pagePaints > 0; })) << c.name;
        EXPECT_EQ(window_->View()->PaintedAhead(), c.ahead) << c.name;
        const QImage first = ViewOnScreen();
        window_->View()->viewport()->repaint();
        EXPECT_GT(Colours(first), 3) << c.name;
        EXPECT_EQ(first, ViewOnScreen()) << c.name;
        TearDown();
    }
}

// The thread's page 1 goes into the pages as the job's own would, or its failure ends the
// generation; a cancel or the job's end while it is made waits for it.
TEST_F(PreviewAhead, ThePageOrItsFailureComesFromTheThread) {
    {
        OpenAhead(ReportOf({Dense(), Sparse(), Dense()}, 20ms));
        job_->Start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
        EXPECT_EQ(job_->Error(), nullptr);
        ASSERT_EQ(window_->PageCount(), 3);
        EXPECT_EQ(window_->Pages()[0].ops.size(), Dense().ops.size());
        TearDown();
    }
    {
        auto report = ReportOf({Dense(), Sparse()});
        report->failAt = 1;
        OpenAhead(std::move(report));
        job_->Start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
        ASSERT_NE(job_->Error(), nullptr);
        EXPECT_EQ(window_->PageCount(), 0);
        EXPECT_FALSE(report_->Generating());
        TearDown();
    }
    {
        OpenAhead(ReportOf({Dense(), Sparse()}, 200ms));
        job_->Start();
        job_->Cancel();
        EXPECT_FALSE(job_->Generating());
        EXPECT_FALSE(report_->Generating());
        EXPECT_EQ(window_->PageCount(), 0);
        TearDown();
    }
    {
        OpenAhead(ReportOf({Dense()}, 100ms));
        job_.reset();
        EXPECT_FALSE(report_->Generating());
        TearDown();
    }
}

// The printer's paper may still be on its way as the window opens: the thread waits for it, the
// window shows and answers meanwhile, and page 1 is on that paper. A failure to ask for it ends
// the generation as page 1's own failure does.
TEST_F(PreviewAhead, ThePaperMayComeWhileTheWindowOpens) {
    const QSizeF letter(2159, 2794);
    {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Asked before the window shows, or waited for by the window, it would wait in vain and
        // answer a paper of its own.
        OpenAhead(std::make_unique<FakeReport>(1), [released, letter] {
            return released.wait_for(5s) == std::future_status::ready ? letter : QSizeF(100, 100);
        });
        EXPECT_TRUE(window_->isVisible());
        job_->Start();
        bool answered = false;
        QTimer::singleShot(20, window_, [&] { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 1000)) << "the window answers while page 1 waits";
        EXPECT_TRUE(job_->Generating());
        EXPECT_EQ(window_->PageCount(), 0);
        release.set_value();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
        EXPECT_EQ(job_->Error(), nullptr);
        ASSERT_GE(window_->PageCount(), 1);
        EXPECT_EQ(window_->Pages()[0].widthTenths, letter.width());
        EXPECT_EQ(window_->Pages()[0].heightTenths, letter.height());
        TearDown();
    }
    OpenAhead(std::make_unique<FakeReport>(1), []() -> QSizeF { throw Exception("No paper"); });
    job_->Start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
    ASSERT_NE(job_->Error(), nullptr);
    EXPECT_THROW(std::rethrow_exception(job_->Error()), Exception);
    EXPECT_FALSE(report_->Generating());
    EXPECT_EQ(window_->PageCount(), 0);
}

// Through PreviewReport, an error of page 1 on the thread leaves the call as it does from the
// event loop, the window open and empty.
TEST_F(PreviewAhead, PreviewReportRaisesPageOnesFailure) {
    FakeReport report(3);
    report.offGuiThread = true;
    report.failAt = 1;
    std::string message;
    try {
        PreviewReport(report, testing::App());
    } catch (const Exception& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "Page 1 cannot be made");
    EXPECT_FALSE(report.Generating());
    TQRPreview* w = testing::OpenPreview();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PageCount(), 0);
    EXPECT_FALSE(w->Generating());
}

}  // namespace
}  // namespace tavelo::report
