#include "PreviewJob.h"

#include "PrinterDevice.h"
#include "QtThread.h"
#include "ReportPaper.h"
#include "WayOut.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>

namespace tavelo::report {

// Page 1 made, then painted, on a thread of its own, which first makes the generation (and so
// waits for the printer's paper, which may still be on its way). The thread paints with font
// engines of its own (Qt keeps them per thread) and hands over copies: the page, its picture.
class PreviewJob::Ahead {
public:
    // `generation` gives the generation to make page 1 of, or raises the failure to make it;
    // `made` is called on the thread once page 1 is made, or has failed, or is none.
    Ahead(std::function<PageGenerator&()> generation, std::function<void()> made)
        : guard_([this] { Stop(); }),
          thread_([this, generation = std::move(generation), made = std::move(made)] { Run(generation, made); }) {}
    ~Ahead() { Stop(); }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // Whether page 1 is made (see TakePage), waiting for it at most `wait`.
    bool Made(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [this] { return made_; });
    }

    // Waits for page 1 (none when the generation had no pages); raises the failure to make the
    // generation, or page 1's.
    std::optional<Page> TakePage() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return made_; });
        if (startError_) std::rethrow_exception(startError_);
        if (error_) std::rethrow_exception(error_);
        return std::move(page_);
    }

    // The latest picture asked for is the one painted next, unless the one asked before covers
    // it (a window that its frame makes a little shorter).
    void Paint(const ViewPicture& picture) {
        const std::lock_guard lock(mutex_);
        if (request_ && PictureCovers(*request_, picture)) return;
        request_ = picture;
        ++asked_;
        changed_.notify_all();
    }

    QImage Picture(const ViewPicture& now) {
        std::unique_lock lock(mutex_);
        if (request_ && PictureCovers(*request_, now))
            changed_.wait_for(lock, std::chrono::milliseconds(kAheadPaintWaitMs),
                              [this] { return painted_ == asked_ || stop_; });
        const bool ready = request_ && PictureCovers(*request_, now) && painted_ == asked_;
        stop_ = true;
        changed_.notify_all();
        return ready ? std::move(picture_) : QImage();
    }

    // Ends the thread: a page under way is made first, a paint under way done.
    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
            changed_.notify_all();
        }
        thread_.Join();
    }

private:
    void Run(const std::function<PageGenerator&()>& generation, const std::function<void()>& tell) {
        PageGenerator* generator = nullptr;
        try {
            generator = &generation();
        } catch (...) {
            {
                const std::lock_guard lock(mutex_);
                made_ = true;
                startError_ = std::current_exception();
                changed_.notify_all();
            }
            tell();
            return;
        }
        std::optional<Page> page;
        std::exception_ptr error;
        if (!generator->Finished()) {
            try {
                page = generator->NextPage();
            } catch (...) {
                error = std::current_exception();
            }
        }
        // Statics that Qt made on this thread are destroyed after exit() has stopped it.
        LeaveBeforeStaticsMadeUntilNow();
        std::unique_lock lock(mutex_);
        made_ = true;
        error_ = error;
        if (!error) page_ = page;
        changed_.notify_all();
        lock.unlock();
        tell();
        if (error || !page) return;
        lock.lock();
        const Page& made = *page;
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || painted_ != asked_; });
            if (stop_) return;
            const ViewPicture picture = *request_;
            const int asked = asked_;
            lock.unlock();
            QImage image = PaintViewPicture(made, picture);
            LeaveBeforeStaticsMadeUntilNow();
            lock.lock();
            picture_ = std::move(image);
            painted_ = asked;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool made_ = false;  // page 1 made, or failed, or none to make, or the generation failed
    bool stop_ = false;
    int asked_ = 0;    // pictures asked for
    int painted_ = 0;  // the last of them painted
    std::optional<Page> page_;
    std::exception_ptr startError_;
    std::exception_ptr error_;
    std::optional<ViewPicture> request_;
    QImage picture_;
    WayOutGuard guard_;
    QtThread thread_;  // last: it starts when everything it uses is there
};

