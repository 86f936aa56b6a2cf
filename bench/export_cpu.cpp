// CPU time of the PDF export per dense page, on the platform it runs on (the Windows build runs it
// under Wine): the whole process's user and system time while the export draws and codes its
// pages on its threads. Each round exports pages of its own text, as a quote would; the first
// round (fonts opened, glyphs met for the first time) is shown apart from the median of the
// others. A plain program, so that it builds for Windows too.
//
//   export_cpu [pages] [threads] [rounds]     defaults: 100 pages, 4 threads, 5 rounds
//
// A second line splits one thread's work per page: the services picture drawn, and coded in
// Group 4 (the rest is the page's content, deflate and the file).
#include "CcittGroup4.h"
#include "DensePages.h"
#include "PdfTextImage.h"
#include "TQRPDFDocumentFilter.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

double ProcessCpuSeconds() {
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 1e-7;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::vector<double> cpu, wall;
    double firstCpu = 0;
    for (int round = 0; round <= rounds; ++round) {
        std::vector<tavelo::report::Page> dense;
        for (int i = 0; i < pages; ++i) dense.push_back(tavelo::bench::DensePage(round * pages + i));
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        TQRPDFDocumentFilter filter("");
        filter.SetWorkerThreads(threads);
        filter.SetCreationDate({2024, 5, 17, 12, 0, 0});
        filter.Start(2100, 2970, tavelo::report::ReportFont{});
        for (const tavelo::report::Page& p : dense) filter.AddPage(p);
        filter.Finish();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - wall0;
        const double perPage = (ProcessCpuSeconds() - cpu0) * 1e3 / pages;
        if (round == 0) {
            firstCpu = perPage;
            continue;
        }
        cpu.push_back(perPage);
        wall.push_back(elapsed.count() * 1e3 / pages);
    }
#ifdef _WIN32
    const char* platform = "Windows";
#else
    const char* platform = "Linux";
#endif
    std::printf(
        "export CPU per dense page, %s: %.2f ms (wall %.2f ms; %d pages, %d threads, median of %d rounds, "
        "CPU %.2f-%.2f; first round %.2f ms)\n",
        platform, Median(cpu), Median(wall), pages, threads, rounds, *std::min_element(cpu.begin(), cpu.end()),
        *std::max_element(cpu.begin(), cpu.end()), firstCpu);
    // As the export does it: bands of 240 rows, each drawn as its rows' changes with the row above.
    // The drawing alone, then drawing and coding, each of pages not met before (a line shaped
    // once is kept); Group 4 is the difference.
    struct Pass {
        double ms = 0;
        std::size_t bytes = 0, room = 0, held = 0, bands = 0;
    };
    const auto pass = [&](int first, bool code) {
        tavelo::report::pdf::Group4Rows rows;
        std::size_t bytes = 0, room = 0, held = 0, bands = 0;
        const double cpu0 = ProcessCpuSeconds();
        for (int i = 0; i < pages; ++i) {
            const tavelo::report::Page page = tavelo::bench::DensePage(first + i);
            const auto& block = std::get<tavelo::report::TextBlock>(page.ops.back());
            const int height = tavelo::report::pdf::TextImageSize(block).height;
            for (int top = 0; top < height; top += 240) {
                const int above = top > 0 ? 1 : 0;
                tavelo::report::pdf::RenderTextImageChanges(block, top - above, 240 + above, rows);
                room = std::max(room, rows.at.capacity());
                ++bands;
                for (int y = 0; y < rows.rows; ++y) held += static_cast<std::size_t>(rows.count[y]);
                if (code) bytes += tavelo::report::pdf::EncodeGroup4(rows, above > 0, top + 240 >= height).bytes.size();
            }
        }
        return Pass{(ProcessCpuSeconds() - cpu0) * 1e3 / pages, bytes, room, held, bands};
    };
    const Pass drawn = pass((rounds + 1) * pages, false);
    const Pass coded = pass((rounds + 2) * pages, true);
    std::printf("  of which, on one thread: picture drawn %.2f ms, Group 4 %.2f ms (%.1f kB) a page\n", drawn.ms,
                coded.ms - drawn.ms, static_cast<double>(coded.bytes) / pages / 1000.0);
    // What a drawing thread keeps for its band's changes, against what the bands hold.
    std::printf("  a band's changes: %.0f kB kept, %.0f kB held on average\n", drawn.room * 4.0 / 1000.0,
                static_cast<double>(drawn.held) * 4.0 / 1000.0 / static_cast<double>(drawn.bands));
    return 0;
}
