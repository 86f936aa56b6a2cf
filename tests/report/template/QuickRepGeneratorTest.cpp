// Page generation: the page header on every page, each sub-detail once, the services area growing
// in 5 mm steps and continuing under the next page's header where its text was cut.
#include "ReportTemplateFixture.h"

#include "QuickRepGenerator.h"
#include "RichTextLayout.h"
#include "TQRSubDetail.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <sstream>

namespace tavelo::report {
namespace {

using testing::OpsOf;
using testing::ReportTemplateTest;

// Drives the generator page by page and reads the result back from the drawing operations of each
// page, not from pixels. The fixture puts text into the services area and collects the pages;
// helpers reduce a page to its band places or its text lines, which are compared with figures
// worked out in tenths of a millimetre. Further down, the layers beneath are tried alone: the line
// layout, with text that is whole or still arriving, and the services area's line store with its
// limit, its sharing and its paragraph rules. The reader of an arriving text borrows the test's
// string, which has to outlive it.
const double kBandWidth = DesignPixelsToTenths(718);
// A design pixel is 254 / 96 = 2.6458 tenths, so these are 240.77, 343.96 and 1785.94. The title
// band thus ends at 340.77 and the recipient block, from 341, at 684.96; the bands after them are
// expected at the whole tenths 341 and 685.
const double kTitle = DesignPixelsToTenths(91), kRecipient = DesignPixelsToTenths(130),
             kServices = DesignPixelsToTenths(675);

// An output device of any resolution and paper, drawing into a 1-pixel image.
class ImageDevice final : public OutputDevice {
public:
    explicit ImageDevice(double dpi, double paperHeight = 2970)
        : dpi_(dpi), paperHeight_(paperHeight), image_(1, 1, QImage::Format_RGB32) {
        // Qt keeps the resolution as whole dots per metre, so the half added before the cast
        // rounds it: 96 dpi gives 3779.53 and becomes 3780.
        image_.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
        image_.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
    }
    double Dpi() const override { return dpi_; }
    QPaintDevice* PaintDevice() const override { return &image_; }
    double PaperHeightTenths() const override { return paperHeight_; }

private:
    double dpi_;
    double paperHeight_;
    // Mutable because PaintDevice() is const but hands out a non-const pointer. The pointer is
    // valid only as long as this device.
    mutable QImage image_;
};

// Both in tenths of a millimetre, the top measured from the paper's upper edge.
struct BandPlace {
    double top, height;
};

// The bands of a page, from their white fills, in the order drawn.
std::vector<BandPlace> Bands(const Page& page) {
    std::vector<BandPlace> bands;
    // A band is told from the label boxes by its full width together with its left edge at 100.
    // The tolerance takes up floating-point error in the conversion from pixels.
    for (const FillRect& f : OpsOf<FillRect>(page))
        if (std::abs(f.rect.width - kBandWidth) < 1e-6 && std::abs(f.rect.left - 100) < 1e-6)
            bands.push_back({f.rect.top, f.rect.height});
    return bands;
}

// Labels are drawn as TextRun, so their captions do not get in here; the services text is drawn as
// TextBlock.
std::vector<std::string> BlockLines(const Page& page) {
    std::vector<std::string> lines;
    for (const TextBlock& block : OpsOf<TextBlock>(page))
        for (const TextBlockLine& line : block.lines) lines.push_back(line.text);
    return lines;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string w;
    for (const char c : text) {
        if (c == ' ' || c == '\r' || c == '\n') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    // The last word may have no separator after it and is then still in w.
    if (!w.empty()) words.push_back(w);
    return words;
}

class QuickRepGeneratorTest : public ReportTemplateTest {
protected:
    // Runs a generation to its end. The limit of 10000 pages turns a generator that never finishes
    // into a wrong page count instead of a hang. The generator is destroyed on return, which ends
    // the report's generating state.
    std::vector<Page> Pages(const OutputDevice& device) {
        std::vector<Page> pages;
        auto generator = Report().Generate(device);
        while (!generator->Finished() && pages.size() < 10000) pages.push_back(generator->NextPage());
        return pages;
    }
    std::vector<Page> Pages() { return Pages(screen_); }

    // One short paragraph a line.
    void AddLines(int count) {
        std::string text;
        // The last line gets no break, because AddLine appends one itself; another here would add
        // an empty paragraph.
        for (int i = 1; i <= count; ++i) text += "Linha " + std::to_string(i) + (i < count ? "\r\n" : "");
        Services().Lines.AddLine(text);
    }
    // Numbered words in paragraphs of 40 words: every word is unique.
    std::string AddWords(int count) {
        std::ostringstream text;
        // With a count divisible by 40 the text ends in a break, and the one from AddLine then
        // makes an empty last paragraph. Words() passes over it.
        for (int i = 1; i <= count; ++i) text << "palavra" << i << (i % 40 == 0 ? "\r\n" : " ");
        Services().Lines.AddLine(text.str());
        return text.str();
    }
};

TEST_F(QuickRepGeneratorTest, AShortTextMakesOnePageAtDesignHeights) {
    AddLines(3);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 1u);
    const auto bands = Bands(pages[0]);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_DOUBLE_EQ(bands[0].top, 100);
    EXPECT_DOUBLE_EQ(bands[1].top, 341);
    EXPECT_DOUBLE_EQ(bands[2].top, 685);
    EXPECT_DOUBLE_EQ(bands[0].height, kTitle);
    EXPECT_DOUBLE_EQ(bands[1].height, kRecipient);
    EXPECT_DOUBLE_EQ(bands[2].height, kServices);  // 68.5 to 247.09 mm
    EXPECT_EQ(BlockLines(pages[0]), (std::vector<std::string>{"Linha 1", "Linha 2", "Linha 3"}));
    EXPECT_EQ(pages[0].widthTenths, 2100);
    EXPECT_EQ(pages[0].heightTenths, 2970);
}

TEST_F(QuickRepGeneratorTest, TheFirstPageIsTheDesignPageWhenNothingGrows) {
    // Ten lines are well within the 47 that fit at the design height, so the services band takes
    // no growth step.
    AddLines(10);
    EXPECT_EQ(Pages().at(0), Report().DesignPage(screen_));
}

// The two vectors run in parallel, one entry a page.
struct GrowthCase {
    int lines;
    std::vector<int> linesPerPage;
    std::vector<int> growthSteps;  // of the services band, page by page
    friend void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.lines << " lines"; }
};

// The leading :: picks GoogleTest's namespace; plain testing finds the project's own helpers here.
class Growth : public QuickRepGeneratorTest, public ::testing::WithParamInterface<GrowthCase> {};

// At a pitch of 14 px (3.70 mm) the design area holds 47 lines; page 1 grows by at most 35 mm
// (56 lines), a later page by 70 mm (66 lines).
TEST_P(Growth, GrowsInStepsAndContinuesUnderThePageHeader) {
    const GrowthCase& c = GetParam();
    AddLines(c.lines);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), c.linesPerPage.size());
    // Carried over the pages, so that each page must open where the last one stopped: after 56
    // lines, page 2 has to begin with Linha 57.
    int printed = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const auto bands = Bands(pages[i]);
        const auto lines = BlockLines(pages[i]);
        EXPECT_EQ(static_cast<int>(lines.size()), c.linesPerPage[i]);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Linha " + std::to_string(printed + 1));
        printed += static_cast<int>(lines.size());
        ASSERT_EQ(bands.size(), i == 0 ? 3u : 2u);  // the recipient block is not repeated
        EXPECT_DOUBLE_EQ(bands[0].top, 100);
        const BandPlace services = bands.back();
        EXPECT_DOUBLE_EQ(services.top, i == 0 ? 685 : 341);
        // Page 1 has 2870 - 685 - 1785.94 = 399.06 tenths to spare, which is 7 whole steps of 50;
        // a later page has 743.06, which is 14.
        EXPECT_DOUBLE_EQ(services.height, kServices + 50.0 * c.growthSteps[i]);
        EXPECT_LE(services.top + services.height, 2870 + 1e-9);  // the body ends at 287.0 mm
    }
    EXPECT_EQ(printed, c.lines);
}

