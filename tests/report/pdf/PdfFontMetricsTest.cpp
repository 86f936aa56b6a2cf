/*
 * Checks how report text gets its size and shape in the PDF, from font names and widths to page
 * operators and one-bit pictures. Positions go in as tenths of a millimetre from the top and come
 * out as points from the bottom of a page 841 pt high. Text runs use a font resource and the
 * screen's whole-pixel advances, while text blocks become 300 dpi image masks and register no
 * font.
 */
#include "PdfFontMetrics.h"
#include "PdfPageContent.h"
#include "PdfTestSupport.h"
#include "PdfTextImage.h"

using namespace tavelo::report;
using namespace tavelo::report::pdf;
using namespace tavelo::report::testing;

namespace {

// Spaces are dropped from the family, and the styles follow one comma, bold before italic.
TEST(PdfFontMetrics, NamesFollowTheTrueTypeConvention) {
    EXPECT_EQ(BaseFontName("Arial", false, false), "Arial");
    EXPECT_EQ(BaseFontName("Arial", true, false), "Arial,Bold");
    EXPECT_EQ(BaseFontName("Times New Roman", false, true), "TimesNewRoman,Italic");
    EXPECT_EQ(BaseFontName("Courier New", true, true), "CourierNew,BoldItalic");
}

TEST(PdfFontMetrics, WidthsAndDescriptorsComeFromTheMetricCompatibleFaces) {
    const struct {
        ReportFont font;
        // Widths are thousandths of the font size, indexed by Windows-1252 byte. In flags, 32
        // marks a nonsymbolic font, 2 serif and 1 fixed pitch, so Courier New has 32 + 2 + 1 = 35.
        int widthA, widthSpace, widthCcedilla, flags, ascent, descent;
    } cases[] = {
        {{"Arial", 10}, 667, 278, 722, 32, 905, -212},
        {{"Arial", 10, true}, 722, 278, 722, 32, 905, -212},
        {{"Times New Roman", 10}, 722, 250, 667, 34, 891, -216},
        {{"Courier New", 10}, 600, 600, 600, 35, 833, -300},  // fixed pitch, serif
    };
    for (const auto& c : cases) {
        const FontMetrics& m = FontMetricsFor(c.font);
        EXPECT_EQ(m.widths['A'], c.widthA) << m.baseFont;
        EXPECT_EQ(m.widths[' '], c.widthSpace) << m.baseFont;
        EXPECT_EQ(m.widths[0xC7], c.widthCcedilla) << m.baseFont;
        EXPECT_EQ(m.flags, c.flags) << m.baseFont;
        EXPECT_EQ(m.ascent, c.ascent) << m.baseFont;
        EXPECT_EQ(m.descent, c.descent) << m.baseFont;
        EXPECT_GT(m.capHeight, 600) << m.baseFont;
        EXPECT_LT(m.bbox[0], m.bbox[2]) << m.baseFont;
    }
    EXPECT_GT(FontMetricsFor({"Arial", 10, true}).stemV, FontMetricsFor({"Arial", 10}).stemV);
}

TEST(PdfFontMetrics, ScreenAdvancesAreWholePixelsAsTheScreenRoundsThem) {
    const FontMetrics& courier = FontMetricsFor({"Courier New", 10});
    EXPECT_EQ(courier.ScreenAdvance('x', 13), 8);  // 7.8 px rounds up
    EXPECT_EQ(courier.ScreenAdvance('x', 12), 7);
    // Each character is rounded before the sum: 87 * 8 = 696 px. Rounding only the total, 87 *
    // 7.8, would give 679.
    EXPECT_EQ(ScreenWidthTenths({"Courier New", 10}, std::string(87, 'x')), DesignPixelsToTenths(696));
}

// pdftotext measures with the font's widths and the text state; our writer must make each
// character advance by its screen advance. Checked on the operators: the character spacing
// carries the common rounding, kerning numbers the rest.
TEST(PdfPageContent, SetsTextAtTheScreenSizeWithScreenAdvances) {
    Page page;
    // 100 tenths are 28.346 pt; 200 tenths are 56.693 pt, and 841 - 56.693 gives the baseline at
    // 784.307.
    page.ops.push_back(TextRun{100, 200, {"Courier New", 10}, "ab(c)"});
    FontResources fonts;
    const std::string s = BuildPageContent(page, fonts).stream;
    // 13 px Courier: 8 px a character, 7.8 by the widths; the difference, 0.2 px, is 0.15 pt.
    EXPECT_NE(s.find("BT /F1 9.75 Tf 28.346 784.307 Td 0.15 Tc [(ab\\(c\\))] TJ ET"), std::string::npos) << s;
    ASSERT_EQ(fonts.Entries().size(), 1u);
    EXPECT_EQ(fonts.Entries()[0].metrics->baseFont, "CourierNew");
}

TEST(PdfPageContent, DrawsRectanglesBarsAndRules) {
    Page page;
    // 254 tenths are one inch, 72 pt, and PDF places a rectangle by its lower edge. This one ends
    // 72 pt down, so y is 841 - 72 = 769; the bar below ends 72 + 144 = 216 pt down, so y is 625.
    page.ops.push_back(FillRect{{0, 0, 254, 254}, kWhite});
    page.ops.push_back(FrameBar{{254, 254, 0, 508}, kBlack});  // no width: one screen pixel
    page.ops.push_back(HLine{0, 2540, 2540, 0x008000});
    page.ops.push_back(TextBlock{{100, 100, 254, 254}, {"Courier New", 10, false, false, 0x008000}, {{140, "x"}}});
    page.ops.push_back(TextBlock{{100, 100, 254, 254}, {}, {}});  // no lines: no picture
    FontResources fonts;
    const PageContent c = BuildPageContent(page, fonts);
    EXPECT_NE(c.stream.find("1 1 1 rg\n0 769 72 72 re f\n"), std::string::npos) << c.stream;
    EXPECT_NE(c.stream.find("0 0 0 rg\n72 625 0.75 144 re f\n"), std::string::npos) << c.stream;
    EXPECT_NE(c.stream.find("0 0.502 0 RG\n0.75 w\n0 121 m 720 121 l S\n"), std::string::npos) << c.stream;
    // A mask only says where to paint, so the colour must be set before Do; q and Q keep it from
    // later operators.
    EXPECT_NE(c.stream.find("q 0 0.502 0 rg 72 0 0 72 28.346 740.654 cm /Im1 Do Q\n"), std::string::npos) << c.stream;
    ASSERT_EQ(c.images.size(), 1u);
    EXPECT_TRUE(fonts.Entries().empty());
}

TEST(PdfTextImage, DrawsTheLinesWhereTheScreenLaysThemOut) {
    TextBlock block{{0, 0, 1000, 200}, {"Courier New", 10}, {{100, std::string(40, 'M')}}};
    const MonoImage image = RenderTextImage(block);
    ASSERT_EQ(image.width, 1182);  // 100 mm at 300 dpi, rounded up
    ASSERT_EQ(image.height, 237);
    // Rows are padded to whole bytes (1182 pixels take 148), the high bit is the leftmost pixel,
    // and a clear bit is ink.
    const int rowBytes = (image.width + 7) / 8;
    // These start values lie outside the picture, so a blank image fails the checks below.
    int right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!(static_cast<unsigned char>(image.bits[static_cast<std::size_t>(y * rowBytes + x / 8)]) &
                  (0x80 >> (x % 8)))) {
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // 40 characters of 8 screen pixels end at 320 px, 1000 px at 300 dpi; the M's ink stops
    // a little before its advance.
    EXPECT_GT(right, 960);
    EXPECT_LE(right, 1000);
    // Capitals stand on the baseline, 10 mm down, and rise about 2.3 mm.
    EXPECT_NEAR(bottom, 118, 2);
    // At 300 dpi, 10 mm is 118 rows and 2.3 mm is 27, which puts the top ink near row 91.
    EXPECT_NEAR(top, 118 - 27, 4);
}

TEST(PdfTextImage, BandsAreTheRowsOfTheWholePicture) {
    const TextBlock block = ServicesBlock(685, 20, "Servi\xE7o");
    const MonoImage whole = RenderTextImage(block);
    const std::size_t rowBytes = static_cast<std::size_t>(whole.width + 7) / 8;
    std::string joined;
    // The last band is cut at the picture's end, so 333 need not divide the height.
    for (int top = 0; top < whole.height; top += 333) joined += RenderTextImageRows(block, top, 333).bits;
    EXPECT_TRUE(joined == whole.bits);
    EXPECT_EQ(RenderTextImageRows(block, whole.height - 10, 333).bits.size(), 10 * rowBytes);
    EXPECT_TRUE(RenderTextImageRows(block, whole.height, 333).empty());
}

TEST(PdfTextImage, EmptyOrAbsurdBlocksGiveNoPicture) {
    EXPECT_TRUE(RenderTextImage(TextBlock{{0, 0, 0, 100}, {}, {{50, "x"}}}).empty());
    EXPECT_TRUE(RenderTextImage(TextBlock{{0, 0, -5, 100}, {}, {{50, "x"}}}).empty());
    // Unclamped, this width would be about 1.2e12 pixels, more than a 32-bit int holds.
    const ImageSize huge = TextImageSize(TextBlock{{0, 0, 1e12, 1e12}, {}, {}});
    EXPECT_LE(huge.width, 20000);
}

}  // namespace
