#include "IncomingText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tavelo {

IncomingText::IncomingText(std::string text) : whole_(std::move(text)) {
    data_ = whole_.data();
    incoming_ = arrived_ = size_ = whole_.size();
    capacity_ = whole_.capacity();
}

IncomingText::IncomingText(std::size_t size, std::size_t room, Reader read)
    : buffer_(new char[size + room]), incoming_(size), size_(size), capacity_(size + room), read_(std::move(read)) {
    // Not value-initialised: the reader's thread touches the pages, not the caller's.
    data_ = buffer_.get();
    if (incoming_ == 0) return;
    // The process may leave by exit() while the reader runs: it stops first.
    guard_ = std::make_unique<WayOutGuard>([this] { Stop(); });
    try {
        thread_ = std::thread([this] { ReadAll(true); });
    } catch (const std::system_error&) {
        guard_.reset();
        ReadAll(false);
        if (error_) std::rethrow_exception(error_);
    }
}

IncomingText::~IncomingText() {
    guard_.reset();
    Stop();
}

void IncomingText::ReadAll(bool paced) noexcept {
    std::size_t at = 0;
    while (at < incoming_) {
        if (paced) {
            // Only a lead ahead of what is asked for: a reader that ran on would take the
            // machine from the first page for bytes that later pages need.
            std::unique_lock lock(mutex_);
            wanted_.wait(lock, [&] { return stopping_ || at < asked_ + kLead; });
            if (stopping_) return;
        }
        const std::size_t n = std::min(kPiece, incoming_ - at);
        try {
            read_(at, std::span<char>(data_ + at, n));
        } catch (...) {
            const std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            came_.notify_all();
            return;
        }
        at += n;
        const std::lock_guard lock(mutex_);
        arrived_ = at;
        came_.notify_all();
    }
}

void IncomingText::Stop() noexcept {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        wanted_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    const std::lock_guard lock(mutex_);
    if (arrived_ < incoming_ && !error_)
        error_ = std::make_exception_ptr(std::runtime_error("The text was not read to its end."));
    came_.notify_all();
}

std::string_view IncomingText::Prefix(std::size_t count) const {
    const std::size_t need = std::min(count, incoming_);
    std::unique_lock lock(mutex_);
    if (need > asked_) {
        asked_ = need;
        wanted_.notify_all();
    }
    came_.wait(lock, [&] { return arrived_ >= need || error_; });
    if (arrived_ < need) std::rethrow_exception(error_);
    return std::string_view(data_, arrived_ == incoming_ ? size_ : arrived_);
}

bool IncomingText::Append(std::string_view bytes, std::string_view more) {
    const std::size_t added = bytes.size() + more.size();
    if (!buffer_) {
        if (added > whole_.capacity() - whole_.size()) {
            // Grown apart, so that bytes of the text's own stay where they are meanwhile.
            std::string grown;
            grown.reserve(whole_.size() + added);
            grown.append(whole_).append(bytes).append(more);
            whole_ = std::move(grown);
        } else {
            whole_.append(bytes).append(more);
        }
        data_ = whole_.data();
        incoming_ = arrived_ = size_ = whole_.size();
        capacity_ = whole_.capacity();
        return true;
    }
    // After the bytes the reader brings, where it never writes.
    if (added > capacity_ - size_) return false;
    for (const std::string_view piece : {bytes, more}) {
        if (piece.empty()) continue;  // a null view's bytes are not to be copied at all
        std::memcpy(data_ + size_, piece.data(), piece.size());
        size_ += piece.size();
    }
    return true;
}

}  // namespace tavelo
