#pragma once
// Qt's font database filled on a thread of its own as soon as the application object is made,
// while the GUI thread makes the forms: Qt fills it on whichever thread first asks, under a lock
// of its own (its functions are all thread-safe), so the GUI thread's first text finds it filled
// or waits on the lock for the rest, never filling it twice. On Linux that is fontconfig's set-up
// (its configuration files and caches) and the list of the system's fonts. It is not started
// before the application object: the platform's font database comes with it, and a set-up
// beside the application object's own start slows that more than it gains. Qt's font engines
// belong to the thread that makes them, so they stay on the GUI thread. Nothing here changes
// which fonts are chosen or how they draw.
#include "WayOut.h"

#include <memory>
#include <system_error>
#include <thread>

namespace tavelo {

class FontSetUpAhead {
public:
    // Only once the application object is made; ended before it goes.
    FontSetUpAhead();
    // Waits for the set-up.
    ~FontSetUpAhead();
    FontSetUpAhead(const FontSetUpAhead&) = delete;
    FontSetUpAhead& operator=(const FontSetUpAhead&) = delete;

    // Waits until the set-up is done.
    void Wait();

private:
    std::thread thread_;
    std::unique_ptr<WayOutGuard> guard_;
};

}  // namespace tavelo
