#include "OutputFile.h"

#include "Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavelo {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

[[noreturn]] void CannotCreate(const std::string& fullPath, int error) {
    throw EFCreateError("Cannot create file \"" + fullPath + "\". " + std::generic_category().message(error));
}

bool EndsWithSeparator(const std::string& path) {
#ifdef _WIN32
    if (!path.empty() && path.back() == '\\') return true;
#endif
    return !path.empty() && path.back() == '/';
}

std::string ParentOf(const std::string& fullPath) { return std::filesystem::path(fullPath).parent_path().string(); }

#ifdef _WIN32

int OpenExisting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }

// Exclusive: fails while another program holds the file open.
int OpenDirect(const std::string& path) {
    int fd = -1;
    _sopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
    return fd;
}

int CreateTemp(const std::string& folder, std::string& name) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "~tavelo-pdf-%u-%u.tmp", static_cast<unsigned>(GetCurrentProcessId()),
                      static_cast<unsigned>(GetTickCount() + attempt));
        name = (std::filesystem::path(folder) / suffix).string();
        int fd = -1;
        const errno_t rc =
            _sopen_s(&fd, name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYRW, _S_IREAD | _S_IWRITE);
        if (rc == 0) return fd;
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

bool SyncFile(int fd) { return _commit(fd) == 0; }
long long WriteSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int CloseFile(int fd) { return _close(fd); }
bool Replace(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
}
bool IsRegularOrMissing(const std::string& path, std::string& target) {
    target = path;
    struct _stat64 st {};
    return _stat64(path.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFREG;
}
void SetModeLike(int, const std::string&) {}

#else

int OpenExisting(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); }

int OpenDirect(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
}

int CreateTemp(const std::string& folder, std::string& name) {
    name = (std::filesystem::path(folder) / ".tavelo-pdf-XXXXXX").string();
    return ::mkostemp(name.data(), O_CLOEXEC);
}

bool SyncFile(int fd) { return ::fsync(fd) == 0; }
long long WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int CloseFile(int fd) { return ::close(fd); }
bool Replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

// A symbolic link is followed, so the file it names is replaced and the link stays.
bool IsRegularOrMissing(const std::string& path, std::string& target) {
    target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) {
        if (::stat(path.c_str(), &st) != 0) return false;  // a dangling link: written through
        std::error_code ec;
        const auto resolved = std::filesystem::canonical(path, ec);
        if (ec) return false;
        target = resolved.string();
    }
    return S_ISREG(st.st_mode);
}

// The new file gets the permissions the replaced one had, or those a newly created file gets.
void SetModeLike(int fd, const std::string& target) {
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
}

#endif

}  // namespace

std::string FullPathOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return path;
    return full.lexically_normal().string();
}

OutputFile::OutputFile(const std::string& path) : fullPath_(FullPathOf(path)) {
    buffer_.reserve(kBufferSize);
    const bool regular = !path.empty() && !EndsWithSeparator(path) && IsRegularOrMissing(path, target_);
    if (!regular) {
        fd_ = OpenDirect(path);
        if (fd_ < 0) CannotCreate(fullPath_, errno);
        return;
    }
    // The target is replaced only at the end, but whether it may be written is known now.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::path(target_), ec)) {
        const int probe = OpenExisting(target_);
        if (probe < 0) CannotCreate(fullPath_, errno);
        CloseFile(probe);
    }
    fd_ = CreateTemp(ParentOf(FullPathOf(target_)), temp_);
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        CannotCreate(fullPath_, error);
    }
    SetModeLike(fd_, target_);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Fail(int error) {
    Discard();
    CannotCreate(fullPath_, error);
}

void OutputFile::Write(std::string_view bytes) {
    if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fullPath_ + "\". The file is closed");
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() >= kBufferSize)
        WriteAll(bytes);
    else
        buffer_.append(bytes);
}

void OutputFile::Flush() {
    WriteAll(buffer_);
    buffer_.clear();
}

void OutputFile::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const long long n = WriteSome(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::Commit() {
    if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fullPath_ + "\". The file is closed");
    Flush();
    // Errors that the system reports only when the data reach the disk show up here.
    if (!temp_.empty() && !SyncFile(fd_)) Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (CloseFile(fd) != 0) {
        const int error = errno;
        Discard();
        CannotCreate(fullPath_, error);
    }
    if (!temp_.empty()) {
        if (!Replace(temp_, target_)) {
            const int error = errno;
            Discard();
            CannotCreate(fullPath_, error);
        }
        temp_.clear();
    }
}

void OutputFile::Discard() noexcept {
    if (fd_ >= 0) {
        CloseFile(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        std::remove(temp_.c_str());
        temp_.clear();
    }
    buffer_.clear();
}

}  // namespace tavelo
