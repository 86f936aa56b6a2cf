#pragma once
// The report's paper asked of the printing system ahead of its use. On Windows it is asked on a
// thread of its own, so that the answer (a printing plug-in to load, a round trip to the print
// server) comes while the GUI thread reads the hand-off files and fills the report; meanwhile the
// GUI thread makes no other use of printing. On Linux it is asked when taken, by the thread that
// makes the preview's page 1: the printing plug-in that the question loads holds the loader's
// lock for milliseconds, and any thread that the GUI thread started meanwhile would wait for it.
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
