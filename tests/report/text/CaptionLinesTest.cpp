// How captions become lines: paragraphs at carriage returns, wrapping after blanks and hyphens.
#include "CaptionLines.h"
#include "QtApp.h"

namespace tavelo::report {
namespace {

using Lines = std::vector<std::string>;

struct ParagraphCase {
    const char* caption;
    Lines expected;
    friend void PrintTo(const ParagraphCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(std::string(c.caption));
    }
};

class Paragraphs : public ::testing::TestWithParam<ParagraphCase> {};

TEST_P(Paragraphs, SplitAtCarriageReturnsWithLineFeedsDeleted) {
    EXPECT_EQ(CaptionParagraphs(GetParam().caption), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Paragraphs,
                         ::testing::Values(ParagraphCase{"", {""}}, ParagraphCase{"abc", {"abc"}},
                                           ParagraphCase{"a\rb", {"a", "b"}}, ParagraphCase{"a\r", {"a", ""}},
                                           ParagraphCase{"\r", {"", ""}}, ParagraphCase{"a\r\nb\r\n", {"a", "b", ""}},
                                           ParagraphCase{"a\nb", {"ab"}}, ParagraphCase{"a\n\rb", {"a", "b"}}));

struct WrapCase {
    std::string paragraph;
    int fittingChars;  // Courier New 10 pt: 8 px a character; width = 8 n + 1
    Lines expected;
    friend void PrintTo(const WrapCase& c, std::ostream* os) {
        *os << ::testing::PrintToString(c.paragraph.substr(0, 20)) << " in " << c.fittingChars;
    }
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksAfterBlanksAndHyphens) {
    testing::App();
    const WrapCase& c = GetParam();
    const ReportFont courier{"Courier New", 10};
    EXPECT_EQ(CaptionLines(c.paragraph, courier, true, 8 * c.fittingChars + 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(WrapCase{"aaaa bbbb", 9, {"aaaa bbbb"}},         // a line of exactly the width fits
                      WrapCase{"aaaa bbbb", 8, {"aaaa ", "bbbb"}},     // the blank stays at the end
                      WrapCase{"well-known", 6, {"well-", "known"}},   // so does the hyphen
                      WrapCase{"abcdefghij xyz", 4, {"abcd", "xyz"}},  // a word too wide alone is cut
                      WrapCase{"ab abcdefghij xy", 4, {"ab ", "abcd", "xy"}}, WrapCase{"abcdefghij", 4, {"abcd"}},
                      WrapCase{"aa   bb", 4, {"aa  ", " bb"}}, WrapCase{"ab", 0, {""}},  // nothing fits: one empty line
                      WrapCase{"", 5, {""}}, WrapCase{"one\rtwo words", 5, {"one", "two ", "words"}},
                      WrapCase{std::string(87, 'x'), 87, {std::string(87, 'x')}},
                      WrapCase{std::string(88, 'x'), 87, {std::string(87, 'x')}}));

TEST(CaptionLinesTest, WithoutWrappingEachParagraphIsOneLine) {
    testing::App();
    EXPECT_EQ(CaptionLines("a long line\rb", ReportFont{}, false, 10), (Lines{"a long line", "b"}));
}

}  // namespace
}  // namespace tavelo::report
