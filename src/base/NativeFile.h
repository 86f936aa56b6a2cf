#pragma once
// The few file-system calls that the output file makes, one implementation a platform:
// NativeFilePosix.cpp and NativeFileWindows.cpp. Paths are the system's own; errors are the
// system's codes (errno, or GetLastError on Windows), which ReasonText turns into its text.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavelo::native {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

enum class TargetKind {
    Missing,      // nothing there yet
    Regular,      // a file: replaced, or rewritten in place
    Other,        // a device or a pipe: written as the bytes come
    DanglingLink  // a symbolic link to nothing: the file is made through it
};

struct Target {
    TargetKind kind = TargetKind::Missing;
    Handle handle = kNoHandle;   // open for writing when it exists
    bool otherNames = false;     // a file with hard links
    std::filesystem::path file;  // the file itself (a symbolic link followed)
};

// A Windows-1252 path in the file system's own encoding, so the name on disk is the one typed.
std::filesystem::path SystemPath(std::string_view ansi);
// The absolute path that a path names, as Windows-1252 text for messages.
std::string FullPath(const std::filesystem::path& path);

// Opens what `path` names for writing, never waiting (a pipe without a reader is an error) and
// never creating or truncating it. Returns 0 or the system's error.
int OpenTarget(const std::filesystem::path& path, Target& target);
// Creates the file a dangling link points to.
int CreateThrough(const std::filesystem::path& path, Handle& handle);

// A file for the new bytes in `folder`, with the permissions `like` has (or a new file's). It is
// unnamed where the system allows it, so that nothing is left if the process dies; otherwise it
// is named and removed when the process is ended by a signal or the session ends.
struct Temp {
    Handle handle = kNoHandle;
    std::filesystem::path name;  // empty when unnamed
    std::filesystem::path folder;
};
int CreateTemp(const std::filesystem::path& folder, const Target& like, Temp& temp);
// Makes the temporary file `file`, replacing what was there; closes it.
int Install(Temp& temp, const std::filesystem::path& file, bool replacing);
void Remove(Temp& temp) noexcept;
// Tests only: named temporary files even where unnamed ones are possible.
void AllowUnnamedTemps(bool allow);

// All of `bytes`; a slow reader of a pipe is waited for a while, not for ever.
int WriteAll(Handle handle, std::string_view bytes);
// The whole content of a file that was opened for reading too.
int ReadBack(Handle handle, std::string& bytes);
int Sync(Handle handle);
// Empties a file and writes from its start.
int Truncate(Handle handle);
int Close(Handle& handle);
// Whether the disk can take `size` bytes in place of the file's own.
bool RoomFor(Handle handle, std::uint64_t size);

// The disk or the user's quota is full.
bool NoRoom(int error);
int NoRoomError();
// The folder does not let us make a file.
bool Refused(int error);
std::string ReasonText(int error);

}  // namespace tavelo::native
