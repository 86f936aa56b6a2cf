#include "ExportReport.h"

#include "ProgressWindow.h"
#include "QtText.h"

#include <QCoreApplication>

namespace tavelo::report {
namespace {

// Lets the progress window paint, but keeps the user's input queued so nothing re-enters the
// report while it generates.
void PaintPending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

void ExportReport(ReportSource& report, TQRDocumentFilter& filter) {
    ProgressWindow progress(ToQString("Exporting Progress"));
    progress.show();
    PaintPending();
    try {
        const ScreenDevice screen;
        const std::unique_ptr<PageGenerator> pages = report.Generate(screen);
        filter.SetDocumentTitle(report.ReportTitle());
        filter.Start(screen.PaperWidthTenths(), screen.PaperHeightTenths(), ReportFont{"Courier New", 10});
        while (!pages->Finished()) {
            filter.AddPage(pages->NextPage());
            progress.SetProgress(pages->Progress());
            PaintPending();
        }
        filter.Finish();
    } catch (...) {
        filter.Abort();
        progress.close();
        throw;
    }
    progress.close();
}

}  // namespace tavelo::report
