#pragma once
// Windows: the system's own dialogs (print, open, save) are no Qt widgets and run a modal loop of
// their own. A thread of the test waits for the dialog box of this process and works its
// controls as a user would, by their ids.
#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace tavelo::testing {

// The visible dialog box (window class #32770) of this process, or null.
inline HWND FindNativeDialog() {
    struct Search {
        DWORD process = GetCurrentProcessId();
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (process != s.process || !IsWindowVisible(window) || wcscmp(name, L"#32770") != 0) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A control of the dialog by its id, among all its descendants (a tab page holds some).
inline HWND DialogControl(HWND dialog, int id) {
    struct Search {
        int id;
        HWND found = nullptr;
    } search{id};
    EnumChildWindows(
        dialog,
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(window) != s.id) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Waits (up to 30 s) for the next dialog box of this process and runs `act` on it once it has
// settled; then ends.
class NativeDialogDriver {
public:
    explicit NativeDialogDriver(std::function<void(HWND)> act)
        : thread_([this, act = std::move(act)] {
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
              HWND dialog = nullptr;
              while (!dialog && std::chrono::steady_clock::now() < end) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  dialog = FindNativeDialog();
              }
              if (!dialog) return;
              // Under Wine a dialog fills its controls after it shows.
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              act(dialog);
              acted_ = true;
          }) {}
    ~NativeDialogDriver() { Acted(); }
    NativeDialogDriver(const NativeDialogDriver&) = delete;
    NativeDialogDriver& operator=(const NativeDialogDriver&) = delete;

    // Waits for the thread; whether it found a dialog and worked it.
    bool Acted() {
        if (thread_.joinable()) thread_.join();
        return acted_;
    }

private:
    std::atomic<bool> acted_{false};
    std::thread thread_;
};

}  // namespace tavelo::testing
#endif
