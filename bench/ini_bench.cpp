// Speed of the settings reader, which scans the file anew on every read: a quote with 1000
// telephone entries read as the quote job reads it (3000 reads), one read through a 100 MB
// file, and one value on a 10 MB line.
#include "IniFile.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Quote() states this count as a literal, NumeroTelefones=1000, so the two must change together.
constexpr int kEntries = 1000;
// 104,857,600 bytes, the least amount of telephone entries written to the huge file.
constexpr std::size_t kHugeSize = 100u << 20;

std::string Entry(int i) {
    const std::string n = std::to_string(i);
    return "[Destinatario=" + n + "]\r\nDDD=19\r\nFone=3422-" + n + "\r\nEmail=cliente" + n + "@example.com\r\n";
}

std::string Quote() {
    // The accented letters are single bytes. The street's literal is split after \xE1 because the
    // c that follows is a hex digit and would be taken into the escape.
    std::string text =
        "[Registro]\r\nNumeroOrc=2024/0153\r\n"
        "[Destinatario]\r\nNome=Jo\xE3o Concei\xE7\xE3o\r\nEndereco=Rua das Ac\xE1"
        "cias\r\n"
        "Numero=120\r\nBairro=Centro\r\nCep=13400-000\r\nCidade=Piracicaba\r\nUF=SP\r\n"
        "[QtdeTelefones]\r\nNumeroTelefones=1000\r\n";
    for (int i = 1; i <= kEntries; ++i) text += Entry(i);
    return text + "[PDF_Servicos]\r\nGerarPDF=S\r\nCaminho=C:\\Tavelo\\PDF\\Orc.pdf\r\n";
}

// The benchmark's input files, made once in a folder of their own and removed at the end.
struct Inputs {
    // The process id in the folder's name keeps runs at the same time apart.
    Inputs() : dir(fs::temp_directory_path() / ("ini_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
        std::ofstream(quote, std::ios::binary) << Quote();

        // The quote's sections with 100 MB of further telephone entries before PDF_Servicos.
        std::ofstream out(huge, std::ios::binary);
        std::string block;
        std::size_t written = 0;
        // Entries go out in blocks of at least 1 MiB. Only a flush raises written, so the loop can
        // end only just after one, with no entries left in block.
        for (int i = 1; written < kHugeSize; ++i) {
            block += Entry(i);
            if (block.size() < (1u << 20)) continue;
            out << block;
            written += block.size();
            block.clear();
        }
        out << "[PDF_Servicos]\r\nGerarPDF=S\r\nCaminho=C:\\Tavelo\\PDF\\Orc.pdf\r\n";

        std::ofstream line(longLine, std::ios::binary);
        line << "[Destinatario]\r\nNome=";
        // Ten pieces of 1 MiB with no line break between them make Nome one value of 10,485,760
        // characters.
        const std::string piece(1u << 20, 'x');
        for (int i = 0; i < 10; ++i) line << piece;
        line << "\r\nUF=SP\r\n";
    }
    ~Inputs() { fs::remove_all(dir); }

    // Must stay declared before the three paths, whose initializers use it: members are
    // initialized in the order of declaration.
    fs::path dir;
    std::string quote = (dir / "quote.ini").string();
    std::string huge = (dir / "huge.ini").string();
    std::string longLine = (dir / "long-line.ini").string();
};

// Null until main sets it, so the benchmark functions may run only after that.
const Inputs* inputs = nullptr;

void BM_Quote3000Reads(benchmark::State& state) {
    const TIniFile ini(inputs->quote);
    for (auto _ : state) {
        for (int i = 1; i <= kEntries; ++i) {
            const std::string section = "Destinatario=" + std::to_string(i);
            benchmark::DoNotOptimize(ini.ReadString(section, "DDD", ""));
            benchmark::DoNotOptimize(ini.ReadString(section, "Fone", ""));
            benchmark::DoNotOptimize(ini.ReadString(section, "Email", ""));
        }
    }
    // Counts single reads, 3000 an iteration, so the rate shown is reads per second.
    state.SetItemsProcessed(state.iterations() * 3 * kEntries);
}
BENCHMARK(BM_Quote3000Reads)->Unit(benchmark::kMillisecond);

// The section asked for is the file's last, behind all the telephone entries, so each read is
// counted as the whole file's size.
void BM_ReadAtEndOf100MB(benchmark::State& state) {
    const TIniFile ini(inputs->huge);
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString("PDF_Servicos", "Caminho", ""));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(inputs->huge)));
}
BENCHMARK(BM_ReadAtEndOf100MB)->Unit(benchmark::kMillisecond);

void BM_ReadOn10MBLine(benchmark::State& state) {
    const TIniFile ini(inputs->longLine);
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString("Destinatario", "Nome", ""));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(inputs->longLine)));
}
BENCHMARK(BM_ReadOn10MBLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made only once the arguments are accepted, so a mistyped option doesn't cost writing the
    // large files. It must outlive the run, as inputs points to it.
    const Inputs files;
    inputs = &files;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
