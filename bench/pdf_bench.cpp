// PDF export speed: our writer against Qt's own PDF output of the same text. The export's parts
// (the services picture, its Group 4 coding against Flate, the file) are timed on their own as well.
#include "AnsiText.h"
#include "CcittGroup4.h"
#include "Deflate.h"
#include "DensePages.h"
#include "OutputFile.h"
#include "PdfTextImage.h"
#include "QtText.h"
#include "TQRPDFDocumentFilter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

using namespace tavelo::report;

namespace {

using tavelo::bench::DenseLines;
using tavelo::bench::DensePage;

// Builds each page once and keeps it: after Pages(10), Pages(100) makes only pages 10 to 99. The
// result refers to one shared vector that the next call refills, so a caller that needs it for
// longer must copy it.
const std::vector<Page>& Pages(int count) {
    static std::vector<Page> pages;
    while (static_cast<int>(pages.size()) < count) pages.push_back(DensePage(static_cast<int>(pages.size())));
    static std::vector<Page> slice;
    slice.assign(pages.begin(), pages.begin() + count);
    return slice;
}

// ru_maxrss is in kilobytes on Linux. It is the peak of the whole process and never falls, so a
// benchmark also shows what earlier ones in the same run reached.
void PeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Here pages is the count of one iteration and bytes the size of one output. The rate counter
// multiplies pages by the iterations, divides by the time and is then inverted: 10 iterations of
// 100 pages in 2 s give 2 ms a page.
void PerPage(benchmark::State& state, int pages, double bytes) {
    state.counters["time/page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["kB/page"] = bytes / pages / 1000.0;
}

// The whole export, into a file as the program writes it. Args: pages, drawing threads (0: default).
void BM_PdfExport(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // A copy, made before the timing starts, so the export doesn't depend on the vector that Pages
    // shares.
    const std::vector<Page> pages = Pages(count);
    const std::string path = (std::filesystem::temp_directory_path() / "tavelo-pdf-bench.pdf").string();
    for (auto _ : state) {
        TQRPDFDocumentFilter filter(path);
        filter.SetWorkerThreads(static_cast<int>(state.range(1)));
        // A fixed date, so that the output doesn't vary with the time of the run.
        filter.SetCreationDate({2024, 5, 17, 12, 0, 0});
        // A4 in tenths of a millimetre.
        filter.Start(2100, 2970, ReportFont{});
        for (const Page& p : pages) filter.AddPage(p);
        filter.Finish();
    }
    // The size of the file the last iteration left, so it must be read before the file is removed.
    PerPage(state, count, static_cast<double>(std::filesystem::file_size(path)));
    PeakMemory(state);
    std::filesystem::remove(path);
}
// The first four cases vary the length with the default threads, the others the threads at a fixed
// length of 100 pages or 1. Real time is used because the main thread's CPU time would miss the
// work of the drawing threads.
BENCHMARK(BM_PdfExport)
    ->ArgNames({"pages", "threads"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({100, 1})
    ->Args({100, 2})
    ->Args({100, 3})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({1, 3})
    ->Args({1, 4})
    ->Args({1, 7})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Relies on DensePage adding the services block last. With another kind of operation at the end,
// std::get would throw.
const TextBlock& ServicesOf(const Page& page) { return std::get<TextBlock>(page.ops.back()); }

void BM_RenderServicesImage(benchmark::State& state) {
    // Refers into the vector that Pages shares, so Pages must not be called again while this is in
    // use.
    const TextBlock& block = ServicesOf(Pages(1)[0]);
    for (auto _ : state) benchmark::DoNotOptimize(pdf::RenderTextImage(block));
    state.SetLabel("one page of Courier New 9, 300 dpi, 1 bit");
}
BENCHMARK(BM_RenderServicesImage)->Unit(benchmark::kMillisecond);

void BM_CompressServicesImage(benchmark::State& state) {
    // Drawn once outside the loop, so that only the compression is timed.
    const pdf::MonoImage image = pdf::RenderTextImage(ServicesOf(Pages(1)[0]));
    std::size_t size = 0;
    for (auto _ : state) size = pdf::Deflate(image.bits, static_cast<int>(state.range(0))).size();
    state.counters["kB"] = static_cast<double>(size) / 1000.0;
}
BENCHMARK(BM_CompressServicesImage)->ArgName("level")->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

// What the export writes: the same picture in Group 4, against Flate above.
void BM_CodeServicesImageGroup4(benchmark::State& state) {
    const pdf::MonoImage image = pdf::RenderTextImage(ServicesOf(Pages(1)[0]));
    std::size_t size = 0;
    for (auto _ : state) size = pdf::EncodeGroup4(image.bits, image.width, image.height).size();
    state.counters["kB"] = static_cast<double>(size) / 1000.0;
}
BENCHMARK(BM_CodeServicesImageGroup4)->Unit(benchmark::kMillisecond);

// The file stage alone: 100 pages' worth of bytes written, flushed to disk and put in place.
void BM_WriteFile(benchmark::State& state) {
    // The PDF is made once, ahead of the loop, so that drawing and coding stay out of the file's
    // time.
    TQRPDFDocumentFilter memory("");
    memory.Start(2100, 2970, ReportFont{});
    for (const Page& p : Pages(100)) memory.AddPage(p);
    memory.Finish();
    const std::string& bytes = memory.MemoryOutput();
    const std::string path = (std::filesystem::temp_directory_path() / "tavelo-pdf-bench-write.pdf").string();
    for (auto _ : state) {
        tavelo::OutputFile file(path);
        // Written in pieces of 12,000 bytes. substr shortens the last one: 30,000 bytes go out as
        // 12,000, 12,000 and 6,000.
        for (std::size_t at = 0; at < bytes.size(); at += 12000) file.Write(std::string_view(bytes).substr(at, 12000));
        file.Commit();
    }
    PerPage(state, 100, static_cast<double>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt's own PDF output of the same text: QTextDocument printed into a QPdfWriter, vector text
// with embedded font subsets, one page per page of lines.
void BM_QtTextDocumentPrint(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTextDocument doc;
    doc.setDefaultFont(QFont("Liberation Mono", 9));
    doc.setDocumentMargin(0);
    // 190 by 277 mm is A4 less 10 mm on each side, about 718 by 1047 pixels at 96 to the inch. It
    // must agree with the margins given to the writer below, and the document's own margin is zero
    // so as not to add to them.
    doc.setPageSize(QSizeF(190 * 96 / 25.4, 277 * 96 / 25.4));  // the body between 10 mm margins, in screen pixels
    QTextCursor cursor(&doc);
    QTextBlockFormat plain;
    QTextBlockFormat newPage;
    newPage.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    for (int page = 0; page < count; ++page) {
        // The first page gets no break: the document already starts with an empty block, and a
        // break after it would leave a blank page in front.
        cursor.insertBlock(page > 0 ? newPage : plain);
        cursor.insertText(QStringLiteral("Marcenaria Tavelo  ORÇAMENTO N°: 12345"));
        for (const std::string& line : DenseLines(page)) {
            cursor.insertBlock(plain);
            // DenseLines returns ANSI bytes, which have to be converted before Qt can take them as
            // text.
            cursor.insertText(tavelo::ToQString(line));
        }
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        writer.setResolution(300);
        doc.print(&writer);
        // Read after print has returned, when the PDF in the buffer is complete.
        bytes = buffer.size();
        // The variable holds the start of a file name: out- with 10 pages gives out-10.pdf. The
        // file is written in every iteration, within the timing, so leave the variable unset when
        // the figures matter.
        if (const char* keep = std::getenv("PDF_BENCH_KEEP")) {
            QFile out(QString::fromLocal8Bit(keep) + QString::number(count) + ".pdf");
            if (out.open(QIODevice::WriteOnly)) out.write(buffer.data());
        }
    }
    PerPage(state, count, static_cast<double>(bytes));
}
// Timed in real time like BM_PdfExport, so that the time per page of the two can be compared.
BENCHMARK(BM_QtTextDocumentPrint)
    ->ArgName("pages")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform when it is constructed. It
    // replaces any platform set in the environment, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
