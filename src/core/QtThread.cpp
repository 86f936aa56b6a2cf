#include "QtThread.h"

#include <system_error>
#include <utility>

namespace tavelo {

#ifdef _WIN32
QtThread::QtThread(std::function<void()> run) : thread_(QThread::create(std::move(run))) {
    thread_->start();
    // Qt only warns when it cannot start one; the caller must know, or it waits for nothing.
    if (!thread_->isRunning() && !thread_->isFinished())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

void QtThread::Join() { thread_->wait(); }
#else
QtThread::QtThread(std::function<void()> run) : thread_(std::move(run)) {}

void QtThread::Join() {
    if (thread_.joinable()) thread_.join();
}
#endif

}  // namespace tavelo
