// NSLock: a plain (not recursive) lock. It is BasicLockable, so
// std::lock_guard<NSLock> works; unlock it on the thread that locked it.
#pragma once

#include <mutex>

#include "mac/platform/NSDate.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSLock : public NSObject {
public:
    const char *className() const override { return "NSLock"; }
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    BOOL tryLock() { return mutex_.try_lock(); }
    // Waits for the lock until the date (steady clock); NO when it passed.
    BOOL lockBeforeDate(const NSDate &limit) { return mutex_.try_lock_until(limit.steadyTime()); }
    NSString name() const { return name_; }
    void setName(const NSString &name) { name_ = name; }

private:
    std::timed_mutex mutex_;
    NSString name_;
};
