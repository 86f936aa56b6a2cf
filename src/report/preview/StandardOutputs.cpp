/*
 * Passes previews and exports on to the functions that do them, with any paper asked for ahead.
 */
#include "StandardOutputs.h"

#include "ExportReport.h"
#include "PaperAhead.h"
#include "PreviewReport.h"

namespace tavelo::report {

StandardOutputs::StandardOutputs(Host& host) : host_(host) {}

StandardOutputs::~StandardOutputs() = default;

void StandardOutputs::AskPaperAhead(const PrinterSettings& settings) {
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
