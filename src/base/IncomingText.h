#pragma once
// A text whose bytes a reader brings in, in order, on a thread of its own, a lead ahead of the
// bytes asked for: whoever needs only its beginning (the first page of a long services text)
// waits neither for the whole nor for a machine busy reading it. Its size is known from the
// start, and the bytes that have come in never move or change.
#include "WayOut.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace tavelo {

class IncomingText {
public:
    // Fills `out` with the bytes from `offset`; throws when they cannot be read. Runs on the
    // reader's thread, one piece at a time, in order.
    using Reader = std::function<void(std::size_t offset, std::span<char> out)>;

    // A text that is whole from the start; Append may use its spare capacity.
    explicit IncomingText(std::string text);
    // `size` bytes that `read` brings in, with room for `room` bytes that Append may add after
    // them. Reads them here when no thread can be had.
    IncomingText(std::size_t size, std::size_t room, Reader read);
    // Stops the reader and waits for it.
    ~IncomingText();
    IncomingText(const IncomingText&) = delete;
    IncomingText& operator=(const IncomingText&) = delete;

    std::size_t Size() const { return size_; }
    // Waits until the first `count` bytes (at most Size()) have come and returns all that have;
    // throws what the reader threw when the bytes asked for are among those it could not read.
    std::string_view Prefix(std::size_t count) const;
    std::string_view Whole() const { return Prefix(size_); }
    // Adds `bytes`, then `more`, after the text: a whole text grows to just what it needs, an
    // incoming one within its room (false, adding nothing, when they do not fit). Only while
    // nobody else holds it; the bytes may be the text's own.
    bool Append(std::string_view bytes, std::string_view more = {});

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    static constexpr std::size_t kLead = 2 * kPiece;

    void ReadAll(bool paced) noexcept;
    void Stop() noexcept;

    std::string whole_;               // a text whole from the start
    std::unique_ptr<char[]> buffer_;  // or the bytes the reader brings in and the room after
    char* data_ = nullptr;
    std::size_t incoming_ = 0;  // the bytes the reader brings
    std::size_t size_ = 0;      // those and the appended ones
    std::size_t capacity_ = 0;
    Reader read_;

    mutable std::mutex mutex_;
    mutable std::condition_variable came_;    // more bytes arrived, or the reader failed
    mutable std::condition_variable wanted_;  // more bytes asked for, or the reader is to stop
    std::size_t arrived_ = 0;                 // of incoming_, under mutex_
    mutable std::size_t asked_ = 0;           // the most bytes asked for, under mutex_
    std::exception_ptr error_;                // under mutex_
    bool stopping_ = false;                   // under mutex_
    std::thread thread_;
    std::unique_ptr<WayOutGuard> guard_;
};

}  // namespace tavelo
