/*
 * Puts scripted events ahead of a real display's: Inject queues them under lock_ and wakes the
 * inner display, WaitEvent drains that queue before and after the inner wait, and scripted mouse
 * events take over the cursor position.
 */
#include "platform/display/driven.h"

namespace corvex::display {

bool DrivenDisplay::WaitEvent(Event &event, int timeoutMs) {
    auto take = [&] {
        std::lock_guard lock(lock_);
        if (queue_.empty()) return false;
        event = std::move(queue_.front());
        queue_.pop_front();
        return true;
    };
    if (take()) return true;
    // Inject wakes the inner display, so scripted input ends this wait too.
    if (inner_->WaitEvent(event, timeoutMs)) return true;
    // A wake with no real event, or a timeout, still hands out what Inject queued meanwhile.
    return take();
}

void DrivenDisplay::Inject(Event event) {
    {
        std::lock_guard lock(lock_);
        if (event.type == EventType::MouseMove || event.type == EventType::MouseDown ||
            event.type == EventType::MouseUp) {
            // Never reset: after one scripted mouse event, CursorPosition stays scripted.
            moved_ = true;
            cursor_ = {event.screenX, event.screenY};
        }
        queue_.push_back(std::move(event));
    }
    inner_->Wake();
}

bool DrivenDisplay::InjectFence(std::uint64_t token) {
    Event fence;
    fence.type = EventType::Fence;
    fence.fence = token;
    Inject(std::move(fence));
    return true;
}

gfx::Point DrivenDisplay::CursorPosition() const {
    {
        std::lock_guard lock(lock_);
        if (moved_) return cursor_;
    }
    return inner_->CursorPosition();
}

} // namespace corvex::display
