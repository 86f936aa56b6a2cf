/*
 * Prints a report on its chosen printer and runs the print dialog that changes its settings.
 * PrintReport takes pages one at a time, from a generator or from a stored list, and passes those
 * in range to a Printout, which owns the painter and so the job. PrinterSetup shows the dialog on
 * a temporary printer and stores the result in the report's settings, which a later PrintReport
 * reads.
 */
#include "PrintReport.h"

#include "Application.h"
#include "Exceptions.h"
#include "PageRenderer.h"
#include "PrinterDevice.h"
#include "ProgressWindow.h"
#include "QtText.h"

#include <QPainter>
#include <QPrintDialog>

#include <memory>

namespace tavelo::report {
namespace {

bool RunSystemPrintDialog(QPrinter& printer, int pageCount, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // A page count of 0 still gives the valid range 1 to 1.
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

// Holds the replacement for the system dialog; while it is empty, PrinterSetup uses
// RunSystemPrintDialog.
PrintDialogRunner& DialogRunner() {
    static PrintDialogRunner runner;
    return runner;
}

void HandleWaitingMessages() {
    if (Application) Application->ProcessMessages();
    else QCoreApplication::processEvents();
}

// The sheets of one printout. The painter starts on the first page in range, so a range that
// holds no page sends no job; a failure abandons the job instead of sending half of it.
class Printout {
public:
    explicit Printout(PrinterDevice& device) : device_(device) {}
    ~Printout() {
        // Still active here means Finish was not reached, as when an exception unwinds. The abort
        // precedes end, because ending the painter would complete the document.
        if (painter_.isActive()) {
            device_.Printer().abort();
            painter_.end();
        }
    }

    void Print(const Page& page) {
        // Beginning the painter opens the first sheet, so newPage is called only from the second
        // printed page on.
        if (!painter_.isActive()) {
            if (!painter_.begin(&device_.Printer()))
                throw Exception("Cannot print on printer " + FromQString(device_.Printer().printerName()));
        } else if (!device_.Printer().newPage()) {
            throw Exception("The printer does not take a new page");
        }
        RenderPage(painter_, page, device_.Dpi());
    }

    void Abort() {
        // Leaves the painter active; Finish, which runs after a cancel too, ends it.
        if (painter_.isActive()) device_.Printer().abort();
    }

    // Sends the job.
    void Finish() {
        if (painter_.isActive() && !painter_.end() && device_.Printer().printerState() == QPrinter::Error)
            throw Exception("The printout failed");
    }

private:
    PrinterDevice& device_;
    QPainter painter_;
};

}  // namespace

// Hands back the previous runner so that the caller can restore it.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner) {
    PrintDialogRunner previous = std::move(DialogRunner());
    DialogRunner() = std::move(runner);
    return previous;
}

PrintOutcome PrintReport(ReportSource& report, const std::vector<Page>* storedPages, QWidget* parent) {
    PrintOutcome outcome;
    const PrinterSettings& settings = report.Printer();
    const QPrinterInfo target = ReportPrinter(settings);
    // No printer is no exception here, unlike in PrinterSetup: the outcome returns before started
    // is set.
    if (target.isNull()) return outcome;

    QPrinter printer(target, QPrinter::HighResolution);
    ApplyPrinterSettings(printer, settings);
    printer.setDocName(ToQString(report.ReportTitle()));
    PrinterDevice device(printer);

    ProgressWindow progress(QStringLiteral("Printing progress"), parent);
    progress.show();
    outcome.started = true;

    std::unique_ptr<PageGenerator> generator;
    if (!storedPages) generator = report.Generate(device);
    // The count of pages taken so far is also the index of the next stored page, so it is raised
    // only after the page is fetched.
    const auto more = [&] {
        return generator ? !generator->Finished() : outcome.generated < static_cast<int>(storedPages->size());
    };

    Printout printout(device);
    while (more()) {
        const int number = outcome.generated + 1;
        progress.SetText(QStringLiteral("Page %1").arg(number));
        const Page page = generator ? generator->NextPage() : (*storedPages)[static_cast<std::size_t>(outcome.generated)];
        outcome.generated = number;
        // Pages out of range are still generated and counted: if only pages 2 and 3 of 5 are in
        // range, generated ends at 5 and printed at 2.
        if (settings.InRange(number)) {
            printout.Print(page);
            ++outcome.printed;
        }
        if (generator) progress.SetProgress(generator->Progress());
        // Lets a click on cancel reach the progress window before the test below. The current page
        // is already drawn by then, so printed may count pages of an aborted job.
        HandleWaitingMessages();
        if (progress.Cancelled()) {
            outcome.cancelled = true;
            printout.Abort();
            break;
        }
    }
    generator.reset();
    printout.Finish();
    return outcome;
}

bool PrinterSetup(ReportSource& report, int pageCount, QWidget* parent) {
    PrinterSettings& settings = report.Printer();
    const QPrinterInfo target = ReportPrinter(settings);
    if (target.isNull()) throw Exception(kNoDefaultPrinter);

    QPrinter printer(target, QPrinter::HighResolution);
    ApplyPrinterSettings(printer, settings);
    printer.setPageOrientation(settings.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The dialog opens on all pages; 0 to 0 is Qt's form for no range set.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);

    const PrintDialogRunner& runner = DialogRunner();
    const bool accepted = runner ? runner(printer, pageCount, parent) : RunSystemPrintDialog(printer, pageCount, parent);
    // A dismissed dialog leaves the report's settings as they were, since it changed only the
    // local printer.
    if (accepted) StorePrinterSettings(printer, settings);
    return accepted;
}

}  // namespace tavelo::report
