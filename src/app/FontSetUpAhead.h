#pragma once
// The part of the system's font set-up that needs no application object, started on a thread of
// its own as the program starts: on Linux, fontconfig's configuration (its XML files) and its
// caches, which Qt would otherwise load on the GUI thread at the first text. Qt's font database
// needs the application object and its font engines belong to the thread that makes them, so
// those stay on the GUI thread. Nothing here changes which fonts are chosen or how they draw.
#include <system_error>
#include <thread>

namespace tavelo {

class FontSetUpAhead {
public:
    FontSetUpAhead();
    // Waits for the set-up.
    ~FontSetUpAhead();
    FontSetUpAhead(const FontSetUpAhead&) = delete;
    FontSetUpAhead& operator=(const FontSetUpAhead&) = delete;

    // Waits until the set-up is done, so that the first text does not do it a second time.
    void Wait();

private:
    std::thread thread_;
};

}  // namespace tavelo
