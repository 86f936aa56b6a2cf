#pragma once
// What the report's Preview() does: generate the pages into a new job, show them in a preview
// window, and wait in a nested event loop until the window closes.
#include "Host.h"
#include "ReportSource.h"

#include <QSizeF>

#include <functional>

namespace tavelo::report {

// Returns at once when the report is generating. Otherwise returns once the pages are made and
// the preview window has closed, or once the host has taken a termination request (the
// window then stays open). An error of the generation is raised here after the loop has ended;
// a window already shown stays open.
// The pages are on the paper of the report's printer, or on the one `paperTenths` gives.
void PreviewReport(ReportSource& report, Host& host, const std::function<QSizeF()>& paperTenths = {});

}  // namespace tavelo::report
