// Labels: auto-size with the anchored edge, line breaking, and which lines print in the box.
#include "ReportTemplateFixture.h"

#include "AnsiText.h"
#include "TextMeasure.h"

#include <functional>
#include <string>
#include <vector>

namespace tavelo::report {
namespace {

using testing::OpsOf;
using testing::ReportTemplateTest;
using testing::RunIndex;

// On the first page, the bands stand at these distances from the paper's top edge.
constexpr double kBandLeft = 100, kTitleTop = 100, kRecipientTop = 341;

// Prints one label of the report template by itself and reads back what was drawn, so that its
// geometry in design pixels can be compared with tenths of a millimetre on paper. The tests set a
// caption, then ask for the box, the lines or the printed operations; the label brings its layout
// up to date when it is asked. Where the order of drawing matters, a test prints the whole band
// instead.
class TQRLabelTest : public ReportTemplateTest {
protected:
    // The label alone, printed where its band stands on page 1.
    Page PrintLabel(const std::string& name) {
        Page page;
        // A label's place is relative to its band, so the band's top is needed to put it on paper.
        // A label outside the title band is taken to stand in the recipient block.
        const double top = Label(name).Parent()->Name() == "TitleBand1" ? kTitleTop : kRecipientTop;
        PrintContext ctx{page, screen_, kBandLeft, top};
        Label(name).Print(ctx);
        return page;
    }
    std::vector<std::string> PrintedLines(const std::string& name) {
        std::vector<std::string> texts;
        // The fill of the box is left out, and an empty line does not show up either, as it draws
        // no run.
        for (const TextRun& run : OpsOf<TextRun>(PrintLabel(name))) texts.push_back(run.text);
        return texts;
    }
};

TEST_F(TQRLabelTest, QuoteNumberEndsAt705PixelsWhateverItsLength) {
    for (const char* number : {"", "7", "2024/00123", "123456789012345678901234567890"}) {
        SCOPED_TRACE(number);
        TQRLabel& label = Label("QRLabel7");
        label.SetCaption(texts::QuoteNumberPrefix() + number);
        const int textWidth = TextMeasure::Width(label.Font(), label.Caption());
        // The box is one pixel wider than its text. This label is anchored on the right, so its
        // left edge moves and the right one stays at 705 px, which is 1865.31 tenths.
        EXPECT_EQ(label.Width(), textWidth + 1);
        EXPECT_EQ(label.Left() + label.Width(), 705);
        EXPECT_NEAR(label.Size().right(), 1865.31, 0.005);  // 186.53 mm
        const auto runs = OpsOf<TextRun>(PrintLabel("QRLabel7"));
        ASSERT_EQ(runs.size(), 1u);
        // The text ends at the right edge of the box, so the spare pixel lies to its left.
        EXPECT_NEAR(runs[0].x + DesignPixelsToTenths(textWidth), kBandLeft + 1865.31, 0.005);
        // Top 19.05 mm into the band (29.05 mm on page 1); Arial 10 pt bold rises 12 px.
        EXPECT_NEAR(runs[0].baseline, kTitleTop + 190.5 + DesignPixelsToTenths(12), 0.005);
    }
    Label("QRLabel7").SetCaption(texts::QuoteNumberPrefix() + "1");
    const int shortLeft = Label("QRLabel7").Left();
    Label("QRLabel7").SetCaption(texts::QuoteNumberPrefix() + "123456789");
    EXPECT_LT(Label("QRLabel7").Left(), shortLeft);
}

struct EntriesCase {
    const char* what;
    std::string caption;
    // The lines expected on paper, in order; those that the box has no room for are missing.
    std::vector<std::string> printed;
    friend void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.what; }
};

class TelephoneList : public TQRLabelTest, public ::testing::WithParamInterface<EntriesCase> {};

// 9.26 mm high at a pitch of 15 px (3.97 mm): two lines fit, a third would end 2.6 mm below.
TEST_P(TelephoneList, PrintsTheLinesThatFitTheBox) {
    Label("QRLabel14").SetCaption(GetParam().caption);
    EXPECT_EQ(PrintedLines("QRLabel14"), GetParam().printed);
}

const std::string e1 = "Fone: (41) 3333-4444 - E-mail: ana@exemplo.com.br";
const std::string e2 = "Fone: (11) 5555-6666 - E-mail: bruno@exemplo.com.br";
const std::string e3 = "Fone: (21) 7777-8888 - E-mail: carla@exemplo.com.br";
// The longest run of x that fits a line of QRLabel14; one more character is too wide.
const std::string x87(87, 'x');
// 40 + 1 + 47 = 88 characters, one too many for a line, but with a blank to break at.
const std::string words88 = std::string(40, 'a') + " " + std::string(47, 'b');

// A wrapped entry takes both lines of the box, so the second entry is lost; the blank stays at the
// end of the first half. A word without a blank is not carried over: its end is cut, and the next
// entry still prints.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelephoneList,
    ::testing::Values(EntriesCase{"none", "", {}}, EntriesCase{"one", e1 + "\r", {e1}},
                      EntriesCase{"two", e1 + "\r" + e2 + "\r", {e1, e2}},
                      EntriesCase{"three", e1 + "\r" + e2 + "\r" + e3 + "\r", {e1, e2}},
                      EntriesCase{"CR LF pairs", e1 + "\r\n" + e2 + "\r\n" + e3 + "\r\n", {e1, e2}},
                      EntriesCase{"87 characters", x87 + "\r" + e2 + "\r", {x87, e2}},
                      EntriesCase{"88 characters wrap",
                                  words88 + "\r" + e2 + "\r",
                                  {std::string(40, 'a') + " ", std::string(47, 'b')}},
                      EntriesCase{"88 without a blank are cut", x87 + "y\r" + e2 + "\r", {x87, e2}}));

