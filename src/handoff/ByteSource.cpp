/*
 * Supplies bytes by offset from memory or from an open file, and turns a read that cannot be
 * filled into an Error. ReadBytes allocates a buffer and hands it to the Read of the concrete
 * source. FileSource::Open settles the size once, and later reads are checked against that size,
 * not against the file's current one.
 */
#include "ByteSource.h"

#include "AdtError.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavelo::adt {

namespace {

[[noreturn]] void ThrowShortRead(const std::string& what) {
    throw Error(kReadFailed, "The file could not be read. File: " + what);
}

// The platform's 64-bit seek and file status, in one place.
#ifdef _WIN32
int Seek64(std::FILE* f, std::uint64_t offset) { return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET); }
bool RegularFileSize(std::FILE* f, std::uint64_t& size) {
    struct _stat64 st {};
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFREG) == 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}
#else
int Seek64(std::FILE* f, std::uint64_t offset) { return fseeko(f, static_cast<off_t>(offset), SEEK_SET); }
bool RegularFileSize(std::FILE* f, std::uint64_t& size) {
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}
#endif

}  // namespace

std::vector<std::uint8_t> ByteSource::ReadBytes(std::uint64_t offset, std::size_t length) const {
    // Callers check against Size() first; this guard keeps a wrong caller from a huge allocation.
    if (offset > Size() || length > Size() - offset) ThrowShortRead("(past its end)");
    std::vector<std::uint8_t> bytes(length);
    Read(offset, bytes);
    return bytes;
}

void MemorySource::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) ThrowShortRead("(memory)");
    // An empty span may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

std::unique_ptr<FileSource> FileSource::Open(const std::string& path, OpenResult& result) {
    // Only regular files: opening a pipe or a device could block for ever.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Tested before `ec`, because a missing file may set the error code too. Other status errors
    // fall through and let fopen decide.
    if (status.type() == std::filesystem::file_type::not_found) {
        result = OpenResult::NotFound;
        return nullptr;
    }
    if (!ec && status.type() != std::filesystem::file_type::regular) {
        result = OpenResult::NotReadable;
        return nullptr;
    }
    // "rb" opens read-only and, on Windows, without denying others read or write access.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        // The file can vanish after the status check, so a missing path is told apart here as
        // well.
        result = errno == ENOENT || errno == ENOTDIR ? OpenResult::NotFound : OpenResult::NotReadable;
        return nullptr;
    }
    std::uint64_t size = 0;
    // Asked of the open handle, not the path, since the path may have come to name something else
    // in the meantime.
    if (!RegularFileSize(f, size)) {
        std::fclose(f);
        result = OpenResult::NotReadable;
        return nullptr;
    }
    result = OpenResult::Ok;
    // The constructor is private, which rules out std::make_unique. From here on the destructor
    // closes the file.
    return std::unique_ptr<FileSource>(new FileSource(f, size, path));
}

FileSource::~FileSource() { std::fclose(file_); }

void FileSource::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > size_ || out.size() > size_ - offset) ThrowShortRead(path_);
    if (out.empty()) return;
    // Held over both the seek and the read; otherwise another thread could move the position
    // between them.
    const std::lock_guard lock(mutex_);
    if (Seek64(file_, offset) != 0 || std::fread(out.data(), 1, out.size(), file_) != out.size()) ThrowShortRead(path_);
}

}  // namespace tavelo::adt
