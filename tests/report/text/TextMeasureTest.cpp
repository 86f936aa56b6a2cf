// Windows-style text widths: whole-pixel advances from the design widths, summed without kerning.
#include "GlyphAdvances.h"
#include "QtApp.h"
#include "TextMeasure.h"

#include "AnsiText.h"

namespace tavelo::report {
namespace {

using testing::App;

TEST(TextMeasureTest, CourierNewTenPointIsEightPixelsEveryCharacter) {
    App();
    const ReportFont courier{"Courier New", 10};
    // The second argument is the pixel height: 10 points at 96 pixels to the inch are 10 * 96 / 72
    // = 13.3, taken as 13.
    const auto& widths = TextMeasure::Widths(courier, 13);
    for (int b = 0x20; b < 0x100; ++b) {
        // 0x7F is a control character and the other five are the bytes that Windows-1252 leaves
        // undefined, so no width is expected of them.
        if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
        EXPECT_EQ(widths[b], 8) << "byte " << b;
    }
    EXPECT_EQ(TextMeasure::Width(courier, std::string(87, 'x')), 696);
    EXPECT_EQ(TextMeasure::Width(courier, std::string(88, 'x')), 704);
    // Bold must not widen a fixed-pitch face: ten characters are still 10 * 8 = 80.
    EXPECT_EQ(TextMeasure::Width(ReportFont{"Courier New", 10, true}, std::string(10, 'W')), 80);
}

// The advances read from the faces' tables are the ones the font engine measures unhinted at the
// em size, for every byte of the six faces of the report.
TEST(TextMeasureTest, FaceTablesGiveTheMeasuredDesignAdvances) {
    App();
    for (const char* family : {"Arial", "Times New Roman", "Courier New"}) {
        for (const bool bold : {false, true}) {
            const ReportFont font{family, 10, bold};
            const DesignAdvances& read = DesignAdvancesOf(font);
            const DesignAdvances measured = MeasuredDesignAdvances(font);
            // A zero em size would mean that nothing was measured. The test stops there, since two
            // empty tables would agree with each other.
            ASSERT_GT(measured.unitsPerEm, 0) << family;
            EXPECT_EQ(read.unitsPerEm, measured.unitsPerEm) << family << (bold ? " bold" : "");
            for (int b = 0; b < 256; ++b)
                EXPECT_EQ(read.advance[b], measured.advance[b]) << family << (bold ? " bold" : "") << ", byte " << b;
        }
    }
}

// One advance in design units, the pixel height it is scaled to, and the whole pixels expected.
// The test takes 2048 units to the em.
struct AdvanceCase {
    int designAdvance;
    int pixelHeight;
    int expected;
    friend void PrintTo(const AdvanceCase& c, std::ostream* os) { *os << c.designAdvance << "@" << c.pixelHeight; }
};

class AdvanceRounding : public ::testing::TestWithParam<AdvanceCase> {};

// Near .5 the 26.6 fixed-point steps round differently from plain rounding.
TEST_P(AdvanceRounding, FollowsTheFixedPointSteps) {
    const AdvanceCase c = GetParam();
    // Take 1251 at 9 pixels: in 64ths of a pixel it is 1251 * 9 * 64 / 2048 = 351.84, rounded to
    // 352, which is exactly 5.5 and rounds up to 6. Rounding 5.4976 in one step would give 5.
    EXPECT_EQ(AdvancePixels(c.designAdvance, 2048, c.pixelHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdvanceRounding,
                         ::testing::Values(AdvanceCase{1251, 9, 6},    // 5.4976 px
                                           AdvanceCase{1479, 9, 7},    // 6.4995 px
                                           AdvanceCase{1706, 15, 13},  // 12.4951 px
                                           AdvanceCase{1933, 9, 9},    // 8.4946 px
                                           AdvanceCase{1229, 13, 8},   // 7.8013 px
                                           AdvanceCase{1366, 40, 27},  // 26.6797 px
                                           AdvanceCase{0, 12, 0}));

struct WidthCase {
    ReportFont font;
    const char* utf8;
    int expected;
    friend void PrintTo(const WidthCase& c, std::ostream* os) {
        *os << c.font.family << " " << c.font.pointSize << " '" << c.utf8 << "'";
    }
};

class FaceWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(FaceWidths, SumWholePixelAdvances) {
    App();
    const WidthCase& c = GetParam();
    // The text is converted first because widths are looked up by ANSI byte; an accented letter in
    // UTF-8 would count as two characters.
    EXPECT_EQ(TextMeasure::Width(c.font, Utf8ToAnsi(c.utf8)), c.expected) << c.utf8;
}

// The 192 of "M A R C E N A R I A" is one less than the 193 expected of the auto-sized QRLabel5 in
// the template test, so a change here moves that label too.
INSTANTIATE_TEST_SUITE_P(Cases, FaceWidths,
                         ::testing::Values(WidthCase{{"Arial", 9}, "AW", 19},      // 8 + 11
                                           WidthCase{{"Arial", 9}, "TAVELO", 47},  // 7+8+8+8+7+9
                                           WidthCase{{"Arial", 9}, "lal", 13},     // 3+7+3
                                           WidthCase{{"Arial", 10, true}, "TAVELO", 53},
                                           WidthCase{{"Times New Roman", 12}, "T A V E L O", 86},
                                           WidthCase{{"Times New Roman", 16, true}, "M A R C E N A R I A", 192},
                                           WidthCase{{"Arial", 9}, "", 0}));

// The height comes from the second argument, so the fonts are given without a size. The heights
// and results are those of the first three rounding cases, now reached through real faces.
TEST(TextMeasureTest, OddPixelHeightsUseTheirOwnTable) {
    App();
    EXPECT_EQ(TextMeasure::Widths(ReportFont{"Arial"}, 9)['T'], 6);
    EXPECT_EQ(TextMeasure::Widths(ReportFont{"Times New Roman"}, 9)['A'], 7);
    EXPECT_EQ(TextMeasure::Widths(ReportFont{"Arial"}, 15)['M'], 13);
}

}  // namespace
}  // namespace tavelo::report
