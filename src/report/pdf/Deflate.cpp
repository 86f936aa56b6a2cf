/*
 * Compresses a whole buffer in one zlib call and turns zlib's error codes into exceptions.
 */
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
    // The worst-case size, so even incompressible data fits; compress2 then replaces it with the
    // length actually written.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                             static_cast<uLong>(data.size()), level);
    if (rc != Z_OK) Fail(rc);
    out.resize(size);
    return out;
}

}  // namespace tavelo::report::pdf
