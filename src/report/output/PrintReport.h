#pragma once
// The preview's "Print" and "Printer setup" commands.
#include "Host.h"
#include "PageModel.h"
#include "ReportSource.h"

#include <functional>
#include <vector>

class QPrinter;
class QWidget;

namespace tavelo::report {

struct PrintOutcome {
    bool started = false;  // a printer was there and the printout began
    int generated = 0;     // pages made (or taken from the stored pages)
    int printed = 0;       // sheets sent to the printer
    bool cancelled = false;
};

// Prints on the report's printer: generates the pages anew for the printer or, given stored pages
// (a loaded prepared-report file), replays those at the printer's resolution. Only pages within
// FirstPage..LastPage become sheets; the rest are made and dropped. A progress window with a
// cancel button shows meanwhile. The sheets go to the printer as one job once every page is
// made, so a cancelled or failed printout sends nothing. With no printer installed it does
// nothing. Errors of the generation or the printer are raised.
// The host's message loop turns between pages, so the progress window's cancel is taken.
PrintOutcome PrintReport(ReportSource& report, Host& host, const std::vector<Page>* storedPages = nullptr,
                         QWidget* parent = nullptr);

// Opens the print dialog on the report's printer, proposing its copies, its orientation and all
// of pageCount pages. OK keeps the choice in report.Printer() and returns true; Cancel changes
// nothing. Throws Exception when no printer is installed.
bool PrinterSetup(ReportSource& report, int pageCount, QWidget* parent = nullptr);

inline constexpr const char* kNoDefaultPrinter = "There is no default printer currently selected";

// Runs the print dialog on a printer set up for it; true for OK. Tests put their own in place.
using PrintDialogRunner = std::function<bool(QPrinter& printer, int pageCount, QWidget* parent)>;
// An empty runner puts the system's print dialog back. Returns the runner it replaced.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);

}  // namespace tavelo::report
