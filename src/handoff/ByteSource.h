#pragma once
// Random-access bytes of a table or memo file: a file opened shared and read-only, or memory
// (for the fuzzer). A source's size is fixed when it is made; reads past it fail.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tavelo::adt {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Fills `out` from `offset`; throws Error(kReadFailed) when the bytes are not all there.
    // Safe from more than one thread.
    virtual void Read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

    std::vector<std::uint8_t> ReadBytes(std::uint64_t offset, std::size_t length) const;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> bytes_;  // not owned
};

class FileSource : public ByteSource {
public:
    enum class OpenResult { Ok, NotFound, NotReadable };

    // Opens for reading only, sharing the file with its writer. Returns null and sets `result`
    // when the file cannot be opened or is not a regular file.
    static std::unique_ptr<FileSource> Open(const std::string& path, OpenResult& result);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    const std::string& Path() const { return path_; }

private:
    FileSource(std::FILE* file, std::uint64_t size, std::string path)
        : file_(file), size_(size), path_(std::move(path)) {}
    std::FILE* file_;
    mutable std::mutex mutex_;  // a read is a seek and a read of the one file position
    std::uint64_t size_;
    std::string path_;
};

}  // namespace tavelo::adt
