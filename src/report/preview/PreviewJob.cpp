/*
 * Makes the report's pages from a zero-interval timer: Start creates the generator, and each Step
 * moves one page into the store. Completion, cancel and failure during a step all leave through
 * End.
 */
#include "PreviewJob.h"

#include "PrinterDevice.h"
#include "ReportPaper.h"

namespace tavelo::report {

PreviewJob::PreviewJob(ReportSource& report) : PreviewJob(report, ReportPaperTenths(report.Printer())) {}

PreviewJob::PreviewJob(ReportSource& report, QSizeF paperTenths) : report_(report), device_(paperTenths) {
    ticker_.setInterval(0);
    connect(&ticker_, &QTimer::timeout, this, &PreviewJob::Step);
}

PreviewJob::~PreviewJob() = default;

void PreviewJob::Start() {
    if (status_ != Status::Ready) return;
    // Comes first, so that a throw leaves the status at Ready.
    generator_ = report_.Generate(device_);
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
        if (!generator_->Finished()) {
            Page page = generator_->NextPage();
            progress_ = generator_->Progress();
            pages_->Add(std::move(page));
        }
        // Code run by the calls above may cancel the job, and End frees the generator, so the
        // state is asked again.
        if (Generating() && generator_->Finished()) {
            progress_ = 100;
            End();
        }
    } catch (...) {
        error_ = std::current_exception();
        End();
    }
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
    generator_.reset();
    // Set before the signals, so that their slots see Generating() as false.
    status_ = Status::Finished;
    pages_->Finish();
    emit Finished();
}

}  // namespace tavelo::report