TEST_F(TQRLabelTest, AnEmptyLineTakesItsPitch) {
    Label("QRLabel14").SetCaption("\r" + e2 + "\r");
    const auto runs = OpsOf<TextRun>(PrintLabel("QRLabel14"));
    ASSERT_EQ(runs.size(), 1u);
    const double boxTop = kRecipientTop + DesignPixelsToTenths(89);
    // The empty first line draws nothing but takes its 15 px, so the text stands on the second
    // line, with its baseline 11 px below that line's top.
    EXPECT_NEAR(runs[0].baseline, boxTop + DesignPixelsToTenths(15) + DesignPixelsToTenths(11), 1e-9);
}

TEST_F(TQRLabelTest, CaptionIsKeptByteForByte) {
    // The length is passed because the text begins with a zero byte, at which a plain C string
    // would end.
    const std::string bytes("\x00\xFF\r\n\x81 a\r", 7);
    Label("QRLabel13").SetCaption(bytes);
    EXPECT_EQ(Label("QRLabel13").Caption(), bytes);
}

struct AutoSizeCase {
    const char* label;
    const char* caption;
    // In design pixels, as the label has them after the caption is set.
    int left, width, height;
    friend void PrintTo(const AutoSizeCase& c, std::ostream* os) { *os << c.label << " '" << c.caption << "'"; }
};

class AutoSize : public TQRLabelTest, public ::testing::WithParamInterface<AutoSizeCase> {};

TEST_P(AutoSize, KeepsTheAnchoredEdgeAndHeight) {
    const AutoSizeCase& c = GetParam();
    TQRLabel& label = Label(c.label);
    label.SetCaption(c.caption);
    EXPECT_EQ(label.Left(), c.left);
    EXPECT_EQ(label.Width(), c.width);
    EXPECT_EQ(label.Height(), c.height);
    // Size() gives the same box in tenths of a millimetre, so the two views must still agree after
    // the change.
    EXPECT_DOUBLE_EQ(label.Size().width, DesignPixelsToTenths(c.width));
    EXPECT_DOUBLE_EQ(label.Size().left, DesignPixelsToTenths(c.left));
}

// QRLabel7 keeps its right edge, 704 + 1 = 705; the other three keep their left one. Fourteen
// characters of 8 px and the spare pixel make 113. With two lines the longer one counts, 11 * 8 +
// 1 = 89, and the height stays 17 all the same.
INSTANTIATE_TEST_SUITE_P(Cases, AutoSize,
                         ::testing::Values(AutoSizeCase{"QRLabel9", "", 8, 1, 17},
                                           AutoSizeCase{"QRLabel7", "", 704, 1, 17},
                                           AutoSizeCase{"QRLabel12", "Bairro: Centro", 304, 113, 17},
                                           AutoSizeCase{"QRLabel10", "a\rlonger line", 8, 89, 17}));

