#pragma once
// CCITT Group 4 (T.6) coding of 1-bit pictures, as /CCITTFaxDecode reads it with /K -1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo::report::pdf {

// A run of coded bits; pieces of one picture are joined bit to bit.
struct Group4Piece {
    std::string bytes;       // most significant bit first, the last byte padded with 0 bits
    std::uint64_t bits = 0;  // how many of them count
};

// Codes `rows` rows of `width` pixels (packed, most significant bit first, each row padded to a
// whole byte; a 0 bit is black). Each row is coded against the one before it; the first against
// `reference` (a row of the same packing, or empty for the imaginary white row a picture starts
// with). `last` closes the picture with the end-of-block code.
Group4Piece EncodeGroup4(std::string_view rows, int width, int rowCount, std::string_view reference, bool last);

// The pieces, in order, as one stream ending on a byte boundary.
std::string JoinGroup4Pieces(const std::vector<Group4Piece>& pieces);

// The whole picture as one stream.
std::string EncodeGroup4(std::string_view rows, int width, int rowCount);

}  // namespace tavelo::report::pdf
