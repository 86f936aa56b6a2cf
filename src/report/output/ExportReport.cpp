#include "ExportReport.h"

#include "PrinterDevice.h"
#include "ProgressWindow.h"
#include "QtText.h"
#include "ReportPaper.h"
#include "Waiting.h"
#include "WayOut.h"

#include <QCoreApplication>

namespace tavelo::report {

bool ExportReport(ReportSource& report, TQRDocumentFilter& filter) {
    ProgressWindow progress(ToQString("Exporting Progress"));
    // The progress window alone takes input, so its Cancel answers and nothing re-enters the
    // report while it generates.
    const ProgressWindow::SoleInput input(progress);
    progress.show();
    // The session ending (or the process leaving by exit) stops the filter where it is.
    bool leaving = false;
    const WayOutGuard wayOut([&] {
        leaving = true;
        filter.Abort();
    });
    const auto stop = [&] { return leaving || progress.Cancelled(); };
    const auto handleEvents = [] { QCoreApplication::processEvents(); };
    // A slow pipe or device keeps the window answering while the filter's writes wait on it.
    const WhileWaiting waiting([&] {
        handleEvents();
        return !stop();
    });
    handleEvents();
    try {
        const ScreenDevice screen(ReportPaperTenths(report.Printer()));
        const std::unique_ptr<PageGenerator> pages = report.Generate(screen);
        filter.SetDocumentTitle(report.ReportTitle());
        if (!stop()) filter.Start(screen.PaperWidthTenths(), screen.PaperHeightTenths(), ReportFont{"Courier New", 10});
        while (!stop() && !pages->Finished()) {
            filter.AddPage(pages->NextPage());
            progress.SetProgress(pages->Progress());
            handleEvents();
        }
        if (stop()) {
            filter.Abort();
            progress.close();
            return false;
        }
        filter.Finish();
    } catch (...) {
        // A write given up because the user cancelled is the cancel, not an error.
        const bool stopped = stop();
        filter.Abort();
        progress.close();
        if (stopped) return false;
        throw;
    }
    progress.close();
    return true;
}

}  // namespace tavelo::report
