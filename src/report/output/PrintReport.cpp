/*
 * Prints a report as one job and runs the print setup dialog. PrintReport first collects the
 * wanted pages, either generated for the printer device or copied from stored ones, while the
 * progress window can cancel; only then does SendSheets paint them. PrinterSetup loads the
 * report's settings into a printer, shows the dialog and stores the result if accepted. The dialog
 * can be replaced through a runner held in a function-level static.
 */
#include "PrintReport.h"

#include "Exceptions.h"
#include "PageRenderer.h"
#include "PrinterDevice.h"
#include "ProgressWindow.h"
#include "QtText.h"
#include "ReportPaper.h"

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
    // The upper bound stays at least 1, so a report without pages still gives a valid range.
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

PrintDialogRunner& DialogRunner() {
    static PrintDialogRunner runner;
    return runner;
}

// Sends the sheets as one job. It runs only once the generation is complete, so a cancelled or
// failed generation sends nothing (a print engine cannot always take back a job it has begun).
void SendSheets(PrinterDevice& device, const std::vector<Page>& sheets) {
    if (sheets.empty()) return;
    QPrinter& printer = device.Printer();
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception("Cannot print on printer " + FromQString(printer.printerName()));
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Beginning the painter opens the first page, so a new one is asked for only between
        // sheets.
        if (i > 0 && !printer.newPage()) {
            printer.abort();
            throw Exception("The printer does not take a new page");
        }
        RenderPage(painter, sheets[i], device.Dpi());
    }
    if (!painter.end() && printer.printerState() == QPrinter::Error) throw Exception("The printout failed");
}

}  // namespace

// Hands back the runner that was set, so a caller can restore it; an empty runner selects the
// system dialog.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner) {
    PrintDialogRunner previous = std::move(DialogRunner());
    DialogRunner() = std::move(runner);
    return previous;
}

PrintOutcome PrintReport(ReportSource& report, Host& host, const std::vector<Page>* storedPages, QWidget* parent) {
    PrintOutcome outcome;
    const PrinterSettings& settings = report.Printer();
    const QPrinterInfo target = ReportPrinter(settings);
    // Without a printer this returns quietly, before the progress window shows and before started
    // is set; PrinterSetup raises an error in the same case.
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
    // For stored pages the generated count doubles as the index of the next page.
    const auto more = [&] {
        return generator ? !generator->Finished() : outcome.generated < static_cast<int>(storedPages->size());
    };

    std::vector<Page> sheets;
    while (more()) {
        const int number = outcome.generated + 1;
        progress.SetText(QStringLiteral("Page %1").arg(number));
        Page page = generator ? generator->NextPage() : (*storedPages)[static_cast<std::size_t>(outcome.generated)];
        outcome.generated = number;
        // Pages outside the range are still made and counted, since numbering runs over the whole
        // report. With pages 2 to 3 of 5 wanted, generated ends at 5 and printed at 2.
        if (settings.InRange(number)) sheets.push_back(std::move(page));
        if (generator) progress.SetProgress(generator->Progress());
        host.ProcessMessages();
        if (progress.Cancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
    }
    // The report counts as generating while the generator lives, so it is released before the
    // sheets are sent.
    generator.reset();
    SendSheets(device, sheets);
    outcome.printed = static_cast<int>(sheets.size());
    return outcome;
}

bool PrinterSetup(ReportSource& report, int pageCount, QWidget* parent) {
    PrinterSettings& settings = report.Printer();
    const QPrinterInfo target = ReportPrinter(settings);
    if (target.isNull()) throw Exception(kNoDefaultPrinter);

    QPrinter printer(target, QPrinter::HighResolution);
    ApplyPrinterSettings(printer, settings);
    // These follow ApplyPrinterSettings so that they override it: the dialog opens on all pages,
    // whatever range was stored.
    printer.setPageOrientation(settings.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);

    const PrintDialogRunner& runner = DialogRunner();
    const bool accepted =
        runner ? runner(printer, pageCount, parent) : RunSystemPrintDialog(printer, pageCount, parent);
    // settings refers to the report's own object, so a dismissed dialog must not reach this store.
    if (accepted) StorePrinterSettings(printer, settings);
    return accepted;
}

}  // namespace tavelo::report
