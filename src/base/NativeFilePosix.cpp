#include "NativeFile.h"

#include "AnsiText.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavelo::native {
namespace {

namespace fs = std::filesystem;

// How long a write waits for a pipe's reader to take bytes before it gives up.
constexpr int kStallMs = 10000;

std::atomic<bool> unnamedAllowed{true};

// Named temporary files, removed by the handler of the signals that end a process.
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
Slot slots[8];
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[NSIG];
std::atomic<bool> handling[NSIG];

void RemoveNamedTemps(int sig) {
    for (Slot& slot : slots)
        if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
    ::sigaction(sig, &previous[sig], nullptr);
    handling[sig].store(false);
    ::raise(sig);
}

void InstallHandlers() {
    for (const int sig : kSignals) {
        if (handling[sig].exchange(true)) continue;
        struct sigaction current {};
        ::sigaction(sig, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;  // an ignored signal does not end us
        struct sigaction ours {};
        ours.sa_handler = RemoveNamedTemps;
        sigemptyset(&ours.sa_mask);
        ::sigaction(sig, &ours, &previous[sig]);
    }
}

Slot* Register(const fs::path& name) {
    const std::string& s = name.native();
    if (s.size() >= PATH_MAX) return nullptr;
    InstallHandlers();
    for (Slot& slot : slots) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path, s.c_str(), s.size() + 1);
        slot.used.store(true, std::memory_order_release);
        return &slot;
    }
    return nullptr;
}

void Unregister(const fs::path& name) {
    for (Slot& slot : slots)
        if (slot.used.load() && name.native() == slot.path) slot.used.store(false);
}

// The process's current folder, also after it was removed (Linux still knows its path).
fs::path CurrentFolder() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec) return cwd;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/cwd", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string link(buf, static_cast<std::size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (link.size() > kDeleted.size() && link.ends_with(kDeleted)) link.resize(link.size() - kDeleted.size());
    return link;
}

mode_t NewFileMode(const Target& like) {
    struct stat st {};
    if (like.handle != kNoHandle && ::fstat(static_cast<int>(like.handle), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string RandomName() {
    static std::mt19937_64 rng{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".tavelo-pdf-%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    return name;
}

bool UnnamedPossible() {
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    return proc && unnamedAllowed.load();
}

int SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;  // the file is in place; only its durability is not confirmed
    ::fsync(fd);
    ::close(fd);
    return 0;
}

}  // namespace

fs::path SystemPath(std::string_view ansi) { return fs::path(AnsiToUtf8(ansi)); }

std::string FullPath(const fs::path& given) {
    fs::path path = given;
    if (path.is_relative()) {
        const fs::path cwd = CurrentFolder();
        if (!cwd.empty()) path = cwd / path;
    }
    return Utf8ToAnsi(path.lexically_normal().native());
}

int OpenTarget(const fs::path& path, Target& target) {
    target = Target{};
    target.file = path;
    struct stat st {};
    const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return errno;
        target.kind = link ? TargetKind::DanglingLink : TargetKind::Missing;
        // A removed folder, the current one too, takes no new file.
        const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
        if (::stat(folder.c_str(), &st) != 0) return errno;
        return st.st_nlink == 0 ? ENOENT : 0;
    }
    target.handle = fd;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        Close(target.handle);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        target.kind = TargetKind::Other;
        return 0;
    }
    target.kind = TargetKind::Regular;
    target.otherNames = st.st_nlink > 1;
    if (link) {
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (ec) {
            Close(target.handle);
            return ec.value();
        }
        target.file = real;
    }
    // Writes to a file never wait; the flag only matters for pipes and devices.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

int CreateThrough(const fs::path& path, Handle& handle) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
}

int CreateTemp(const fs::path& folder, const Target& like, Temp& temp) {
    temp = Temp{};
    temp.folder = folder;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    const mode_t mode = NewFileMode(like);
    int fd = -1;
    if (UnnamedPossible()) {
        fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // Only a file system without unnamed files falls back; every other refusal is the answer.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    if (fd < 0) {
        std::string name = (where / ".tavelo-pdf-XXXXXX").native();
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return errno;
        temp.name = name;
        Register(temp.name);
    }
    temp.handle = fd;
    ::fchmod(fd, mode);
    return 0;
}

int Install(Temp& temp, const fs::path& file, bool replacing) {
    int error = 0;
    if (temp.name.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(temp.handle);
        if (!replacing && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            Close(temp.handle);
            return SyncFolder(temp.folder);
        }
        if (!replacing && errno != EEXIST) {
            error = errno;
            Remove(temp);
            return error;
        }
        // Linked under a name of its own first, then renamed over the old file in one step.
        for (int attempt = 0;; ++attempt) {
            const fs::path name = (temp.folder.empty() ? fs::path(".") : temp.folder) / RandomName();
            Register(name);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp.name = name;
                break;
            }
            Unregister(name);
            if (errno != EEXIST || attempt == 100) {
                error = errno;
                Remove(temp);
                return error;
            }
        }
    }
    Close(temp.handle);
    if (std::rename(temp.name.c_str(), file.c_str()) != 0) {
        error = errno;
        Remove(temp);
        return error;
    }
    Unregister(temp.name);
    temp.name.clear();
    return SyncFolder(temp.folder);
}

void Remove(Temp& temp) noexcept {
    Close(temp.handle);
    if (!temp.name.empty()) {
        ::unlink(temp.name.c_str());
        Unregister(temp.name);
        temp.name.clear();
    }
}

void AllowUnnamedTemps(bool allow) { unnamedAllowed.store(allow); }

int WriteAll(Handle handle, std::string_view bytes) {
    const int fd = static_cast<int>(handle);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return EIO;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, kStallMs);
        if (ready == 0) return ETIMEDOUT;
        if (ready < 0 && errno != EINTR) return errno;
    }
    return 0;
}

int ReadBack(Handle handle, std::string& bytes) {
    const int fd = static_cast<int>(handle);
    bytes.clear();
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        bytes.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

int Sync(Handle handle) { return ::fsync(static_cast<int>(handle)) == 0 || errno == EINVAL ? 0 : errno; }

int Truncate(Handle handle) {
    const int fd = static_cast<int>(handle);
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return errno;
    return 0;
}

bool RoomFor(Handle handle, std::uint64_t size) {
    struct stat st {};
    struct statvfs vfs {};
    const int fd = static_cast<int>(handle);
    if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &vfs) != 0) return true;  // the writes will tell
    const std::uint64_t free = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
    return free + std::uint64_t(st.st_blocks) * 512 >= size;
}

int Close(Handle& handle) {
    if (handle == kNoHandle) return 0;
    const int fd = static_cast<int>(handle);
    handle = kNoHandle;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

bool NoRoom(int error) { return error == ENOSPC || error == EDQUOT; }
int NoRoomError() { return ENOSPC; }
bool Refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }
std::string ReasonText(int error) { return std::generic_category().message(error); }

}  // namespace tavelo::native
