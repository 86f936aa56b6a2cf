#pragma once
// A few long-lived threads for work that may run ahead of the GUI thread, such as drawing the
// next page's services-text picture. Threads live as long as the pool, so each keeps its own
// font caches warm.
//
// A task is one allocation and costs no waitable object of its own: std::future's shared state
// brings a mutex and a condition variable per task, which on Windows (winpthreads) are made and
// torn down under one lock of the whole process when first waited on.
#include "ThreadSync.h"

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavelo {
class QtThread;
}

namespace tavelo::report::pdf {

class WorkerPool {
    struct Job {
        virtual ~Job() = default;
        virtual void Run() noexcept = 0;
        bool done = false;  // guarded by the pool's mutex
    };
    template <class R>
    struct Outcome : Job {
        void Run() noexcept override {}  // a result given, not computed
        std::optional<R> value;
        std::exception_ptr error;
    };

public:
    explicit WorkerPool(int threads);
    // Drops the tasks not yet started and waits for the running ones.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // What Run hands back: the task's result, or its exception, for Await.
    template <class R>
    class Result {
    public:
        Result() = default;
        bool Valid() const { return outcome_ != nullptr; }

    private:
        friend class WorkerPool;
        std::shared_ptr<Outcome<R>> outcome_;
    };

    template <class F>
    Result<std::invoke_result_t<F>> Run(F task) {
        using R = std::invoke_result_t<F>;
        struct Task final : Outcome<R> {
            explicit Task(F task) : f(std::move(task)) {}
            void Run() noexcept override {
                try {
                    this->value.emplace(f());
                } catch (...) {
                    this->error = std::current_exception();
                }
            }
            F f;
        };
        auto job = std::make_shared<Task>(std::move(task));
        Result<R> result;
        result.outcome_ = job;
        Push(std::move(job));
        return result;
    }

    // A result that is there already, for work done on the calling thread.
    template <class R>
    static Result<R> Finished(R value) {
        Result<R> result;
        result.outcome_ = std::make_shared<Outcome<R>>();
        result.outcome_->value.emplace(std::move(value));
        result.outcome_->done = true;
        return result;
    }

    // Waits for a result, running queued tasks on the calling thread meanwhile rather than
    // sitting idle. Each result is taken once.
    template <class R>
    R Await(Result<R>& result) {
        const std::shared_ptr<Outcome<R>> outcome = std::move(result.outcome_);
        WaitFor(*outcome);
        if (outcome->error) std::rethrow_exception(outcome->error);
        return std::move(*outcome->value);
    }

    // Threads for a pool that draws pictures beside the GUI thread on this machine.
    static int DefaultThreads();

private:
    void Push(std::shared_ptr<Job> job);
    void WaitFor(const Job& job);
    void Execute(Job& job);
    void Loop();

    Mutex mutex_;
    Condition wake_;      // a task queued, or the pool stopping
    Condition finished_;  // a task done while someone awaits
    std::deque<std::shared_ptr<Job>> queue_;
    int idle_ = 0;      // threads waiting on wake_
    int awaiting_ = 0;  // callers waiting on finished_
    bool stopping_ = false;
    std::vector<std::unique_ptr<QtThread>> threads_;
};

}  // namespace tavelo::report::pdf
