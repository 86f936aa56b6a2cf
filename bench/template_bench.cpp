// Laying out and drawing the template's three bands: the work of each page's letterhead and of
// the first page's recipient block, on the screen.
#include "BenchTemplate.h"
#include "OutputDevice.h"
#include "TextMeasure.h"

#include <benchmark/benchmark.h>

namespace {

using tavelo::bench::BenchTemplate;

void BM_DesignPage(benchmark::State& state) {
    BenchTemplate t;
    // The text is added once, before timing, so every pass designs the page with the same content;
    // the argument sets how much text is asked for, 0 or 4000.
    t.Services().Lines.AddLine(BenchTemplate::ServicesText(static_cast<std::size_t>(state.range(0))));
    const tavelo::report::ScreenDevice screen;
    for (auto _ : state) {
        tavelo::report::Page page = t.Report().DesignPage(screen);
        benchmark::DoNotOptimize(page.ops.data());
    }
    state.SetLabel("three bands, per page");
}
BENCHMARK(BM_DesignPage)->Arg(0)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_SetCaption(benchmark::State& state) {
    BenchTemplate t;
    // Looked up once outside the loop, which leaves only SetCaption in the measured time.
    TQRLabel& label = t.Label("QRLabel14");
    const std::string entries =
        "Fone: (41) 3333-1234 - E-mail: maria@exemplo.com.br\r"
        "Fone: (41) 99876-5432 - E-mail: joao@exemplo.com.br\r";
    for (auto _ : state) label.SetCaption(entries);
}
BENCHMARK(BM_SetCaption)->Unit(benchmark::kMicrosecond);

void BM_TextWidth(benchmark::State& state) {
    // No BenchTemplate is built here, so the application is ensured directly, before the first
    // measurement.
    tavelo::bench::EnsureApplication();
    const tavelo::report::ReportFont arial{"Arial", 9};
    const std::string text = "Rua das Acacias, 1234 - Cabral - Curitiba PR";
    for (auto _ : state) benchmark::DoNotOptimize(tavelo::report::TextMeasure::Width(arial, text));
    // Bytes are the text's length times the passes: 44 for each call to Width.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextWidth);

}  // namespace

BENCHMARK_MAIN();
