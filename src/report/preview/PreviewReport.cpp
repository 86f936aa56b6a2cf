#include "PreviewReport.h"

#include "PageView.h"
#include "PreviewJob.h"
#include "PrinterDevice.h"
#include "QRPreview.h"
#include "ReportPaper.h"

#include <QEventLoop>
#include <QPointer>

namespace tavelo::report {

void PreviewReport(ReportSource& report, Host& host, const std::function<QSizeF()>& paperTenths) {
    host.ProcessMessages();
    if (report.Generating()) return;

    // Page 1 is made while the window is made and shown, when the report allows it on a thread
    // that also waits for the printer's paper, and painted while the window waits to be painted.
    PreviewJob job(
        report, paperTenths ? paperTenths : [&report] { return ReportPaperTenths(report.Printer()); });
    job.MakeFirstPageAhead();
    QPointer<TQRPreview> window = new TQRPreview(report, host);
    window->Attach(&job);
    const PreviewSettings settings = report.PreviewOptions();
    switch (settings.zoom) {
    case PreviewSettings::Zoom::ToFit: window->View()->ZoomToFit(); break;
    case PreviewSettings::Zoom::ToWidth: window->View()->ZoomToWidth(); break;
    case PreviewSettings::Zoom::Percent100: window->View()->SetZoomPercent(100); break;
    }
    window->Open(settings.window);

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
