// The stops that run when the process leaves another way: each live one once, newest first,
// also when a stop ends other guards; an ended guard's stop never runs.
#include "WayOut.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(WayOut, LiveStopsRunOnceNewestFirst) {
    std::string order;
    tavelo::WayOutGuard first([&] { order += '1'; });
    auto ended = std::make_unique<tavelo::WayOutGuard>([&] { order += 'x'; });
    tavelo::WayOutGuard second([&] { order += '2'; });
    ended.reset();
    tavelo::LeaveNow();
    EXPECT_EQ(order, "21");
    tavelo::LeaveNow();
    EXPECT_EQ(order, "21") << "a stop runs once";
}

TEST(WayOut, AStopMayEndOtherGuards) {
    std::string order;
    auto inner = std::make_unique<tavelo::WayOutGuard>([&] { order += 'i'; });
    tavelo::WayOutGuard outer([&] {
        order += 'o';
        inner.reset();
    });
    tavelo::WayOutGuard throwing([&] {
        order += 't';
        throw 1;
    });
    tavelo::LeaveNow();
    EXPECT_EQ(order, "to");
}

}  // namespace
