// NSRunLoop over corvex::loop: each thread's run loop is its Loop. The run
// loop turns pump the display's events (on the display loop), timers
// (NSTimer, dispatch_after), posted work and the main queue; a nested run
// (runUntilDate:, a modal run) pumps all of them too.
//
// The main thread is the process's first thread, unless another thread takes
// the role with adoptCurrentThreadAsMain() (a program or test harness that
// runs its user interface on a thread of its own); the main queue follows.
// Run-loop modes are accepted and not told apart: every timer and source
// runs in every mode.
#pragma once

#include <memory>
#include <thread>

#include "mac/platform/NSDate.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"
#include "platform/loop/loop.h"

inline constexpr const char *NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline constexpr const char *NSRunLoopCommonModes = "kCFRunLoopCommonModes";
inline constexpr const char *NSModalPanelRunLoopMode = "NSModalPanelRunLoopMode";
inline constexpr const char *NSEventTrackingRunLoopMode = "NSEventTrackingRunLoopMode";

class NSTimer;

class NSRunLoop : public NSObject {
public:
    static std::shared_ptr<NSRunLoop> currentRunLoop();
    static std::shared_ptr<NSRunLoop> mainRunLoop();
    // The layer's own: the calling thread becomes the main thread; work
    // already queued on the main queue moves with it.
    static void adoptCurrentThreadAsMain();

    const char *className() const override { return "NSRunLoop"; }

    // Turns until stop() (CFRunLoopStop); on the loop's own thread.
    void run();
    // Turns until the date (steady clock) or stop().
    void runUntilDate(const NSDate &limit);
    // One turn, waiting at most until the date; YES (the loop has sources).
    BOOL runModeBeforeDate(const NSString &mode, const NSDate &limit);
    // Ends run() (and the runs nested in it); safe from any thread.
    void stop();
    // Schedules the timer on this run loop (addTimer:forMode:).
    void addTimerForMode(const std::shared_ptr<NSTimer> &timer, const NSString &mode);

    corvex::loop::Loop &loop() const { return *loop_; }
    const std::shared_ptr<corvex::loop::Loop> &sharedLoop() const { return loop_; }

    explicit NSRunLoop(std::shared_ptr<corvex::loop::Loop> loop) : loop_(std::move(loop)) {}

private:
    std::shared_ptr<corvex::loop::Loop> loop_;
};

namespace corvex::macplat {
// The main thread's loop, and whether the calling thread is the main thread.
std::shared_ptr<loop::Loop> MainLoop();
std::thread::id MainThreadId();
bool OnMainThread();
// Called with the new main loop when the main thread changes (the main
// queue moves its pending work).
void OnMainLoopChange(void (*hook)(const std::shared_ptr<loop::Loop> &loop));
} // namespace corvex::macplat
