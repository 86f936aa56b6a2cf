#pragma once
// Where and for what a band draws itself: the page it appends to, the output device whose font
// metrics set line pitch and baselines, the band's origin on the paper and its growth.
#include "OutputDevice.h"
#include "PageModel.h"

#include <cstddef>

class TQRRichText;

namespace tavelo::report {

class RichTextLayout;

// The lines of the services text that this print of its area shows.
struct RichTextSlice {
    const RichTextLayout* layout = nullptr;
    const TQRRichText* area = nullptr;  // the area the layout was made for
    std::size_t first = 0;
    std::size_t count = 0;
};

struct PrintContext {
    PrintContext(Page& p, const OutputDevice& d, double bandLeft, double bandTop, double bandGrowth = 0,
                 RichTextSlice slice = {})
        : page(p), device(d), left(bandLeft), top(bandTop), growth(bandGrowth), text(slice) {}

    Page& page;
    const OutputDevice& device;
    double left = 0;  // the band's top-left corner, tenths of a millimetre from the paper's
    double top = 0;
    double growth = 0;  // tenths added to the band's height and to its stretching area
    RichTextSlice text;
};

}  // namespace tavelo::report
