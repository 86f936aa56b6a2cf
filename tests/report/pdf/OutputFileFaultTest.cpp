// The output file under every fault of the system's calls, as SQLite tests its file layer: a
// whole export of a multi-page quote runs once to count its calls; then, for every call k, it
// runs again with call k failing (once, and from then on with every later call of its kind),
// and, in a child process, it is stopped dead at call k. After each run the target holds the
// old document byte for byte or the new one whole, nothing is left beside it but a named
// temporary file of a killed run (which the next export removes), and every failure raised its
// error. The counts are printed for the record.
#include "TQRPDFDocumentFilter.h"

#include "Exceptions.h"
#include "NativeFile.h"
#include "OutputFile.h"
#include "PdfTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tavelo::report;
using namespace tavelo::report::testing;
namespace native = tavelo::native;
using native::Call;

namespace {

namespace fs = std::filesystem;

// The export of `pages` to `path` (empty: into memory); the error's message, or "".
std::string Export(const std::string& path, const std::vector<Page>& pages, std::string* memory = nullptr) {
    try {
        TQRPDFDocumentFilter filter(path);
        filter.SetCreationDate({2024, 5, 17, 14, 30, 5});
        filter.SetWorkerThreads(2);
        filter.Start(2100, 2970, ReportFont{});
        for (const Page& p : pages) filter.AddPage(p);
        filter.Finish();
        if (memory) *memory = filter.MemoryOutput();
    } catch (const EFCreateError& e) {
        return e.Message();
    }
    return "";
}

const std::vector<Page>& NewPages() {
    static const std::vector<Page> pages = QuotePages(8);
    return pages;
}
const std::string& NewDoc() {
    static const std::string doc = [] {
        std::string bytes;
        Export("", NewPages(), &bytes);
        return bytes;
    }();
    return doc;
}
// An earlier export of fewer pages, and one of more.
const std::string& OldDoc(bool longer) {
    static const std::string shorter = [] {
        std::string bytes;
        Export("", QuotePages(1), &bytes);
        return bytes;
    }();
    static const std::string more = [] {
        std::string bytes;
        Export("", QuotePages(11), &bytes);
        return bytes;
    }();
    return longer ? more : shorter;
}

// The errors each kind of call can end with on this system.
std::vector<int> ErrorsOf(Call call) {
#ifdef _WIN32
    switch (call) {
    case Call::Open:
    case Call::Create: return {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL};
    case Call::Reserve:
    case Call::Write:
    case Call::Sync: return {ERROR_DISK_FULL, ERROR_IO_DEVICE};
    case Call::Rename:
    case Call::Remove: return {ERROR_ACCESS_DENIED, ERROR_IO_DEVICE};
    case Call::List: return {ERROR_IO_DEVICE};
    case Call::Thread: return {ERROR_NOT_ENOUGH_MEMORY};
    default: return {ERROR_IO_DEVICE, ERROR_ACCESS_DENIED};
    }
#else
    switch (call) {
    case Call::Inspect: return {EIO, EACCES};
    case Call::Open: return {EACCES, EIO, EINTR};
    case Call::Create: return {ENOSPC, EACCES, EIO, EINTR};
    case Call::Mode: return {EPERM, EIO};
    case Call::List: return {EIO};
    case Call::Lock: return {EINTR, ENOLCK, EWOULDBLOCK};
    case Call::Reserve: return {ENOSPC, EIO, EOPNOTSUPP, EINTR};
    case Call::Write: return {ENOSPC, EIO, EINTR};
    case Call::Read: return {EIO, EINTR};
    case Call::Resize: return {EIO, EINTR, EPERM};
    case Call::Sync: return {EIO, ENOSPC, EINTR};
    case Call::Link:
    case Call::Rename: return {ENOSPC, EACCES, EIO};
    case Call::Remove: return {EIO, EACCES};
    case Call::Close: return {EIO, EINTR};
    case Call::Thread: return {};  // Windows's
    }
    return {};
#endif
}

// A failure that never ends as an error: the call is made again, or waited on.
bool Passing(int error) {
#ifdef _WIN32
    return error == 0;
#else
    return error == EINTR || error == EWOULDBLOCK;
#endif
}

// The fault hook's state: counts the calls, fails or ends the process at one of them.
struct Injector {
    std::vector<Call> calls;  // every call, when recording
    bool recording = false;
    int count = 0;
    int at = -1;  // the call that fails or ends the process
    int error = 0;
    bool persistent = false;
    bool kill = false;
    bool struck = false;
    Call kind = Call::Open;
    std::vector<Call> failed;
};

[[noreturn]] void DieNow() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 99);
#else
    ::kill(::getpid(), SIGKILL);
