/*
 * Builds the report page by page: each NextPage call resumes at the band and text line where the
 * last one stopped, so calls must continue until Finished() turns true. Bands without a stretching
 * area go straight to PrintBand. The others pass through PrintStretching, which picks the text
 * slice and growth first. Both move the running position that decides whether the next band still
 * fits.
 */
#include "QuickRepGenerator.h"

#include "TQRBand.h"
#include "TQRRichText.h"
#include "TQuickRep.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tavelo::report {
namespace {

constexpr double kEpsilon = 1e-6;

}  // namespace

QuickRepGenerator::QuickRepGenerator(TQuickRep& report, const OutputDevice& device, Mode mode)
    : report_(report),
      device_(device),
      mode_(mode),
      header_(report.PageHeaderBand()),
      bands_(report.SubDetailBands()),
      bodyBottom_(report.BodyBottom(device)) {
    if (mode_ == Mode::Pages) {
        // Counts this generator as running on the report until the destructor takes it back;
        // Design mode skips both.
        ++report_.generating_;
        report_.SetFunctionValue("REPORTTITLE", report_.ReportTitle());
    }
}

QuickRepGenerator::~QuickRepGenerator() {
    if (mode_ == Mode::Pages) --report_.generating_;
}

// Rounds to whole tenths, halves upwards: 100.4 plus 50.2 gives 151.
double QuickRepGenerator::Advance(double position, double height) { return std::floor(position + height + 0.5); }

Page QuickRepGenerator::NextPage() {
    Page page{device_.PaperWidthTenths(), device_.PaperHeightTenths(), {}};
    ++pageNumber_;
    if (mode_ == Mode::Pages) {
        report_.SetFunctionValue("PAGENUMBER", std::to_string(pageNumber_));
        report_.SetFunctionValue("COLUMNNUMBER", "1");
    }
    position_ = report_.BodyTop();
    if (header_) PrintBand(page, *header_, 0, {});
    // The first band on a page skips the fit test, so every call makes progress and cannot return
    // endless pages holding only the header.
    bool fresh = true;
    while (nextBand_ < bands_.size()) {
        TQRBand& band = *bands_[nextBand_];
        const double height = band.HeightTenths();
        const bool fitsBody = height <= bodyBottom_ - report_.BodyTop() + kEpsilon;
        // A band that a fresh page cannot take either prints where it stands.
        if (!fresh && !continuing_ && fitsBody && height > bodyBottom_ - position_ + kEpsilon) break;
        fresh = false;
        // Cut text leaves nextBand_ unchanged, so the next page resumes this same band.
        if (band.StretchingText() && !PrintStretching(page, band)) return page;
        if (!band.StretchingText()) PrintBand(page, band, 0, {});
        ++nextBand_;
    }
    finished_ = nextBand_ >= bands_.size() || mode_ == Mode::Design;
    return page;
}

void QuickRepGenerator::PrintBand(Page& page, TQRBand& band, double growth, RichTextSlice text) {
    PrintContext ctx{page, device_, report_.BodyLeft(), position_, growth, text};
    band.Print(ctx);
    position_ = Advance(position_, band.HeightTenths() + growth);
}

// Asks the layout for one line beyond the capacity: if none turns up, the remaining text fits.
bool QuickRepGenerator::FitsAll(std::size_t capacity) {
    return layout_->Ensure(nextLine_ + capacity + 1) <= nextLine_ + capacity;
}

bool QuickRepGenerator::PrintStretching(Page& page, TQRBand& band) {
    const TQRRichText& area = *band.StretchingText();
    if (!layout_ || layoutArea_ != &area) {
        layout_ = std::make_unique<RichTextLayout>(area.Lines.Shared(), area.Font, area.Size().width, device_);
        layoutArea_ = &area;
        nextLine_ = 0;
    }
    const double areaHeight = area.Size().height;
    double growth = 0;
    if (mode_ == Mode::Pages) {
        // With position 1000, band height 500 and body bottom 2800, growth stops at 1300 at the
        // latest.
        while (!FitsAll(layout_->LinesIn(areaHeight + growth)) &&
               position_ + band.HeightTenths() + growth + kGrowthStep <= bodyBottom_ + kEpsilon)
            growth += kGrowthStep;
    }
    const std::size_t capacity = layout_->LinesIn(areaHeight + growth);
    // Asks for at least one line even at zero capacity, so the rule below can tell a tall line
    // from finished text.
    const std::size_t known = layout_->Ensure(nextLine_ + std::max<std::size_t>(capacity, 1));
    std::size_t count = std::min(known - nextLine_, capacity);
    // A line taller than the whole area still prints, so the text always moves on.
    if (count == 0 && known > nextLine_) count = 1;
    PrintBand(page, band, growth, RichTextSlice{layout_.get(), &area, nextLine_, count});
    nextLine_ += count;
    continuing_ = mode_ == Mode::Pages && layout_->Ensure(nextLine_ + 1) > nextLine_;
    return !continuing_;
}

int QuickRepGenerator::Progress() const {
    if (finished_) return 100;
    if (!layout_ || layout_->TextSize() == 0) return 0;
    const std::size_t done = nextLine_ < layout_->KnownLines() ? layout_->LineStart(nextLine_) : layout_->TextSize();
    // Held at 99 because 100 is reserved for a finished report.
    return static_cast<int>(std::min<std::size_t>(99, done * 100 / layout_->TextSize()));
}

}  // namespace tavelo::report
