#pragma once
// The settings reader: a profile file read the way the Windows profile-string API reads one, so
// that every value is the one the firm's program meant. The file is looked at anew on every read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TIniFile {
public:
    // Stores the path only; the file is neither opened nor checked here.
    explicit TIniFile(std::string path);
    // A reader over these bytes as the whole content of its file, read by the same rules; for
    // fuzzing and tests, which would otherwise write a file for every input.
    static TIniFile OverBytes(std::string bytes);
    ~TIniFile();
    TIniFile(TIniFile&&) = default;
    TIniFile& operator=(TIniFile&&) = default;

    const std::string& FileName() const noexcept { return path_; }

    // The value of the key in the section, or def when the file, section or key is missing.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // The value converted to a 32-bit integer, or def when it is missing or no number.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;

private:
    std::string path_;
    std::optional<std::string> bytes_;  // the content, for a reader over bytes
};

namespace tavelo {

// The API reads through a 2048-byte buffer, so no value is longer than this.
inline constexpr std::size_t kIniValueMax = 2047;
inline constexpr std::size_t kIniChunkSize = 64 * 1024;

// One look-up in the file as it is now, reading it in chunks of chunkSize bytes; nullopt when the
// file cannot be read or holds no such section or key. TIniFile reads through this.
std::optional<std::string> FindIniValue(const std::string& path, std::string_view section, std::string_view key,
                                        std::size_t chunkSize = kIniChunkSize);
// The same look-up over bytes in memory: what FindIniValue gives for a file that holds them.
std::optional<std::string> FindIniValueIn(std::string_view bytes, std::string_view section, std::string_view key,
                                          std::size_t chunkSize = kIniChunkSize);

}  // namespace tavelo
