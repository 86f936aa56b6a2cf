#pragma once
// A thread of the program's own for work that fills Qt's per-thread data (font engines and their
// caches), started the way that suits the platform. On Windows it is Qt's own thread, which ends
// that data on itself as it finishes: a thread Qt did not start has it ended by a watcher thread
// of Qt's some time after the thread is gone, beside the next drawing (under Wine, a crash in one
// export in ten after an aborted one). Elsewhere Qt ends a foreign thread's data on that thread as
// it exits, and a joined std::thread has ended whole, where QThread::wait returns while the
// thread is still ending, a moment in which a fork takes a lock held for ever.
#include <functional>
#include <memory>

#ifdef _WIN32
#include <QThread>
#else
#include <thread>
#endif

namespace tavelo {

class QtThread {
public:
    // Raises std::system_error when no thread could be started.
    explicit QtThread(std::function<void()> run);
    // Joins.
    ~QtThread() { Join(); }
    QtThread(const QtThread&) = delete;
    QtThread& operator=(const QtThread&) = delete;

    // Waits until the thread has ended; at once if it has.
    void Join();

private:
#ifdef _WIN32
    std::unique_ptr<QThread> thread_;
#else
    std::thread thread_;
#endif
};

}  // namespace tavelo
