#pragma once
// A label: a caption in one font, sized, broken into lines and printed by the template's rules.
// Setting the caption re-lays the label, and printing lays it out anew from its caption. The
// layout that a caption asks for is done when its result is first needed (its lines, its place,
// a print, the next caption that it could change), with what it would have had at once: the
// font measures it takes stay off the template's and the quote job's way to the preview.
#include "TQRFrame.h"
#include "TQRPrintable.h"

#include <optional>
#include <string>
#include <vector>

class TQRLabel : public TQRPrintable {
public:
    explicit TQRLabel(std::string name);

    // Any bytes; stored and returned unchanged (Windows-1252, carriage returns included).
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    // The font the label prints in: with ParentFont its band's (so the report's), else its own;
    // FontSize in either case.
    tavelo::report::ReportFont Font() const;
    // Its own font; clears ParentFont.
    void SetFont(const tavelo::report::ReportFont& font);
    bool ParentFont = true;
    int FontSize = 10;  // points

    // These take effect when the caption is next set, at Relayout() or when the label prints.
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool AutoSize = true;
    bool WordWrap = true;
    bool Transparent = false;
    tavelo::report::Rgb Color = tavelo::report::kWhite;
    TQRFrame Frame;

    // The lines of the caption as last laid out.
    const std::vector<std::string>& Lines() const {
        Settle();
        return lines_;
    }

    // Builds the lines, and for an auto-sized label its width keeping the anchored edge; raises a
    // label lower than one text line plus 1 pixel to that height.
    void Relayout();

    void Print(tavelo::report::PrintContext& ctx) override;

protected:
    void Settle() const override;

private:
    // What a layout reads besides the caption and the place.
    struct LayoutInputs {
        tavelo::report::ReportFont font;
        bool autoSize = true;
        bool wordWrap = true;
        TAlignment alignment = TAlignment::taLeftJustify;
        bool operator==(const LayoutInputs&) const = default;
    };
    LayoutInputs Inputs() const { return {Font(), AutoSize, WordWrap, Alignment}; }
    void LayOut(const LayoutInputs& inputs);
    // Where a line of the given width starts within the box, in screen pixels.
    int LineOffset(int lineWidth) const;

    std::string caption_;
    tavelo::report::ReportFont font_;
    std::vector<std::string> lines_;
    std::optional<LayoutInputs> due_;  // the layout that the caption asked for, not yet done
};
