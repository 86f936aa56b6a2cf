#include "WayOut.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace tavelo {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> stops;
    std::uint64_t next = 1;
};

// Never destroyed, so that it is still there when exit() calls LeaveNow.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

void LeaveAtExit() { LeaveNow(); }

}  // namespace

WayOutGuard::WayOutGuard(std::function<void()> stop) {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    id_ = r.next++;
    r.stops.emplace_back(id_, std::move(stop));
    LeaveBeforeStaticsMadeUntilNow();
}

// Once a guard: LeaveNow runs as often as it is hooked, and finds nothing to do after the first.
void LeaveBeforeStaticsMadeUntilNow() { std::atexit(LeaveAtExit); }

WayOutGuard::~WayOutGuard() {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    std::erase_if(r.stops, [this](const auto& entry) { return entry.first == id_; });
}

void LeaveNow() noexcept {
    Registry& r = TheRegistry();
    for (;;) {
        std::function<void()> stop;
        {
            const std::lock_guard lock(r.mutex);
            if (r.stops.empty()) return;
            stop = std::move(r.stops.back().second);
            r.stops.pop_back();
        }
        // A stop may end other guards (their owners) as it goes: the lock is not held meanwhile.
        try {
            stop();
        } catch (...) {}
    }
}

}  // namespace tavelo
