// NSDate: a moment, as a value. It carries the wall-clock time (seconds since
// 1970) and the steady clock's reading of the same moment: intervals from now
// and waits until a date go by the steady clock, so that a change of the
// system time does not stretch or cut them.
#pragma once

#include <chrono>
#include <compare>

#include "mac/platform/objc.h"

using NSTimeInterval = double;  // seconds

class NSDate {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // Now.
    NSDate();
    static NSDate date() { return NSDate(); }
    static NSDate dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
    static NSDate dateWithTimeIntervalSince1970(NSTimeInterval seconds);
    // About a century ahead, and behind.
    static NSDate distantFuture();
    static NSDate distantPast();

    NSTimeInterval timeIntervalSinceNow() const;  // negative for a past date
    NSTimeInterval timeIntervalSince1970() const { return wall_; }
    NSTimeInterval timeIntervalSinceDate(const NSDate &other) const;
    NSDate dateByAddingTimeInterval(NSTimeInterval seconds) const;

    // The steady clock's reading for this date (for waits).
    SteadyTime steadyTime() const { return steady_; }

    friend bool operator==(const NSDate &a, const NSDate &b) { return a.steady_ == b.steady_; }
    friend auto operator<=>(const NSDate &a, const NSDate &b) { return a.steady_ <=> b.steady_; }

private:
    NSDate(double wall, SteadyTime steady) : wall_(wall), steady_(steady) {}
    double wall_;
    SteadyTime steady_;
};

namespace corvex::macplat {
// Seconds as a steady-clock duration: NaN counts as 0, and the value is kept
// within about a century either way.
std::chrono::steady_clock::duration Seconds(NSTimeInterval seconds);
} // namespace corvex::macplat
