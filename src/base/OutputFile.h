#pragma once
// The file an export writes, made so that a failed export never leaves a file that looks
// complete: the bytes go to a new temporary file beside the target, which replaces the target
// only once everything is written and flushed. A target that is not a regular file (a device
// such as /dev/full) is written directly. The one platform-specific part of the file outputs.
#include "ByteSink.h"

#include <string>

namespace tavelo {

class OutputFile final : public ByteSink {
public:
    // Opens the output for `path`, taken as given (relative to the current folder). Raises
    // EFCreateError "Cannot create file \"<full path>\". <reason>" when it cannot be made.
    explicit OutputFile(const std::string& path);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Raises EFCreateError with the system's reason when the bytes cannot be written.
    void Write(std::string_view bytes) override;
    // Flushes and puts the file in place of the target; raises like Write.
    void Commit();
    // Drops what was written; the target keeps what it held before.
    void Discard() noexcept;

    const std::string& FullPath() const { return fullPath_; }

private:
    void Flush();
    void WriteAll(std::string_view bytes);
    [[noreturn]] void Fail(int error);

    std::string fullPath_;  // for messages
    std::string target_;    // the file that is replaced (a symbolic link's target)
    std::string temp_;      // empty when writing directly
    std::string buffer_;
    int fd_ = -1;
};

// The path made absolute and normalised, as messages show it.
std::string FullPathOf(const std::string& path);

}  // namespace tavelo
