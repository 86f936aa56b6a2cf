#include "Waiting.h"

#include <utility>

namespace tavelo {
namespace {

thread_local WhileWaiting* current = nullptr;

}  // namespace

WhileWaiting::WhileWaiting(std::function<bool()> keepWaiting) : keepWaiting_(std::move(keepWaiting)), outer_(current) {
    current = this;
}

WhileWaiting::~WhileWaiting() { current = outer_; }

bool KeepWaiting() {
    WhileWaiting* handler = current;
    if (handler == nullptr || !handler->keepWaiting_) return true;
    // A handler that waits again itself (its events may write) does not call itself.
    current = handler->outer_;
    const bool keep = handler->keepWaiting_();
    current = handler;
    return keep;
}

}  // namespace tavelo