#endif
    for (;;) {}
}

int Hook(Call call, void* context) {
    Injector& in = *static_cast<Injector*>(context);
    const int k = in.count++;
    if (in.recording) in.calls.push_back(call);
    if (k == in.at) {
        if (in.kill) DieNow();
        in.struck = true;
        in.kind = call;
        in.failed.push_back(call);
        return in.error;
    }
    if (in.persistent && in.struck && call == in.kind) {
        in.failed.push_back(call);
        return in.error;
    }
    return 0;
}

struct Hooked {
    explicit Hooked(Injector& in) { native::SetFaultHook(Hook, &in); }
    ~Hooked() { native::SetFaultHook(nullptr, nullptr); }
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;
};

#ifdef _WIN32
constexpr const char* kTempPrefix = "~tavelo-pdf-";
#else
constexpr const char* kTempPrefix = ".tavelo-pdf-";
#endif

bool Exists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

// One way the bytes take: the folder's set-up before each run, and the names to check.
struct WayCase {
    const char* name;
    bool namedTemps = false;
    bool longerOld = false;
    // Lays out `dir` with the old state; returns the path the export writes to.
    std::function<fs::path(const fs::path& dir)> setup;
    std::vector<std::string> holders;   // the names that hold the document (relative to dir)
    bool oldThere = true;               // the old state holds a document
    std::vector<std::string> expected;  // every name the folder holds in either state
    std::string link = {};              // a link that stays one
    bool stream = false;                // a pipe: a failed export leaves part of the document read
};

enum class State { Old, New, Damaged };

#ifdef _WIN32
// The server end of a named pipe target: takes what comes until the writer is gone, then
// hands it over.
class PipeReader {
public:
    void Start(const fs::path& name) {
        Stop();
        name_ = name;
        pipe_ =
            CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
        bytes_.clear();
        thread_ = std::thread([this] {
            if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
            char buf[1 << 16];
            DWORD n = 0;
            while (ReadFile(pipe_, buf, sizeof buf, &n, nullptr) && n > 0) bytes_.append(buf, n);
        });
    }
    std::string Stop() {
        if (thread_.joinable()) {
            // A writer that never came: one that comes and goes at once ends the wait.
            const HANDLE nudge = CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (nudge != INVALID_HANDLE_VALUE) CloseHandle(nudge);
            thread_.join();
            CloseHandle(pipe_);
        }
        return bytes_;
    }

private:
    fs::path name_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    std::thread thread_;
    std::string bytes_;
};
#else
// The reader at the other end of a pipe target: takes what comes until told that the writer
// is gone, then hands it over.
class PipeReader {
public:
    void Start(const fs::path& fifo) {
        Stop();
        ::mkfifo(fifo.c_str(), 0600);
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        bytes_.clear();
        Resume();
    }
    // Holds the reading, the pipe kept open; true when it was reading.
    bool Pause() {
        if (!thread_.joinable()) return false;
        stop_ = true;
        thread_.join();
        return true;
    }
    void Resume() {
        stop_ = false;
        thread_ = std::thread([this] {
            char buf[1 << 16];
            for (;;) {
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0) {
                    bytes_.append(buf, static_cast<std::size_t>(n));
                    continue;
                }
                if (stop_.load()) return;
                ::usleep(1000);
            }
        });
    }
    std::string Stop() {
        if (Pause()) ::close(fd_);
        return bytes_;
    }

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string bytes_;
};

#endif

PipeReader& Reader() {
    static PipeReader reader;
    return reader;
}

const char* StateName(State s) { return s == State::Old ? "old" : s == State::New ? "new" : "damaged"; }

State StateOf(const WayCase& w, const fs::path& dir) {
    if (w.stream) {
        const std::string read = Reader().Stop();
        return read == NewDoc() ? State::New : read.empty() ? State::Old : State::Damaged;
    }
    bool old = true, fresh = true;
    for (const std::string& name : w.holders) {
        const fs::path file = dir / name;
        const bool there = Exists(file);
        const std::string bytes = there ? ReadFile(file.string()) : "";
        old = old && (w.oldThere ? there && bytes == OldDoc(w.longerOld) : !there);
        fresh = fresh && there && bytes == NewDoc();
    }
    if (!w.link.empty() && !fs::is_symlink(dir / w.link)) return State::Damaged;
    return fresh ? State::New : old ? State::Old : State::Damaged;
}

