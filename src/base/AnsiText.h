#pragma once
// Text is bytes: every caption, setting and field value is a Windows-1252 string. This is the one
// place where text written in UTF-8 (source files, the form resource) becomes those bytes.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavelo {

// The Unicode code point of a Windows-1252 byte. The five bytes that the code page leaves
// undefined map to the C1 control of the same value, as Windows itself maps them.
char32_t AnsiToUnicode(unsigned char byte) noexcept;

// The lower case of a Windows-1252 byte as Windows lowers that code page: A to Z, À to Þ but ×, and
// Š Œ Ž Ÿ (0x8A 0x8C 0x8E 0x9F); every other byte is itself.
unsigned char AnsiLower(unsigned char byte) noexcept;

// UTF-8 to Windows-1252; a character the code page lacks becomes '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// The program's own fixed texts, as Windows-1252 bytes.
namespace texts {
inline const std::string& MainFormCaption() {
    static const std::string s = Utf8ToAnsi("Orçamento Tavelo");
    return s;
}
inline const std::string& QuoteNumberPrefix() {
    static const std::string s = Utf8ToAnsi("ORÇAMENTO N°: ");
    return s;
}
inline const std::string& ReportTitle() {
    static const std::string s = Utf8ToAnsi("Relatório de Orçamento");
    return s;
}
}  // namespace texts

}  // namespace tavelo
