#pragma once
// The outputs a report component hands its pages to: the preview window and the export through
// a document filter. The report objects know only this; the preview layer provides the real ones.
#include "DocumentFilter.h"
#include "ReportSource.h"

namespace tavelo::report {

class ReportOutputs {
public:
    virtual ~ReportOutputs() = default;
    virtual void Preview(ReportSource& report) = 0;
    virtual void Export(ReportSource& report, TQRDocumentFilter& filter) = 0;
};

}  // namespace tavelo::report
