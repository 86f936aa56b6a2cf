#include "IniFile.h"

#include "IniInteger.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// How the file's form is read where the profile API leaves it open:
// - CR LF, LF and CR each end a line; an empty line is nothing. Blanks are space and tab.
// - A section line is one whose first non-blank byte is "[" and that holds a "]". The name runs
//   to the last "]", so that any name the API writes reads back ("[Destinatario=1]", "[a]b]" is
//   "a]b"); blanks around it inside the brackets do not count; what follows is ignored. A "["
//   line without "]" is an ordinary line.
// - Any other line is an entry if it holds "=": the key is what stands before the first "=".
//   There is no comment syntax: ";nome=x" is the key ";nome". Lines before the first section
//   belong to no section.
// - Only the first section of a name is looked into, and its first entry of a key wins.
// - A NUL byte ends the data: the A-API deals in C strings, so no name or value holds one, and
//   nothing after a NUL is read.

namespace {

using tavelo::kIniValueMax;

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) noexcept { return c == '\n' || c == '\r'; }

char FoldCase(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const char* Find(const char* p, const char* end, char c) noexcept {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

// Follows a name byte by byte as it streams past: whether it starts with the name looked for and
// how long it is without its trailing blanks. Nothing of it is kept, so any length is right.
class NameTrack {
public:
    explicit NameTrack(std::string_view target) : target_(target) {}

    void Add(char c) noexcept {
        if (count_ == 0 && IsBlank(c)) return;
        if (count_ < target_.size() && FoldCase(c) != FoldCase(target_[count_])) prefix_ = false;
        ++count_;
        if (!IsBlank(c)) trimmed_ = count_;
    }
    // Its trimmed length up to the last byte added.
    std::size_t Trimmed() const noexcept { return trimmed_; }
    bool CanMatch() const noexcept { return prefix_; }
    // A name of this trimmed length, taken from the start of the bytes added, is the target.
    bool Matches(std::size_t length) const noexcept { return prefix_ && length == target_.size(); }

private:
    std::string_view target_;
    std::size_t count_ = 0;
    std::size_t trimmed_ = 0;
    bool prefix_ = true;
};

// The value of the matching entry: its first bytes, as many as can be returned, and where and
// what its last non-blank byte is, however long the line.
class ValueTrack {
public:
    void Add(const char* p, const char* end) {
        if (count_ == 0)
            while (p != end && IsBlank(*p)) ++p;
        if (p == end) return;
        const auto n = static_cast<std::size_t>(end - p);
        if (head_.size() < kHeadMax) head_.append(p, std::min(n, kHeadMax - head_.size()));
        const char* last = end;
        while (last != p && IsBlank(last[-1])) --last;
        if (last != p) {
            trimmed_ = count_ + static_cast<std::size_t>(last - p);
            lastByte_ = last[-1];
        }
        count_ += n;
    }

    // Trimmed, without one pair of matching quotes, cut to what the buffer holds.
    std::string Take() {
        std::size_t from = 0;
        std::size_t to = trimmed_;
        const bool quoted = trimmed_ >= 2 && (head_[0] == '"' || head_[0] == '\'') && lastByte_ == head_[0];
        if (quoted) from = 1, to = trimmed_ - 1;
        to = std::min(to, from + kIniValueMax);
        return head_.substr(from, to - from);
    }

private:
    static constexpr std::size_t kHeadMax = kIniValueMax + 1;  // room for an opening quote
    std::string head_;
    std::size_t count_ = 0;
    std::size_t trimmed_ = 0;
    char lastByte_ = 0;
};

// One look-up over the file's bytes, fed chunk by chunk. Until the section is found only lines
// that start with "[" are looked at; inside it every line is.
class IniLookup {
public:
    IniLookup(std::string_view section, std::string_view key)
        : section_(section), key_(key), sectionName_(section), keyName_(key) {}

    // Takes the next bytes; false once the answer is known and no more are wanted.
    bool Feed(const char* p, const char* end) {
        cr_ = lf_ = nullptr;
        while (p != end && phase_ != Phase::Done) p = Step(p, end);
        return phase_ != Phase::Done;
    }

    // The data has ended, and the last line with it.
    std::optional<std::string> Finish() {
        if (phase_ == Phase::SectionLine) EndSectionLine();
        if (phase_ == Phase::Value) EndValue();
        return std::move(result_);
    }

private:
    enum class Phase { Seek, LineStart, SectionLine, EntryKey, Skip, Value, Done };
    // How far a line inside the section has got as an entry of the key.
    enum class Entry { Key, Value, No };

    const char* Step(const char* p, const char* end) {
        switch (phase_) {
        case Phase::Seek: return Seek(p, end);
        case Phase::LineStart: return LineStart(p, end);
        case Phase::SectionLine: return SectionLine(p, end);
        case Phase::EntryKey: return EntryKey(p, end);
        case Phase::Skip: return Skip(p, end);
        case Phase::Value: return Value(p, end);
        case Phase::Done: break;
        }
        return end;
    }

    // Before the section only a "[" at the start of a line (after blanks) matters, so go from
    // "[" to "[" instead of line by line. lineBlank_: all bytes from the last line end to p are
    // blanks.
    const char* Seek(const char* p, const char* end) {
        const char* bracket = Find(p, end, '[');
        const bool atLineStart = OnlyBlanksSinceLineEnd(p, bracket, lineBlank_);
        if (bracket == end) {
            lineBlank_ = atLineStart;
            return end;
        }
        lineBlank_ = false;
        if (atLineStart && MayBeTheSection(bracket + 1, end)) StartSectionLine();
        return bracket + 1;
    }

    // A quick look at the name on the bytes at hand; false only when it surely is another one.
    // Most section lines are passed over here without being followed byte by byte. Compared from
    // the end, since the telephone entries' names differ only in their last bytes.
    bool MayBeTheSection(const char* p, const char* end) const noexcept {
        while (p != end && IsBlank(*p)) ++p;
        for (std::size_t i = std::min(section_.size(), static_cast<std::size_t>(end - p)); i-- > 0;)
            if (FoldCase(p[i]) != FoldCase(section_[i])) return false;
        return true;
    }

    static bool OnlyBlanksSinceLineEnd(const char* from, const char* to, bool blankBeforeFrom) noexcept {
        while (to != from && IsBlank(to[-1])) --to;
        return to == from ? blankBeforeFrom : IsLineEnd(to[-1]);
    }

    const char* LineStart(const char* p, const char* end) {
        while (p != end && (IsBlank(*p) || IsLineEnd(*p))) ++p;
        if (p == end) return p;
        if (*p == '[') {
            StartSectionLine();
            return p + 1;
        }
        StartEntry();
        phase_ = Phase::EntryKey;
        return p;
    }

    void StartEntry() {
        keyName_ = NameTrack(key_);
        value_ = ValueTrack();
        entry_ = Entry::Key;
    }

    void StartSectionLine() {
        phase_ = Phase::SectionLine;
        sectionName_ = NameTrack(section_);
        nameEnd_.reset();
        if (inSection_) {
            // A "[" line without "]" is an ordinary line, and may be the entry.
            StartEntry();
            entry_ = KeyByte('[');
        }
    }

    const char* SectionLine(const char* p, const char* end) {
        for (; p != end; ++p) {
            const char c = *p;
            if (IsLineEnd(c)) {
                EndSectionLine();
                return p + 1;
            }
            if (c == ']') nameEnd_ = sectionName_.Trimmed();
            sectionName_.Add(c);
            if (inSection_) {
                EntryByte(c);
            } else if (!sectionName_.CanMatch()) {
                phase_ = Phase::Seek;  // another section: the rest of its line does not matter
                return p + 1;
            }
        }
        return p;
    }

    void EndSectionLine() {
        if (nameEnd_) {
            if (inSection_) {
                phase_ = Phase::Done;  // the section has ended without the key
                return;
            }
            inSection_ = sectionName_.Matches(*nameEnd_);
        } else if (inSection_ && entry_ == Entry::Value) {
            EndValue();
            return;
        }
        lineBlank_ = true;
        phase_ = inSection_ ? Phase::LineStart : Phase::Seek;
    }

    // A byte of a line inside the section while its key is followed.
    Entry KeyByte(char c) {
        if (c == '=') return keyName_.Matches(keyName_.Trimmed()) ? Entry::Value : Entry::No;
        keyName_.Add(c);
        return keyName_.CanMatch() && keyName_.Trimmed() <= key_.size() ? Entry::Key : Entry::No;
    }

    void EntryByte(char c) {
        if (entry_ == Entry::Key)
            entry_ = KeyByte(c);
        else if (entry_ == Entry::Value)
            value_.Add(&c, &c + 1);
    }

    const char* EntryKey(const char* p, const char* end) {
        for (; p != end; ++p) {
            if (IsLineEnd(*p)) {
                phase_ = Phase::LineStart;  // a line without "=" is no entry
                return p + 1;
            }
            entry_ = KeyByte(*p);
            if (entry_ != Entry::Key) {
                phase_ = entry_ == Entry::Value ? Phase::Value : Phase::Skip;
                return p + 1;
            }
        }
        return p;
    }

    const char* Skip(const char* p, const char* end) {
        const char* lineEnd = LineEnd(p, end);
        if (lineEnd == end) return end;
        phase_ = Phase::LineStart;
        return lineEnd + 1;
    }

    const char* Value(const char* p, const char* end) {
        const char* lineEnd = LineEnd(p, end);
        value_.Add(p, lineEnd);
        if (lineEnd != end) EndValue();
        return lineEnd;
    }

    void EndValue() {
        result_ = value_.Take();
        phase_ = Phase::Done;
    }

    // The next CR or LF at or after p. Each search is kept until it is passed, so a chunk is
    // scanned twice at most however its lines end.
    const char* LineEnd(const char* p, const char* end) {
        if (cr_ == nullptr || cr_ < p) cr_ = Find(p, end, '\r');
        if (lf_ == nullptr || lf_ < p) lf_ = Find(p, end, '\n');
        return std::min(cr_, lf_);
    }

    std::string_view section_;
    std::string_view key_;
    NameTrack sectionName_;
    std::optional<std::size_t> nameEnd_;  // the name's trimmed length at the last "]"
    NameTrack keyName_;
    ValueTrack value_;
    Entry entry_ = Entry::No;
    Phase phase_ = Phase::Seek;
    bool inSection_ = false;
    bool lineBlank_ = true;
    std::optional<std::string> result_;
    const char* cr_ = nullptr;
    const char* lf_ = nullptr;
};

// The file, if it is a regular file: a directory, device or pipe reads as missing (and a pipe
// must not block the read).
class InputFile {
public:
    explicit InputFile(const std::string& path) {
        if (path.find('\0') != std::string::npos) return;  // would name another file
#ifdef _WIN32
        fd_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
        struct _stat64 status;
        if (fd_ >= 0 && (::_fstat64(fd_, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)) Close();
#else
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat status;
        if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) Close();
#endif
    }
    ~InputFile() { Close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const noexcept { return fd_ >= 0; }

    // Up to size bytes; 0 at the end of the file or on a read error.
    std::size_t Read(char* buffer, std::size_t size) noexcept {
        for (;;) {
#ifdef _WIN32
            const int n = ::_read(fd_, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
            const ssize_t n = ::read(fd_, buffer, size);
#endif
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return 0;
        }
    }

private:
    void Close() noexcept {
        if (fd_ < 0) return;
#ifdef _WIN32
        ::_close(fd_);
#else
        ::close(fd_);
#endif
        fd_ = -1;
    }

    int fd_ = -1;
};

}  // namespace

namespace tavelo {
namespace {

// One look-up over the chunks that `next` hands out (empty at the end of the bytes), up to a NUL.
template <class Next>
std::optional<std::string> LookUp(Next next, std::string_view section, std::string_view key) {
    IniLookup lookup(section, key);
    for (std::string_view chunk = next(); !chunk.empty(); chunk = next()) {
        const char* data = chunk.data();
        const char* nul = static_cast<const char*>(std::memchr(data, '\0', chunk.size()));
        if (!lookup.Feed(data, nul ? nul : data + chunk.size()) || nul) break;
    }
    return lookup.Finish();
}

}  // namespace

std::optional<std::string> FindIniValue(const std::string& path, std::string_view section, std::string_view key,
                                        std::size_t chunkSize) {
    InputFile file(path);
    if (!file.IsOpen()) return std::nullopt;
    chunkSize = std::max<std::size_t>(chunkSize, 1);
    const std::unique_ptr<char[]> buffer(new char[chunkSize]);
    const auto next = [&] { return std::string_view(buffer.get(), file.Read(buffer.get(), chunkSize)); };
    return LookUp(next, section, key);
}

std::optional<std::string> FindIniValueIn(std::string_view bytes, std::string_view section, std::string_view key,
                                          std::size_t chunkSize) {
    chunkSize = std::max<std::size_t>(chunkSize, 1);
    const auto next = [&] {
        const std::string_view chunk = bytes.substr(0, chunkSize);
        bytes.remove_prefix(chunk.size());
        return chunk;
    };
    return LookUp(next, section, key);
}

}  // namespace tavelo

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

TIniFile TIniFile::OverBytes(std::string bytes) {
    TIniFile ini{std::string()};
    ini.bytes_ = std::move(bytes);
    return ini;
}

// Nothing is cached between reads, so the API's cache flush has nothing to do.
TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    std::optional<std::string> value =
        bytes_ ? tavelo::FindIniValueIn(*bytes_, section, key) : tavelo::FindIniValue(path_, section, key);
    return value ? std::move(*value) : def;
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const {
    return tavelo::ParseIniInteger(ReadString(section, key, std::string())).value_or(def);
}