// The counts sit on the edges: 47 fills the design height, 48 needs a step, 56 is the most page 1
// holds and 57 sends one line on. In the longest case 56 + 3 * 66 = 254 lines fill four pages, and
// the 46 left need no growth.
INSTANTIATE_TEST_SUITE_P(Cases, Growth,
                         ::testing::Values(GrowthCase{1, {1}, {0}}, GrowthCase{47, {47}, {0}},
                                           GrowthCase{48, {48}, {1}}, GrowthCase{50, {50}, {2}},
                                           GrowthCase{56, {56}, {7}}, GrowthCase{57, {56, 1}, {7, 0}},
                                           GrowthCase{104, {56, 48}, {7, 1}},
                                           GrowthCase{300, {56, 66, 66, 66, 46}, {7, 14, 14, 14, 0}}));

TEST_F(QuickRepGeneratorTest, TheContinuedPartIsFramedLikeTheFirst) {
    AddLines(100);
    const auto pages = Pages();
    ASSERT_EQ(pages.size(), 2u);
    // One point, 1/72 inch, in tenths of a millimetre: 3.53, the thickness of a bar. Its lower
    // edge lies one tenth below the band's end, hence the + 1 - t below.
    const double t = 254.0 / 72.0;
    // Takes the horizontal bars, top sides as well as bottom ones; the vertical sides drop out by
    // their width.
    auto bottomBars = [&](const Page& page) {
        std::vector<double> tops;
        for (const FrameBar& bar : OpsOf<FrameBar>(page))
            if (std::abs(bar.rect.width - kBandWidth) < 1e-6) tops.push_back(bar.rect.top);
        return tops;
    };
    // Page 1: the title band's top and bottom, the recipient block's bottom, the grown services'
    // bottom. Page 2: the title band's top and bottom, and the services' bottom, no top side.
    const std::vector<double> page1 = bottomBars(pages[0]);
    ASSERT_EQ(page1.size(), 4u);
    // Of 100 lines, 56 stand on page 1, whose band has grown by 7 steps, the 350 here. The other
    // 44 fit the design height, so page 2 needs no such term.
    EXPECT_NEAR(page1[3], 685 + kServices + 350 + 1 - t, 1e-9);
    const std::vector<double> page2 = bottomBars(pages[1]);
    ASSERT_EQ(page2.size(), 3u);
    EXPECT_NEAR(page2[1], 100 + kTitle + 1 - t, 1e-9);
    EXPECT_NEAR(page2[2], 341 + kServices + 1 - t, 1e-9);
    // RunIndex gives -1 for a text that is not on the page. The recipient block is gone from page
    // 2, while the quote number in the title band is drawn again.
    EXPECT_EQ(testing::RunIndex(pages[1], "A/C"), -1);
    EXPECT_GE(testing::RunIndex(pages[1], Label("QRLabel7").Caption()), 0);
}

