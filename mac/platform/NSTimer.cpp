/*
 * A timer runs its block on a corvex loop. scheduleOn registers a loop timer whose callback holds
 * a strong pointer to the NSTimer. fire copies the block under the mutex and runs it unlocked.
 * invalidate clears the block, user info and registration. The mutex guards valid_, block_,
 * userInfo_, loop_ and id_, while interval_ and repeats_ are fixed at construction.
 */
#include "mac/platform/NSTimer.h"

#include <algorithm>

namespace {
// The platform's floor for an interval (0.1 ms).
constexpr NSTimeInterval kMinimum = 0.0001;
} // namespace

// A zero or negative interval becomes 0 and then the floor, so -1 gives 0.0001 s.
NSTimer::NSTimer(NSTimeInterval interval, BOOL repeats, Block block)
    : interval_(std::max(kMinimum, interval > 0 ? interval : 0)), repeats_(repeats), block_(std::move(block)) {}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, BOOL repeats,
                                                                    Block block) {
    return std::make_shared<NSTimer>(interval, repeats, std::move(block));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, BOOL repeats,
                                                                            Block block) {
    auto t = timerWithTimeIntervalRepeatsBlock(interval, repeats, std::move(block));
    t->scheduleOn(corvex::loop::Loop::CurrentShared());
    return t;
}

void NSTimer::scheduleOn(const std::shared_ptr<corvex::loop::Loop> &loop) {
    std::lock_guard lock(mutex_);
    // id_ stays 0 until the loop hands back an id, so a second call, or one after invalidate, does
    // nothing; the timer must already be owned by a shared_ptr for shared_from_this below.
    if (!valid_ || id_ != 0 || !loop) return;  // scheduled once
    auto every = corvex::macplat::Seconds(interval_);
    // The run loop keeps the timer until it is invalidated.
    auto self = std::static_pointer_cast<NSTimer>(shared_from_this());
    loop_ = loop;
    id_ = loop->AddTimer(every, [self] { self->fire(); }, repeats_ ? every : corvex::loop::Clock::duration::zero());
}

void NSTimer::fire() {
    // The block is copied and run after the lock is released, so the block itself can call
    // invalidate, which takes the same mutex.
    Block block;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        block = block_;
    }
    if (block) block(std::static_pointer_cast<NSTimer>(shared_from_this()));
    if (!repeats_) invalidate();
}

void NSTimer::invalidate() {
    Block gone;
    std::shared_ptr<NSObject> info;
    std::shared_ptr<corvex::loop::Loop> loop;
    corvex::loop::TimerId id = 0;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        // Block and user info move into locals, so what they hold is destroyed when the function
        // returns, after the lock is released.
        gone = std::move(block_);
        info = std::move(userInfo_);
        loop = loop_.lock();
        id = id_;
    }
    // Outside the lock: the loop's copy holds the timer itself.
    if (loop && id) loop->CancelTimer(id);
}

BOOL NSTimer::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

std::shared_ptr<NSObject> NSTimer::userInfo() const {
    std::lock_guard lock(mutex_);
    return userInfo_;
}
