#pragma once
// The content stream of one PDF page: the page model's operations as PDF drawing operators, with
// the services-text blocks placed as images drawn elsewhere.
#include "PageModel.h"
#include "PdfFontMetrics.h"

#include <string>
#include <vector>

namespace tavelo::report::pdf {

// Tenths of a millimetre to points.
constexpr double kPointsPerTenth = 72.0 / 254.0;

// The report fonts of a document, named /F1, /F2, ... in the order of their first use.
class FontResources {
public:
    struct Entry {
        ReportFont face;  // family, bold and italic; size and colour are the text's
        const FontMetrics* metrics = nullptr;
        std::string name;
    };
    const Entry& Use(const ReportFont& font);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

struct PageContent {
    std::string stream;                    // not yet compressed
    std::vector<const TextBlock*> images;  // drawn as /Im1, /Im2, ... in this order
};

// The media box in whole points, cut as the paper's size in tenths is converted.
int PaperPoints(double tenths);

// Text is set at the 96-dpi pixel height of its font (× 0.75 points), and every character
// advances by its whole-pixel advance on the screen that measured the page, so runs end where the
// preview ends them. `images` point into `page`.
PageContent BuildPageContent(const Page& page, FontResources& fonts);

}  // namespace tavelo::report::pdf
