#pragma once
// The prepared-report file ("Save report" / "Load report"): the generated pages exactly as they
// were made, so that a loaded file shows and prints the same pages. A binary format of our own:
//
//   header   8-byte magic "TQRP\r\n\x1A\n", u16 version (1), u16 flags (0), u32 page count
//   page     f64 width, f64 height (tenths of a millimetre), u32 op count, ops
//   op       u8 kind (0 fill, 1 frame bar, 2 line, 3 text run, 4 text block), then its fields
//   font     string family, i32 point size, u8 style (1 bold, 2 italic), u32 colour 0xRRGGBB
//   string   u32 byte length, Windows-1252 bytes
//   trailer  u32 CRC-32 of every byte before it
//
// Integers are little-endian, reals IEEE-754 doubles in little-endian byte order. A file is
// outside input: the reader checks every count and length against the bytes that remain.
#include "PageModel.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavelo::report {

inline constexpr std::uint16_t kQrpVersion = 1;
// Larger files are refused before they are read.
inline constexpr std::size_t kQrpMaxFileBytes = std::size_t{256} << 20;

// The trailer: CRC-32 (as zlib computes it) of the bytes before it.
std::uint32_t QrpChecksum(std::string_view bytes);

std::string EncodeQrp(const std::vector<Page>& pages);

// Throws Exception naming what is wrong: not such a file, a newer version, or damaged.
std::vector<Page> DecodeQrp(std::string_view bytes);

// Writes through the output file, as the PDF is written: the old file stays until the new one is
// complete. Throws EFCreateError when the file cannot be made or written.
void SaveQrpFile(const QString& path, const std::vector<Page>& pages);

// Throws Exception "File does not exist" for a missing file, and a message naming the file for
// one that cannot be read or is not a sound prepared-report file.
std::vector<Page> LoadQrpFile(const QString& path);

}  // namespace tavelo::report
