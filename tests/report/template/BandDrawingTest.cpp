// Bands on the first page: white fill, printables in template order, frame sides over them, the
// letterhead rule; and the services text in its design box.
#include "ReportTemplateFixture.h"

#include "AnsiText.h"
#include "TQRShape.h"

namespace tavelo::report {
namespace {

using testing::OpsOf;
using testing::ReportTemplateTest;

// One point: an inch is 254 tenths of a millimetre and has 72 points, so about 3.53 tenths.
constexpr double kPoint = 254.0 / 72.0;  // frame thickness, tenths
// The 718 design pixels come to 1899.71 tenths, at 96 pixels to the inch.
const double kBandWidth = DesignPixelsToTenths(718);

class BandDrawingTest : public ReportTemplateTest {
protected:
    // Draws the page afresh on each call, so changes made to the report beforehand show up in the
    // result.
    Page DesignPage() { return Report().DesignPage(screen_); }
};

// Positions are sums of converted pixels, so they are compared within a millionth of a tenth and
// not for equality.
void ExpectRect(const RectT& actual, const RectT& expected) {
    EXPECT_NEAR(actual.left, expected.left, 1e-6);
    EXPECT_NEAR(actual.top, expected.top, 1e-6);
    EXPECT_NEAR(actual.width, expected.width, 1e-6);
    EXPECT_NEAR(actual.height, expected.height, 1e-6);
}

TEST_F(BandDrawingTest, BandsStandAtTheirFirstPagePlaces) {
    const auto fills = OpsOf<FillRect>(DesignPage());
    // The three band fills are the first fill of each band's group of operations.
    const Page page = DesignPage();
    std::vector<RectT> bandFills;
    // Only fills as wide as a whole band count; narrower ones belong to the printables on it.
    for (const FillRect& f : fills)
        if (std::abs(f.rect.width - kBandWidth) < 1e-6) bandFills.push_back(f.rect);
    ASSERT_EQ(bandFills.size(), 3u);
    // The tops are whole tenths and not running sums: the first band ends at 100 + 240.77 =
    // 340.77, yet the second starts at 341.
    ExpectRect(bandFills[0], {100, 100, kBandWidth, DesignPixelsToTenths(91)});   // 10.0 to 34.08 mm
    ExpectRect(bandFills[1], {100, 341, kBandWidth, DesignPixelsToTenths(130)});  // 34.1 to 68.50 mm
    ExpectRect(bandFills[2], {100, 685, kBandWidth, DesignPixelsToTenths(675)});  // 68.5 to 247.09 mm
    EXPECT_NEAR(bandFills[2].bottom(), 2470.94, 0.005);
    EXPECT_NEAR(bandFills[0].right(), 1999.71, 0.005);
}

TEST_F(BandDrawingTest, TheRuleRunsThroughTheMiddleOfItsShape) {
    const auto lines = OpsOf<HLine>(DesignPage());
    ASSERT_EQ(lines.size(), 1u);
    // The middle falls on a half pixel: 71.5 px is 189.18 tenths, added to the band's top at 100.
    EXPECT_NEAR(lines[0].y, 289.18, 0.005);       // 28.92 mm
    EXPECT_NEAR(lines[0].left, 100.0, 1e-9);      // 10.00 mm
    // The rule is 717 px long, one pixel short of the band, which ends at 1999.71.
    EXPECT_NEAR(lines[0].right, 1997.06, 0.005);  // 199.71 mm
    EXPECT_EQ(lines[0].color, kBlack);
}

TEST_F(BandDrawingTest, FrameSidesLieInsideTheFrameRectangle) {
    const auto bars = OpsOf<FrameBar>(DesignPage());
    const double right = 100 + kBandWidth;
    // Lists one band's bars in the order they are drawn: top, bottom, left, right. The upright
    // bars run the full height and overlap the others at the corners. For the first band, bottom
    // is 100 + 240.77 + 1 = 341.77, so its lower bar starts at 338.24.
    auto sides = [&](double top, double height, bool withTop) {
        const double bottom = top + height + 1.0;  // 0.1 mm below the band
        std::vector<RectT> r;
        if (withTop) r.push_back({100, top, kBandWidth, kPoint});
        r.push_back({100, bottom - kPoint, kBandWidth, kPoint});
        r.push_back({100, top, kPoint, bottom - top});
        r.push_back({right - kPoint, top, kPoint, bottom - top});
        return r;
    };
    // Only the first band has a top bar, which makes 4 + 3 + 3 = 10 bars. They are compared by
    // index, so the bands must be listed in drawing order.
    std::vector<RectT> expected = sides(100, DesignPixelsToTenths(91), true);
    for (const RectT& r : sides(341, DesignPixelsToTenths(130), false)) expected.push_back(r);
    for (const RectT& r : sides(685, DesignPixelsToTenths(675), false)) expected.push_back(r);
    ASSERT_EQ(bars.size(), expected.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Adds the index to a failure, since ExpectRect reports the same lines for every bar.
        SCOPED_TRACE(i);
        ExpectRect(bars[i].rect, expected[i]);
        EXPECT_EQ(bars[i].color, kBlack);
    }
}

// Fill first, printables in template order, frame last; band after band.
TEST_F(BandDrawingTest, EachBandDrawsFillThenPrintablesThenFrame) {
    const Page page = DesignPage();
    std::vector<char> kinds;
    for (const PageOp& op : page.ops) {
        const char kind = std::holds_alternative<FrameBar>(op) ? 'F' : 'p';
        // A run of equal kinds shrinks to one letter, so the result does not depend on how many
        // printables or bars a band has. A bar drawn between two printables would add an extra
        // "Fp".
        if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    }
    EXPECT_EQ(std::string(kinds.begin(), kinds.end()), "pFpFpF");
    ASSERT_TRUE(std::holds_alternative<FillRect>(page.ops.front()));
    EXPECT_TRUE(std::holds_alternative<HLine>(page.ops[1]));  // QRShape1 comes first on its band
    const auto runs = OpsOf<TextRun>(page);
    std::vector<std::string> texts;
    for (const TextRun& r : runs) texts.push_back(r.text);
    // The first captions are read from the labels themselves, so the list follows whatever text
    // they carry; what is tested is the order.
    const std::vector<std::string> order{"QRLabel7",
                                         Label("QRLabel1").Caption(),
                                         Label("QRLabel2").Caption(),
                                         Label("QRLabel3").Caption(),
                                         Label("QRLabel4").Caption(),
                                         "T A V E L O",
                                         "M A R C E N A R I A",
                                         "A/C",
                                         "QRLabel9",
                                         "QRLabel14",
                                         "QRLabel10",
                                         "QRLabel12",
                                         "QRLabel13",
                                         "QRLabel11"};
    EXPECT_EQ(texts, order);
}

TEST_F(BandDrawingTest, TextRunsSitOnTheDeviceAscent) {
    const Page page = DesignPage();
    for (const TextRun& run : OpsOf<TextRun>(page)) {
        if (run.text != "A/C") continue;
        // 1.06 mm into the band at 34.1 mm; Courier New 13 px rises 11 px.
        EXPECT_NEAR(run.baseline, 341 + DesignPixelsToTenths(4) + DesignPixelsToTenths(11), 1e-9);
        EXPECT_NEAR(run.x, 100 + DesignPixelsToTenths(8), 1e-9);
        EXPECT_EQ(run.font, (ReportFont{"Courier New", 10}));
    }
}

TEST_F(BandDrawingTest, ServicesTextIsOneBlockInItsDesignBox) {
    // One call with a line break inside must give two lines. The text is converted first because
    // the report holds single-byte text, where ç is the one byte E7.
    Services().Lines.AddLine(Utf8ToAnsi("Porta de madeira maciça\r\nJanela de correr"));
    const auto blocks = OpsOf<TextBlock>(DesignPage());
    ASSERT_EQ(blocks.size(), 1u);
    // The box starts 8 px in and is 710 px wide, so it ends at the band's right edge, 718 px.
    ExpectRect(blocks[0].rect, {100 + DesignPixelsToTenths(8), 685 + DesignPixelsToTenths(6), DesignPixelsToTenths(710),
                                DesignPixelsToTenths(665)});
    EXPECT_EQ(blocks[0].font, (ReportFont{"Courier New", 9}));
    ASSERT_EQ(blocks[0].lines.size(), 2u);
    EXPECT_EQ(blocks[0].lines[0].text,
              "Porta de madeira maci\xE7"
              "a");
    EXPECT_EQ(blocks[0].lines[1].text, "Janela de correr");
    // Courier New 12 px: 10 px up, 4 down, so a pitch of 14 px.
    EXPECT_NEAR(blocks[0].lines[0].baseline, blocks[0].rect.top + DesignPixelsToTenths(10), 1e-9);
    // The pitch is ascent plus descent with no extra gap: the baselines lie 10 and 24 px below the
    // top of the box.
    EXPECT_NEAR(blocks[0].lines[1].baseline - blocks[0].lines[0].baseline, DesignPixelsToTenths(14), 1e-9);
}

// Without text the block is left out altogether, not drawn with zero lines.
TEST_F(BandDrawingTest, AnEmptyServicesAreaDrawsNoBlock) { EXPECT_TRUE(OpsOf<TextBlock>(DesignPage()).empty()); }

// Drawing the design page must leave no trace of a run: the report is not marked as generating,
// and its page number function stays empty.
TEST_F(BandDrawingTest, DesignViewLeavesTheReportAvailable) {
    Report().DesignPage(screen_);
    EXPECT_FALSE(Report().Generating());
    EXPECT_EQ(Report().Function("PAGENUMBER")->Value, "");
}

}  // namespace
}  // namespace tavelo::report
