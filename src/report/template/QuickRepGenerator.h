#pragma once
// The page generation of the quote report, one page a step: each page starts with the page
// header; the sub-detail bands print once each at the running position, a band that does not fit
// the space left starting a new page; the services area grows in 5 mm steps while they fit the
// body and continues on new pages where its text was cut.
#include "PrintContext.h"
#include "ReportSource.h"
#include "RichTextLayout.h"

#include <cstddef>
#include <memory>
#include <vector>

class TQuickRep;
class TQRBand;

namespace tavelo::report {

class QuickRepGenerator final : public PageGenerator {
public:
    enum class Mode {
        Pages,   // the report's pages
        Design,  // one page, nothing grown, no continuation; the report's state untouched
    };

    QuickRepGenerator(TQuickRep& report, const OutputDevice& device, Mode mode = Mode::Pages);
    ~QuickRepGenerator() override;
    QuickRepGenerator(const QuickRepGenerator&) = delete;
    QuickRepGenerator& operator=(const QuickRepGenerator&) = delete;

    bool Finished() const override { return finished_; }
    Page NextPage() override;
    int Progress() const override;

    // The services area's growth step and the running position's rounding, tenths of a mm.
    static constexpr double kGrowthStep = 50.0;
    static double Advance(double position, double height);

private:
    void PrintBand(Page& page, TQRBand& band, double growth, RichTextSlice text);
    // Prints the band whose rich-text area stretches; true when its text is done.
    bool PrintStretching(Page& page, TQRBand& band);
    bool FitsAll(std::size_t capacity);

    TQuickRep& report_;
    const OutputDevice& device_;
    Mode mode_;
    TQRBand* header_;
    std::vector<TQRBand*> bands_;
    std::size_t nextBand_ = 0;
    std::unique_ptr<RichTextLayout> layout_;
    const TQRRichText* layoutArea_ = nullptr;
    std::size_t nextLine_ = 0;  // the first line of the services text not yet drawn
    bool continuing_ = false;
    double position_ = 0;
    double bodyBottom_;
    int pageNumber_ = 0;
    bool finished_ = false;
};

}  // namespace tavelo::report
