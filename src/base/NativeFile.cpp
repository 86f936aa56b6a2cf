/*
 * Holds the platform-independent part: names for call kinds, texts for the program's own error
 * codes, and one process-wide fault hook. The POSIX wrappers ask FaultFor first and take a nonzero
 * answer as the call's error. ReasonText falls back to the system's message when OwnReasonText
 * returns an empty string.
 */
#include "NativeFile.h"

#include <atomic>

namespace tavelo::native {
namespace {

std::atomic<FaultHook> faultHook{nullptr};
std::atomic<void*> faultContext{nullptr};

}  // namespace

const char* CallName(Call call) {
    switch (call) {
    case Call::Inspect: return "inspect";
    case Call::Open: return "open";
    case Call::Create: return "create";
    case Call::Mode: return "mode";
    case Call::List: return "list";
    case Call::Lock: return "lock";
    case Call::Reserve: return "reserve";
    case Call::Write: return "write";
    case Call::Read: return "read";
    case Call::Resize: return "resize";
    case Call::Sync: return "sync";
    case Call::Link: return "link";
    case Call::Rename: return "rename";
    case Call::Remove: return "remove";
    case Call::Thread: return "thread";
    case Call::Close: return "close";
    }
    return "?";
}

std::string OwnReasonText(int error) {
    if (error == kForeignName) return "It is another user's link or file in a folder that every user may write to";
    if (error == kBusy) return "Another program is rewriting the file";
    if (error == kCancelled) return "The export was cancelled";
    // Whole seconds: 60000 ms reads as 60.
    if (error == kTooSlow)
        return "It did not take the whole document within " + std::to_string(kSlowTargetAllowance.count() / 1000) +
               " seconds";
    return {};
}

void SetFaultHook(FaultHook hook, void* context) noexcept {
    // Stored before the hook, whose release pairs with the acquire in FaultFor: a thread that sees
    // this hook sees its context too.
    faultContext.store(context, std::memory_order_relaxed);
    faultHook.store(hook, std::memory_order_release);
}

namespace detail {

int FaultFor(Call call) noexcept {
    // Loaded once, so the pointer tested is the one called even if the hook is cleared meanwhile.
    const FaultHook hook = faultHook.load(std::memory_order_acquire);
    return hook ? hook(call, faultContext.load(std::memory_order_relaxed)) : 0;
}

}  // namespace detail
}  // namespace tavelo::native
