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
// `count[r]` of them, followed by three times the width, with `kGroup4ChangesSlack` ints to spare
// past those. Each row has the room it was given, so a band keeps what its rows hold, not room
// for every pixel of every row to change.
constexpr std::size_t kGroup4ChangesSlack = 8;
struct Group4Rows {
    int width = 0, rows = 0;
    std::vector<int> at;
    std::vector<std::size_t> start;  // row r's first change in `at`
    std::vector<int> room, count;    // the changes row r has room for, and holds
    std::size_t used = 0;            // of `at`
    // `rows` white rows of `width` pixels, each with room for no change.
    void Reset(int width, int rows);
    // Room for `changes` changes in row r, which is left white: past the rows' room so far (what
    // is kept for them grows only to what a band has needed). Rows given room in order lie in order.
    void MakeRoom(int r, int changes) {
        const auto i = static_cast<std::size_t>(r);
        start[i] = used;
        room[i] = changes;
        count[i] = 0;
        used += static_cast<std::size_t>(changes) + 3 + kGroup4ChangesSlack;
        if (at.size() < used) at.resize(used);  // grows by half or more: a band's room settles
        End(r);
    }
    int* Row(int r) { return at.data() + start[static_cast<std::size_t>(r)]; }
    const int* Row(int r) const { return at.data() + start[static_cast<std::size_t>(r)]; }
    // Row r from packed bits (as EncodeGroup4 reads them), or from ink words (1 is ink, the
    // first pixel in the top bit) `step` words apart; given more room when it has too little.
    void FromBits(int r, const unsigned char* bits);
    void FromInk(int r, const std::uint64_t* ink, std::size_t step);
    // The three ends after row r's `count[r]` changes.
    void End(int r) {
        int* end = Row(r) + count[static_cast<std::size_t>(r)];
        end[0] = end[1] = end[2] = width;
    }
};

// The same stream as coding the rows' bits: the first row, when `firstIsReference`, is only
// the row the second is coded against.
Group4Piece EncodeGroup4(const Group4Rows& rows, bool firstIsReference, bool last);

// The pieces, in order, as one stream ending on a byte boundary.
std::string JoinGroup4Pieces(const std::vector<Group4Piece>& pieces);

// The whole picture as one stream.
std::string EncodeGroup4(std::string_view rows, int width, int rowCount);

}  // namespace tavelo::report::pdf
