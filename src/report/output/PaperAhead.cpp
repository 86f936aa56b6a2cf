/*
 * Keeps at most one paper answer fetched early, which the first Take uses up.
 */
#include "PaperAhead.h"

#include "PrinterDevice.h"
#include "ReportPaper.h"

namespace tavelo::report {

PaperAhead::PaperAhead(const PrinterSettings& settings) : asked_(settings) {
#if defined(_WIN32)
    // The thread works on its own copy, so the caller may change its settings meanwhile.
    answer_ = std::async(std::launch::async, [settings] { return ReportPaperTenths(settings); });
#endif
}

PaperAhead::~PaperAhead() {
    if (answer_.valid()) answer_.wait();
}

QSizeF PaperAhead::Take(const PrinterSettings& settings) {
    // Also the case on a second Take, as get() empties the future.
    if (!answer_.valid()) return ReportPaperTenths(settings);
    const QSizeF paper = answer_.get();
    return settings == asked_ ? paper : ReportPaperTenths(settings);
}

}  // namespace tavelo::report
