/*
 * Collects an area's text and draws the laid-out lines of it that fall on one page. Lines keeps
 * the text under a byte limit and copies it before a change while someone else holds it, so a
 * pointer from Shared() keeps the older text. Print takes its lines from the layout in ctx.text,
 * not from Lines, so that must be set first.
 */
#include "TQRRichText.h"

#include "RichTextLayout.h"

#include <algorithm>

using namespace tavelo::report;

bool TQRRichText::TLines::Fits(std::size_t added) const {
    // The first test keeps the subtraction from wrapping; the 2 is for CR LF. With 6 bytes left, 4
    // fit and 5 do not.
    return text_->size() <= MaxLength && added + 2 <= MaxLength - text_->size();
}

// A generation may hold the text as it was: change a copy then.
std::string& TQRRichText::TLines::Writable() {
    if (text_.use_count() > 1) text_ = std::make_shared<std::string>(*text_);
    return *text_;
}

bool TQRRichText::TLines::AddLine(std::string_view text) {
    if (!Fits(text.size())) return false;
    std::string& all = Writable();
    all.reserve(all.size() + text.size() + 2);
    all.append(text);
    all.append("\r\n");
    return true;
}

bool TQRRichText::TLines::AddLine(std::string&& text) {
    if (!Fits(text.size())) return false;
    if (!text_->empty()) return AddLine(std::string_view(text));
    text.append("\r\n");
    // Replaces the pointer, not the string behind it, so a holder of the old text is undisturbed.
    text_ = std::make_shared<std::string>(std::move(text));
    return true;
}

void TQRRichText::TLines::Clear() {
    if (text_.use_count() > 1)
        text_ = std::make_shared<std::string>();
    else
        text_->clear();
}

TQRRichText::TQRRichText(std::string name) : TQRPrintable(std::move(name)) {}

std::vector<std::string> TQRRichText::Paragraphs() const {
    std::vector<std::string> paragraphs;
    const std::string& text = Lines.Text();
    for (std::size_t pos = 0; pos < text.size();) {
        const ParagraphBounds p = ParagraphAt(text, pos);
        paragraphs.emplace_back(text, pos, p.end - pos);
        pos = p.next;
    }
    return paragraphs;
}

void TQRRichText::Print(PrintContext& ctx) {
    const RectT box = BoxOn(ctx);
    TextBlock block{RectT{box.left, box.top, box.width, box.height + ctx.growth}, Font, {}};
    // Another area's text, or no layout, leaves the block empty, and then only the frame is drawn.
    if (const RichTextLayout* layout = ctx.text.layout; layout && ctx.text.area == this) {
        block.lines.reserve(ctx.text.count);
        for (std::size_t i = 0; i < ctx.text.count; ++i) {
            const std::size_t line = ctx.text.first + i;
            // Baseline of the line: with top 100, pitch 40 and ascent 30, the third (i = 2) sits
            // at 210.
            block.lines.push_back(TextBlockLine{box.top + layout->Pitch() * static_cast<double>(i) + layout->Ascent(),
                                                std::string(layout->Line(line))});
        }
    }
    if (!block.lines.empty()) ctx.page.ops.emplace_back(std::move(block));
    Frame.Draw(ctx.page, RectT{box.left, box.top, box.width, box.height + ctx.growth + 1.0});
}
