#pragma once
// Export of a report through a document filter, with the "Exporting Progress" window.
#include "DocumentFilter.h"
#include "ReportSource.h"

namespace tavelo::report {

// Generates the pages anew on the screen device, as the preview measures them, and feeds them
// to the filter; returns once the filter has finished its output. On a failure the filter is
// aborted and the error leaves the call. The caller owns the filter.
void ExportReport(ReportSource& report, TQRDocumentFilter& filter);

}  // namespace tavelo::report
