#pragma once
// A few long-lived threads for work that may run ahead of the GUI thread, such as drawing the
// next page's services-text picture. Threads live as long as the pool, so each keeps its own
// font caches warm.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tavelo::report::pdf {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    // Drops the tasks not yet started and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The result, or the task's exception, arrives through the future.
    template <class F>
    std::future<std::invoke_result_t<F>> Run(F task) {
        using R = std::invoke_result_t<F>;
        auto packaged = std::make_shared<std::packaged_task<R()>>(std::move(task));
        std::future<R> result = packaged->get_future();
        Push([packaged] { (*packaged)(); });
        return result;
    }

    // Waits for a result, running queued tasks on the calling thread meanwhile rather than
    // sitting idle.
    template <class R>
    R Await(std::future<R>& result) {
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!RunOneQueued()) result.wait();
        return result.get();
    }

    // Threads for a pool that draws pictures beside the GUI thread on this machine.
    static int DefaultThreads();

private:
    void Push(std::function<void()> task);
    bool RunOneQueued();
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tavelo::report::pdf
