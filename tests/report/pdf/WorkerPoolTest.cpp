/*
 * Checks that awaiting a pool's task yields its value or rethrows its exception, that awaiting a
 * still queued task runs it on the awaiting thread, and that a ready-made result is awaited like
 * any other.
 */
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using tavelo::report::pdf::WorkerPool;

namespace {

TEST(WorkerPool, EveryResultOrErrorReachesItsAwait) {
    for (const int threads : {1, 3}) {
        WorkerPool pool(threads);
        std::vector<WorkerPool::Result<int>> results;
        for (int i = 0; i < 200; ++i)
            results.push_back(pool.Run([i] {
                // Throws for i = 3, 10, 17 up to 199, so failures lie scattered among the squares.
                if (i % 7 == 3) throw std::runtime_error("band " + std::to_string(i));
                return i * i;
            }));
        for (int i = 0; i < 200; ++i) {
            if (i % 7 == 3) {
                EXPECT_THROW(pool.Await(results[static_cast<std::size_t>(i)]), std::runtime_error) << i;
            } else {
                EXPECT_EQ(pool.Await(results[static_cast<std::size_t>(i)]), i * i) << threads << " threads";
            }
            // Await uses the result up, whether it returned or threw.
            EXPECT_FALSE(results[static_cast<std::size_t>(i)].Valid());
        }
    }
}

TEST(WorkerPool, AwaitRunsQueuedTasksWhileTheThreadsAreBusy) {
    WorkerPool pool(1);
    std::promise<void> started, release;
    std::shared_future<void> gate = release.get_future().share();
    auto busy = pool.Run([&started, gate] {
        started.set_value();
        gate.wait();
        return 0;
    });
    started.get_future().wait();  // the one thread is held
    auto queued = pool.Run([] { return std::this_thread::get_id(); });
    // The gate is still shut, so waiting for the pool's one thread here would never end.
    EXPECT_EQ(pool.Await(queued), std::this_thread::get_id());
    // Must precede the last Await: the first task returns only once the gate opens.
    release.set_value();
    EXPECT_EQ(pool.Await(busy), 0);
}

TEST(WorkerPool, AFinishedResultNeedsNoThread) {
    WorkerPool pool(1);
    auto done = WorkerPool::Finished(std::string("first band"));
    EXPECT_TRUE(done.Valid());
    EXPECT_EQ(pool.Await(done), "first band");
}

}  // namespace
