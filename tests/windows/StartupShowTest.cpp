// The show request that Windows hands a new process: this test program starts itself with each
// request and the child answers with what StartupShowRequest made of it.
#include "StartupInfo.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// Shared by both sides: AskedOfChild puts it on the command line and the initialiser of kIsChild
// looks for it there.
constexpr wchar_t kChildFlag[] = L"--report-startup-show";

// The child's whole run: before any test, it exits with the request as its code.
const bool kIsChild = [] {
    if (std::wcsstr(GetCommandLineW(), kChildFlag) == nullptr) return false;
    // The offset of 100 keeps an answer apart from ordinary exit codes such as 0 or 1;
    // AskedOfChild subtracts it again.
    ExitProcess(100 + static_cast<UINT>(tavelo::StartupShowRequest()));
    return true;
}();

// Starts this executable with the given flags and show value and decodes the child's exit code. If
// no process can be started, the test is marked as failed and Normal is only a filler.
tavelo::StartupShow AskedOfChild(DWORD flags, WORD show) {
    wchar_t self[4096];
    GetModuleFileNameW(nullptr, self, 4096);
    // The quotes keep a path with spaces together as one argument. The string must be a writable
    // buffer, since CreateProcessW may modify it.
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + kChildFlag;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = flags;
    startup.wShowWindow = show;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return tavelo::StartupShow::Normal;
    }
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A lower code means that the child ended without reporting, and the subtraction below would
    // wrap around.
    EXPECT_GE(code, 100u);
    return static_cast<tavelo::StartupShow>(code - 100);
}

struct Case {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    DWORD flags;
    WORD show;
    tavelo::StartupShow expected;
};

class StartupShow : public ::testing::TestWithParam<Case> {};

TEST_P(StartupShow, IsReadFromTheStartupInformation) {
    ASSERT_FALSE(kIsChild);
    EXPECT_EQ(AskedOfChild(GetParam().flags, GetParam().show), GetParam().expected);
}

// The last case sets a show value without STARTF_USESHOWWINDOW: the value must then be ignored, so
// Normal is expected although SW_SHOWMAXIMIZED was passed.
INSTANTIATE_TEST_SUITE_P(
    Requests, StartupShow,
    ::testing::Values(Case{"maximised", STARTF_USESHOWWINDOW, SW_SHOWMAXIMIZED, tavelo::StartupShow::Maximized},
                      Case{"minimisedWithoutActivation", STARTF_USESHOWWINDOW, SW_SHOWMINNOACTIVE,
                           tavelo::StartupShow::MinimizedNoActivate},
                      Case{"normal", STARTF_USESHOWWINDOW, SW_SHOWNORMAL, tavelo::StartupShow::Normal},
                      Case{"minimisedAndActive", STARTF_USESHOWWINDOW, SW_SHOWMINIMIZED, tavelo::StartupShow::Normal},
                      Case{"noRequest", 0, SW_SHOWMAXIMIZED, tavelo::StartupShow::Normal}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
