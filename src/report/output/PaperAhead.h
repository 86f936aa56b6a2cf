#pragma once
// The report's paper asked of the printing system on a thread of its own, so that the answer (a
// printing plug-in to load, a round trip to the print server) comes while the GUI thread reads
// the hand-off files and fills the report. Meanwhile the GUI thread makes no other use of printing.
#include "ReportSource.h"

#include <QSizeF>

#include <future>

namespace tavelo::report {

class PaperAhead {
public:
    explicit PaperAhead(const PrinterSettings& settings);
    // Waits for an answer not taken: the printing system is not left half asked at shutdown.
    ~PaperAhead();
    PaperAhead(const PaperAhead&) = delete;
    PaperAhead& operator=(const PaperAhead&) = delete;

    // The paper for `settings` in tenths of a millimetre (as ReportPaperTenths): the answer asked
    // ahead when it was asked with the same settings and not taken yet, else asked now.
    QSizeF Take(const PrinterSettings& settings);

private:
    PrinterSettings asked_;
    std::future<QSizeF> answer_;
};

}  // namespace tavelo::report