// What is in the folder, and the folders in it, beyond the way's own names.
std::vector<std::string> Leftovers(const WayCase& w, const fs::path& dir) {
    std::vector<std::string> extra;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).generic_string();
        if (std::find(w.expected.begin(), w.expected.end(), name) == w.expected.end()) extra.push_back(name);
    }
    std::sort(extra.begin(), extra.end());
    return extra;
}

bool AllTemps(const std::vector<std::string>& names) {
    return std::all_of(names.begin(), names.end(),
                       [](const std::string& n) { return fs::path(n).filename().string().rfind(kTempPrefix, 0) == 0; });
}

// What one run did.
struct Outcome {
    std::string message;
    State state = State::Old;
    std::vector<std::string> leftovers;
};

std::string Describe(const WayCase& w, const Injector& in) {
    return std::string(w.name) + ": call " + std::to_string(in.at) + " (" +
           native::CallName(in.at >= 0 && in.at < static_cast<int>(in.calls.size()) ? in.calls[in.at] : Call::Open) +
           ") error " + std::to_string(in.error) + (in.persistent ? " from then on" : "") + (in.kill ? " killed" : "");
}

// A clean export after a faulty one: it must work, and it sweeps what a killed run left.
void CheckCleanExport(const WayCase& w, const fs::path& dir, const fs::path& path, const std::string& what) {
    if (w.stream) Reader().Start(path);
    EXPECT_EQ(Export(path.string(), NewPages()), "") << what;
    EXPECT_EQ(StateOf(w, dir), State::New) << what;
    EXPECT_EQ(Leftovers(w, dir), std::vector<std::string>{}) << what << ": the next export left them";
}

class FaultMatrix : public ::testing::TestWithParam<WayCase> {
protected:
    void SetUp() override {
        native::AllowUnnamedTemps(!GetParam().namedTemps);
        ASSERT_FALSE(NewDoc().empty());
    }
    void TearDown() override { native::AllowUnnamedTemps(true); }

    // A fresh folder in the old state; the path to export to.
    fs::path Fresh(const fs::path& dir) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path(), ec);
        return GetParam().setup(dir);
    }

    // The calls of a whole export without faults.
    std::vector<Call> Record(const fs::path& dir) {
        const fs::path path = Fresh(dir);
        Injector in;
        in.recording = true;
        {
            Hooked hooked(in);
            EXPECT_EQ(Export(path.string(), NewPages()), "");
        }
        EXPECT_EQ(StateOf(GetParam(), dir), State::New);
        return in.calls;
    }
};

void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

TEST_P(FaultMatrix, EveryFailedCallKeepsTheOldDocumentOrGivesTheNewOneAndSaysSo) {
    const WayCase& w = GetParam();
    ScratchDir scratch;
    const fs::path dir = scratch.path();
    const std::vector<Call> calls = Record(dir);
    ASSERT_FALSE(calls.empty());
    int runs = 0, failures = 0, lost = 0;
    for (int k = 0; k < static_cast<int>(calls.size()); ++k) {
        for (const int error : ErrorsOf(calls[k])) {
            for (const bool persistent : {false, true}) {
                if (persistent && Passing(error)) continue;
                const fs::path path = Fresh(dir);
                Injector in;
                in.calls = calls;
                in.at = k;
                in.error = error;
                in.persistent = persistent;
                std::string message;
                {
                    Hooked hooked(in);
                    message = Export(path.string(), NewPages());
                }
                ++runs;
                const std::string what = Describe(w, in);
                const State state = StateOf(w, dir);
                const std::vector<std::string> left = Leftovers(w, dir);
                if (message.empty()) {
                    EXPECT_EQ(state, State::New) << what << ": no error, yet " << StateName(state);
                } else {
                    ++failures;
                    const std::string head = "Cannot create file \"" + tavelo::FullPathOf(path.string()) + "\". ";
                    EXPECT_EQ(message.rfind(head, 0), 0u) << what << ": " << message;
                    EXPECT_NE(message.find(native::ReasonText(error)), std::string::npos)
                        << what << ": the error is not the one that happened: " << message;
                    EXPECT_FALSE(Passing(error)) << what << ": " << message;
                    const bool saysLost = message.find("is lost") != std::string::npos;
                    lost += saysLost;
                    if (w.stream)  // only closing the pipe can fail once the reader has it all
                        EXPECT_TRUE(state != State::New || in.kind == Call::Close)
                            << what << ": an error, yet the whole document went";
                    else if (state == State::Damaged)
                        EXPECT_TRUE(saysLost) << what << ": the old copy is gone and the box does not say so";
                    else
                        EXPECT_EQ(state, State::Old) << what << ": " << message;
                }
                // Only a file that could not be removed stays, and the next export removes it.
                const bool removeFailed = std::count(in.failed.begin(), in.failed.end(), Call::Remove) > 0 ||
                                          std::count(in.failed.begin(), in.failed.end(), Call::Close) > 0;
                if (!left.empty()) {
                    EXPECT_TRUE(removeFailed && AllTemps(left))
                        << what << ": left " << ::testing::PrintToString(left) << " (" << message << ")";
                    CheckCleanExport(w, dir, path, what);
                }
            }
        }
    }
    std::printf("[ faults   ] %s: %zu calls, %d injected faults, %d raised their error, %d said the old copy is lost\n",
                w.name, calls.size(), runs, failures, lost);
}

