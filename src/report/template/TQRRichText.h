#pragma once
// The services area: plain-text paragraphs in one font, left-aligned and laid out on the output
// device, growing its band and running on to further pages (AutoStretch); nothing paints its
// background.
#include "IncomingText.h"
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
        // The bytes of the CR LF that ends each added line.
        static constexpr std::size_t BreakLength = 2;

        // Appends text and CR LF as plain text. Returns false, taking nothing, when the whole text
        // would not fit within MaxLength. Into empty lines a moved text is taken as it is, and
        // an incoming one with room for the CR LF as it comes, so a memo of many megabytes is
        // neither copied nor waited for on its way to the first page.
        bool AddLine(std::string_view text);
        bool AddLine(const char* text) { return AddLine(std::string_view(text)); }
        bool AddLine(std::string&& text);
        bool AddLine(std::shared_ptr<tavelo::IncomingText> text);
        void Clear();
        // The whole text (waiting for an incoming one to come in).
        std::string_view Text() const { return text_->Whole(); }
        // The text as it stands, shared without a copy; later changes leave it as it was, so a
        // generation can lay it out while the lines are changed.
        std::shared_ptr<const tavelo::IncomingText> Shared() const { return text_; }

    private:
        bool Fits(std::size_t added) const;
        tavelo::IncomingText& Writable();

        std::shared_ptr<tavelo::IncomingText> text_ = std::make_shared<tavelo::IncomingText>(std::string());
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
