#pragma once
// The report's real outputs: the preview window with its nested loop, and the export with its
// progress window, both on the running program's host.
#include "Host.h"
#include "ReportOutputs.h"

namespace tavelo::report {

class StandardOutputs final : public ReportOutputs {
public:
    explicit StandardOutputs(Host& host) : host_(host) {}
    void Preview(ReportSource& report) override;
    void Export(ReportSource& report, TQRDocumentFilter& filter) override;

private:
    Host& host_;
};

}  // namespace tavelo::report
