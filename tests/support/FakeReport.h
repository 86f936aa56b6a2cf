#pragma once
// A stand-in report: yields a given number of pages, each with its number as a text run and a few
// rectangles, optionally slowly, optionally failing at one page. It notes every generation.
#include "Exceptions.h"
#include "ReportSource.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tavelo::report::testing {

inline Page MakeFakePage(int number, double width = 2100, double height = 2970) {
    Page page;
    page.widthTenths = width;
    page.heightTenths = height;
    page.ops.push_back(FillRect{{100, 100, width - 200, 240}, kWhite});
    page.ops.push_back(FrameBar{{100, 100, width - 200, 3}, kBlack});
    // The lower bar ends flush with the filled box: the box reaches down to 100 + 240 = 340, and
    // 340 less the bar's 3 gives 337.
    page.ops.push_back(FrameBar{{100, 337, width - 200, 3}, kBlack});
    page.ops.push_back(HLine{100, width - 100, 400, kGreen});
    ReportFont font{"Arial", 12, true, false, kBlack};
    page.ops.push_back(TextRun{150, 250, font, "Page " + std::to_string(number)});
    TextBlock block{{100, 500, width - 200, 800}, ReportFont{"Courier New", 10, false, false, 0x112233}, {}};
    for (int line = 0; line < 3; ++line)
        block.lines.push_back(
            {560.0 + 45 * line, "Line " + std::to_string(line + 1) + " of page " + std::to_string(number)});
    // The block is copied into the page, so its lines, at 560, 605 and 650, have to be filled in
    // before this.
    page.ops.push_back(block);
    return page;
}

class FakeReport : public ReportSource {
public:
    explicit FakeReport(int pages, std::chrono::milliseconds perPage = {}) : pageCount(pages), delay(perPage) {}

    int pageCount;
    std::chrono::milliseconds delay;  // spent in each page
    int failAt = 0;                   // the page whose generation raises; 0 for none
    std::string title = "Relat\xF3rio de Teste";
    PrinterSettings settings;
    PreviewSettings preview;
    std::function<void(int page)> onPage;  // called while page n is made
    std::vector<Page> givenPages;          // the first pages made, instead of the usual
    bool offGuiThread = false;             // lets the preview make page 1 on a thread of its own

    int generations = 0;
    std::vector<double> deviceDpis;
    int pagesMade = 0;

    std::string ReportTitle() const override { return title; }
    PrinterSettings& Printer() override { return settings; }
    bool Generating() const override { return generating_ > 0; }
    PreviewSettings PreviewOptions() const override { return preview; }
    bool StepsOffGuiThread() const override { return offGuiThread; }

    std::unique_ptr<PageGenerator> Generate(const OutputDevice& device) override {
        ++generations;
        deviceDpis.push_back(device.Dpi());
        return std::make_unique<Generator>(*this, device.PaperWidthTenths(), device.PaperHeightTenths());
    }

private:
    class Generator : public PageGenerator {
    public:
        Generator(FakeReport& report, double width, double height) : report_(report), width_(width), height_(height) {
            ++report_.generating_;
        }
        ~Generator() override { --report_.generating_; }
        bool Finished() const override { return made_ >= report_.pageCount; }
        int Progress() const override { return report_.pageCount ? made_ * 100 / report_.pageCount : 100; }
        Page NextPage() override {
            const int number = ++made_;
            if (report_.delay.count() > 0) std::this_thread::sleep_for(report_.delay);
            if (number == report_.failAt) throw Exception("Page " + std::to_string(number) + " cannot be made");
            if (report_.onPage) report_.onPage(number);
            ++report_.pagesMade;
            if (static_cast<std::size_t>(number) <= report_.givenPages.size()) return report_.givenPages[number - 1];
            return MakeFakePage(number, width_, height_);
        }

    private:
        FakeReport& report_;
        double width_, height_;
        int made_ = 0;
    };

    int generating_ = 0;
};

}  // namespace tavelo::report::testing