TEST_F(TQRLabelTest, AnEmptyAutoSizedLabelPrintsOnlyItsBox) {
    Label("QRLabel9").SetCaption("");
    const Page page = PrintLabel("QRLabel9");
    // The box keeps the one spare pixel, 2.65 tenths, and no run is drawn for the empty text.
    ASSERT_EQ(page.ops.size(), 1u);
    const auto fill = std::get<FillRect>(page.ops[0]);
    EXPECT_NEAR(fill.rect.width, DesignPixelsToTenths(1), 1e-9);
}

struct CentredCase {
    int chars;  // Courier New 10 pt: the label becomes 8 n + 1 px wide
    int left;
    friend void PrintTo(const CentredCase& c, std::ostream* os) { *os << c.chars << " characters"; }
};

class CentredAutoSize : public ::testing::TestWithParam<CentredCase>, private testing::WithApp {};

// The left edge moves by half the change of width, truncated toward zero.
TEST_P(CentredAutoSize, MovesByHalfTheChange) {
    TQRLabel label("Centred");
    label.SetBounds(100, 0, 50, 17);
    label.SetFont(ReportFont{"Courier New", 10});
    label.Alignment = TAlignment::taCenter;
    // The box must still be 50 px wide here. Had setting the font shrunk it to the empty caption's
    // 1 px, five characters would move the left edge by (1 - 41) / 2 = -20 to 80, not to 104.
    label.SetCaption(std::string(static_cast<std::size_t>(GetParam().chars), 'c'));
    EXPECT_EQ(label.Width(), 8 * GetParam().chars + 1);
    EXPECT_EQ(label.Left(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, CentredAutoSize,
                         ::testing::Values(CentredCase{0, 124},    // 49 / 2
                                           CentredCase{5, 104},    // 9 / 2
                                           CentredCase{7, 97},     // -7 / 2
                                           CentredCase{6, 100}));  // -(-1 / 2) = 0

TEST(TQRLabelHeight, RaisedToOneLinePlusOnePixelNeverLowered) {
    testing::App();
    TQRLabel low("Low");
    // 5 px is lower than a line of this font, so the first caption has to raise the height.
    low.SetBounds(0, 0, 50, 5);
    low.SetFont(ReportFont{"Courier New", 10});
    low.SetCaption("x");
    EXPECT_EQ(low.Height(), 16);  // 11 + 4 + 1
    low.SetCaption("");
    // A height once raised is not taken back when the caption is emptied.
    EXPECT_EQ(low.Height(), 16);
    TQRLabel high("High");
    high.SetBounds(0, 0, 50, 40);
    high.SetCaption("x");
    EXPECT_EQ(high.Height(), 40);
}

TEST_F(TQRLabelTest, ALongNameStaysOnOneLineAndRunsPastTheBand) {
    const std::string name(120, 'N');
    Label("QRLabel9").SetCaption(name);
    EXPECT_EQ(Label("QRLabel9").Lines(), std::vector<std::string>{name});
    // 120 characters of 8 px and the spare pixel: auto-size widens the box where a fixed one would
    // wrap.
    EXPECT_EQ(Label("QRLabel9").Width(), 961);
    Page page;
    PrintContext ctx{page, screen_, kBandLeft, kRecipientTop};
    // The whole band is printed because the order of label and frame counts: a later operation
    // paints over an earlier one.
    Band("QRSubDetail1").Print(ctx);
    const int run = RunIndex(page, name);
    ASSERT_GE(run, 0);
    // The band's right frame side is drawn after, so over, the name.
    const auto bars = OpsOf<FrameBar>(page);
    const double bandRight = kBandLeft + DesignPixelsToTenths(718);
    // Looks for the upright bar at the band's right edge. The width below 5 tenths keeps out a
    // horizontal bar that ends at the same place.
    int rightBar = -1;
    for (std::size_t i = 0; i < page.ops.size(); ++i)
        if (const auto* bar = std::get_if<FrameBar>(&page.ops[i]);
            bar && std::abs(bar->rect.right() - bandRight) < 1e-6 && bar->rect.width < 5)
            rightBar = static_cast<int>(i);
    EXPECT_GT(rightBar, run);
    // The name begins 8 px into the band and is 960 px long, so it ends at 968 px, past the band's
    // 718.
    EXPECT_GT(std::get<TextRun>(page.ops[static_cast<std::size_t>(run)]).x + DesignPixelsToTenths(960), bandRight);
}

TEST_F(TQRLabelTest, LetterheadLinesFitTheirBoxes) {
    for (const char* name : {"QRLabel1", "QRLabel2", "QRLabel3", "QRLabel4", "QRLabel6"}) {
        SCOPED_TRACE(name);
        const TQRLabel& label = Label(name);
        // The text and its spare pixel must fit, or the line would break and lose its end on
        // paper.
        EXPECT_LE(TextMeasure::Width(label.Font(), label.Caption()) + 1, label.Width());
        EXPECT_EQ(label.Lines().size(), 1u);
        EXPECT_EQ(PrintedLines(name), std::vector<std::string>{label.Caption()});
    }
    for (const char* name : {"QRLabel2", "QRLabel3", "QRLabel4"})
        EXPECT_LE(TextMeasure::Width(ReportFont{"Arial", 9}, Label(name).Caption()), 259) << name;
}

TEST_F(TQRLabelTest, AContactLineTooWideLosesItsEnd) {
    Label("QRLabel3").SetCaption("Fone: (41) 3333-4444          Fax: (41) 3333-4445");  // 260 px
    // One pixel over the 259 that fit. The line breaks after its last hyphen, and the rest, 4445,
    // is not printed.
    EXPECT_EQ(PrintedLines("QRLabel3"), std::vector<std::string>{"Fone: (41) 3333-4444          Fax: (41) 3333-"});
}

// QRLabel5 is drawn after QRLabel6, so its white box covers the strip where they overlap.
TEST_F(TQRLabelTest, MarcenariaCoversTheTopStripOfTavelo) {
    Page page;
    PrintContext ctx{page, screen_, kBandLeft, kTitleTop};
    Band("TitleBand1").Print(ctx);
    // RunIndex is a place among the page's operations, so the greater index is drawn later and
    // lies on top.
    const int tavelo = RunIndex(page, "T A V E L O");
    const int marcenaria = RunIndex(page, "M A R C E N A R I A");
    ASSERT_GE(tavelo, 0);
    ASSERT_GT(marcenaria, tavelo);
    // A label draws its box just before its text, so the operation in front of the run is its
    // fill.
    const auto& box5 = std::get<FillRect>(page.ops[static_cast<std::size_t>(marcenaria - 1)]).rect;
    EXPECT_NEAR(box5.bottom() - kTitleTop, 103.19, 0.005);    // 10.32 mm
    // The upper box ends at 39 px and this label starts at 36 px, so they share a strip of 3 px.
    EXPECT_NEAR(Label("QRLabel6").Size().top, 95.25, 0.005);  // 9.53 mm
    EXPECT_LT(tavelo, marcenaria - 1);
}

TEST_F(TQRLabelTest, ALongComplementHidesTheDistrictLine) {
    Label("QRLabel12").SetCaption("Bairro: Centro - CEP: 80000-000");
    Label("QRLabel11").SetCaption("Compl.: Sala 1234, Bloco B, Edificio Comercial");
    // 304 px is where the district label starts. Without an overlap the checks below would have
    // nothing to show.
    ASSERT_GE(Label("QRLabel11").Left() + Label("QRLabel11").Width(), 304);
    Page page;
    PrintContext ctx{page, screen_, kBandLeft, kRecipientTop};
    Band("QRSubDetail1").Print(ctx);
    const int district = RunIndex(page, "Bairro: Centro - CEP: 80000-000");
    const int complement = RunIndex(page, Label("QRLabel11").Caption());
    ASSERT_GE(district, 0);
    ASSERT_GT(complement, district);
    const auto& cover = std::get<FillRect>(page.ops[static_cast<std::size_t>(complement - 1)]).rect;
    const auto& run = std::get<TextRun>(page.ops[static_cast<std::size_t>(district)]);
    // The complement's box starts no further right than the district text and ends beyond its
    // first character's left edge, so it covers the beginning of that line, though not its topmost
    // pixel row.
    EXPECT_LE(cover.left, run.x);
    EXPECT_GT(cover.right(), run.x);
    EXPECT_NEAR(cover.top - Label("QRLabel12").Size().top - kRecipientTop, DesignPixelsToTenths(1),
                1e-9);  // 0.26 mm lower
}

// A label's layout waits until it is needed; whatever happens meanwhile, the label ends as one
// whose every caption was laid out at once.
TEST_F(TQRLabelTest, ALayoutThatWaitsEndsAsOneDoneAtOnce) {
    using Step = std::function<void(TQRLabel&)>;
    // Each maker returns a step that holds its value by copy, because the step runs long after the
    // maker's argument is gone.
    const auto caption = [](std::string text) -> Step { return [text](TQRLabel& l) { l.SetCaption(text); }; };
    const auto align = [](TAlignment a) -> Step { return [a](TQRLabel& l) { l.Alignment = a; }; };
    const auto size = [](int points) -> Step { return [points](TQRLabel& l) { l.FontSize = points; }; };
    const auto autoSize = [](bool on) -> Step { return [on](TQRLabel& l) { l.AutoSize = on; }; };
    const Step relayout = [](TQRLabel& l) { l.Relayout(); };
    const Step bounds = [](TQRLabel& l) { l.SetBounds(40, 10, 151, 9); };
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // c of the next part is one.
    const std::string longer =
        "Compl.: Sala 1234, Bloco B, Edif\xED"
        "cio Comercial";
    // Laying out just the last caption would not be enough, because the way there leaves traces.
    // Two changes of 1 px each move a centred label by 0, but one change of 2 px moves it by 1,
    // and a raised height is not lowered again. So the cases put changes of alignment, font size
    // and place between the captions.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"centred, growing and shrinking",
         {align(TAlignment::taCenter), caption("a"), caption(longer), caption("abc")}},
        {"centred, laid out again", {align(TAlignment::taCenter), caption("abcd"), relayout, caption("ab"), relayout}},
        {"right, the size changing", {align(TAlignment::taRightJustify), caption("12"), size(16), caption("123456")}},
        {"left, then right", {caption(longer), align(TAlignment::taRightJustify), caption("x")}},
        {"fixed, the size shrinking", {autoSize(false), size(20), caption("Fone"), size(8), caption(longer)}},
        {"placed anew between", {caption(longer), bounds, caption("a\rb")}},
        {"wrapped, then auto-sized", {autoSize(false), caption(longer + " " + longer), autoSize(true), relayout}},
        {"nothing but captions", {caption(""), caption("Fone: (41) 3333-4444\r"), caption(longer + "\r" + longer)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQRLabel atOnce("atOnce"), waiting("waiting");
        for (TQRLabel* label : {&atOnce, &waiting}) {
            label->SetFont(ReportFont{"Arial", 10, false, false, kBlack});
            // A height of 4 px is below one line, so the raising of the height is compared too.
            label->SetBounds(100, 20, 80, 4);
        }
        for (const Step& step : c.steps) {
            step(atOnce);
            atOnce.Lines();  // reading the lines lays the caption out now
            // The second label gets the same steps but is not asked for anything, so its layout
            // can wait until the comparisons below.
            step(waiting);
        }
        EXPECT_EQ(waiting.Lines(), atOnce.Lines());
        EXPECT_EQ(waiting.Size(), atOnce.Size());
        EXPECT_EQ(waiting.Left(), atOnce.Left());
        EXPECT_EQ(waiting.Width(), atOnce.Width());
        EXPECT_EQ(waiting.Height(), atOnce.Height());
        // Each label prints at the same place on a page of its own, so equal lists of operations
        // mean the same drawing in the same order.
        Page printedAtOnce, printedWaiting;
        PrintContext atOnceCtx{printedAtOnce, screen_, kBandLeft, kRecipientTop};
        PrintContext waitingCtx{printedWaiting, screen_, kBandLeft, kRecipientTop};
        atOnce.Print(atOnceCtx);
        waiting.Print(waitingCtx);
        EXPECT_EQ(printedWaiting.ops, printedAtOnce.ops);
    }
}

}  // namespace
}  // namespace tavelo::report
