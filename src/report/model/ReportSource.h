#pragma once
// What the output side needs of a report: its title and settings, and a fresh incremental page
// generation for an output device. The quote report implements it; tests use small fakes.
#include "OutputDevice.h"
#include "PageModel.h"

#include <memory>
#include <string>

namespace tavelo::report {

enum class OutputBin { Auto, Upper, Lower, Manual };

struct PrinterSettings {
    int Copies = 1;
    int FirstPage = 0;  // 0 sets no bound
    int LastPage = 0;
    bool Duplex = false;
    int ExtendedDuplex = 0;
    OutputBin Bin = OutputBin::Auto;
    int Collate = 0;
    bool Landscape = false;
    std::string PrinterName;  // empty: the system's default printer

    // Whether page n (from 1) lies within FirstPage..LastPage.
    bool InRange(int page) const {
        return (FirstPage <= 0 || page >= FirstPage) && (LastPage <= 0 || page <= LastPage);
    }
    bool operator==(const PrinterSettings&) const = default;
};

// One generation of the pages, one page per step, so that the preview can show page 1 before
// page 2 exists and the event loop keeps running between steps.
class PageGenerator {
public:
    virtual ~PageGenerator() = default;
    virtual bool Finished() const = 0;
    // Generates the next page. Call only while !Finished().
    virtual Page NextPage() = 0;
    // Progress of the generation in percent.
    virtual int Progress() const { return Finished() ? 100 : 0; }
};

// How the preview window first shows.
struct PreviewSettings {
    enum class Window { Normal, Minimized, Maximized };
    enum class Zoom { ToFit, ToWidth, Percent100 };
    Window window = Window::Maximized;
    Zoom zoom = Zoom::ToWidth;
};

class ReportSource {
public:
    virtual ~ReportSource() = default;
    virtual std::string ReportTitle() const = 0;  // Windows-1252
    virtual PrinterSettings& Printer() = 0;
    // Marks the report as generating for as long as the returned generator lives.
    virtual std::unique_ptr<PageGenerator> Generate(const OutputDevice& device) = 0;
    virtual bool Generating() const = 0;
    virtual PreviewSettings PreviewOptions() const { return {}; }
    // Whether a generation's steps may run on a thread other than the GUI thread, one step at a
    // time, while the GUI thread leaves the report alone (the preview makes page 1 so).
    virtual bool StepsOffGuiThread() const { return false; }
};

}  // namespace tavelo::report
