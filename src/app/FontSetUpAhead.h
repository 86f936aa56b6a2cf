#pragma once
// Qt's font database filled on a thread of its own while the GUI thread makes the forms: Qt fills
// it on whichever thread first asks, under a lock of its own (its functions are all thread-safe),
// so the GUI thread's first text finds it filled or waits on the lock for the rest, never filling
// it twice. On Linux that is fontconfig's set-up (its configuration files and caches) and the list
// of the system's fonts. The thread is started before the application object, so that the
// scheduler has put it on a processor of its own by the time it may fill; it fills only once the
// application object is made (the platform's font database comes with it, and a set-up beside the
// application object's own start slows that more than it gains). Started later, the thread ran
// behind the GUI thread on the same processor and the GUI thread's first label did the set-up
// itself. Qt's font engines belong to the thread that makes them, so they stay on the GUI thread.
// Nothing here changes which fonts are chosen or how they draw.
#include "WayOut.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tavelo {

class FontSetUpAhead {
public:
    // Before the application object; the thread waits for Fill.
    FontSetUpAhead();
    // A thread never told to fill leaves without filling.
    ~FontSetUpAhead();
    FontSetUpAhead(const FontSetUpAhead&) = delete;
    FontSetUpAhead& operator=(const FontSetUpAhead&) = delete;

    // Once the application object is made; waited for before it goes (Wait).
    void Fill();
    // Waits until the thread is done.
    void Wait();

private:
    void Let(bool fill);

    std::mutex mutex_;
    std::condition_variable told_;
    bool toldYet_ = false;
    bool fill_ = false;
    std::thread thread_;
    std::unique_ptr<WayOutGuard> guard_;
};

}  // namespace tavelo
