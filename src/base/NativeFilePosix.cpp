#include "NativeFile.h"

#include "AnsiText.h"
#include "Waiting.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo::native {
namespace {

namespace fs = std::filesystem;

// How long a rewrite in place waits for another copy of the program to finish its own.
constexpr int kLockWaitMs = 2000;
constexpr char kTempPrefix[] = ".tavelo-pdf-";

std::atomic<bool> unnamedAllowed{true};

// The system's calls, each asked of the fault hook first. An interrupted call is made again.
bool Fault(Call call) {
    const int error = detail::FaultFor(call);
    if (error == 0) return false;
    errno = error;
    return true;
}

template <typename F>
auto Sys(Call call, F f) -> decltype(f()) {
    for (;;) {
        if (Fault(call)) {
            if (errno == EINTR) continue;
            return -1;
        }
        const auto result = f();
        if (result == -1 && errno == EINTR) continue;
        return result;
    }
}

int Lstat(const fs::path& path, struct stat& st) {
    return Sys(Call::Inspect, [&] { return ::lstat(path.c_str(), &st); });
}
int Stat(const fs::path& path, struct stat& st) {
    return Sys(Call::Inspect, [&] { return ::stat(path.c_str(), &st); });
}
int Fstat(int fd, struct stat& st) {
    return Sys(Call::Inspect, [&] { return ::fstat(fd, &st); });
}
int OpenExisting(const fs::path& path, int flags) {
    return Sys(Call::Open, [&] { return ::open(path.c_str(), flags); });
}
int Flock(int fd, int how) {
    return Sys(Call::Lock, [&] { return ::flock(fd, how); });
}
int Fsync(int fd) {
    return Sys(Call::Sync, [&] { return ::fsync(fd); });
}
int CloseFd(int fd) {
    // The descriptor goes whatever close says; an interrupted close is not made again.
    const int error = detail::FaultFor(Call::Close);
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return error == EINTR ? 0 : error;
}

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

fs::path FolderOf(const fs::path& name) { return name.has_parent_path() ? name.parent_path() : fs::path("."); }

mode_t NewFileMode(const Target& like) {
    struct stat st {};
    if (like.handle != kNoHandle && Fstat(static_cast<int>(like.handle), st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string RandomName() {
    static std::mt19937_64 rng{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, "%s%012llx", kTempPrefix,
                  static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    return name;
}

bool UnnamedPossible() {
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    return proc && unnamedAllowed.load();
}

int SyncFolder(const fs::path& folder) {
    const int fd = OpenExisting(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;  // the file is in place; only its durability is not confirmed
    Fsync(fd);
    CloseFd(fd);
    return 0;
}

// The kernel's rule for links in a sticky folder that every user may write to (such as /tmp),
// applied to every name there, links and files alike, whatever fs.protected_symlinks says: only
// the user's own or the folder owner's is used.
int CheckOwner(const fs::path& name, const struct stat& entry) {
    struct stat folder {};
    if (Stat(FolderOf(name), folder) != 0) return errno;
    constexpr mode_t kOpenToAll = S_ISVTX | S_IWOTH;
    if ((folder.st_mode & kOpenToAll) != kOpenToAll) return 0;
    return entry.st_uid == ::geteuid() || entry.st_uid == folder.st_uid ? 0 : kForeignName;
}

// Follows `path` one link at a time, checking each name on the way: `file` becomes the last
// name, `st` its details; `exists` is false when nothing is there.
int Resolve(const fs::path& path, fs::path& file, struct stat& st, bool& exists, bool& linked) {
    file = path;
    linked = false;
    for (int hop = 0; hop < 40; ++hop) {
        if (Lstat(file, st) != 0) {
            if (errno != ENOENT) return errno;
            exists = false;
            return 0;
        }
        if (const int error = CheckOwner(file, st)) return error;
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return 0;
        }
        char buf[PATH_MAX];
        const ssize_t n = Sys(Call::Inspect, [&] { return ::readlink(file.c_str(), buf, sizeof buf); });
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) >= sizeof buf) return ENAMETOOLONG;
        const fs::path next(std::string(buf, static_cast<std::size_t>(n)));
        file = next.is_absolute() ? next : FolderOf(file) / next;
        linked = true;
    }
    return ELOOP;
}

// Removes the temporary files of earlier runs that nobody holds: a live one is under its
// run's lock. Only the user's own plain files are looked at; any failure leaves a file be.
void Sweep(const fs::path& folder) {
    DIR* dir = nullptr;
    if (!Fault(Call::List)) dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int at = ::dirfd(dir);
    const uid_t user = ::geteuid();
    for (;;) {
        if (Fault(Call::List)) break;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;
        const char* name = entry->d_name;
        if (std::strncmp(name, kTempPrefix, sizeof kTempPrefix - 1) != 0) continue;
        struct stat named {};
        if (Sys(Call::Inspect, [&] { return ::fstatat(at, name, &named, AT_SYMLINK_NOFOLLOW); }) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != user)
            continue;
        const int fd = Sys(Call::Open,
                           [&] { return ::openat(at, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
        if (fd < 0) continue;
        struct stat held {};
        if (Flock(fd, LOCK_EX | LOCK_NB) == 0 && Fstat(fd, held) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino && held.st_nlink > 0)
            Sys(Call::Remove, [&] { return ::unlinkat(at, name, 0); });
        CloseFd(fd);
    }
    ::closedir(dir);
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
    // A name that changes between the look and the opening is looked at again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path file;
        struct stat st {};
        bool exists = false, linked = false;
        if (const int error = Resolve(path, file, st, exists, linked)) return error;
        target.file = file;
        if (!exists) {
            target.kind = linked ? TargetKind::DanglingLink : TargetKind::Missing;
            // A removed folder, the current one too, takes no new file.
            struct stat folder {};
            if (Stat(FolderOf(file), folder) != 0) return errno;
            return folder.st_nlink == 0 ? ENOENT : 0;
        }
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        // A file opens for reading too where it may, so that a rewrite in place can put the old
        // document back; a pipe opened so would not need a reader.
        int fd = -1;
        bool readable = false;
        if (S_ISREG(st.st_mode)) {
            fd = OpenExisting(file, O_RDWR | kFlags);
            readable = fd >= 0;
        }
        if (fd < 0) fd = OpenExisting(file, O_WRONLY | kFlags);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOENT) continue;
            return errno;
        }
        struct stat opened {};
        if (Fstat(fd, opened) != 0) {
            const int error = errno;
            CloseFd(fd);
            return error;
        }
        if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            CloseFd(fd);
            continue;
        }
        target.handle = fd;
        if (!S_ISREG(opened.st_mode)) {
            target.kind = TargetKind::Other;
            return 0;
        }
        target.kind = TargetKind::Regular;
        target.readable = readable;
        target.otherNames = opened.st_nlink > 1;
        // Writes to a file never wait; the flag only matters for pipes and devices.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return 0;
    }
    return EAGAIN;
}

int CreateTemp(const fs::path& folder, Temp& temp) {
    temp = Temp{};
    temp.folder = folder;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    Sweep(where);
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = -1;
        if (UnnamedPossible()) {
            fd = Sys(Call::Create, [&] { return ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
            // Only a file system without unnamed files falls back; every other refusal is the answer.
            if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        }
        if (fd < 0) {
            std::string name = (where / kTempPrefix).native() + "XXXXXX";
            fd = Sys(Call::Create, [&] { return ::mkostemp(name.data(), O_CLOEXEC); });
            if (fd < 0) return errno;
            temp.name = name;
            Register(temp.name);
        }
        temp.handle = fd;
        // Held while it lives, so that a later run's sweep knows it is not stale. A named one
        // that a sweep took between its making and this lock is made again.
        Flock(fd, LOCK_EX);
        struct stat st {};
        if (!temp.name.empty() && Fstat(fd, st) == 0 && st.st_nlink == 0) {
            Remove(temp);
            temp.folder = folder;
            continue;
        }
        return 0;
    }
    return EEXIST;
}

int Install(Temp& temp, Target& target, bool replacing) {
    int error = 0;
    const mode_t mode = NewFileMode(target);
    Sys(Call::Mode, [&] { return ::fchmod(static_cast<int>(temp.handle), mode); });
    Close(target.handle);
    const fs::path& file = target.file;
    if (temp.name.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(temp.handle);
        const auto link = [&](const fs::path& name) {
            return Sys(Call::Link,
                       [&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW); });
        };
        if (!replacing && link(file) == 0) {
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
            if (link(name) == 0) {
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
    if (Sys(Call::Rename, [&] { return std::rename(temp.name.c_str(), file.c_str()); }) != 0) {
        error = errno;
        Remove(temp);
        return error;
    }
    Unregister(temp.name);
    temp.name.clear();
    Close(temp.handle);
    return SyncFolder(temp.folder);
}

void Remove(Temp& temp) noexcept {
    // Unlinked before it is let go, so that its lock still keeps a sweep off until it is gone.
    if (!temp.name.empty()) {
        Sys(Call::Remove, [&] { return ::unlink(temp.name.c_str()); });
        Unregister(temp.name);
        temp.name.clear();
    }
    Close(temp.handle);
}

void AllowUnnamedTemps(bool allow) { unnamedAllowed.store(allow); }

namespace {

// Waits until the pipe or device takes bytes again, in slices, so that the thread's own work
// (Cancel) is heard meanwhile. 0 once it is writable.
int AwaitWritable(int fd, std::chrono::milliseconds* waitLeft) {
    using std::chrono::milliseconds;
    milliseconds stalled{0};
    for (;;) {
        if (stalled >= kStall) return ETIMEDOUT;
        if (waitLeft != nullptr && *waitLeft <= milliseconds{0}) return kTooSlow;
        milliseconds slice{kWaitSliceMs};
        if (waitLeft != nullptr) slice = std::min(slice, *waitLeft);
        const auto start = std::chrono::steady_clock::now();
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(slice.count()));
        if (ready < 0 && errno != EINTR) return errno;
        const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        if (waitLeft != nullptr) *waitLeft -= waited;
        stalled += waited;
        if (!KeepWaiting()) return kCancelled;
        if (ready > 0) return 0;
    }
}

}  // namespace

int WriteAll(Handle handle, std::string_view bytes, std::chrono::milliseconds* waitLeft) {
    const int fd = static_cast<int>(handle);
    while (!bytes.empty()) {
        const ssize_t n = Sys(Call::Write, [&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return EIO;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        if (const int error = AwaitWritable(fd, waitLeft)) return error;
    }
    return 0;
}

int WriteAt(Handle handle, std::uint64_t offset, std::string_view bytes, std::size_t& written) {
    const int fd = static_cast<int>(handle);
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n = Sys(Call::Write, [&] {
            return ::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(offset + written));
        });
        if (n < 0) return errno;
        if (n == 0) return EIO;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int ReadBack(Handle handle, std::string& bytes) {
    const int fd = static_cast<int>(handle);
    bytes.clear();
    char buf[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = Sys(Call::Read, [&] { return ::pread(fd, buf, sizeof buf, at); });
        if (n < 0) return errno;
        if (n == 0) return 0;
        bytes.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

int FileSize(Handle handle, std::uint64_t& size) {
    struct stat st {};
    if (Fstat(static_cast<int>(handle), st) != 0) return errno;
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int Reserve(Handle handle, std::uint64_t size, bool& reserved) {
    reserved = true;
    if (size == 0) return 0;
    const int fd = static_cast<int>(handle);
    if (Sys(Call::Reserve, [&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)); }) == 0)
        return 0;
    reserved = false;
    return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

int Resize(Handle handle, std::uint64_t size) {
    const int fd = static_cast<int>(handle);
    return Sys(Call::Resize, [&] { return ::ftruncate(fd, static_cast<off_t>(size)); }) == 0 ? 0 : errno;
}

int LockForRewrite(Handle handle) {
    const int fd = static_cast<int>(handle);
    for (int waited = 0;; waited += 20) {
        if (Flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        // A file system without locks is rewritten all the same.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return 0;
        if (errno != EWOULDBLOCK) return errno;
        if (waited >= kLockWaitMs) return kBusy;
        ::usleep(20000);
    }
}

int Sync(Handle handle) { return Fsync(static_cast<int>(handle)) == 0 || errno == EINVAL ? 0 : errno; }

int Close(Handle& handle) {
    if (handle == kNoHandle) return 0;
    const int fd = static_cast<int>(handle);
    handle = kNoHandle;
    return CloseFd(fd);
}

bool NoRoom(int error) { return error == ENOSPC || error == EDQUOT; }
bool Refused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::string ReasonText(int error) {
    if (std::string own = OwnReasonText(error); !own.empty()) return own;
    return std::generic_category().message(error);
}

}  // namespace tavelo::native