struct ResumeCase {
    int words;
    double dpi;
    friend void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.words << " words at " << c.dpi << " dpi"; }
};

class Resume : public QuickRepGeneratorTest, public ::testing::WithParamInterface<ResumeCase> {};

// Page by page the text resumes at the first character not drawn: every word once, in order.
TEST_P(Resume, EveryWordExactlyOnceInOrder) {
    const std::string text = AddWords(GetParam().words);
    const ImageDevice device(GetParam().dpi);
    const auto pages = Pages(device);
    std::string joined, spaced;
    for (const Page& page : pages)
        for (const std::string& line : BlockLines(page)) {
            // Joined bare, the lines must give back the paragraphs to the byte, blanks at line
            // ends included. The spaced copy is needed to compare words, as the end of a paragraph
            // would otherwise run into the next one: palavra40palavra41. It also shows up a word
            // broken in two.
            joined += line;
            spaced += line + " ";
        }
    std::string paragraphs;
    for (const std::string& p : Services().Paragraphs()) paragraphs += p;
    EXPECT_EQ(joined, paragraphs);
    EXPECT_EQ(Words(spaced), Words(text));
    // On a single page nothing would have been resumed, and the checks above would prove little.
    EXPECT_GT(pages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Resume,
                         ::testing::Values(ResumeCase{2000, 96}, ResumeCase{6000, 96}, ResumeCase{4000, 300},
                                           ResumeCase{4000, 600}));

TEST_F(QuickRepGeneratorTest, ALongParagraphBreaksAsIfLaidOutWhole) {
    std::string paragraph;
    // No line break is put in, so all 5000 words are one paragraph that runs over several pages.
    for (int i = 0; i < 5000; ++i) paragraph += "palavra" + std::to_string(i) + (i % 7 == 0 ? "-x " : " ");
    Services().Lines.AddLine(paragraph);
    std::string joined;
    for (const Page& page : Pages())
        for (const std::string& line : BlockLines(page)) {
            // 710 / 7 in whole numbers is 101 characters; the one more is for the blank that a
            // line keeps at its end.
            EXPECT_LE(line.size(), 710u / 7u + 1) << line;  // 7 px a character in Courier New 9 pt
            joined += line;
        }
    EXPECT_EQ(joined, paragraph);
}

TEST_F(QuickRepGeneratorTest, PageNumbersAndTitleAreSetAsPagesStart) {
    AddLines(200);
    auto generator = Report().Generate(screen_);
    // The report counts as generating from the call of Generate, before a page is drawn, until the
    // generator is destroyed by the reset below.
    EXPECT_TRUE(Report().Generating());
    EXPECT_EQ(Report().Function("REPORTTITLE")->Value, Report().ReportTitle());
    int page = 0;
    // Below zero, so that a first progress of 0 passes too.
    int progress = -1;
    while (!generator->Finished()) {
        generator->NextPage();
        EXPECT_EQ(Report().Function("PAGENUMBER")->Value, std::to_string(++page));
        EXPECT_EQ(Report().Function("COLUMNNUMBER")->Value, "1");
        EXPECT_GE(generator->Progress(), progress);
        progress = generator->Progress();
    }
    // 56 + 66 + 66 = 188 lines fill three pages, and the last 12 take a fourth.
    EXPECT_EQ(page, 4);
    EXPECT_EQ(generator->Progress(), 100);
    generator.reset();
    EXPECT_FALSE(Report().Generating());
}

TEST_F(QuickRepGeneratorTest, AnEmptyAreaPrintsItsBandOnce) {
    const auto pages = Pages();
    // With no line added there is no text block at all, yet the services band is drawn as the
    // third band.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(OpsOf<TextBlock>(pages[0]).empty());
    EXPECT_EQ(Bands(pages[0]).size(), 3u);
}

TEST_F(QuickRepGeneratorTest, OneEmptyLinePrintsAnEmptyLine) {
    // An empty line differs from no line: it stores a break, which makes one empty paragraph and
    // so a block with one line.
    Services().Lines.AddLine("");
    const auto blocks = OpsOf<TextBlock>(Pages().at(0));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].lines.size(), 1u);
}

