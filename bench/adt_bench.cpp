// Opening the services table and reading Servico: the cost must not grow with the record count,
// only with the records skipped before the first visible one and with the memo's size.
#include "AdsTable.h"
#include "AdtFile.h"
#include "AdtWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

using namespace tavelo::adt;

namespace {

class BenchFolder {
public:
    BenchFolder()
        : dir_(std::filesystem::temp_directory_path() /
               ("tavelo-adt-bench-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(dir_);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A table of `records` records whose first `deleted` are marked deleted, each with a memo
    // Servico of `memoBytes` bytes, written once per shape.
    std::string Table(std::int64_t records, std::int64_t deleted, std::size_t memoBytes) {
        const std::string name =
            "t" + std::to_string(records) + "-" + std::to_string(deleted) + "-" + std::to_string(memoBytes);
        if (made_.insert(name).second) {
            std::string text;
            while (text.size() < memoBytes) text += "Cozinha planejada em MDF, laca fosca.\r\n";
            text.resize(memoBytes);
            TableWriter w;
            w.AddField("Codigo", kInteger).AddField("Servico", kMemo);
            for (std::int64_t i = 0; i < records; ++i)
                w.AddRecord({StoreU32(static_cast<std::uint32_t>(i)), text}, i < deleted);
            w.Write((dir_ / (name + ".tmp")).string());
        }
        return name + ".tmp";
    }
    std::string Dir() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
    std::set<std::string> made_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

void OpenAndRead(benchmark::State& state, const std::string& tableName) {
    TAdsTable table;
    table.SetDatabaseName(Folder().Dir());
    table.SetTableName(tableName);
    std::size_t bytes = 0;
    for (auto _ : state) {
        table.Open();
        const std::string text = table.FieldByName("Servico").AsString();
        benchmark::DoNotOptimize(text.data());
        bytes += text.size();
        table.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_OpenAndReadServico(benchmark::State& state) { OpenAndRead(state, Folder().Table(state.range(0), 0, 64)); }
BENCHMARK(BM_OpenAndReadServico)->Arg(1)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_OpenAfterDeletedRecords(benchmark::State& state) {
    OpenAndRead(state, Folder().Table(state.range(0) + 1, state.range(0), 8));
}
BENCHMARK(BM_OpenAfterDeletedRecords)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadLargeMemo(benchmark::State& state) {
    OpenAndRead(state, Folder().Table(1, 0, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReadLargeMemo)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
