/*
 * Feeds tasks through one mutex-guarded queue, emptied from the front both by the pool's threads
 * and by callers waiting in Await. Each task runs with the lock released, so it may push more
 * work. Once stopping_ is set under the lock, a thread leaves Loop without taking another task.
 */
#include "WorkerPool.h"

#include <algorithm>

namespace tavelo::report::pdf {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

int WorkerPool::DefaultThreads() {
    // hardware_concurrency may report 0, which the clamp turns into 1; 2 cores also give 1, 4 or
    // more give 3.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 3);
}

void WorkerPool::Push(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

bool WorkerPool::RunOneQueued() {
    std::function<void()> task;
    {
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        task = std::move(queue_.front());
        queue_.pop_front();
    }
    task();
    return true;
}

void WorkerPool::Loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

}  // namespace tavelo::report::pdf
