#pragma once
// The compression stage of the PDF pipeline: zlib streams, as /FlateDecode reads them.
#include <string>
#include <string_view>

namespace tavelo::report::pdf {

// Level 1 to 9 (zlib's); the output depends only on the input and the level.
std::string Deflate(std::string_view data, int level = 6);

}  // namespace tavelo::report::pdf
