#pragma once
// The settings reader's text-to-integer conversion, as the VCL's ReadInteger converts.
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelo {

// Leading blanks, an optional sign, then decimal digits in the int32 range or a hex marker ("$",
// "x", "X", "0x", "0X") and at most 8 significant hex digits taken as a 32-bit pattern; nothing
// may follow. nullopt for any other text.
std::optional<std::int32_t> ParseIniInteger(std::string_view text) noexcept;

}  // namespace tavelo