// A shorter paper moves the bottom of the body up: 269.4 mm on Letter paper.
TEST_F(QuickRepGeneratorTest, TheBodyEndsTenMillimetresAboveThePaperEdge) {
    AddLines(120);
    const ImageDevice letter(96, 2794);
    const auto pages = Pages(letter);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0].heightTenths, 2794);
    EXPECT_DOUBLE_EQ(Bands(pages[0]).back().height, kServices + 200);  // 685 + 1785.94 + 4 steps <= 2694
    // On page 2, 2694 - 341 - 1785.94 leaves 567.06 tenths, which is 11 steps of 50.
    EXPECT_DOUBLE_EQ(Bands(pages[1]).back().height, kServices + 550);
}

// The counts include the title band, which stands on each page.
struct TallBandCase {
    const char* what;
    int recipientHeight;  // design pixels
    std::vector<std::size_t> bandsPerPage;
    friend void PrintTo(const TallBandCase& c, std::ostream* os) { *os << c.what; }
};

class TallBands : public QuickRepGeneratorTest, public ::testing::WithParamInterface<TallBandCase> {};

TEST_P(TallBands, StartANewPageOrPrintWhereTheyStand) {
    Report().Component<TQRSubDetail>("QRSubDetail1").SetSize(718, GetParam().recipientHeight);
    AddLines(5);
    const auto pages = Pages();
    std::vector<std::size_t> bands;
    for (const Page& page : pages) bands.push_back(Bands(page).size());
    EXPECT_EQ(bands, GetParam().bandsPerPage);
}

