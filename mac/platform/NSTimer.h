// NSTimer on a run loop (corvex::loop timers, steady clock). The run loop
// keeps a scheduled timer, and the timer its target and user info, until it
// is invalidated; a timer that does not repeat invalidates itself after it
// fires. invalidate may be called from any thread and from the timer's own
// callback.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "mac/platform/NSDate.h"
#include "mac/platform/objc.h"
#include "platform/loop/loop.h"

class NSRunLoop;

class NSTimer : public NSObject {
public:
    using Block = std::function<void(const std::shared_ptr<NSTimer> &timer)>;

    // Made and scheduled on the current thread's run loop.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, BOOL repeats,
                                                                              Block block);
    template <class T>
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        NSTimeInterval interval, const std::shared_ptr<T> &target, void (T::*selector)(const std::shared_ptr<NSTimer> &),
        std::shared_ptr<NSObject> userInfo, BOOL repeats) {
        auto t = timerWithTimeIntervalTargetSelectorUserInfoRepeats(interval, target, selector, std::move(userInfo),
                                                                     repeats);
        t->scheduleOn(corvex::loop::Loop::CurrentShared());
        return t;
    }
    // Made, not scheduled (NSRunLoop::addTimerForMode schedules it).
    static std::shared_ptr<NSTimer> timerWithTimeIntervalRepeatsBlock(NSTimeInterval interval, BOOL repeats,
                                                                      Block block);
    template <class T>
    static std::shared_ptr<NSTimer> timerWithTimeIntervalTargetSelectorUserInfoRepeats(
        NSTimeInterval interval, const std::shared_ptr<T> &target, void (T::*selector)(const std::shared_ptr<NSTimer> &),
        std::shared_ptr<NSObject> userInfo, BOOL repeats) {
        auto t = timerWithTimeIntervalRepeatsBlock(interval, repeats,
                                                   [target, selector](const std::shared_ptr<NSTimer> &timer) {
                                                       ((*target).*selector)(timer);
                                                   });
        t->userInfo_ = std::move(userInfo);
        return t;
    }

    const char *className() const override { return "NSTimer"; }

    // Runs the action now; a timer that does not repeat is then invalidated.
    void fire();
    void invalidate();
    BOOL isValid() const;
    NSTimeInterval timeInterval() const { return repeats_ ? interval_ : 0; }
    std::shared_ptr<NSObject> userInfo() const;

    NSTimer(NSTimeInterval interval, BOOL repeats, Block block);

private:
    friend class NSRunLoop;
    void scheduleOn(const std::shared_ptr<corvex::loop::Loop> &loop);

    const NSTimeInterval interval_;
    const BOOL repeats_;
    mutable std::mutex mutex_;
    Block block_;  // cleared on invalidate (releases the target)
    std::shared_ptr<NSObject> userInfo_;
    bool valid_ = true;
    std::weak_ptr<corvex::loop::Loop> loop_;
    corvex::loop::TimerId id_ = 0;
};
