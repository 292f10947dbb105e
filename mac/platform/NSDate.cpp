/*
 * Each date reads both clocks once, and every shift moves both readings by the same clamped
 * duration, so the wall and steady values of a date stay a fixed distance apart. Intervals and
 * comparisons use only the steady reading.
 */
#include "mac/platform/NSDate.h"

#include <cmath>

namespace corvex::macplat {

std::chrono::steady_clock::duration Seconds(NSTimeInterval seconds) {
    // The clamp is 100 years of 366 days, a little more than kCentury's 365.25-day years, so
    // distantFuture and distantPast go through unclamped.
    constexpr double kLimit = 100.0 * 366 * 24 * 3600;
    if (std::isnan(seconds)) seconds = 0;
    seconds = std::fmax(-kLimit, std::fmin(kLimit, seconds));
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace corvex::macplat

namespace {
double WallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
constexpr NSTimeInterval kCentury = 100.0 * 365.25 * 24 * 3600;
} // namespace

NSDate::NSDate() : wall_(WallNow()), steady_(std::chrono::steady_clock::now()) {}

NSDate NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval seconds) { return NSDate().dateByAddingTimeInterval(seconds); }

NSDate NSDate::dateWithTimeIntervalSince1970(NSTimeInterval seconds) {
    NSDate now;
    // A wall time is reached by shifting now by its distance from now's wall time. For 1000 when
    // now is 1700000000, the shift is -1699999000 seconds, which lies inside the clamp.
    return now.dateByAddingTimeInterval(seconds - now.wall_);
}

NSDate NSDate::distantFuture() { return dateWithTimeIntervalSinceNow(kCentury); }
NSDate NSDate::distantPast() { return dateWithTimeIntervalSinceNow(-kCentury); }

NSTimeInterval NSDate::timeIntervalSinceNow() const {
    return std::chrono::duration<double>(steady_ - std::chrono::steady_clock::now()).count();
}

NSTimeInterval NSDate::timeIntervalSinceDate(const NSDate &other) const {
    return std::chrono::duration<double>(steady_ - other.steady_).count();
}

NSDate NSDate::dateByAddingTimeInterval(NSTimeInterval seconds) const {
    auto d = corvex::macplat::Seconds(seconds);
    return NSDate(wall_ + std::chrono::duration<double>(d).count(), steady_ + d);
}