// With 200 px, which is 529.17 tenths, the services end near 2656, within 2870; with 400 px they
// would end near 3185. 1000 px is 2645.83, less than the body's 2770 but more than the 2529 below
// the title band. In the {2, 2} cases the title and recipient stand on page 1, the title and
// services on page 2.
INSTANTIATE_TEST_SUITE_P(Cases, TallBands,
                         ::testing::Values(TallBandCase{"a fifth of the body", 200, {3}},
                                           // Services no longer fit after it: they start page 2.
                                           TallBandCase{"two fifths of the body", 400, {2, 2}},
                                           // Higher than the whole body (277 mm): printed where it stands.
                                           TallBandCase{"higher than the body", 1100, {2, 2}},
                                           // Fits the body but not under a page header: printed on the fresh page.
                                           TallBandCase{"higher than a page under its header", 1000, {2, 2}}));

// Found by fuzzing the form resource: a band height beyond any size_t counted its lines with
// undefined behaviour.
TEST(RichTextLayoutLines, AnyHeightGivesACount) {
    testing::App();
    const ScreenDevice screen;
    const RichTextLayout layout("linha", ReportFont{"Courier New", 9}, 1800, screen);
    EXPECT_EQ(layout.LinesIn(0), 0u);
    EXPECT_EQ(layout.LinesIn(-5), 0u);
    // NaN compares false with everything, so a mere test for a height below zero would let it
    // through.
    EXPECT_EQ(layout.LinesIn(std::nan("")), 0u);
    EXPECT_GT(layout.LinesIn(1e300), std::size_t{1} << 40);
    // Converting a double too large for the integer type is undefined in C++, so huge heights and
    // infinity have to end at the same greatest count.
    EXPECT_EQ(layout.LinesIn(1e300), layout.LinesIn(std::numeric_limits<double>::infinity()));
}

// Bytes that come in piece by piece from a text held here.
std::shared_ptr<IncomingText> Incoming(const std::string& text, std::size_t room = 0,
                                       std::shared_future<void> rest = {}) {
    // The reader keeps a reference to text but a copy of the future. The piece at offset 0 is
    // delivered at once; later ones wait for rest if one was given, which lets a test hold a text
    // half read. room is the spare space behind the text, where a break can be added.
    return std::make_shared<IncomingText>(text.size(), room, [&text, rest](std::size_t offset, std::span<char> out) {
        if (offset != 0 && rest.valid()) rest.wait();
        std::copy_n(text.data() + offset, out.size(), out.data());
    });
}

std::vector<std::string> AllLines(RichTextLayout& layout) {
    std::vector<std::string> lines;
    // Asking for the greatest number of lines makes Ensure lay out the text to its end and return
    // the true count.
    for (std::size_t i = 0; i < layout.Ensure(std::numeric_limits<std::size_t>::max()); ++i)
        lines.emplace_back(layout.Line(i));
    return lines;
}

