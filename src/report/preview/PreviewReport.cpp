#include "PreviewReport.h"

#include "PreviewJob.h"
#include "QRPreview.h"

#include <QEventLoop>
#include <QPointer>

namespace tavelo::report {

void PreviewReport(ReportSource& report, Host& host) {
    host.ProcessMessages();
    if (report.Generating()) return;

    PreviewJob job(report);
    QPointer<TQRPreview> window = new TQRPreview(report, host);
    window->Attach(&job);
    window->showMaximized();

    QEventLoop loop;
    // The pages are always made to the end (or to a cancel) before the call returns, so that
    // the report is available again afterwards.
    const auto done = [&] {
        if (job.Generating()) return false;
        return job.Error() || !window || !window->Attached() || host.Terminated();
    };
    const auto check = [&] {
        if (done()) loop.quit();
    };
    QObject::connect(&job, &PreviewJob::Finished, &loop, check);
    QObject::connect(window, &TQRPreview::Detached, &loop, check);
    QObject::connect(window, &QObject::destroyed, &loop, check);
    host.OnTerminationTaken(&loop, check);

    job.Start();
    if (!done()) loop.exec();
    if (job.Error()) std::rethrow_exception(job.Error());
}

}  // namespace tavelo::report
