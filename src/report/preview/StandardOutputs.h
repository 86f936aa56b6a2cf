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

    // Starts asking for the paper of a report with these printer settings, which the preview's
    // first page needs, while the caller goes on making and filling the report; the next
    // Preview takes the answer when the report's settings are still these.
    void AskPaperAhead(const PrinterSettings& settings);

private:
    Host& host_;
    std::unique_ptr<PaperAhead> paper_;
};

}  // namespace tavelo::report
