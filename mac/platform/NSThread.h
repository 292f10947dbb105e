// NSThread: a thread that runs a target's method (the "selector") with one
// argument, or a block.
//
// - start() runs it on a new thread that nobody joins: the thread keeps its
//   NSThread (and through it the target and the argument) until its body
//   returns, and the process may end while it runs.
// - cancel() only sets a flag that the body reads with isCancelled().
// - The main thread is the one NSRunLoop.h names.
//
// +isMainThread and -isMainThread share a name that C++ cannot give to a
// static and a member function alike: the class method keeps it, the
// instance method is isMain().
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

#include "mac/platform/NSDate.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSThread : public NSObject {
public:
    using Block = std::function<void()>;

    // initWithBlock:
    static std::shared_ptr<NSThread> initWithBlock(Block block);
    // initWithTarget:selector:object: (not started). The thread retains the
    // target and the argument until its body ends.
    template <class T, class A>
    static std::shared_ptr<NSThread> initWithTargetSelectorObject(const std::shared_ptr<T> &target,
                                                                   void (T::*selector)(A),
                                                                   std::remove_cvref_t<A> object) {
        if (!target || !selector) return nullptr;
        return initWithBlock([target, selector, object] { ((*target).*selector)(object); });
    }
    // detachNewThreadSelector:toTarget:withObject:, detachNewThreadWithBlock:
    template <class T, class A>
    static void detachNewThreadSelectorToTargetWithObject(void (T::*selector)(A), const std::shared_ptr<T> &target,
                                                          std::remove_cvref_t<A> object) {
        if (auto t = initWithTargetSelectorObject(target, selector, std::move(object))) t->start();
    }
    static void detachNewThreadWithBlock(Block block) { initWithBlock(std::move(block))->start(); }

    const char *className() const override { return "NSThread"; }

    // Starts the thread once; later calls do nothing.
    void start();
    void cancel() { cancelled_ = true; }
    BOOL isCancelled() const { return cancelled_; }
    BOOL isExecuting() const;
    BOOL isFinished() const;
    // -isMainThread (see above).
    BOOL isMain() const;
    NSString name() const;
    void setName(const NSString &name);

    static BOOL isMainThread();
    static std::shared_ptr<NSThread> currentThread();
    static std::shared_ptr<NSThread> mainThread();
    static void sleepForTimeInterval(NSTimeInterval seconds);
    static void sleepUntilDate(const NSDate &date);

    explicit NSThread(Block block) : block_(std::move(block)) {}

private:
    void Body();

    mutable std::mutex mutex_;
    Block block_;  // released when the body ends
    NSString name_;
    bool started_ = false;
    bool executing_ = false;
    bool finished_ = false;
    std::thread::id id_;
    std::atomic<bool> cancelled_{false};
};
