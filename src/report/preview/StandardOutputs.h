#pragma once
// The report's real outputs: the preview window with its nested loop, and the export with its
// progress window, both on the running program's host.
#include "Host.h"
#include "ReportOutputs.h"

#include <memory>

namespace tavelo::report {

class PaperAhead;

class StandardOutputs final : public ReportOutputs {
public:
    explicit StandardOutputs(Host& host);
    ~StandardOutputs() override;
    void Preview(ReportSource& report) override;
    void Export(ReportSource& report, TQRDocumentFilter& filter) override;

    // Gets ready to preview a report with these printer settings: their paper, which the
    // preview's first page needs, is asked for ahead (PaperAhead), and what the preview window
    // starts on its way to the screen is started, while the caller goes on making and filling the
    // report. The next Preview takes the answer when the report's settings are still these.
    void AskPaperAhead(const PrinterSettings& settings);

private:
    Host& host_;
    std::unique_ptr<PaperAhead> paper_;
};

}  // namespace tavelo::report
