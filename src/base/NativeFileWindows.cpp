#include "NativeFile.h"

#include "AnsiText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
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
    // Exclusive, as the file is written: another program holding it open is an error now.
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    BY_HANDLE_FILE_INFORMATION info{};
    target.otherNames = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    return 0;
}

int CreateThrough(const fs::path& path, Handle& handle) {
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    handle = Of(h);
    return 0;
}

int CreateTemp(const fs::path& folder, const Target&, Temp& temp) {
    temp = Temp{};
    temp.folder = folder;
    const fs::path where = folder.empty() ? fs::path(L".") : folder;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        std::swprintf(name, 64, L"~tavelo-pdf-%lu-%lu.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetTickCount() + attempt));
        const fs::path path = where / name;
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            temp.handle = Of(h);
            temp.name = path;
            Register(path);
            return 0;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return LastError();
    }
    return ERROR_FILE_EXISTS;
}

int Install(Temp& temp, const fs::path& file, bool) {
    Close(temp.handle);
    if (!MoveFileExW(temp.name.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int error = LastError();
        Remove(temp);
        return error;
    }
    Unregister(temp.name);
    temp.name.clear();
    return 0;
}

void Remove(Temp& temp) noexcept {
    Close(temp.handle);
    if (!temp.name.empty()) {
        DeleteFileW(temp.name.c_str());
        Unregister(temp.name);
        temp.name.clear();
    }
}

void AllowUnnamedTemps(bool) {}

int WriteAll(Handle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(H(handle), bytes.data(), chunk, &written, nullptr)) return LastError();
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return 0;
}

int ReadBack(Handle handle, std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(H(handle), zero, nullptr, FILE_BEGIN)) return LastError();
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(H(handle), buf, sizeof buf, &n, nullptr)) return LastError();
        if (n == 0) break;
        bytes.append(buf, n);
    }
    return 0;
}

int Sync(Handle handle) { return FlushFileBuffers(H(handle)) ? 0 : LastError(); }

int Truncate(Handle handle) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(H(handle), zero, nullptr, FILE_BEGIN) || !SetEndOfFile(H(handle))) return LastError();
    return 0;
}

int Close(Handle& handle) {
    if (handle == kNoHandle) return 0;
    const HANDLE h = H(handle);
    handle = kNoHandle;
    return CloseHandle(h) ? 0 : LastError();
}

bool RoomFor(Handle, std::uint64_t) { return true; }

bool NoRoom(int error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }
int NoRoomError() { return ERROR_DISK_FULL; }
bool Refused(int error) { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

std::string ReasonText(int error) {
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
