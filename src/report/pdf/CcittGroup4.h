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

// A picture's rows as their changing elements instead of their bits: row r's changes rise from
// `Row(r)`, the first a change to black, then alternating, each at a pixel below the width;
// `count[r]` of them, followed by three times the width. Rows are `pitch` ints apart, room for
// any row with `kGroup4ChangesSlack` to spare.
constexpr std::size_t kGroup4ChangesSlack = 8;
struct Group4Rows {
    int width = 0, rows = 0;
    std::size_t pitch = 0;
    std::vector<int> at;
    std::vector<int> count;
    // Room for `rows` rows of `width` pixels; what it held is left as it is.
    void Reset(int width, int rows);
    int* Row(int r) { return at.data() + static_cast<std::size_t>(r) * pitch; }
    const int* Row(int r) const { return at.data() + static_cast<std::size_t>(r) * pitch; }
    // Row r from packed bits (as EncodeGroup4 reads them), or from ink words (1 is ink, the
    // first pixel in the top bit) `step` words apart.
    void FromBits(int r, const unsigned char* bits);
    void FromInk(int r, const std::uint64_t* ink, std::size_t step);
    // The three ends after row r's `count[r]` changes.
    void End(int r);
};

// The same stream as coding the rows' bits: the first row, when `firstIsReference`, is only
// the row the second is coded against.
Group4Piece EncodeGroup4(const Group4Rows& rows, bool firstIsReference, bool last);

// The pieces, in order, as one stream ending on a byte boundary.
std::string JoinGroup4Pieces(const std::vector<Group4Piece>& pieces);

// The whole picture as one stream.
std::string EncodeGroup4(std::string_view rows, int width, int rowCount);

}  // namespace tavelo::report::pdf
