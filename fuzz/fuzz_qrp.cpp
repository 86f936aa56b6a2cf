// The prepared-report reader on arbitrary bytes: it either refuses them with an Exception or
// returns pages that encode back to exactly the same bytes.
#include "Exceptions.h"
#include "QrpFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Decode(const std::string& bytes) {
    try {
        const auto pages = tavelo::report::DecodeQrp(bytes);
        if (tavelo::report::EncodeQrp(pages) != bytes) std::abort();
    } catch (const Exception&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Decode(bytes);
    // Again with a sound checksum, so that mutations reach the parser behind it.
    if (bytes.size() >= 4) {
        const std::uint32_t crc = tavelo::report::QrpChecksum(std::string_view(bytes).substr(0, bytes.size() - 4));
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        Decode(bytes);
    }
    return 0;
}