// Paragraphs long and short, empty ones and every kind of break, over several of the reader's
// pieces: the lines are those of the whole text.
TEST(RichTextLayoutLines, AnIncomingTextBreaksAsTheWholeOne) {
    testing::App();
    const ScreenDevice screen;
    std::string text;
    for (int i = 0; text.size() < 700000; ++i) {
        text += "palavra" + std::to_string(i) + (i % 11 == 0 ? "-x" : "");
        const char* breaks[] = {" ", " ", " ", "\r\n", "\n", "\r", "\r\n\r\n"};
        // Word 0 and each 997th after it end a paragraph. Of the others, each seventh picks its
        // break by (i / 7) % 7: word 21 takes entry 3, CR LF, and word 42 entry 6, which leaves an
        // empty paragraph. The rest are followed by a blank.
        text += i % 997 == 0 ? "\r\n" : breaks[i % 7 == 0 ? (i / 7) % 7 : 0];
    }
    const ReportFont font{"Courier New", 9};
    RichTextLayout whole(text, font, 1800, screen);
    RichTextLayout incoming(Incoming(text), font, 1800, screen);
    EXPECT_EQ(AllLines(incoming), AllLines(whole));
    EXPECT_EQ(incoming.TextSize(), text.size());
}

// The first lines of a text of one long paragraph are there while the rest is still to come.
TEST(RichTextLayoutLines, TheFirstLinesWaitNeitherForTheTextNorForTheirParagraph) {
    testing::App();
    const ScreenDevice screen;
    std::string paragraph;
    for (int i = 0; paragraph.size() < 2000000; ++i) paragraph += "palavra" + std::to_string(i) + " ";
    std::promise<void> release;
    RichTextLayout layout(Incoming(paragraph, 0, release.get_future().share()), ReportFont{"Courier New", 9}, 1800,
                          screen);
    // The reader is held after its first piece until release is set further down on this thread.
    // If Ensure needed the whole text or the paragraph's end, the test would hang here.
    EXPECT_GE(layout.Ensure(60), 60u);
    EXPECT_FALSE(layout.Complete());
    EXPECT_EQ(layout.Line(0).substr(0, 9), "palavra0 ");
    // Lets the reader go on before the locals are destroyed. The layout was declared after the
    // paragraph, so it goes first, while the borrowed text still exists.
    release.set_value();
}

TEST(TQRRichTextLines, AnIncomingTextWithRoomIsTakenAsItComes) {
    TQRRichText area("QRRichText1");
    const std::string memo(300000, 'm');
    auto incoming = Incoming(memo, TQRRichText::TLines::BreakLength);
    // Noted before the move, to show that the very same object is stored.
    const IncomingText* taken = incoming.get();
    EXPECT_TRUE(area.Lines.AddLine(std::move(incoming)));
    EXPECT_EQ(area.Lines.Shared().get(), taken);
    EXPECT_EQ(area.Lines.Text(), memo + "\r\n");
    EXPECT_TRUE(area.Lines.AddLine(Incoming(memo))) << "without room: as a copy";
    EXPECT_EQ(area.Lines.Text(), memo + "\r\n" + memo + "\r\n");
    TQRRichText limited("QRRichText2");
    // MaxLength - 1 and the break of 2 exceed the limit by one. The reader does nothing, because
    // only the length matters here.
    EXPECT_FALSE(limited.Lines.AddLine(
        std::make_shared<IncomingText>(TQRRichText::TLines::MaxLength - 1, 2, [](std::size_t, std::span<char>) {})));
    EXPECT_TRUE(limited.Lines.Text().empty()) << "nothing is half taken";
}

