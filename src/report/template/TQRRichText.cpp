/*
 * Keeps the area's text in a shared buffer and draws the lines that a layout has already broken.
 * Each AddLine checks the limit first, then appends in place, adopts the caller's buffer or
 * rebuilds the whole text. Print takes its range of lines from the context and breaks nothing
 * itself.
 */
#include "TQRRichText.h"

#include "RichTextLayout.h"

#include <algorithm>

using namespace tavelo::report;

using tavelo::IncomingText;

bool TQRRichText::TLines::Fits(std::size_t added) const {
    // The first test keeps the unsigned subtraction from wrapping. With 16777210 bytes held, 6
    // remain: a line of 4 fits with its break, one of 5 does not.
    return text_->Size() <= MaxLength && added + BreakLength <= MaxLength - text_->Size();
}

// A generation may hold the text as it was: change a copy then.
IncomingText& TQRRichText::TLines::Writable() {
    if (text_.use_count() > 1) text_ = std::make_shared<IncomingText>(std::string(text_->Whole()));
    return *text_;
}

bool TQRRichText::TLines::AddLine(std::string_view text) {
    if (!Fits(text.size())) return false;
    if (!Writable().Append(text, "\r\n")) {
        // An incoming text without the room: the whole of it, then the line.
        std::string all;
        all.reserve(text_->Size() + text.size() + BreakLength);
        all.append(text_->Whole()).append(text).append("\r\n");
        text_ = std::make_shared<IncomingText>(std::move(all));
    }
    return true;
}

bool TQRRichText::TLines::AddLine(std::string&& text) {
    if (!Fits(text.size())) return false;
    if (text_->Size() != 0) return AddLine(std::string_view(text));
    text.append("\r\n");
    text_ = std::make_shared<IncomingText>(std::move(text));
    return true;
}

bool TQRRichText::TLines::AddLine(std::shared_ptr<IncomingText> text) {
    if (!text || !Fits(text->Size())) return false;
    // Append comes last because it changes the caller's text: it runs only when these lines are
    // empty and nobody else holds that text. Otherwise Whole() waits for all of it and the bytes
    // are copied.
    if (text_->Size() != 0 || text.use_count() > 1 || !text->Append("\r\n")) return AddLine(text->Whole());
    text_ = std::move(text);
    return true;
}

void TQRRichText::TLines::Clear() { text_ = std::make_shared<IncomingText>(std::string()); }

TQRRichText::TQRRichText(std::string name) : TQRPrintable(std::move(name)) {}

std::vector<std::string> TQRRichText::Paragraphs() const {
    std::vector<std::string> paragraphs;
    const std::string_view text = Lines.Text();
    for (std::size_t pos = 0; pos < text.size();) {
        const ParagraphBounds p = ParagraphAt(text, pos);
        paragraphs.emplace_back(text.substr(pos, p.end - pos));
        // "a\r\n\r\nb" gives "a", "" and "b": next goes 3, 5, then 6, the end.
        pos = p.next;
    }
    return paragraphs;
}

void TQRRichText::Print(PrintContext& ctx) {
    const RectT box = BoxOn(ctx);
    TextBlock block{RectT{box.left, box.top, box.width, box.height + ctx.growth}, Font, {}};
    if (const RichTextLayout* layout = ctx.text.layout; layout && ctx.text.area == this) {
        block.lines.reserve(ctx.text.count);
        for (std::size_t i = 0; i < ctx.text.count; ++i) {
            // Line() does not check its index, so these lines must be laid out already. The height
            // uses i, not line, so a continued page starts at the box's top again.
            const std::size_t line = ctx.text.first + i;
            block.lines.push_back(TextBlockLine{box.top + layout->Pitch() * static_cast<double>(i) + layout->Ascent(),
                                                std::string(layout->Line(line))});
        }
    }
    if (!block.lines.empty()) ctx.page.ops.emplace_back(std::move(block));
    Frame.Draw(ctx.page, RectT{box.left, box.top, box.width, box.height + ctx.growth + 1.0});
}
