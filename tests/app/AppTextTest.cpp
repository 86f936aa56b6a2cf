// The application's text rules: program title, the error box's period, Windows-1252 bytes at the
// Qt boundary.
#include "AnsiText.h"
#include "Application.h"
#include "ErrorBox.h"
#include "QtText.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#undef AnsiLower  // the Windows headers' old name for CharLowerA
#endif

namespace {

struct Case {
    const char* input;
    const char* expected;
};

// The expected titles drop the directory and everything from the first dot of the file name, keep
// the first character as it is and lower the rest. So a leading 0x8A stays, while the same byte
// further on becomes 0x9A.
TEST(TitleFromProgramFile, FollowsTheProgramFileName) {
    // Literals are split after \xC7 and \xE7 because the letter A that follows is a hexadecimal
    // digit and would join the escape.
    const Case cases[] = {
        {"C:\\Tavelo\\OrcamentoTavelo.exe", "Orcamentotavelo"},
        {"/usr/local/bin/OrcamentoTavelo", "Orcamentotavelo"},
        {"ORCAMENTO.EXE", "Orcamento"},
        {"orcamentoTAVELO.exe", "orcamentotavelo"},
        {"Orcamento.Tavelo.exe", "Orcamento"},
        {"x", "x"},
        {"", ""},
        {"Or\xC7"
         "AMENTO.exe",
         "Or\xE7"
         "amento"},
        {"X\x8C\x8A\x8E\x9F\xC0.exe", "X\x9C\x9A\x9E\xFF\xE0"},  // XŒŠŽŸÀ: Xœšžÿà
        {"\x8A\xD7\xDE\xDF\xB5", "\x8A\xD7\xFE\xDF\xB5"},        // × ß µ stay
    };
    for (const Case& c : cases) EXPECT_EQ(tavelo::TitleFromProgramFile(c.input), c.expected) << c.input;
}

// Every byte against Windows' lower case of the code page, which is Unicode's simple lower case
// of each character where the code page has the result; on Windows also against the system's own.
TEST(AnsiLower, TheWholeCodePageLowersAsWindowsDoes) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const QString lower = tavelo::ToQString(std::string(1, static_cast<char>(byte))).toLower();
        const std::string back = tavelo::FromQString(lower);
        // A question mark coming back means that the code page lacks the lower-case character, so
        // the byte must stay as it is. The byte of the question mark itself takes the same way and
        // also expects itself.
        const unsigned char expected = back.size() == 1 && back != "?" ? static_cast<unsigned char>(back[0]) : byte;
        EXPECT_EQ(tavelo::AnsiLower(byte), expected) << "byte 0x" << std::hex << b;
#ifdef _WIN32
        wchar_t wide = 0;
        const char narrow = static_cast<char>(byte);
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &narrow, 1, &wide, 1), 1);
        CharLowerBuffW(&wide, 1);
        char system = 0;
        BOOL lossy = FALSE;
        // The flag stops Windows from putting a similar character in place of one the code page
        // lacks; such a case then sets lossy, and the byte is expected unchanged.
        WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &wide, 1, &system, 1, nullptr, &lossy);
        EXPECT_EQ(tavelo::AnsiLower(byte), lossy ? byte : static_cast<unsigned char>(system))
            << "byte 0x" << std::hex << b;
#endif
    }
    int lowered = 0;
    for (int b = 0; b < 256; ++b) lowered += tavelo::AnsiLower(static_cast<unsigned char>(b)) != b;
    // The 26 ASCII capitals, the 30 from 0xC0 to 0xDE without the multiplication sign 0xD7, and
    // the four at 0x8A, 0x8C, 0x8E and 0x9F.
    EXPECT_EQ(lowered, 26 + 30 + 4);
}

// The last byte decides: above the period's 0x2E one is added, otherwise the text stays. A hyphen
// (0x2D), a closing parenthesis (0x29) and a line feed stay, a colon (0x3A) gets one, and 0xE7
// does so only if bytes compare as unsigned. An empty text stays empty.
TEST(MessageWithPeriod, AppendsAfterCharactersAbovePeriod) {
    const Case cases[] = {
        {"Table1: Field 'Servico' not found", "Table1: Field 'Servico' not found."},
        {"done.", "done."},
        {"Cannot create file \"x\". (No such file)", "Cannot create file \"x\". (No such file)"},
        {"Wow!", "Wow!"},
        {"range -", "range -"},
        {"trailing blank ", "trailing blank "},
        {"line\r\n", "line\r\n"},
        {"digit 7", "digit 7."},
        {"colon:", "colon:."},
        {"question?", "question?."},
        {"", ""},
        {"ends in \xE7", "ends in \xE7."},
    };
    for (const Case& c : cases) EXPECT_EQ(tavelo::MessageWithPeriod(c.input), c.expected) << c.input;
}

TEST(ApplicationErrorText, NamesClassModulePlaceAndMessage) {
    EXPECT_EQ(tavelo::ApplicationErrorText("EResNotFound", "OrcamentoTavelo", "the creation of the main form",
                                           "Resource Orcamento not found"),
              "Exception EResNotFound in module OrcamentoTavelo at the creation of the main form.\n"
              "Resource Orcamento not found.");
}

// The string includes the zero byte, so both conversions must go by length and not stop at a
// terminator.
TEST(AnsiText, EveryByteSurvivesTheQtBoundary) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(tavelo::FromQString(tavelo::ToQString(all)), all);
    // Bytes 0x80 and 0x93 tell Windows-1252 from Latin-1, which has control characters there.
    EXPECT_EQ(tavelo::ToQString("\x80\x93\xB0"), QString::fromUtf8("\u20AC\u201C\u00B0"));
    EXPECT_EQ(tavelo::FromQString(QString::fromUtf8("\u4E2D")), "?");
}

}  // namespace
