#pragma once
// What a thread does while one of its writes waits on a slow reader (a pipe or a device): the
// wait asks KeepWaiting every kWaitSliceMs, so that the GUI thread goes on answering and hears
// Cancel however slowly the other end reads.
#include <functional>

namespace tavelo {

inline constexpr int kWaitSliceMs = 100;

class WhileWaiting {
public:
    // `keepWaiting` runs on this thread between the slices of its waits; false gives them up.
    explicit WhileWaiting(std::function<bool()> keepWaiting);
    ~WhileWaiting();
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;

private:
    friend bool KeepWaiting();
    std::function<bool()> keepWaiting_;
    WhileWaiting* outer_;
};

// False when this thread's handler gives the wait up; true without one.
bool KeepWaiting();

}  // namespace tavelo
