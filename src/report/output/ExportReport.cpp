#include "ExportReport.h"

#include "PrinterDevice.h"
#include "ProgressWindow.h"
#include "QtText.h"
#include "ReportPaper.h"

#include <QCoreApplication>

namespace tavelo::report {

bool ExportReport(ReportSource& report, TQRDocumentFilter& filter) {
    ProgressWindow progress(ToQString("Exporting Progress"));
    // The progress window alone takes input, so its Cancel answers and nothing re-enters the
    // report while it generates.
    const ProgressWindow::SoleInput input(progress);
    progress.show();
    const auto handleEvents = [] { QCoreApplication::processEvents(); };
    handleEvents();
    try {
        const ScreenDevice screen(ReportPaperTenths(report.Printer()));
        const std::unique_ptr<PageGenerator> pages = report.Generate(screen);
        filter.SetDocumentTitle(report.ReportTitle());
        if (!progress.Cancelled())
            filter.Start(screen.PaperWidthTenths(), screen.PaperHeightTenths(), ReportFont{"Courier New", 10});
        while (!progress.Cancelled() && !pages->Finished()) {
            filter.AddPage(pages->NextPage());
            progress.SetProgress(pages->Progress());
            handleEvents();
        }
        if (progress.Cancelled()) {
            filter.Abort();
            progress.close();
            return false;
        }
        filter.Finish();
    } catch (...) {
        filter.Abort();
        progress.close();
        throw;
    }
    progress.close();
    return true;
}

}  // namespace tavelo::report
