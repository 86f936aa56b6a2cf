// A text brought in on a thread of its own: its bytes whole and in order, its beginning there
// while the rest is still to come, a failed read reported only for the bytes it left out, room
// after it for what the owner appends, and a reader that stops with the text.
#include "IncomingText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

namespace {

using tavelo::IncomingText;

constexpr std::size_t kBig = 3 * 1024 * 1024 + 17;  // many of the reader's pieces, the last one short

char ByteAt(std::size_t offset) { return static_cast<char>('a' + offset % 23); }

std::string Expected(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = ByteAt(i);
    return s;
}

void Fill(std::size_t offset, std::span<char> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = ByteAt(offset + i);
}

TEST(IncomingText, ComesInWholeAndInOrder) {
    std::size_t next = 0;  // only the reader's thread touches it until the text is whole
    bool inOrder = true;
    IncomingText text(kBig, 0, [&](std::size_t offset, std::span<char> out) {
        inOrder = inOrder && offset == next;
        next = offset + out.size();
        Fill(offset, out);
    });
    EXPECT_EQ(text.Size(), kBig);
    EXPECT_EQ(text.Whole(), Expected(kBig));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(next, kBig);
}

TEST(IncomingText, TheBeginningIsThereWhileTheRestIsToCome) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    IncomingText text(kBig, 0, [&](std::size_t offset, std::span<char> out) {
        if (offset != 0) released.wait();
        Fill(offset, out);
    });
    const std::string_view start = text.Prefix(1000);
    ASSERT_GE(start.size(), 1000u);
    EXPECT_LT(start.size(), kBig) << "the reader is still held";
    EXPECT_EQ(start.substr(0, 1000), Expected(1000));
    release.set_value();
    EXPECT_EQ(text.Whole(), Expected(kBig));
}

TEST(IncomingText, AFailedReadIsReportedForTheBytesItLeftOut) {
    IncomingText text(kBig, 0, [](std::size_t offset, std::span<char> out) {
        if (offset != 0) throw std::runtime_error("the disk went away");
        Fill(offset, out);
    });
    const std::string_view start = text.Prefix(10);
    EXPECT_EQ(start.substr(0, 10), Expected(10));
    EXPECT_THROW(
        {
            try {
                text.Whole();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "the disk went away");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(text.Prefix(kBig - 1), std::runtime_error) << "and again for a second asker";
}

TEST(IncomingText, TheOwnerAppendsWithinTheRoom) {
    IncomingText text(5, 2, Fill);
    EXPECT_TRUE(text.Append("\r\n"));
    EXPECT_FALSE(text.Append("x")) << "no room left";
    EXPECT_EQ(text.Size(), 7u);
    EXPECT_EQ(text.Whole(), Expected(5) + "\r\n");
}

TEST(IncomingText, AWholeTextIsTakenAsItIsAndGrows) {
    std::string bytes = "linha";
    bytes.reserve(64);
    const char* data = bytes.data();
    IncomingText text(std::move(bytes));
    EXPECT_EQ(text.Prefix(0).data(), data);
    EXPECT_EQ(text.Prefix(0), "linha") << "nothing is to come";
    EXPECT_TRUE(text.Append(std::string(100, 'x')));
    EXPECT_EQ(text.Whole(), "linha" + std::string(100, 'x'));
}

TEST(IncomingText, AnEmptyTextNeedsNoReader) {
    IncomingText text(0, 2, [](std::size_t, std::span<char>) { FAIL() << "nothing to read"; });
    EXPECT_EQ(text.Whole(), "");
    EXPECT_TRUE(text.Append("\r\n"));
    EXPECT_EQ(text.Whole(), "\r\n");
}

// The reader keeps only a lead ahead of what was asked for, and stops with the text.
TEST(IncomingText, TheReaderGoesNoFurtherThanALeadAndStopsWithTheText) {
    constexpr std::size_t kHuge = 64u << 20;
    std::atomic<std::size_t> read{0};
    {
        IncomingText text(kHuge, 0, [&](std::size_t, std::span<char> out) { read += out.size(); });
        text.Prefix(1);
    }
    EXPECT_GT(read.load(), 0u);
    EXPECT_LT(read.load(), kHuge / 4);
}

TEST(IncomingText, ALeaveStopsTheReaderAndLeavesTheRestUnread) {
    IncomingText text(64u << 20, 0, [](std::size_t, std::span<char>) {});
    text.Prefix(1);
    tavelo::LeaveNow();
    EXPECT_THROW(text.Whole(), std::runtime_error);
}

}  // namespace
