// The output file driven by any input: the target's kind, the writes (their sizes), commit or
// abandon, and one failing call of the system (once or from then on) with its error. Whatever
// happens, a commit that returns has put exactly the written bytes at the target; a failure or
// an abandon leaves the old content, or says that it is lost; and nothing is left beside the
// target but a temporary file whose removal was made to fail.
#include "Exceptions.h"
#include "NativeFile.h"
#include "OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace native = tavelo::native;
using native::Call;

struct Fault {
    int at = -1;
    int error = 0;
    bool persistent = false;
    int count = 0;
    bool struck = false;
    Call kind = Call::Open;
    bool removeFailed = false;
};

int Hook(Call call, void* context) {
    Fault& f = *static_cast<Fault*>(context);
    const int k = f.count++;
    const bool fail = k == f.at || (f.persistent && f.struck && call == f.kind);
    if (!fail) return 0;
    f.struck = true;
    f.kind = call;
    if (call == Call::Remove || call == Call::Close) f.removeFailed = true;
    return f.error;
}

constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EINTR, EDQUOT, EPERM, EOPNOTSUPP, ENOLCK, EROFS};

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Reads the input from its front, with zeros past its end.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned Word() { return Byte() | Byte() << 8; }
    bool Done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::string name = (fs::temp_directory_path() / "fuzz_output_XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) std::abort();
        return fs::path(name);
    }();
    return dir;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_output: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const fs::path& dir = Scratch();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path(), ec);

    // The target: missing, a file, a file with a second name, a dangling link, a link to a file.
    const unsigned setup = in.Byte();
    const unsigned kind = setup % 5;
    native::AllowUnnamedTemps((setup & 0x80) == 0);
    const std::string old = std::string(in.Word() % 9000, 'o') + "old";
    fs::path path = dir / "q.pdf", file = path;
    std::vector<std::string> names{"q.pdf"};
    switch (kind) {
    case 0: break;
    case 1: Write(path, old); break;
    case 2:
        Write(path, old);
        fs::create_hard_link(path, dir / "other.pdf");
        names.push_back("other.pdf");
        break;
    case 3:
    case 4:
        file = dir / "real.pdf";
        names.push_back("real.pdf");
        if (kind == 4) Write(file, old);
        fs::create_symlink("real.pdf", path);
        break;
    }
    const bool oldThere = kind != 0 && kind != 3;

    Fault fault;
    fault.at = static_cast<int>(in.Byte());
    fault.error = kErrors[in.Byte() % std::size(kErrors)];
    fault.persistent = (in.Byte() & 1) != 0 && fault.error != EINTR;
    const bool abandon = (in.Byte() & 3) == 0;

    std::string written, message;
    bool committed = false;
    native::SetFaultHook(Hook, &fault);
    try {
        tavelo::OutputFile out(path);
        // Mostly small writes, now and then one past the buffer's size; each of its own byte, so
        // that bytes out of order show.
        for (unsigned n = 0; !in.Done() && written.size() < (1u << 19); ++n) {
            const unsigned word = in.Word();
            const unsigned length = word & 0x8000 ? (word & 0x7FFF) * 3 : word % 2048;
            const std::string chunk(length, static_cast<char>('a' + n % 26));
            out.Write(chunk);
            written += chunk;
        }
        if (!abandon) {
            out.Commit();
            committed = true;
        } else {
            out.Abandon();
        }
    } catch (const EFCreateError& e) {
        message = e.Message();
    }
    native::SetFaultHook(nullptr, nullptr);

    const bool there = fs::exists(file);
    const std::string now = there ? Read(file) : "";
    if (committed) {
        Check(there && now == written, "a commit returned without the written bytes at the target");
        if (kind == 2) Check(Read(dir / "other.pdf") == written, "the file's other name lacks the new bytes");
    } else {
        const bool lost = message.find("is lost") != std::string::npos;
        Check(lost || (oldThere ? there && now == old : !there), "a failure or an abandon changed the old content");
        Check(!lost || kind == 1 || kind == 2 || kind == 4, "a lost old copy where none was rewritten in place");
        if (!message.empty())
            Check(message.find(native::ReasonText(fault.error)) != std::string::npos, "the error is not the one made");
        Check(message.empty() || fault.error != EINTR, "an interrupted call ended as an error");
    }
    if (kind >= 3) Check(fs::is_symlink(path), "the link was replaced");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        bool known = false;
        for (const std::string& n : names) known = known || n == name;
        Check(known || (fault.removeFailed && name.rfind(".tavelo-pdf-", 0) == 0), "a file left beside the target");
    }
    return 0;
}
