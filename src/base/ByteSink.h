#pragma once
// Where an output's bytes go: a file or memory.
#include <string>
#include <string_view>

namespace tavelo {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Raises when the bytes cannot be written.
    virtual void Write(std::string_view bytes) = 0;
};

// Keeps the document in memory: the output of a filter made on an empty path.
class MemorySink final : public ByteSink {
public:
    void Write(std::string_view bytes) override { data_.append(bytes); }
    const std::string& Data() const { return data_; }

private:
    std::string data_;
};

}  // namespace tavelo
