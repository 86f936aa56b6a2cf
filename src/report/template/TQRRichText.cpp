#include "TQRRichText.h"

#include "RichTextLayout.h"

#include <algorithm>

using namespace tavelo::report;

bool TQRRichText::TLines::AddLine(std::string_view text) {
    if (text_.size() > MaxLength || text.size() + 2 > MaxLength - text_.size()) return false;
    text_.reserve(text_.size() + text.size() + 2);
    text_.append(text);
    text_.append("\r\n");
    return true;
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
    if (const RichTextLayout* layout = ctx.text.layout; layout && ctx.text.area == this) {
        block.lines.reserve(ctx.text.count);
        for (std::size_t i = 0; i < ctx.text.count; ++i) {
            const std::size_t line = ctx.text.first + i;
            block.lines.push_back(TextBlockLine{box.top + layout->Pitch() * static_cast<double>(i) + layout->Ascent(),
                                                std::string(layout->Line(line))});
        }
    }
    if (!block.lines.empty()) ctx.page.ops.emplace_back(std::move(block));
    Frame.Draw(ctx.page, RectT{box.left, box.top, box.width, box.height + ctx.growth + 1.0});
}
