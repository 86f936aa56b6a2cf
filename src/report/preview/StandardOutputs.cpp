#include "StandardOutputs.h"

#include "ExportReport.h"
#include "PaperAhead.h"
#include "PreviewReport.h"

#include <QAccessible>
#include <QBuffer>
#include <QImageReader>

namespace tavelo::report {

StandardOutputs::StandardOutputs(Host& host) : host_(host) {}

StandardOutputs::~StandardOutputs() = default;

namespace {

// On Linux the printing plug-in that the paper's question loads, on the thread that makes the
// preview's page 1 while the window is made, holds the loader's lock for milliseconds, and a
// thread started or a library loaded meanwhile waits for it. What the window would start and
// load on its way to the screen is therefore done first: Qt's accessibility bridge with its bus
// thread (at the window's first label) and the image plug-ins that the tool bar's extension
// icon asks of every plug-in.
void StartWhatTheWindowWouldStart() {
#if !defined(_WIN32)
    QAccessible::isActive();
    QBuffer none;
    none.open(QIODevice::ReadOnly);
    QImageReader(&none, "png").canRead();
#endif
}

}  // namespace

void StandardOutputs::AskPaperAhead(const PrinterSettings& settings) {
    StartWhatTheWindowWouldStart();
    paper_ = std::make_unique<PaperAhead>(settings);
}

void StandardOutputs::Preview(ReportSource& report) {
    if (!paper_) {
        PreviewReport(report, host_);
        return;
    }
    // Taken out first: the answer serves one preview, and another call during the nested loop
    // finds none.
    std::unique_ptr<PaperAhead> paper = std::move(paper_);
    PreviewReport(report, host_, [&] { return paper->Take(report.Printer()); });
}

void StandardOutputs::Export(ReportSource& report, TQRDocumentFilter& filter) { ExportReport(report, filter); }

}  // namespace tavelo::report