// Stopped dead at call k, in a child process: the old document or the new one, and a named
// temporary file at most, which the next export removes.
#ifdef _WIN32
// A Windows child is the test program started again, which at once writes the new document
// through the output file as the PDF filter does (its Qt start-up under Wine would cost more
// than all the rest), and dies at the call it is told.
constexpr wchar_t kKillFlag[] = L"--tavelo-kill-at";

void WriteAsTheFilterDoes(const fs::path& path, const std::string& doc) {
    try {
        tavelo::OutputFile file(path);
        for (std::size_t at = 0; at < doc.size(); at += 1500) file.Write(std::string_view(doc).substr(at, 1500));
        file.Commit();
    } catch (const EFCreateError&) {}
}

const bool kIsKilledChild = [] {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 5 || std::wcscmp(argv[1], kKillFlag) != 0) return false;
    std::string doc = ReadFile(fs::path(argv[4]).string());
    static Injector in;
    in.at = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    in.kill = true;
    native::SetFaultHook(Hook, &in);
    WriteAsTheFilterDoes(fs::path(argv[3]), doc);
    ExitProcess(3);
    return true;
}();

int KillAt(const fs::path& path, int k, const fs::path& docFile) {
    wchar_t self[4096];
    GetModuleFileNameW(nullptr, self, 4096);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + kKillFlag + L" " + std::to_wstring(k) + L" \"" +
                           path.wstring() + L"\" \"" + docFile.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
constexpr int kKilled = 99;
constexpr int kFinished = 3;
#else
int KillAt(const fs::path& path, int k, const fs::path&) {
    // No thread of ours runs across the fork: one that holds a lock at that moment (the
    // sanitizers' allocator's, say) leaves the child waiting on it for ever.
    const bool reading = Reader().Pause();
    const pid_t child = ::fork();
    if (child == 0) {
        Injector in;
        in.at = k;
        in.kill = true;
        native::SetFaultHook(Hook, &in);
        Export(path.string(), NewPages());
        ::_exit(3);
    }
    if (reading) Reader().Resume();
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}
constexpr int kKilled = SIGKILL;
constexpr int kFinished = -3;  // the export ended before its call k
#endif

TEST_P(FaultMatrix, EveryKillPointKeepsTheOldDocumentOrGivesTheNewOne) {
    const WayCase& w = GetParam();
    ScratchDir scratch;
    const fs::path dir = scratch.path() / "out";
    fs::create_directory(dir);
    const fs::path docFile = scratch.path() / "new.pdf";
    WriteFile(docFile.string(), NewDoc());
#ifdef _WIN32
    std::vector<Call> calls;
    {
        const fs::path path = Fresh(dir);
        Injector in;
        in.recording = true;
        Hooked hooked(in);
        WriteAsTheFilterDoes(path, NewDoc());
        calls = in.calls;
    }
    ASSERT_EQ(StateOf(w, dir), State::New);
#else
    const std::vector<Call> calls = Record(dir);
#endif
    int kills = 0, olds = 0, news = 0, damaged = 0, temps = 0;
    for (int k = 0; k < static_cast<int>(calls.size()); ++k) {
        const fs::path path = Fresh(dir);
        const std::string what =
            std::string(w.name) + ": killed at call " + std::to_string(k) + " (" + native::CallName(calls[k]) + ")";
        // A pipe takes the document in as many writes as its reader's pace allows, so its export
        // may end before call k; every other way makes the same calls each time.
        const int end = KillAt(path, k, docFile);
        if (!(w.stream && end == kFinished)) {
            ASSERT_EQ(end, kKilled) << what;
        }
        ++kills;
        const State state = StateOf(w, dir);
        olds += state == State::Old;
        news += state == State::New;
        if (state == State::Damaged && !w.stream) {
            ++damaged;
            // The steps that cannot be made whole: a shorter document written over the old one,
            // before the file is cut to its length; and where the system reserves no room (Wine),
            // between the new document's end written past the old one's and its start.
            const bool open = k > 1 && calls[k - 1] == Call::Write &&
                              (calls[k] == Call::Resize || (calls[k] == Call::Write && calls[k - 2] == Call::Reserve));
            EXPECT_TRUE(open) << what << ": damaged";
        }
        const std::vector<std::string> left = Leftovers(w, dir);
        if (!left.empty()) {
            ++temps;
            EXPECT_TRUE(AllTemps(left)) << what << ": left " << ::testing::PrintToString(left);
        }
        CheckCleanExport(w, dir, path, what);
    }
    std::printf("[ kills    ] %s: %d kill points: %d old, %d new, %d damaged, %d left a temporary file (swept)\n",
                w.name, kills, olds, news, damaged, temps);
}

#ifndef _WIN32
// A dangling link: the file it names is made, the link stays.
fs::path DanglingLink(const fs::path& d) {
    fs::create_directory(d / "made");
    fs::create_symlink("made/real.pdf", d / "q.pdf");
    return d / "q.pdf";
}
#endif

fs::path Plain(const fs::path& dir, bool longer) {
    WriteFile((dir / "q.pdf").string(), OldDoc(longer));
    return dir / "q.pdf";
}

fs::path HardLinked(const fs::path& dir, bool longer) {
    WriteFile((dir / "q.pdf").string(), OldDoc(longer));
    fs::create_hard_link(dir / "q.pdf", dir / "other.pdf");
    return dir / "q.pdf";
}

std::vector<WayCase> Ways() {
    std::vector<WayCase> ways;
    ways.push_back(
        {"Replace", false, false, [](const fs::path& d) { return Plain(d, false); }, {"q.pdf"}, true, {"q.pdf"}});
#ifndef _WIN32
    // Named temporary files, as on a file system without unnamed ones (vfat, many network mounts).
    ways.push_back({"ReplaceNamedTemps",
                    true,
                    false,
                    [](const fs::path& d) { return Plain(d, false); },
                    {"q.pdf"},
                    true,
                    {"q.pdf"}});
#endif
    ways.push_back({"New", false, false, [](const fs::path& d) { return d / "q.pdf"; }, {"q.pdf"}, false, {"q.pdf"}});
    ways.push_back({"InPlace",
                    false,
                    false,
                    [](const fs::path& d) { return HardLinked(d, false); },
                    {"q.pdf", "other.pdf"},
                    true,
                    {"other.pdf", "q.pdf"}});
    ways.push_back({"InPlaceShorter",
                    false,
                    true,
                    [](const fs::path& d) { return HardLinked(d, true); },
                    {"q.pdf", "other.pdf"},
                    true,
                    {"other.pdf", "q.pdf"}});
#ifndef _WIN32
    // A dangling link: the file it names is made, the link stays.
    ways.push_back({"DanglingLink",
                    false,
                    false,
                    DanglingLink,
                    {"made/real.pdf"},
                    false,
                    {"made", "made/real.pdf", "q.pdf"},
                    "q.pdf"});
    ways.push_back({"DanglingLinkNamedTemps",
                    true,
                    false,
                    DanglingLink,
                    {"made/real.pdf"},
                    false,
                    {"made", "made/real.pdf", "q.pdf"},
                    "q.pdf"});
#endif
    // A pipe: the bytes go as they come; a failure must say so.
#ifdef _WIN32
    const std::vector<std::string> pipeNames;  // named pipes live outside the folder
#else
    const std::vector<std::string> pipeNames{"q.pdf"};
#endif
    WayCase pipe{"Direct",
                 false,
                 false,
                 [](const fs::path& d) {
#ifdef _WIN32
                     static_cast<void>(d);
                     const fs::path name = L"\\\\.\\pipe\\tavelo-fault-" + std::to_wstring(GetCurrentProcessId());
#else
                     const fs::path name = d / "q.pdf";
#endif
                     Reader().Start(name);
                     return name;
                 },
                 {},
                 false,
                 pipeNames};
    pipe.stream = true;
    ways.push_back(pipe);
    return ways;
}

INSTANTIATE_TEST_SUITE_P(OutputFile, FaultMatrix, ::testing::ValuesIn(Ways()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
