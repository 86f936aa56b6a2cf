/*
 * Turns a face's design advances into a table of 256 pixel widths, built once per family, style
 * and pixel height; measuring a text is then one lookup per byte.
 */
#include "TextMeasure.h"

#include "GlyphAdvances.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace tavelo::report {

const TextMeasure::WidthTable& TextMeasure::Widths(const ReportFont& font, int pixelHeight) {
    static std::map<std::tuple<std::string, bool, bool, int>, std::unique_ptr<WidthTable>> tables;
    // The preview's page 1 is laid out on a thread of its own; a table, once made, never moves.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const auto key = std::make_tuple(font.family, font.bold, font.italic, pixelHeight);
    auto it = tables.find(key);
    if (it == tables.end()) {
        const DesignAdvances& face = DesignAdvancesOf(font);
        auto table = std::make_unique<WidthTable>();
        // An advance of 1229 in 2048 units at 12 pixels gives 7. An unreadable face has unitsPerEm
        // 0, so its widths are all 0.
        for (int b = 0; b < 256; ++b) (*table)[b] = AdvancePixels(face.advance[b], face.unitsPerEm, pixelHeight);
        it = tables.emplace(key, std::move(table)).first;
    }
    return *it->second;
}
int TextMeasure::Width(const ReportFont& font, std::string_view text) {
    const WidthTable& widths = Widths(font, font.PixelHeight(96.0));
    int width = 0;
    // Where char is signed, byte 0xE7 would index below the table; the cast makes it 231.
    for (const char c : text) width += widths[static_cast<unsigned char>(c)];
    return width;
}

}  // namespace tavelo::report
