// The PDF copy through the Windows file API: a target that another program holds open, stale
// temporary files of earlier runs, and Windows-1252 names, which reach the file system through
// the wide API.
#include "AnsiText.h"
#include "Exceptions.h"
#include "QtApp.h"
#include "ScratchDir.h"
#include "TQRPDFDocumentFilter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tavelo::testing::ScratchDir;
using namespace tavelo::report;

constexpr wchar_t kHoldFlag[] = L"--hold-file";

// The holder's whole run, before any test: opens the file with the given sharing, says so and
// keeps it open until told to let go. Arguments: share mode, path, "held" and "release" events.
const bool kIsHolder = [] {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 6 || std::wcscmp(argv[1], kHoldFlag) != 0) return false;
    const DWORD share = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    HANDLE file = CreateFileW(argv[3], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[4]);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[5]);
    if (file == INVALID_HANDLE_VALUE || !held || !release) ExitProcess(2);
    SetEvent(held);
    WaitForSingleObject(release, 60000);
    ExitProcess(0);
    return true;
}();

// Another process that holds a file open while it lives.
class Holder {
public:
    Holder(const fs::path& file, DWORD share) {
        const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
        const std::wstring heldName = L"Local\\tavelo-held-" + tag, releaseName = L"Local\\tavelo-release-" + tag;
        held_ = CreateEventW(nullptr, TRUE, FALSE, heldName.c_str());
        release_ = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
        wchar_t self[4096];
        GetModuleFileNameW(nullptr, self, 4096);
        std::wstring command = L"\"" + std::wstring(self) + L"\" " + kHoldFlag + L" " + std::to_wstring(share) +
                               L" \"" + file.wstring() + L"\" " + heldName + L" " + releaseName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process_)) {
            HANDLE waits[] = {held_, process_.hProcess};
            holding_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
        }
    }
    ~Holder() {
        SetEvent(release_);
        if (process_.hProcess) {
            WaitForSingleObject(process_.hProcess, 30000);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        CloseHandle(held_);
        CloseHandle(release_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool Holding() const { return holding_; }

private:
    HANDLE held_ = nullptr, release_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool holding_ = false;
};

Page OnePage() {
    Page page;
    page.ops.push_back(TextRun{100, 200, ReportFont{"Arial", 10},
                               "Or\xE7"
                               "amento"});
    return page;
}

// Exports one page to `path` (Windows-1252); the error's message, or "".
std::string ExportTo(const std::string& path) {
    try {
        TQRPDFDocumentFilter filter(path);
        filter.Start(2100, 2970, ReportFont{});
        filter.AddPage(OnePage());
        filter.Finish();
    } catch (const EFCreateError& e) {
        return e.Message();
    }
    return "";
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::wstring> Names(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().wstring());
    return names;
}

struct HeldCase {
    const char* name;
    DWORD share;  // what the other program lets others do with the file
};

class HeldTarget : public ::testing::TestWithParam<HeldCase> {};

// A viewer that keeps the old copy open: the export fails with the file-creation error and the
// old copy stays as it was, with nothing left beside it.
TEST_P(HeldTarget, IsCannotCreateFileAndTheOldCopySurvives) {
    ASSERT_FALSE(kIsHolder);
    ScratchDir dir;
    const fs::path target = dir.path() / "q.pdf";
    std::ofstream(target, std::ios::binary) << "old";
    std::string message;
    {
        Holder holder(target, GetParam().share);
        ASSERT_TRUE(holder.Holding());
        message = ExportTo(target.string());
    }
    EXPECT_EQ(message.rfind("Cannot create file \"" + target.string() + "\". ", 0), 0u) << message;
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::wstring>{L"q.pdf"});
    EXPECT_EQ(ExportTo(target.string()), "") << "once let go, the file is replaced";
    EXPECT_EQ(Read(target).substr(0, 8), "%PDF-1.3");
}

INSTANTIATE_TEST_SUITE_P(Sharing, HeldTarget,
                         ::testing::Values(HeldCase{"readersOnly", FILE_SHARE_READ},
                                           HeldCase{"readersAndWriters", FILE_SHARE_READ | FILE_SHARE_WRITE}),
                         [](const ::testing::TestParamInfo<HeldCase>& param) { return std::string(param.param.name); });

// The path's bytes are Windows-1252 whatever the system's code page: the file gets the name the
// user wrote, also for a replacement and in the error's message.
TEST(PdfTargetWindows, Windows1252NamesReachTheFileSystemAsWritten) {
    ScratchDir dir;
    const std::string name = tavelo::Utf8ToAnsi("Orçamento nº 7 – “Sala” €.pdf");
    const std::wstring wide = L"Or\u00e7amento n\u00ba 7 \u2013 \u201cSala\u201d \u20ac.pdf";
    const std::string folder = dir.path().string();
    EXPECT_EQ(ExportTo(folder + "\\" + name), "");
    EXPECT_EQ(Names(dir.path()), std::vector<std::wstring>{wide});
    EXPECT_EQ(ExportTo(folder + "\\" + name), "") << "replacing it";
    EXPECT_EQ(Names(dir.path()), std::vector<std::wstring>{wide});
    EXPECT_EQ(Read(dir.path() / wide).substr(0, 8), "%PDF-1.3");

    const std::string missing = folder + "\\" + tavelo::Utf8ToAnsi("não há") + "\\" + name;
    const std::string message = ExportTo(missing);
    EXPECT_EQ(message.rfind("Cannot create file \"" + missing + "\". ", 0), 0u) << message;
}

// The temporary files of earlier runs that nobody holds go with the next export into their
// folder; one that a live run holds stays.
TEST(PdfTargetWindows, NextExportSweepsStaleTemporaryFiles) {
    ASSERT_FALSE(kIsHolder);
    ScratchDir dir;
    std::ofstream(dir.path() / "~tavelo-pdf-1-1.tmp", std::ios::binary) << "stale";
    std::ofstream(dir.path() / "~tavelo-pdf-2-2.tmp", std::ios::binary) << "live";
    Holder holder(dir.path() / "~tavelo-pdf-2-2.tmp", FILE_SHARE_READ);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(ExportTo((dir.path() / "q.pdf").string()), "");
    std::vector<std::wstring> names = Names(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"q.pdf", L"~tavelo-pdf-2-2.tmp"}));
}

}  // namespace
