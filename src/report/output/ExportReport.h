#pragma once
// Export of a report through a document filter, with the "Exporting Progress" window.
#include "DocumentFilter.h"
#include "ReportSource.h"

namespace tavelo::report {

// Generates the pages anew on the screen device, as the preview measures them and on the
// report's paper, and feeds them to the filter; returns true once the filter has finished its
// output. Cancel in the progress window aborts the filter, so nothing is written and a file
// already at the target stays as it was, and returns false; it is heard also while a slow pipe
// keeps a write waiting. The session ending does the same. On a failure the filter is aborted
// and the error leaves the call. The caller owns the filter.
bool ExportReport(ReportSource& report, TQRDocumentFilter& filter);

}  // namespace tavelo::report
