#include "NativeFile.h"

#include "AnsiText.h"
#include "Waiting.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <thread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tavelo::native {
namespace {

namespace fs = std::filesystem;

HANDLE H(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle Of(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<Handle>(handle); }
int LastError() { return static_cast<int>(GetLastError()); }

constexpr wchar_t kTempPattern[] = L"~tavelo-pdf-*.tmp";

// Asks the fault hook about the next call; a failure it asks for becomes the last error.
bool Fault(Call call) {
    const int error = detail::FaultFor(call);
    if (error == 0) return false;
    SetLastError(static_cast<DWORD>(error));
    return true;
}

HANDLE Open(Call call, const fs::path& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (Fault(call)) return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

BOOL SetInformation(Call call, HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
    if (Fault(call)) return FALSE;
    return SetFileInformationByHandle(h, kind, info, size);
}

// Marks an open temporary file for deletion when its last handle closes, or takes the mark off.
BOOL DeleteOnClose(HANDLE h, bool on) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = on ? TRUE : FALSE;
    return SetInformation(Call::Remove, h, FileDispositionInfo, &info, sizeof info);
}

// The system's own name of a path (\??\C:\...), which a rename through a handle takes.
std::wstring NtPath(const fs::path& path) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(n < full.size() ? n : 0);
    if (full.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + full.substr(4);
    if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

// Removes the temporary files of earlier runs that nobody holds: a live run keeps its own open
// for reading and writing, so an opening that shares nothing fails.
void Sweep(const fs::path& where) {
    WIN32_FIND_DATAW found{};
    if (Fault(Call::List)) return;
    const HANDLE search = FindFirstFileW((where / kTempPattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const HANDLE h = Open(Call::Open, where / found.cFileName, DELETE, 0, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    } while (!Fault(Call::List) && FindNextFileW(search, &found));
    FindClose(search);
}

// Named temporary files, removed when the console asks the process to end or the session ends.
struct Slot {
    std::atomic<bool> used{false};
    wchar_t path[MAX_PATH + 1];
};
Slot slots[8];

void RemoveNamedTemps() {
    // Our handle lets others delete: the file goes when the process ends.
    for (Slot& slot : slots)
        if (slot.used.load(std::memory_order_acquire)) DeleteFileW(slot.path);
}

BOOL WINAPI OnConsoleEvent(DWORD) {
    RemoveNamedTemps();
    return FALSE;  // the default handling ends the process
}

// A hidden top-level window of its own thread: the session's end is announced to windows only.
LRESULT CALLBACK SessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENDSESSION && wParam) RemoveNamedTemps();
    return DefWindowProcW(window, message, wParam, lParam);
}

void WatchTheSession() {
    WNDCLASSW type{};
    type.lpfnWndProc = SessionWindowProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"TaveloOutputFileSession";
    RegisterClassW(&type);
    if (!CreateWindowExW(0, type.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, type.hInstance, nullptr))
        return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

void WatchForTheEnd() {
    static std::once_flag once;
    std::call_once(once, [] {
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
        std::thread(WatchTheSession).detach();
    });
}

void Register(const fs::path& name) {
    const std::wstring& s = name.native();
    if (s.size() > MAX_PATH) return;
    WatchForTheEnd();
    for (Slot& slot : slots) {
        if (slot.used.load()) continue;
        std::wmemcpy(slot.path, s.c_str(), s.size() + 1);
        slot.used.store(true, std::memory_order_release);
        return;
    }
}

void Unregister(const fs::path& name) {
    for (Slot& slot : slots)
        if (slot.used.load() && name.native() == slot.path) slot.used.store(false);
}

char UnicodeToAnsi(wchar_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int b = 0x80; b < 0xA0; ++b)
        if (AnsiToUnicode(static_cast<unsigned char>(b)) == static_cast<char32_t>(c)) return static_cast<char>(b);
    return '?';
}

}  // namespace

fs::path SystemPath(std::string_view ansi) {
    std::wstring wide;
    wide.reserve(ansi.size());
    for (const char c : ansi) wide.push_back(static_cast<wchar_t>(AnsiToUnicode(static_cast<unsigned char>(c))));
    return fs::path(wide);
}

std::string FullPath(const fs::path& given) {
    const std::wstring& path = given.native();
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size())
        full = path;
    else
        full.resize(n);
    std::string out;
    for (const wchar_t c : full) out.push_back(UnicodeToAnsi(c));
    return out;
}

int OpenTarget(const fs::path& path, Target& target) {
    target = Target{};
    target.file = path;
    // Exclusive, as the file is written: another program holding it open is an error now, and
    // no other copy of the program can rewrite it meanwhile. Reading too where allowed, so that
    // a rewrite in place can put the old document back.
    bool readable = true;
    HANDLE h = Open(Call::Open, path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        readable = false;
        h = Open(Call::Open, path, GENERIC_WRITE, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    }
    if (h == INVALID_HANDLE_VALUE) {
        const int error = LastError();
        if (error == ERROR_FILE_NOT_FOUND) return 0;
        return error;
    }
    target.handle = Of(h);
    if (GetFileType(h) != FILE_TYPE_DISK) {
        target.kind = TargetKind::Other;
        return 0;
    }
    target.kind = TargetKind::Regular;
    target.readable = readable;
    // Whether the file has other names decides the way: not knowing is an error.
    BY_HANDLE_FILE_INFORMATION info{};
    if (Fault(Call::Inspect) || !GetFileInformationByHandle(h, &info)) {
        const int error = LastError();
        Close(target.handle);
        return error;
    }
    target.otherNames = info.nNumberOfLinks > 1;
    return 0;
}

int CreateTemp(const fs::path& folder, Temp& temp) {
    temp = Temp{};
    temp.folder = folder;
    const fs::path where = folder.empty() ? fs::path(L".") : folder;
    Sweep(where);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        std::swprintf(name, 64, L"~tavelo-pdf-%lu-%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetTickCount() + attempt));
        const fs::path path = where / name;
        // Shared for deleting only (the end-of-session handler's fallback): a sweep, which
        // asks for no sharing at all, knows it is live. Deleted by the system when the
        // process ends unless it is installed.
        const HANDLE h = Open(Call::Create, path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL);
        if (h != INVALID_HANDLE_VALUE) {
            temp.handle = Of(h);
            temp.name = path;
            temp.deleteOnClose = DeleteOnClose(h, true);
            if (!temp.deleteOnClose) Register(path);
            return 0;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return LastError();
    }
    return ERROR_FILE_EXISTS;
}

int Install(Temp& temp, Target& target, bool) {
    Close(target.handle);
    if (temp.deleteOnClose) {
        if (!DeleteOnClose(H(temp.handle), false)) {
            const int error = LastError();
            Remove(temp);
            return error;
        }
        temp.deleteOnClose = false;
        Register(temp.name);
    }
    // Renamed through its handle, so that it is never without one; where that fails, by its
    // name once closed.
    const std::wstring to = NtPath(target.file);
    std::string buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t), '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, to.c_str(), to.size() * sizeof(wchar_t));
    if (SetInformation(Call::Rename, H(temp.handle), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        Unregister(temp.name);
        temp.name.clear();
        Close(temp.handle);
        return 0;
    }
    Close(temp.handle);
    if (Fault(Call::Rename) ||
        !MoveFileExW(temp.name.c_str(), target.file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int error = LastError();
        Remove(temp);
        return error;
    }
    Unregister(temp.name);
    temp.name.clear();
    return 0;
}

void Remove(Temp& temp) noexcept {
    if (temp.deleteOnClose) {
        // The system deletes it as its handle closes.
        Close(temp.handle);
        temp.name.clear();
        temp.deleteOnClose = false;
        return;
    }
    Close(temp.handle);
    if (!temp.name.empty()) {
        if (!Fault(Call::Remove)) DeleteFileW(temp.name.c_str());
        Unregister(temp.name);
        temp.name.clear();
    }
}

void AllowUnnamedTemps(bool) {}

namespace {

// A pipe's or device's bytes go a page at a time, as a POSIX pipe takes them, so that a reader
// that takes a little now and then is seen to be taking.
constexpr std::size_t kPiece = 4096;
// How long a write given up is cancelled again and again before its thread is left to end with
// the process (a device that does not cancel its writes).
constexpr int kStopTries = 50;
constexpr DWORD kStopTryMs = 20;

// A write to a pipe or a device, made on a thread of its own, since the system's write blocks
// while the reader is slow. It owns its bytes: a write that the device does not cancel may
// outlive the call.
struct SlowWrite {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::string bytes;
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> stop{false};
    int error = 0;  // read once the thread has ended
};

DWORD WINAPI WritePieces(void* context) {
    const std::unique_ptr<std::shared_ptr<SlowWrite>> owner(static_cast<std::shared_ptr<SlowWrite>*>(context));
    SlowWrite& write = **owner;
    std::size_t taken = 0;
    while (taken < write.bytes.size() && !write.stop.load()) {
        const DWORD piece = static_cast<DWORD>(std::min(write.bytes.size() - taken, kPiece));
        DWORD n = 0;
        if (Fault(Call::Write) || !WriteFile(write.handle, write.bytes.data() + taken, piece, &n, nullptr)) {
            write.error = LastError();
            return 0;
        }
        if (n == 0) {
            write.error = ERROR_WRITE_FAULT;
            return 0;
        }
        taken += n;
        write.taken.store(taken);
    }
    return 0;
}

// Ends a write given up: its thread stops before its next piece, and the piece it is writing
// is cancelled (again, in case it started just after a cancel).
void StopWriting(HANDLE thread, SlowWrite& write) {
    write.stop.store(true);
    for (int i = 0; i < kStopTries; ++i) {
        CancelSynchronousIo(thread);
        if (WaitForSingleObject(thread, kStopTryMs) != WAIT_TIMEOUT) return;
    }
}

// Waits for the writing thread in slices, so that this thread's own work (Cancel) is heard
// meanwhile; the stall limit and the allowance as on POSIX.
int WriteWaiting(HANDLE handle, std::string_view bytes, std::chrono::milliseconds& waitLeft) {
    using std::chrono::milliseconds;
    auto write = std::make_shared<SlowWrite>();
    write->handle = handle;
    write->bytes.assign(bytes);
    auto* context = new std::shared_ptr<SlowWrite>(write);
    const HANDLE thread = Fault(Call::Thread) ? nullptr : CreateThread(nullptr, 0, WritePieces, context, 0, nullptr);
    if (thread == nullptr) {
        const int error = LastError();
        delete context;
        return error;
    }
    milliseconds stalled{0};
    std::size_t seen = 0;
    int error = 0;
    for (;;) {
        if (stalled >= kStall) {
            error = ERROR_TIMEOUT;
            break;
        }
        if (waitLeft <= milliseconds{0}) {
            error = kTooSlow;
            break;
        }
        const milliseconds slice = std::min(milliseconds{kWaitSliceMs}, waitLeft);
        const auto start = std::chrono::steady_clock::now();
        const DWORD ended = WaitForSingleObject(thread, static_cast<DWORD>(slice.count()));
        const auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        waitLeft -= waited;
        stalled += waited;
        if (ended == WAIT_OBJECT_0) {
            error = write->error;
            break;
        }
        if (ended == WAIT_FAILED) {
            error = LastError();
            break;
        }
        if (const std::size_t taken = write->taken.load(); taken != seen) {
            seen = taken;
            stalled = milliseconds{0};
        }
        if (!KeepWaiting()) {
            error = kCancelled;
            break;
        }
    }
    if (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) StopWriting(thread, *write);
    CloseHandle(thread);
    return error;
}

}  // namespace

int WriteAll(Handle handle, std::string_view bytes, std::chrono::milliseconds* waitLeft) {
    // A pipe's or device's write may block as long as its reader likes: it is waited for apart.
    if (waitLeft != nullptr) return bytes.empty() ? 0 : WriteWaiting(H(handle), bytes, *waitLeft);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (Fault(Call::Write) || !WriteFile(H(handle), bytes.data(), chunk, &written, nullptr)) return LastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

int WriteAt(Handle handle, std::uint64_t offset, std::string_view bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        const std::uint64_t at = offset + written;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        if (Fault(Call::Write) || !WriteFile(H(handle), bytes.data() + written, chunk, &n, &where)) return LastError();
        if (n == 0) return ERROR_WRITE_FAULT;
        written += n;
    }
    return 0;
}

int ReadBack(Handle handle, std::string& bytes) {
    bytes.clear();
    char buf[1 << 16];
    for (;;) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(bytes.size() & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(bytes.size()) >> 32);
        DWORD n = 0;
        if (Fault(Call::Read)) return LastError();
        if (!ReadFile(H(handle), buf, sizeof buf, &n, &where)) {
            if (GetLastError() == ERROR_HANDLE_EOF) return 0;
            return LastError();
        }
        if (n == 0) return 0;
        bytes.append(buf, n);
    }
}

int FileSize(Handle handle, std::uint64_t& size) {
    LARGE_INTEGER n{};
    if (Fault(Call::Inspect) || !GetFileSizeEx(H(handle), &n)) return LastError();
    size = static_cast<std::uint64_t>(n.QuadPart);
    return 0;
}

int Reserve(Handle handle, std::uint64_t size, bool& reserved) {
    reserved = true;
    std::uint64_t now = 0;
    if (const int error = FileSize(handle, now)) return error;
    // Setting a smaller allocation would cut the file; what it holds is room enough.
    if (size <= now) return 0;
    FILE_ALLOCATION_INFO info{};
    info.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (SetInformation(Call::Reserve, H(handle), FileAllocationInfo, &info, sizeof info)) return 0;
    reserved = false;
    const int error = LastError();
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_CALL_NOT_IMPLEMENTED)
        return 0;
    return error;
}

int Resize(Handle handle, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (Fault(Call::Resize) || !SetFilePointerEx(H(handle), at, nullptr, FILE_BEGIN) || !SetEndOfFile(H(handle)))
        return LastError();
    return 0;
}

// The target is open without sharing for the whole export: nobody else rewrites it meanwhile.
int LockForRewrite(Handle) { return 0; }

int Sync(Handle handle) { return Fault(Call::Sync) || !FlushFileBuffers(H(handle)) ? LastError() : 0; }

int Close(Handle& handle) {
    if (handle == kNoHandle) return 0;
    const HANDLE h = H(handle);
    handle = kNoHandle;
    // The handle goes whatever the hook says, as with the system.
    const int injected = detail::FaultFor(Call::Close);
    if (!CloseHandle(h)) return LastError();
    return injected;
}

bool NoRoom(int error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }
bool Refused(int error) { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

std::string ReasonText(int error) {
    if (std::string own = OwnReasonText(error); !own.empty()) return own;
    char* text = nullptr;
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = n > 0 && text ? std::string(text, n) : "Error " + std::to_string(error);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

}  // namespace tavelo::native