PreviewJob::PreviewJob(ReportSource& report) : PreviewJob(report, ReportPaperTenths(report.Printer())) {}

PreviewJob::PreviewJob(ReportSource& report, QSizeF paperTenths) : PreviewJob(report, std::function<QSizeF()>{}) {
    device_.emplace(paperTenths);
}

PreviewJob::PreviewJob(ReportSource& report, std::function<QSizeF()> paperTenths)
    : report_(report), paper_(std::move(paperTenths)) {
    ticker_.setInterval(0);
    connect(&ticker_, &QTimer::timeout, this, &PreviewJob::Step);
}

PreviewJob::~PreviewJob() { ahead_.reset(); }

PageGenerator& PreviewJob::MakeGeneration() {
    if (!device_) device_.emplace(paper_());
    generator_ = report_.Generate(*device_);
    return *generator_;
}

void PreviewJob::MakeFirstPageAhead() {
    if (status_ != Status::Ready || generator_ || ahead_ || startError_) return;
    if (report_.StepsOffGuiThread()) {
        try {
            // The generation is the thread's until it says it is made.
            ahead_ = std::make_unique<Ahead>([this]() -> PageGenerator& { return MakeGeneration(); },
                                             [this] {
                                                 QMetaObject::invokeMethod(
                                                     this, [this] { AheadMade(); }, Qt::QueuedConnection);
                                             });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the generation is made here, page 1 at the first step.
        }
    }
    try {
        MakeGeneration();
    } catch (...) {
        startError_ = std::current_exception();
    }
}

void PreviewJob::PaintFirstPageAhead(const ViewPicture& picture) {
    if (ahead_) ahead_->Paint(picture);
}

QImage PreviewJob::FirstPagePicture(const ViewPicture& now) { return ahead_ ? ahead_->Picture(now) : QImage(); }

void PreviewJob::Start() {
    if (status_ != Status::Ready) return;
    if (startError_) std::rethrow_exception(std::exchange(startError_, {}));
    // The generation is the ahead thread's until page 1 has come from it.
    if (!ahead_ && !generator_) MakeGeneration();
    status_ = Status::Generating;
    if (!held_) ticker_.start();
    emit Started();
}

void PreviewJob::Cancel() {
    if (Generating()) End();
}

void PreviewJob::Step() {
    if (!Generating()) return;
    try {
        // The generation is the ahead thread's until page 1 has come from it, which the thread
        // says: the window answers meanwhile, also while the printer's paper is slow to come.
        if (ahead_ && !aheadTaken_) {
            if (!ahead_->Made(std::chrono::milliseconds(kAheadStepWaitMs))) {
                ticker_.stop();
                return;
            }
            aheadTaken_ = true;
            if (std::optional<Page> page = ahead_->TakePage()) {
                progress_ = generator_->Progress();
                pages_->Add(std::move(*page));
            }
        } else if (!generator_->Finished()) {
            Page page = generator_->NextPage();
            progress_ = generator_->Progress();
            pages_->Add(std::move(page));
        }
        if (Generating() && generator_->Finished()) {
            progress_ = 100;
            End();
        }
    } catch (...) {
        error_ = std::current_exception();
        End();
    }
}

void PreviewJob::AheadMade() {
    if (Generating() && !held_ && !ticker_.isActive()) ticker_.start();
}

void PreviewJob::Hold() {
    held_ = true;
    ticker_.stop();
}

void PreviewJob::Resume() {
    held_ = false;
    if (Generating() && !ticker_.isActive()) ticker_.start();
}

void PreviewJob::End() {
    ticker_.stop();
    // Page 1 not yet taken: the thread ends before the generator; its picture stays for the view.
    if (ahead_ && !aheadTaken_) ahead_.reset();
    generator_.reset();
    status_ = Status::Finished;
    pages_->Finish();
    emit Finished();
}

}  // namespace tavelo::report
