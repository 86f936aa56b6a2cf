/*
 * Gives the export's lock and condition variable their Windows form: each object's single
 * pointer-sized member is handed to the system as its own structure.
 */
#include "ThreadSync.h"

#ifdef _WIN32
#include <windows.h>

namespace tavelo::report::pdf {
namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

PSRWLOCK Srw(void*& state) { return reinterpret_cast<PSRWLOCK>(&state); }
PCONDITION_VARIABLE Cv(void*& state) { return reinterpret_cast<PCONDITION_VARIABLE>(&state); }

}  // namespace

void Mutex::lock() { AcquireSRWLockExclusive(Srw(lock_)); }
bool Mutex::try_lock() { return TryAcquireSRWLockExclusive(Srw(lock_)) != 0; }
void Mutex::unlock() { ReleaseSRWLockExclusive(Srw(lock_)); }

void Condition::wait(std::unique_lock<Mutex>& lock) {
    // Sleeping lets go of the lock and waking takes it again; a wake can come without a signal, so
    // callers recheck.
    SleepConditionVariableSRW(Cv(condition_), Srw(lock.mutex()->lock_), INFINITE, 0);
}
void Condition::notify_one() { WakeConditionVariable(Cv(condition_)); }
void Condition::notify_all() { WakeAllConditionVariable(Cv(condition_)); }

}  // namespace tavelo::report::pdf
#endif
