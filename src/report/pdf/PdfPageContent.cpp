/*
 * Turns a page's drawing operations into a PDF content stream. BuildPageContent visits the
 * operations in order, and ContentWriter has one overload for each kind, appending operators to a
 * single string. It remembers the colours, line width and character spacing last written, so an
 * operator that changes them must update the matching field too. Fonts are registered in
 * FontResources as text uses them, while text blocks become image references whose blocks are
 * handed back with the string.
 */
#include "PdfPageContent.h"

#include "PdfSyntax.h"
#include "PdfTextImage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tavelo::report::pdf {

// Size and colour take no part in the match, so one family and style shares one resource. The
// stored face gets a fixed size and colour to keep entries independent of who asked first. Names
// count from F1 in order of first use.
const FontResources::Entry& FontResources::Use(const ReportFont& font) {
    for (const Entry& e : entries_)
        if (e.face.family == font.family && e.face.bold == font.bold && e.face.italic == font.italic) return e;
    ReportFont face = font;
    face.pointSize = 10;
    face.color = kBlack;
    entries_.push_back({face, &FontMetricsFor(face), "F" + std::to_string(entries_.size() + 1)});
    return entries_.back();
}

int PaperPoints(double tenths) {
    // Written as a negation so that NaN gives 0 as well.
    if (!(tenths > 0)) return 0;
    // The small addition keeps floating-point error from costing a point: 719.9999999999 gives
    // 720, not 719.
    return static_cast<int>(std::floor(tenths * kPointsPerTenth + 1e-9));
}

namespace {

constexpr double kScreenPixel = 0.75;  // points: one pixel of the 96-dpi screen

// Writes operators, leaving out state that is already in force.
class ContentWriter {
public:
    ContentWriter(double pageHeightPt, FontResources& fonts) : height_(pageHeightPt), fonts_(fonts) {}

    void operator()(const FillRect& op) { Fill(op.rect, op.color, 0); }

    // Frame bars thinner than a screen pixel are widened to 0.75 points; plain rectangles keep
    // their size.
    void operator()(const FrameBar& op) { Fill(op.rect, op.color, kScreenPixel); }

    void operator()(const HLine& op) {
        if (!(op.right > op.left)) return;
        if (stroke_ != op.color) {
            Color(op.color);
            s_ += "RG\n";
            stroke_ = op.color;
        }
        if (!lineWidthSet_) {
            s_ += "0.75 w\n";
            lineWidthSet_ = true;
        }
        // The stroke is centred on the rule's position, as a raster device centres its one
        // pixel row there.
        const double y = Y(op.y);
        Num(X(op.left));
        Num(y);
        s_ += "m ";
        Num(X(op.right));
        Num(y);
        s_ += "l S\n";
    }

    void operator()(const TextRun& op) {
        const int ppem = op.font.PixelHeight(96.0);
        if (op.text.empty() || ppem <= 0) return;
        const FontResources::Entry& font = fonts_.Use(op.font);
        SetFill(op.font.color);
        // The size follows the whole pixel height rather than the nominal point size, so the text
        // matches the screen: 13 pixels give 9.75 points.
        const double size = ppem * kScreenPixel;
        s_ += "BT /";
        s_ += font.name;
        s_ += ' ';
        Num(size, 4);
        s_ += "Tf ";
        Num(X(op.x));
        Num(Y(op.baseline));
        s_ += "Td ";
        WriteGlyphs(op.text, *font.metrics, ppem, size);
        s_ += "ET\n";
    }

    void operator()(const TextBlock& op) {
        const ImageSize px = TextImageSize(op);
        if (op.lines.empty() || px.width == 0) return;
        // The block's place in this list is its image number, so skipped blocks must not be added.
        // Only the address is kept: the page has to outlive the returned content.
        images_.push_back(&op);
        const double w = px.width * 72.0 / kTextImageDpi;
        const double h = px.height * 72.0 / kTextImageDpi;
        s_ += "q ";
        // Written directly instead of through SetFill: fill_ must go on describing the colour that
        // Q restores.
        Color(op.font.color);
        s_ += "rg ";
        Num(w);
        s_ += "0 0 ";
        Num(h);
        // An image fills the unit square, so the matrix scales it to w by h and moves its lower
        // left corner to this point.
        Num(X(op.rect.left));
        Num(Y(op.rect.top) - h);
        s_ += "cm /Im";
        AppendInt(s_, static_cast<long long>(images_.size()));
        s_ += " Do Q\n";  // Q puts back the fill colour in force before
    }

