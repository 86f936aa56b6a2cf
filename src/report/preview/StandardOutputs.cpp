#include "StandardOutputs.h"

#include "ExportReport.h"
#include "PreviewReport.h"

namespace tavelo::report {

void StandardOutputs::Preview(ReportSource& report) { PreviewReport(report, host_); }

void StandardOutputs::Export(ReportSource& report, TQRDocumentFilter& filter) { ExportReport(report, filter); }

}  // namespace tavelo::report
