// Page generation on the screen: time to the first page and to all pages for services texts of
// about 1, 10, 100 and 1000 pages. The text is laid out as it is reached, so the first page costs
// the same for every length and all pages cost in proportion to the text.
#include "BenchTemplate.h"
#include "OutputDevice.h"

#include <benchmark/benchmark.h>

namespace {

using tavelo::bench::BenchTemplate;

// A page carries about 60 lines of about 95 characters.
constexpr std::size_t kBytesPerPage = 5800;

void BM_FirstPage(benchmark::State& state) {
    BenchTemplate t;
    t.Services().Lines.AddLine(BenchTemplate::ServicesText(kBytesPerPage * static_cast<std::size_t>(state.range(0))));
    const tavelo::report::ScreenDevice screen;
    for (auto _ : state) {
        auto generator = t.Report().Generate(screen);
        tavelo::report::Page page = generator->NextPage();
        benchmark::DoNotOptimize(page.ops.data());
    }
}
BENCHMARK(BM_FirstPage)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AllPages(benchmark::State& state) {
    BenchTemplate t;
    t.Services().Lines.AddLine(BenchTemplate::ServicesText(kBytesPerPage * static_cast<std::size_t>(state.range(0))));
    const tavelo::report::ScreenDevice screen;
    int pages = 0;
    for (auto _ : state) {
        auto generator = t.Report().Generate(screen);
        pages = 0;
        while (!generator->Finished()) {
            tavelo::report::Page page = generator->NextPage();
            benchmark::DoNotOptimize(page.ops.data());
            ++pages;
        }
    }
    state.counters["pages"] = pages;
    state.counters["per_page_us"] = benchmark::Counter(pages * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AllPages)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
