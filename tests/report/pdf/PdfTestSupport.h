#pragma once
// Helpers of the PDF tests: the command-line PDF readers, and pages shaped like a quote.
#include "AnsiText.h"
#include "PageModel.h"
#include "PdfFontMetrics.h"
#include "QtApp.h"
#include "ReportSource.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tavelo::report::testing {

using tavelo::testing::ScratchDir;

struct ToolResult {
    int status = -1;
    std::string out;
};

// The PDF readers (qpdf, poppler's tools) are programs of the Linux host, which a Windows build
// run under Wine cannot start; there the end-to-end runs check the Windows program's PDF.
#ifdef _WIN32
#define TAVELO_NEEDS_PDF_READERS() GTEST_SKIP() << "the PDF readers are Linux programs"
#else
#define TAVELO_NEEDS_PDF_READERS() static_cast<void>(0)
#endif

// Runs a shell command line; stderr goes with stdout.
inline ToolResult Shell(const std::string& command) {
    ToolResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    r.status = pclose(pipe);
    return r;
}

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Text width in tenths as the 96-dpi screen lays it out.
inline double ScreenWidthTenths(const ReportFont& font, const std::string& text) {
    const pdf::FontMetrics& m = pdf::FontMetricsFor(font);
    int px = 0;
    for (const char c : text) px += m.ScreenAdvance(static_cast<unsigned char>(c), font.PixelHeight(96));
    return DesignPixelsToTenths(px);
}

inline TextRun Label(double x, double baseline, ReportFont font, const std::string& utf8) {
    return TextRun{x, baseline, std::move(font), Utf8ToAnsi(utf8)};
}

constexpr double kQuoteNumberRight = 1965.3;
inline const char* const kQuoteNumber = "20240517";
inline ReportFont Arial10Bold() { return {"Arial", 10, true, false, kBlack}; }

inline TextBlock ServicesBlock(double top, int lines, const std::string& prefix) {
    TextBlock b;
    b.rect = {100, top, 1900, 1785.9};
    b.font = {"Courier New", 10};
    for (int i = 0; i < lines; ++i)
        b.lines.push_back({top + 40 + i * 39.7, prefix + " linha " + std::to_string(i + 1) + " (porta) \\ ok"});
    return b;
}

// A page laid out like the quote: letterhead with its rule, the number at the right, the
// recipient block, the framed services box.
inline Page QuotePage(bool first) {
    Page p;
    p.ops.push_back(FillRect{{100, 100, 1900, 240.8}, kWhite});
    p.ops.push_back(Label(100, 180, {"Times New Roman", 16, true, false, kGreen}, "Marcenaria Tavelo"));
    p.ops.push_back(Label(100, 240, {"Times New Roman", 12}, "Móveis sob medida"));
    p.ops.push_back(Label(1100, 180, {"Arial", 9}, "Fone (11) 5555-0101"));
    p.ops.push_back(HLine{100, 2000, 300, kBlack});
    const std::string prefix = Utf8ToAnsi("ORÇAMENTO N°: ");
    const double numberWidth = ScreenWidthTenths(Arial10Bold(), kQuoteNumber);
    const double numberX = kQuoteNumberRight - numberWidth;
    p.ops.push_back(TextRun{numberX - ScreenWidthTenths(Arial10Bold(), prefix), 325, Arial10Bold(), prefix});
    p.ops.push_back(TextRun{numberX, 325, Arial10Bold(), kQuoteNumber});
    double servicesTop = 341;
    if (first) {
        p.ops.push_back(FillRect{{100, 341, 1900, 344}, kWhite});
        p.ops.push_back(Label(100, 400, Arial10Bold(), "A/C"));
        p.ops.push_back(Label(300, 400, {"Courier New", 10, true}, "JOSÉ DA SILVA"));
        p.ops.push_back(Label(300, 440, {"Courier New", 10}, "Rua (Centro) \\ 12°, Praça"));
        servicesTop = 685;
    }
    const TextBlock services = ServicesBlock(servicesTop, first ? 20 : 30, Utf8ToAnsi(first ? "Armário" : "Porta"));
    p.ops.push_back(FrameBar{{100, servicesTop, 3.5, services.rect.height}, kBlack});
    p.ops.push_back(FrameBar{{1996.5, servicesTop, 3.5, services.rect.height}, kBlack});
    p.ops.push_back(FrameBar{{100, services.rect.bottom() - 3.5, 1900, 3.5}, kBlack});
    p.ops.push_back(services);
    return p;
}

// A quote of count pages: the first with the recipient block, the others services alone.
inline std::vector<Page> QuotePages(int count) {
    std::vector<Page> pages;
    for (int i = 0; i < count; ++i) pages.push_back(QuotePage(i == 0));
    return pages;
}

// Hands out given pages one per step.
class FakeGenerator : public PageGenerator {
public:
    FakeGenerator(std::vector<Page> pages, int failAt) : pages_(std::move(pages)), failAt_(failAt) {}
    bool Finished() const override { return next_ >= pages_.size(); }
    Page NextPage() override {
        if (static_cast<int>(next_) + 1 == failAt_) throw std::runtime_error("generation failed");
        return pages_[next_++];
    }
    int Progress() const override { return pages_.empty() ? 100 : static_cast<int>(100 * next_ / pages_.size()); }

private:
    std::vector<Page> pages_;
    int failAt_;
    std::size_t next_ = 0;
};

class FakeReport : public ReportSource {
public:
    std::vector<Page> pages;
    int failAt = 0;  // page number whose generation raises; 0 for none
    int generations = 0;
    const OutputDevice* device = nullptr;
    std::string ReportTitle() const override { return texts::ReportTitle(); }
    PrinterSettings& Printer() override { return printer_; }
    std::unique_ptr<PageGenerator> Generate(const OutputDevice& d) override {
        ++generations;
        device = &d;
        return std::make_unique<FakeGenerator>(pages, failAt);
    }
    bool Generating() const override { return false; }

private:
    PrinterSettings printer_;
};

}  // namespace tavelo::report::testing
