// Windows-1252 bytes: the program's fixed texts and the way to and from UTF-8.
#include "AnsiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AnsiText, FixedTextsAreWindows1252Bytes) {
    EXPECT_EQ(tavelo::texts::MainFormCaption(),
              "Or\xE7"
              "amento Tavelo");
    EXPECT_EQ(tavelo::texts::QuoteNumberPrefix(),
              "OR\xC7"
              "AMENTO N\xB0: ");
    EXPECT_EQ(tavelo::texts::ReportTitle(),
              "Relat\xF3rio de Or\xE7"
              "amento");
}

TEST(AnsiText, EveryByteSurvivesUtf8AndBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(tavelo::Utf8ToAnsi(tavelo::AnsiToUtf8(all)), all);
    EXPECT_EQ(tavelo::Utf8ToAnsi("\xFF\xFE"), "??");
}

}  // namespace
