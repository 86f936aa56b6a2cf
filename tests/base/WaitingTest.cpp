// A wait's handler belongs to its thread and its scope; nested ones stand in for the outer one,
// and a handler that waits again itself is not asked from inside.
#include "Waiting.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Waiting, TheInnermostHandlerOfThisThreadAnswers) {
    EXPECT_TRUE(tavelo::KeepWaiting()) << "no handler: waits go on";
    int asked = 0;
    const tavelo::WhileWaiting outer([&] {
        ++asked;
        return false;
    });
    EXPECT_FALSE(tavelo::KeepWaiting());
    {
        const tavelo::WhileWaiting inner([&] { return tavelo::KeepWaiting(); });
        EXPECT_FALSE(tavelo::KeepWaiting()) << "inside its handler, the outer one is asked";
    }
    bool otherThread = false;
    std::thread([&] { otherThread = tavelo::KeepWaiting(); }).join();
    EXPECT_TRUE(otherThread);
    EXPECT_EQ(asked, 2);
}

}  // namespace
