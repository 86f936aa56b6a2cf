// The page store's memory per page and the prepared-report file's speed per page, on pages
// shaped like the quote's: a letterhead and a recipient block of labels, frames, and a services
// block of many lines.
#include "PageStore.h"
#include "QrpFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tavelo::report;

// The number shows only in the order text, as 1000 plus it: page 1 prints 1001 and page 100 prints
// 1100. It stays at four digits for every count used here, so all pages hold the same amount of
// text.
Page QuotePage(int number) {
    Page page;
    const ReportFont label{"Arial", 9, false, false, kBlack};
    const ReportFont bold{"Arial", 10, true, false, kBlack};
    page.ops.push_back(FillRect{{100, 100, 1900, 240.8}, kWhite});
    for (int i = 0; i < 6; ++i)
        page.ops.push_back(TextRun{120, 150.0 + 30 * i, label, "Rua das Oficinas, 123 - Centro - Fone (11) 5555-0000"});
    // The literal is split after \xC7 because a hex escape takes in every hex digit that follows,
    // and the A of the next part is one.
    page.ops.push_back(TextRun{1300, 330, bold,
                               "OR\xC7"
                               "AMENTO N\xB0: " +
                                   std::to_string(1000 + number)});
    page.ops.push_back(HLine{100, 2000, 307, kBlack});
    page.ops.push_back(FillRect{{100, 341, 1900, 344}, kWhite});
    for (int i = 0; i < 8; ++i)
        page.ops.push_back(TextRun{120, 380.0 + 38 * i, label, "Destinat\xE1rio, endere\xE7o e contactos"});
    // Read as left, top, width and height, the bars close into a frame: the right one ends at 1997
    // + 3 = 2000, as do the wide ones at 100 + 1900, and the sides end at 685 + 1786 = 2471, as
    // does the bottom one at 2468 + 3.
    for (const RectT bar :
         {RectT{100, 685, 1900, 3}, RectT{100, 685, 3, 1786}, RectT{1997, 685, 3, 1786}, RectT{100, 2468, 1900, 3}})
        page.ops.push_back(FrameBar{bar, kBlack});
    TextBlock services{{110, 700, 1880, 1760}, ReportFont{"Courier New", 10, false, false, kBlack}, {}};
    // The last line lies at 730 + 42 * 39 = 2368, still above the block's lower edge at 700 + 1760
    // = 2460. Letters start over after 26 lines.
    for (int line = 0; line < 40; ++line)
        services.lines.push_back({730.0 + 42 * line, std::string(80, static_cast<char>('a' + line % 26))});
    page.ops.push_back(std::move(services));
    return page;
}

std::vector<Page> QuotePages(int count) {
    std::vector<Page> pages;
    for (int i = 1; i <= count; ++i) pages.push_back(QuotePage(i));
    return pages;
}

void BM_PageStoreMemoryPerPage(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    // Declared outside the loop because each pass destroys its store, while the counter below
    // needs the last pass's figure.
    std::size_t bytes = 0;
    for (auto _ : state) {
        PageStore store;
        // Pages are built inside the timed loop, so the time covers making them as well as storing
        // them.
        for (int i = 1; i <= pages; ++i) store.Add(QuotePage(i));
        bytes = store.MemoryBytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_page"] = static_cast<double>(bytes) / pages;
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_PageStoreMemoryPerPage)->Arg(1)->Arg(10)->Arg(100);

void BM_QrpEncode(benchmark::State& state) {
    // Built before the loop, so that only the encoding is timed.
    const auto pages = QuotePages(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string bytes = EncodeQrp(pages);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes_per_page"] = static_cast<double>(size) / static_cast<double>(pages.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_QrpEncode)->Arg(1)->Arg(10)->Arg(100);

void BM_QrpDecode(benchmark::State& state) {
    // Encoded once ahead of the loop; the byte rate below therefore counts encoded input, not
    // decoded pages.
    const std::string bytes = EncodeQrp(QuotePages(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(DecodeQrp(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_QrpDecode)->Arg(1)->Arg(10)->Arg(100);

// Through the file system: temporary file, rename, read back.
void BM_QrpSaveLoadFile(benchmark::State& state) {
    const auto pages = QuotePages(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    // One path serves every pass, so from the second pass on each save meets the file left by the
    // one before. The directory and its file go when dir is destroyed.
    const QString path = dir.filePath("bench.qrp");
    for (auto _ : state) {
        SaveQrpFile(path, pages);
        benchmark::DoNotOptimize(LoadQrpFile(path));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QrpSaveLoadFile)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
