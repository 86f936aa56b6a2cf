#pragma once
// The few file-system calls that the output file makes, one implementation a platform:
// NativeFilePosix.cpp and NativeFileWindows.cpp. Paths are the system's own; errors are the
// system's codes (errno, or GetLastError on Windows) or one of ours below, which ReasonText
// turns into its text.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavelo::native {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Reasons of our own, beside the system's codes (which are never negative).
inline constexpr int kForeignName = -2;  // another user's link or file in a folder open to all
inline constexpr int kBusy = -3;         // another program is rewriting the file
inline constexpr int kCancelled = -4;    // the thread's wait handler gave a slow write up
inline constexpr int kTooSlow = -5;      // a pipe or device used up kSlowTargetAllowance
// The time a pipe or device may keep a whole document waiting, over all its waits.
inline constexpr std::chrono::milliseconds kSlowTargetAllowance{60000};
// How long a write waits for a pipe's reader to take bytes before it gives up.
inline constexpr std::chrono::milliseconds kStall{10000};

enum class TargetKind {
    Missing,      // nothing there yet
    Regular,      // a file: replaced, or rewritten in place
    Other,        // a device or a pipe: written as the bytes come
    DanglingLink  // a symbolic link to nothing: the file it names is made
};

struct Target {
    TargetKind kind = TargetKind::Missing;
    Handle handle = kNoHandle;   // open for writing when it exists
    bool readable = false;       // the handle reads too
    bool otherNames = false;     // a file with hard links
    std::filesystem::path file;  // the file itself, every symbolic link followed
};

// A Windows-1252 path in the file system's own encoding, so the name on disk is the one typed.
std::filesystem::path SystemPath(std::string_view ansi);
// The absolute path that a path names, as Windows-1252 text for messages.
std::string FullPath(const std::filesystem::path& path);

// Opens what `path` names for writing, never waiting (a pipe without a reader is an error) and
// never creating or truncating it. In a folder that every user may write to (sticky, such as
// the system's temporary folder) a link or file is used only when it is the user's own or the
// folder owner's, whatever the kernel's settings: kForeignName otherwise. Returns 0 or the error.
int OpenTarget(const std::filesystem::path& path, Target& target);

// A file for the new bytes in `folder`. It is unnamed where the system allows it, or deleted
// by the system when the process ends, so that nothing is left if the process dies; otherwise
// it is named, held under a lock while it lives, and removed when the process is ended by a
// signal or the session ends. Before it is made, the temporary files of earlier runs that no
// live process holds are removed from `folder`.
struct Temp {
    Handle handle = kNoHandle;
    std::filesystem::path name;  // empty when unnamed
    std::filesystem::path folder;
    bool deleteOnClose = false;  // the system removes it unless it is installed
};
int CreateTemp(const std::filesystem::path& folder, Temp& temp);
// Makes the temporary file the target's file, with the permissions the target has (or a new
// file's), replacing what was there; closes both.
int Install(Temp& temp, Target& target, bool replacing);
void Remove(Temp& temp) noexcept;
// Tests only: named temporary files even where unnamed ones are possible.
void AllowUnnamedTemps(bool allow);

// All of `bytes`. A slow reader of a pipe is waited for a while, not for ever: ETIMEDOUT
// (ERROR_TIMEOUT on Windows) when it takes nothing for kStall, kTooSlow once the waits have used up
// `waitLeft` (which they count down). While waiting, the thread's wait handler is asked every
// few tenths of a second (Waiting.h): kCancelled when it gives up. A pipe's or device's writes
// are given `waitLeft`; without it the handle is a file's, whose writes do not wait (Windows
// makes them as they are).
int WriteAll(Handle handle, std::string_view bytes, std::chrono::milliseconds* waitLeft = nullptr);
// `bytes` at `offset` of a file; `written` tells how many reached it, also on an error.
int WriteAt(Handle handle, std::uint64_t offset, std::string_view bytes, std::size_t& written);
// The whole content of a file that was opened for reading too.
int ReadBack(Handle handle, std::string& bytes);
int FileSize(Handle handle, std::uint64_t& size);
// Makes sure the disk holds room for a file of `size` bytes without changing a byte of it;
// `reserved` is false where the system cannot say (then only writing tells).
int Reserve(Handle handle, std::uint64_t size, bool& reserved);
// Sets the file's length.
int Resize(Handle handle, std::uint64_t size);
// Holds the file against other copies of the program rewriting it, until it is closed; waits a
// short while for one that is at it, then kBusy.
int LockForRewrite(Handle handle);
int Sync(Handle handle);
int Close(Handle& handle);

// The disk or the user's quota is full.
bool NoRoom(int error);
// The folder does not let us make a file.
bool Refused(int error);
std::string ReasonText(int error);
// The text of one of our own codes above; empty for a system's code.
std::string OwnReasonText(int error);

// The calls to the system, by kind, for tests that make one of them fail.
enum class Call : unsigned char {
    Inspect,  // a file's or a link's details
    Open,     // an existing file or folder
    Create,   // a new file
    Mode,     // a file's permissions
    List,     // a folder's names
    Lock,
    Reserve,
    Write,
    Read,
    Resize,
    Sync,
    Link,  // a second name for a file
    Rename,
    Remove,
    Thread,  // a thread of its own for a pipe's or device's writes (Windows)
    Close,
};
inline constexpr int kCallKinds = static_cast<int>(Call::Close) + 1;
const char* CallName(Call call);
// Asked before each call: 0 lets it run, an error makes it fail with that error (a close is
// made all the same, as the system does). Tests and fuzzing only; none by default.
using FaultHook = int (*)(Call call, void* context);
void SetFaultHook(FaultHook hook, void* context) noexcept;
namespace detail {
// The hook's answer for the next call (0 without a hook).
int FaultFor(Call call) noexcept;
}  // namespace detail

}  // namespace tavelo::native
