#pragma once
// The one page model of every output. A page is a display list of simple drawing operations in
// tenths of a millimetre from the paper's top-left corner. Generation makes pages for one output
// device (text baselines use that device's font metrics); the preview, the printer, the
// prepared-report file and the PDF filter only replay them.
#include "ReportFont.h"

#include <string>
#include <variant>
#include <vector>

namespace tavelo::report {

// Design pixels are 1/96 inch; tenths of a millimetre govern.
constexpr double DesignPixelsToTenths(double px) { return px * 254.0 / 96.0; }
constexpr double TenthsToPixels(double tenths, double dpi = 96.0) { return tenths * dpi / 254.0; }

struct RectT {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const RectT&) const = default;
};

// A filled rectangle: band and label backgrounds.
struct FillRect {
    RectT rect;
    Rgb color = kWhite;
    bool operator==(const FillRect&) const = default;
};

// One side of a frame: a bar of the frame colour, drawn at least one device pixel thick across
// its thin dimension. A raster device keeps the frame's own edge exact: the left or top edge of a
// near bar (left and top sides), the right or bottom edge of a far one, so that all four sides
// come out equally thick.
struct FrameBar {
    enum class Anchor : unsigned char { Near, Far };
    RectT rect;
    Rgb color = kBlack;
    Anchor anchor = Anchor::Near;
    bool operator==(const FrameBar&) const = default;
};

// A horizontal rule one device pixel wide.
struct HLine {
    double left = 0, right = 0, y = 0;
    Rgb color = kBlack;
    bool operator==(const HLine&) const = default;
};

// One line of a label: Windows-1252 bytes starting at x on a baseline.
struct TextRun {
    double x = 0, baseline = 0;
    ReportFont font;
    std::string text;
    bool operator==(const TextRun&) const = default;
};

// Part of the services text: whole lines, left-aligned in the block's rectangle. PDF output turns
// each block into one image, so its lines never become selectable text.
struct TextBlockLine {
    double baseline = 0;
    std::string text;
    bool operator==(const TextBlockLine&) const = default;
};
struct TextBlock {
    RectT rect;
    ReportFont font;
    std::vector<TextBlockLine> lines;
    bool operator==(const TextBlock&) const = default;
};

using PageOp = std::variant<FillRect, FrameBar, HLine, TextRun, TextBlock>;

struct Page {
    double widthTenths = 2100;
    double heightTenths = 2970;
    std::vector<PageOp> ops;
    bool operator==(const Page&) const = default;
};

}  // namespace tavelo::report
