#include "Deflate.h"

#include <zlib.h>

#include <new>
#include <stdexcept>

namespace tavelo::report::pdf {
namespace {

[[noreturn]] void Fail(int rc) {
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    throw std::runtime_error("zlib compression failed");
}

}  // namespace

std::string Deflate(std::string_view data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                             static_cast<uLong>(data.size()), level);
    if (rc != Z_OK) Fail(rc);
    out.resize(size);
    return out;
}

DeflateChunk DeflatePiece(std::string_view data, int level, bool last) {
    z_stream z{};
    int rc = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);  // raw: no header
    if (rc != Z_OK) Fail(rc);
    DeflateChunk piece;
    piece.data.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(piece.data.data());
    z.avail_out = static_cast<uInt>(piece.data.size());
    // A sync flush ends the piece on a byte boundary, so the next piece can follow it directly.
    rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
    piece.data.resize(z.total_out);
    deflateEnd(&z);
    if (!done) Fail(rc);
    piece.adler = adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    piece.length = data.size();
    return piece;
}

std::string JoinDeflatePieces(const std::vector<DeflateChunk>& pieces) {
    std::string out = "\x78\x5E";  // deflate, 32 KB window, a middle level
    uLong adler = 1;
    for (const DeflateChunk& p : pieces) {
        out += p.data;
        adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.length));
    }
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
    return out;
}

}  // namespace tavelo::report::pdf
