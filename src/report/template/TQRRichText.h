#pragma once
// The services area: plain-text paragraphs in one font, left-aligned and laid out on the output
// device, growing its band and running on to further pages (AutoStretch); nothing paints its
// background.
#include "TQRFrame.h"
#include "TQRPrintable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TQRRichText : public TQRPrintable {
public:
    // The area's text, held as the rich-edit control holds it: each line ends in CR LF.
    class TLines {
    public:
        // The largest text the area takes, in bytes.
        static constexpr std::size_t MaxLength = 16u << 20;

        // Appends text and CR LF as plain text. Returns false, taking nothing, when the whole text
        // would not fit within MaxLength.
        bool AddLine(std::string_view text);
        void Clear() { text_.clear(); }
        const std::string& Text() const { return text_; }

    private:
        std::string text_;
    };

    explicit TQRRichText(std::string name);

    TLines Lines;
    tavelo::report::ReportFont Font{"Courier New", 9};
    TQRFrame Frame;

    // The paragraphs of the text: a line break (CR LF, CR or LF) ends one; the break after the
    // last line ends the text, so one empty added line gives one empty paragraph.
    std::vector<std::string> Paragraphs() const;

    // Draws ctx.text's lines as one text block in the area grown by ctx.growth.
    void Print(tavelo::report::PrintContext& ctx) override;
};
