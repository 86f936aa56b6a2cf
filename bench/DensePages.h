#pragma once
// Dense quote pages for the export benchmarks: the letterhead, the framed services box and 64
// lines of Courier New 9 filling it, different on every page.
#include "AnsiText.h"
#include "PageModel.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tavelo::bench {

constexpr int kLinesPerPage = 64;  // Courier New 9 fills the services box with about this many

inline std::vector<std::string> DenseLines(int page) {
    static const char* const words[] = {"porta",  "armário", "gaveta", "MDF",       "18mm",       "laca",
                                        "branca", "puxador", "(inox)", "dobradiça", "c/",         "amortecedor",
                                        "cedro",  "verniz",  "R$",     "1.250,00",  "instalação", "prateleira",
                                        "0,60",   "x",       "2,10",   "m",         "cozinha",    "planejada"};
    std::mt19937 random(static_cast<unsigned>(page));
    std::vector<std::string> lines;
    for (int i = 0; i < kLinesPerPage; ++i) {
        std::string line;
        while (line.size() < 88) line += tavelo::Utf8ToAnsi(words[random() % std::size(words)]) + ' ';
        line.resize(92, ' ');
        lines.push_back(line);
    }
    return lines;
}

inline report::Page DensePage(int n) {
    using namespace tavelo::report;
    Page p;
    p.ops.push_back(FillRect{{100, 100, 1900, 240.8}, kWhite});
    p.ops.push_back(TextRun{100, 180, {"Times New Roman", 16, true, false, kGreen}, "Marcenaria Tavelo"});
    p.ops.push_back(TextRun{100, 240, {"Arial", 9}, "Rua das Flores, 100 - Centro - (11) 5555-0101"});
    p.ops.push_back(HLine{100, 2000, 300, kBlack});
    p.ops.push_back(TextRun{1500, 325, {"Arial", 10, true}, tavelo::Utf8ToAnsi("ORÇAMENTO N°: 12345")});
    TextBlock services{{100, 341, 1900, 2486}, {"Courier New", 9}, {}};
    double baseline = 341 + 30;
    for (std::string& line : DenseLines(n)) {
        services.lines.push_back({baseline, std::move(line)});
        baseline += DesignPixelsToTenths(14);  // the 9-point face's line height on the screen
    }
    p.ops.push_back(FrameBar{{100, 341, 2.6, 2486}, kBlack});
    p.ops.push_back(FrameBar{{1997.4, 341, 2.6, 2486}, kBlack});
    p.ops.push_back(FrameBar{{100, 2824.4, 1900, 2.6}, kBlack});
    p.ops.push_back(std::move(services));
    return p;
}

}  // namespace tavelo::bench
