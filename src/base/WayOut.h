#pragma once
// Work to stop before the process goes another way than back through the code that started the
// work: exit() called inside a library (Qt's, when the connection to the display breaks) or the
// session ending. A live guard's stop runs once, on the thread that leaves, before the process's
// static objects are destroyed: threads that draw or write must not outlive what they use.
#include <cstdint>
#include <functional>

namespace tavelo {

class WayOutGuard {
public:
    explicit WayOutGuard(std::function<void()> stop);
    // Unregisters a stop that has not run. Guards are made and ended on the GUI thread.
    ~WayOutGuard();
    WayOutGuard(const WayOutGuard&) = delete;
    WayOutGuard& operator=(const WayOutGuard&) = delete;

private:
    std::uint64_t id_;
};

// Makes exit() run LeaveNow before it destroys the static objects made until now (it destroys the
// latest first). Every guard calls it as it is made; work whose threads bring a library's static
// objects to life (Qt's painting) calls it again once the calling thread has made them.
void LeaveBeforeStaticsMadeUntilNow();

// Runs the stop of every live guard, newest first, each once. exit() calls it; so does the
// application when the session ends. Never throws: a stop's exception is dropped.
void LeaveNow() noexcept;

}  // namespace tavelo
