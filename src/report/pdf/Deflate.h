#pragma once
// The compression stage of the PDF pipeline: zlib streams, as /FlateDecode reads them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo::report::pdf {

// Level 1 to 9 (zlib's); the output depends only on the input and the level.
std::string Deflate(std::string_view data, int level = 6);

// One piece of a stream compressed in parallel: raw deflate data ending on a byte boundary
// (the final piece closes the stream) and the piece's checksum.
struct DeflateChunk {
    std::string data;
    unsigned long adler = 1;
    std::size_t length = 0;
};
DeflateChunk DeflatePiece(std::string_view data, int level, bool last);
// The pieces, in order, as one zlib stream; the last piece must have been made with `last`.
std::string JoinDeflatePieces(const std::vector<DeflateChunk>& pieces);

}  // namespace tavelo::report::pdf
