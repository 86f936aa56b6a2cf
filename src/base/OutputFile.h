#pragma once
// The file an export writes. A failed or abandoned export never leaves a file that looks
// complete, never leaves a temporary file behind and keeps the old file, except where only a
// rewrite in place was possible and it failed half-way and the old document could not be put
// back: the error then says that the old copy is lost. Opening the target never waits. Which
// way the bytes take is decided in one place, WayFor.
#include "ByteSink.h"
#include "NativeFile.h"

#include <string>

namespace tavelo {

class OutputFile final : public ByteSink {
public:
    enum class Way {
        Replace,  // a new file beside the target takes its place once complete
        InPlace,  // kept until complete, then the target itself is rewritten, its room first
        Direct,   // a device or a pipe: the bytes go as they come
    };

    // Opens the output for `path`, Windows-1252 text taken as given (relative to the current
    // folder). Raises EFCreateError "Cannot create file \"<full path>\". <reason>" when the
    // target cannot be written now.
    explicit OutputFile(const std::string& path);
    // A path in the system's own encoding, such as a file dialog's choice.
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Raises EFCreateError with the system's reason when the bytes cannot be written.
    void Write(std::string_view bytes) override;
    // Flushes and puts the document at the target; raises like Write.
    void Commit();
    // Drops what was written, the one way out of an unfinished export (failure or cancel): the
    // target keeps what it held before.
    void Abandon() noexcept;

    const std::string& FullPath() const { return fullPath_; }
    Way CurrentWay() const { return way_; }

    // The rule: a replacement keeps the old file whole until the new one is complete, so it is
    // the way for every file and for a name not yet there (also one that a dangling link
    // names), except where replacing would lose something or cannot be done: a file with other
    // names (they would keep the old document), or a writable file whose folder refuses a new
    // file or whose disk has no room for the old and the new together.
    // `replaceError` is why a replacement failed (0: it did not). False: the error stands.
    static bool WayFor(const native::Target& target, int replaceError, Way& way);

private:
    void Open(const std::filesystem::path& path);
    void Flush();
    void Send(std::string_view bytes);
    bool MoveInPlace(int error);
    void CommitInPlace();
    [[noreturn]] void Fail(int error, bool oldLost = false);

    std::string fullPath_;  // for messages
    native::Target target_;
    native::Temp temp_;
    Way way_ = Way::Replace;
    std::string buffer_;
    std::string staged_;      // the document, for a rewrite in place
    std::uint64_t sent_ = 0;  // bytes written whole to the temporary file
    bool open_ = false;
    std::chrono::milliseconds directWaitLeft_ = native::kSlowTargetAllowance;
};

// The path made absolute and normalised, as messages show it.
std::string FullPathOf(const std::string& path);

}  // namespace tavelo
