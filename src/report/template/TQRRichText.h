#pragma once
// The services area: plain-text paragraphs in one font, left-aligned and laid out on the output
// device, growing its band and running on to further pages (AutoStretch); nothing paints its
// background.
#include "TQRFrame.h"
#include "TQRPrintable.h"

#include <cstddef>
#include <memory>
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
        // would not fit within MaxLength. Into empty lines a moved text is taken as it is, so a
        // memo of many megabytes is not copied on its way to the page.
        bool AddLine(std::string_view text);
        bool AddLine(const char* text) { return AddLine(std::string_view(text)); }
        bool AddLine(std::string&& text);
        void Clear();
        const std::string& Text() const { return *text_; }
        // The text as it stands, shared without a copy; later changes leave it as it was, so a
        // generation can lay it out while the lines are changed.
        std::shared_ptr<const std::string> Shared() const { return text_; }

    private:
        bool Fits(std::size_t added) const;
        std::string& Writable();

        std::shared_ptr<std::string> text_ = std::make_shared<std::string>();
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
