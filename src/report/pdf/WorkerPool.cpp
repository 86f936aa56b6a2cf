/*
 * Runs queued jobs on a few threads, with the awaiting caller lending a hand. Push queues a job,
 * Loop takes the oldest on a pool thread, and WaitFor does the same on the caller's until the
 * awaited job is done. The mutex guards the queue, the done marks and the counts of sleepers; jobs
 * run outside it.
 */
#include "WorkerPool.h"

#include "QtThread.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace tavelo::report::pdf {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i) {
        try {
            threads_.push_back(std::make_unique<QtThread>([this] { Loop(); }));
        } catch (const std::system_error&) {
            break;  // the awaiting caller runs the queued tasks itself
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // A job dropped here is never marked done, so no one may still be waiting for it.
        queue_.clear();
    }
    wake_.notify_all();
    threads_.clear();
}

int WorkerPool::DefaultThreads() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // Leaves a core to the caller: 8 cores give 3 threads, 3 give 2, and an unknown count,
    // reported as 0, gives 1.
    return std::clamp(cores - 1, 1, 3);
}

void WorkerPool::Push(std::shared_ptr<Job> job) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // A thread not yet counted checks the queue under the mutex before it sleeps, so skipping
        // the signal loses no job.
        wake = idle_ > 0;
    }
    // Signalling a condition variable nobody waits on still costs a call into the system on
    // Windows.
    if (wake) wake_.notify_one();
}

void WorkerPool::Execute(Job& job) {
    job.Run();
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        // Set after Run and under the mutex, so whoever sees it sees the result too.
        job.done = true;
        wake = awaiting_ > 0;
    }
    if (wake) finished_.notify_all();
}

void WorkerPool::WaitFor(const Job& job) {
    for (;;) {
        std::shared_ptr<Job> next;
        {
            std::unique_lock lock(mutex_);
            if (job.done) return;
            if (queue_.empty()) {
                // Only the caller queues tasks, so none comes while it sleeps here.
                ++awaiting_;
                finished_.wait(lock, [&job] { return job.done; });
                --awaiting_;
                return;
            }
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        Execute(*next);
    }
}

void WorkerPool::Loop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        Execute(*job);
    }
}

}  // namespace tavelo::report::pdf