TEST(TQRRichTextLines, AddLineAppendsCarriageReturnAndLineFeed) {
    TQRRichText area("QRRichText1");
    EXPECT_TRUE(area.Lines.AddLine("a"));
    EXPECT_TRUE(area.Lines.AddLine(""));
    EXPECT_EQ(area.Lines.Text(), "a\r\n\r\n");
    // The last break ends the empty paragraph and does not open a third.
    EXPECT_EQ(area.Paragraphs(), (std::vector<std::string>{"a", ""}));
}

TEST(TQRRichTextLines, TakesNothingBeyondItsLimit) {
    TQRRichText area("QRRichText1");
    EXPECT_TRUE(area.Lines.AddLine(std::string(TQRRichText::TLines::MaxLength - 10, 'x')));
    // The text now takes MaxLength - 8 with its break, so 9 + 2 is refused, while 6 + 2 fills it
    // exactly.
    EXPECT_FALSE(area.Lines.AddLine(std::string(9, 'y')));
    EXPECT_EQ(area.Lines.Text().size(), TQRRichText::TLines::MaxLength - 8);
    EXPECT_TRUE(area.Lines.AddLine(std::string(6, 'z')));
}

// A moved text is taken without a copy, and a generation that holds the text keeps it as it was
// while the lines change.
TEST(TQRRichTextLines, MovedTextIsTakenAndHeldTextStaysAsItWas) {
    TQRRichText area("QRRichText1");
    std::string memo(100000, 'm');
    // Space for the break: without it the append could reallocate, and the address compared below
    // would change.
    memo.reserve(memo.size() + 2);
    const char* bytes = memo.data();
    EXPECT_TRUE(area.Lines.AddLine(std::move(memo)));
    EXPECT_EQ(area.Lines.Text().data(), bytes) << "taken as it is";
    EXPECT_EQ(area.Lines.Text(), std::string(100000, 'm') + "\r\n");

    const std::shared_ptr<const tavelo::IncomingText> held = area.Lines.Shared();
    // The text is shared with held at this point, so the new line must not be appended in place,
    // or the holder would see it grow.
    EXPECT_TRUE(area.Lines.AddLine(std::string("b")));
    EXPECT_EQ(held->Whole(), std::string(100000, 'm') + "\r\n");
    EXPECT_EQ(area.Lines.Text(), std::string(100000, 'm') + "\r\nb\r\n");
    const std::shared_ptr<const tavelo::IncomingText> again = area.Lines.Shared();
    area.Lines.Clear();
    // 100000 + 2 for the first line and 1 + 2 for the second; Clear drops the area's text but not
    // the holder's.
    EXPECT_EQ(again->Size(), 100000u + 5);
    EXPECT_TRUE(area.Lines.Text().empty());
    EXPECT_FALSE(area.Lines.AddLine(std::string(TQRRichText::TLines::MaxLength - 1, 'x')));
    EXPECT_TRUE(area.Lines.Text().empty()) << "nothing is half taken";
}

struct ParagraphCase {
    std::string text;
    std::vector<std::string> paragraphs;
    friend void PrintTo(const ParagraphCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }
};

class RichTextParagraphs : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(RichTextParagraphs, EndAtEveryKindOfLineBreak) {
    TQRRichText area("QRRichText1");
    // AddLine puts its own break behind the text, so the empty text becomes one empty paragraph,
    // and a text that already ends in a break gets an empty one at its end.
    area.Lines.AddLine(GetParam().text);
    EXPECT_EQ(area.Paragraphs(), GetParam().paragraphs);
}

// CR LF is one break, but LF CR is two, with an empty paragraph between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParagraphs,
    ::testing::Values(ParagraphCase{"", {""}}, ParagraphCase{"one", {"one"}}, ParagraphCase{"a\r\nb", {"a", "b"}},
                      ParagraphCase{"a\rb\nc", {"a", "b", "c"}}, ParagraphCase{"a\n\rb", {"a", "", "b"}},
                      ParagraphCase{"a\r\n\r\nb", {"a", "", "b"}}, ParagraphCase{"a\r\n", {"a", ""}}));

}  // namespace
}  // namespace tavelo::report
