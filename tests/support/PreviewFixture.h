#pragma once
// Preview windows in tests: the ones open now, and a window on its own job over a fake report, as
// PreviewReport would open it, but without the nested loop: tests drive it and wait for the
// generation themselves.
#include "FakeReport.h"
#include "PageView.h"
#include "PreviewJob.h"
#include "QRPreview.h"
#include "QtTestSupport.h"

#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavelo::report::testing {

inline std::vector<TQRPreview*> OpenPreviews() {
    std::vector<TQRPreview*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<TQRPreview*>(w); preview && preview->isVisible()) found.push_back(preview);
    return found;
}

inline TQRPreview* OpenPreview() {
    const auto found = OpenPreviews();
    return found.size() == 1 ? found.front() : nullptr;
}

class PreviewFixture : public ::testing::Test {
protected:
    static constexpr QSizeF kA4Tenths{2100, 2970};

    void Open(int pages, std::chrono::milliseconds perPage = {}) {
        reports_.push_back(std::make_unique<FakeReport>(pages, perPage));
        report_ = reports_.back().get();
        // On A4 whatever the machine's default printer is: the paper is not asked of the print
        // system, which neighbouring tests (and other programs) may change while this one runs.
        job_ = std::make_unique<PreviewJob>(*report_, kA4Tenths);
        window_ = new TQRPreview(*report_, App());
        window_->Attach(job_.get());
        window_->showMaximized();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        job_->Start();
    }
    // As PreviewReport opens it: page 1 made on the job's own thread and painted there for the
    // view as it is once shown. The generation starts with the test's Start().
    // The paper given, or asked of `paper` on the thread that makes page 1.
    void OpenAhead(std::unique_ptr<FakeReport> report, std::function<QSizeF()> paper = {}) {
        report->offGuiThread = true;
        reports_.push_back(std::move(report));
        report_ = reports_.back().get();
        job_ = paper ? std::make_unique<PreviewJob>(*report_, std::move(paper))
                     : std::make_unique<PreviewJob>(*report_, kA4Tenths);
        job_->MakeFirstPageAhead();
        window_ = new TQRPreview(*report_, App());
        window_->Attach(job_.get());
        window_->Open(PreviewSettings::Window::Maximized);
    }
    // The view's pixels as its paints left them in the window's back buffer.
    QImage ViewOnScreen() const {
        const QWidget* viewport = window_->View()->viewport();
        const QPoint at = viewport->mapTo(window_.data(), QPoint(0, 0));
        return window_->screen()
            ->grabWindow(window_->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    void OpenFinished(int pages) {
        Open(pages);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !job_->Generating(); }));
    }
    void TearDown() override {
        for (TQRPreview* w : OpenPreviews()) delete w;
        DisposeClosed();
        job_.reset();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window_->View(), static_cast<Qt::Key>(key), modifiers);
    }

    std::vector<std::unique_ptr<FakeReport>> reports_;
    FakeReport* report_ = nullptr;
    std::unique_ptr<PreviewJob> job_;
    QPointer<TQRPreview> window_;
    Watchdog watchdog_;
};

}  // namespace tavelo::report::testing
