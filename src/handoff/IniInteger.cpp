/*
 * Turns the text of a settings value into a 32-bit integer. ParseIniInteger strips blanks, sign
 * and hex marker from the front, then hands the whole remainder to ParseHex or ParseDecimal. Both
 * give an unsigned magnitude, or nullopt at the first foreign character, and the sign is applied
 * last.
 */
#include "IniInteger.h"

#include <cstddef>

namespace tavelo {

namespace {

int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> ParseHex(std::string_view digits) noexcept {
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        // Leading zeros don't count, so 00000000FF gives 255, while a ninth significant digit is
        // refused before the shift could push bits out at the top.
        if (value != 0 || digit != 0) ++significant;
        if (significant > 8) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Magnitudes up to 2^31, so that the most negative value can be written.
std::optional<std::uint32_t> ParseDecimal(std::string_view digits) noexcept {
    constexpr std::uint32_t kLimit = 2147483648u;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint32_t>(c - '0');
        // Tests value * 10 + digit against the limit without overflowing: after 214748364 an 8
        // passes, since 2147483640 / 10 is 214748364, but a 9 is refused.
        if (value > (kLimit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<std::int32_t> ParseIniInteger(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    std::string_view rest = text.substr(i);
    bool hex = false;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        hex = true;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.remove_prefix(2);
    }
    // Both parsers would return 0 for no digits, so a bare sign or marker must stop here.
    if (rest.empty()) return std::nullopt;

    const std::optional<std::uint32_t> magnitude = hex ? ParseHex(rest) : ParseDecimal(rest);
    if (!magnitude) return std::nullopt;
    if (!hex && !negative && *magnitude > 2147483647u) return std::nullopt;
    // Unsigned negation and the modular conversion give FFFFFFFF = -1 and -2147483648 alike.
    return static_cast<std::int32_t>(negative ? 0u - *magnitude : *magnitude);
}

}  // namespace tavelo
