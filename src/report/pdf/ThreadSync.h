#pragma once
// The mutex and condition variable of the export's drawing threads. On Windows they are the
// system's slim lock and condition variable, which wait inside the process (under Wine on a
// futex); winpthreads' own, behind std::mutex there, wait on kernel objects, a call into Wine's
// server for every contended lock, wait and wake.
#include <mutex>

#ifndef _WIN32
#include <condition_variable>
#endif

namespace tavelo::report::pdf {

#ifdef _WIN32
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    bool try_lock();
    void unlock();

private:
    friend class Condition;
    void* lock_ = nullptr;  // an SRWLOCK, unlocked when zero
};

class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    void wait(std::unique_lock<Mutex>& lock);
    template <class Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate ready) {
        while (!ready()) wait(lock);
    }
    void notify_one();
    void notify_all();

private:
    void* condition_ = nullptr;  // a CONDITION_VARIABLE, empty when zero
};
#else
using Mutex = std::mutex;
using Condition = std::condition_variable;
#endif

}  // namespace tavelo::report::pdf