    // Moves the results out, so it must be the last call on the writer.
    PageContent Take() { return {std::move(s_), std::move(images_)}; }

private:
    double X(double tenths) const { return tenths * kPointsPerTenth; }
    // PDF's y axis runs up from the bottom of the page, the report's down from the top.
    double Y(double tenths) const { return height_ - tenths * kPointsPerTenth; }

    void Num(double v, int decimals = 3) {
        AppendNumber(s_, v, decimals);
        s_ += ' ';
    }

    // Writes the three operands only; the caller adds "rg" for fill or "RG" for stroke.
    void Color(Rgb c) {
        Num(((c >> 16) & 0xFF) / 255.0);
        Num(((c >> 8) & 0xFF) / 255.0);
        Num((c & 0xFF) / 255.0);
    }

    void SetFill(Rgb c) {
        if (fill_ == c) return;
        Color(c);
        s_ += "rg\n";
        fill_ = c;
    }

    // Bars keep at least the width of one screen pixel across their thin side.
    void Fill(const RectT& r, Rgb color, double minThin) {
        double w = r.width * kPointsPerTenth;
        double h = r.height * kPointsPerTenth;
        // The added thickness goes to the right of an upright bar and below a flat one, since the
        // left and top edges stay put. A square counts as flat.
        if (w < h)
            w = std::max(w, minThin);
        else
            h = std::max(h, minThin);
        if (!(w > 0) || !(h > 0)) return;
        SetFill(color);
        Num(X(r.left));
        Num(Y(r.top) - h);
        Num(w);
        Num(h);
        s_ += "re f\n";
    }

    // The widths in the font dictionary are the design advances; the screen rounds each
    // character to whole pixels. The commonest difference goes into the character spacing, the
    // rest into kerning numbers after the characters that need them.
    void WriteGlyphs(const std::string& text, const FontMetrics& m, int ppem, double size) {
        std::vector<double> diff(text.size());
        std::map<long long, int> counts;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            // Bytes below 32 count as having no width in the PDF, so their whole screen advance
            // ends up in the difference.
            const double pdfWidth = b >= 32 ? m.widths[b] : 0;
            // In thousandths of the font size: 7 pixels at 13 per em are 538.46, which against a
            // width of 500 leaves 38.46.
            diff[i] = m.ScreenAdvance(b, ppem) * 1000.0 / ppem - pdfWidth;
            // Counted by whole hundredths, so that rounding noise does not split equal
            // differences: 38.46 is counted under 3846.
            ++counts[std::llround(diff[i] * 100)];
        }
        long long common = 0;
        int best = -1;
        // The map runs upwards and only a higher count replaces the choice, so a tie goes to the
        // smallest difference.
        for (const auto& [d, n] : counts)
            if (n > best) {
                common = d;
                best = n;
            }
        const double spacing = common / 100.0;
        const double tc = spacing / 1000.0 * size;
        // Character spacing outlasts the text object, so it is written only when it changes, even
        // when the change is back to zero.
        if (!tc_ || std::abs(*tc_ - tc) > 1e-9) {
            Num(tc, 4);
            s_ += "Tc ";
            tc_ = tc;
        }
        s_ += "[(";
        for (std::size_t i = 0; i < text.size(); ++i) {
            AppendLiteralBody(s_, std::string_view(&text[i], 1));
            // TJ subtracts its numbers, hence the sign: a character needing 50 where the spacing
            // gives 38.46 is followed by -11.54, which moves the next one right.
            const double kern = -(diff[i] - spacing);
            // Smaller values would print as zero at two decimals, and after the last character
            // there is nothing left to move.
            if (std::abs(kern) >= 0.005 && i + 1 < text.size()) {
                s_ += ')';
                AppendNumber(s_, kern, 2);
                s_ += '(';
            }
        }
        s_ += ")] TJ ";
    }

    double height_;
    FontResources& fonts_;
    std::string s_;
    std::vector<const TextBlock*> images_;
    std::optional<Rgb> fill_ = kBlack;  // the initial graphics state
    std::optional<Rgb> stroke_ = kBlack;
    bool lineWidthSet_ = false;
    std::optional<double> tc_ = 0.0;
};

}  // namespace

PageContent BuildPageContent(const Page& page, FontResources& fonts) {
    // Positions are measured up from the height in whole points, with any fraction dropped.
    ContentWriter writer(PaperPoints(page.heightTenths), fonts);
    for (const PageOp& op : page.ops) std::visit(writer, op);
    return writer.Take();
}

}  // namespace tavelo::report::pdf
