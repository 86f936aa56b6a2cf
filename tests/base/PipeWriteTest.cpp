// A pipe target whose reader is slow: its writes wait in slices and give up when the thread's
// wait handler says so, when the reader takes nothing for 10 s, or when the waits have used up
// the document's allowance; a reader that keeps up gets every byte. The target is opened as an
// export opens it.
#include "NativeFile.h"
#include "ScratchDir.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace native = tavelo::native;
using std::chrono::milliseconds;

namespace {

#ifdef _WIN32
constexpr int kStalled = ERROR_TIMEOUT;
#else
constexpr int kStalled = ETIMEDOUT;
#endif

// The reader's end of the pipe: takes `chunk` bytes (none: nothing) every `period` until the
// writer is gone.
class SlowReader {
public:
    SlowReader(const tavelo::testing::ScratchDir& dir, std::size_t chunk, milliseconds period)
        : chunk_(chunk), period_(period) {
#ifdef _WIN32
        static_cast<void>(dir);
        static std::atomic<int> serial{0};
        path_ = L"\\\\.\\pipe\\tavelo-pipe-write-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(serial++);
        pipe_ =
            CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
        thread_ = std::thread([this] {
            if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
            std::string buf(chunk_ > 0 ? chunk_ : 1, '\0');
            while (Pause()) {
                if (chunk_ == 0) continue;
                DWORD n = 0;
                if (!ReadFile(pipe_, buf.data(), static_cast<DWORD>(chunk_), &n, nullptr)) return;
                read_.append(buf, 0, n);
            }
        });
#else
        path_ = dir.path() / "pipe.pdf";
        ::mkfifo(path_.c_str(), 0600);
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        thread_ = std::thread([this] {
            std::string buf(chunk_ > 0 ? chunk_ : 1, '\0');
            while (Pause()) {
                if (chunk_ == 0) continue;
                // A chunk as the reader's one read: what the pipe holds of it now.
                const ssize_t n = ::read(fd_, buf.data(), chunk_);
                if (n > 0)
                    read_.append(buf, 0, static_cast<std::size_t>(n));
                else
                    std::this_thread::sleep_for(milliseconds{1});
            }
        });
#endif
    }
    ~SlowReader() { Stop(); }
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Everything it took, once the writer has closed its end.
    std::string Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
#ifdef _WIN32
            CloseHandle(pipe_);
#else
            // What a reader that keeps up has not taken yet.
            std::string buf(1 << 16, '\0');
            ssize_t n;
            while ((n = ::read(fd_, buf.data(), buf.size())) > 0) read_.append(buf, 0, static_cast<std::size_t>(n));
            ::close(fd_);
#endif
        }
        return read_;
    }

private:
    // Waits out the period between two reads; false once told to stop.
    bool Pause() {
        const auto until = std::chrono::steady_clock::now() + period_;
        do {
            if (stop_.load()) return false;
            if (period_ > milliseconds{0}) std::this_thread::sleep_for(milliseconds{5});
        } while (std::chrono::steady_clock::now() < until);
        return !stop_.load();
    }

    std::size_t chunk_;
    milliseconds period_;
    std::filesystem::path path_;
#ifdef _WIN32
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string read_;
};

struct PipeCase {
    const char* name;
    std::size_t chunk;  // what the reader takes each time, every `period`
    milliseconds period;
    std::size_t size;        // the document
    milliseconds allowance;  // what its waits may use up
    int cancelAtAsk;         // the handler's ask that gives the waits up (0: none)
    int expected;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class PipeWrite : public ::testing::TestWithParam<PipeCase> {};

TEST_P(PipeWrite, WaitsOnTheReaderOnlyAsLongAsAllowed) {
    const PipeCase& c = GetParam();
    tavelo::testing::ScratchDir dir;
    SlowReader reader(dir, c.chunk, c.period);
    native::Target target;
    ASSERT_EQ(native::OpenTarget(reader.Path(), target), 0);
    ASSERT_EQ(target.kind, native::TargetKind::Other);
    std::string doc(c.size, '\0');
    std::mt19937 random(7);
    for (char& b : doc) b = static_cast<char>(random());
    int asks = 0;
    milliseconds left = c.allowance;
    int error = 0;
    {
        const tavelo::WhileWaiting waiting([&] { return ++asks != c.cancelAtAsk; });
        error = native::WriteAll(target.handle, doc, &left);
    }
    EXPECT_EQ(error, c.expected) << native::ReasonText(error);
    EXPECT_EQ(native::Close(target.handle), 0);
    const std::string read = reader.Stop();
    if (c.expected == 0) {
        EXPECT_TRUE(read == doc) << "the reader took " << read.size() << " of " << doc.size() << " bytes";
    } else {
        EXPECT_LT(read.size(), doc.size());
        EXPECT_TRUE(doc.compare(0, read.size(), read) == 0) << "the reader took other bytes than the document's";
    }
    if (c.cancelAtAsk > 0) {
        EXPECT_EQ(asks, c.cancelAtAsk);
    }
    // Only the allowance's own end uses it up.
    if (c.expected == native::kTooSlow) {
        EXPECT_LE(left.count(), 0);
    } else {
        EXPECT_GT(left.count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(NativeFile, PipeWrite,
                         ::testing::Values(PipeCase{"ReaderKeepsUp", 1 << 16, milliseconds{0}, 4 << 20,
                                                    milliseconds{60000}, 0, 0},
                                           // A reader that takes 4 kB now and then.
                                           PipeCase{"CancelHeardWhileTheReaderIsSlow", 4096, milliseconds{800}, 1 << 20,
                                                    milliseconds{60000}, 3, native::kCancelled},
                                           PipeCase{"ASlowReaderUsesUpTheAllowance", 4096, milliseconds{100}, 1 << 20,
                                                    milliseconds{700}, 0, native::kTooSlow},
                                           PipeCase{"AReaderThatTakesNothingStalls", 0, milliseconds{100}, 1 << 20,
                                                    milliseconds{60000}, 0, kStalled}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
