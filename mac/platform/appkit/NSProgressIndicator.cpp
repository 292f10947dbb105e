/*
 * A spinning wheel and a progress bar drawn with AppKit calls. startAnimation sets a repeating
 * timer on the current run loop; each tick calls animate, which advances step_ modulo 12 and asks
 * for a redraw. drawRect reads step_ to choose which spoke is darkest, or how far the
 * indeterminate stripes are shifted. The timer is removed by stopAnimation or by the destructor.
 */
#include "mac/platform/appkit/NSProgressIndicator.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "platform/loop/loop.h"

namespace {
constexpr int kSteps = 12;
// Integer division: 1000 / 12 gives 83 ms per step.
constexpr auto kStepTime = std::chrono::milliseconds(1000 / kSteps);
} // namespace

// Holds the loop weakly, so cancelling after the loop is gone does nothing.
struct NSProgressIndicator::Timer {
    std::weak_ptr<corvex::loop::Loop> loop;
    corvex::loop::TimerId id = 0;
};

NSProgressIndicator::NSProgressIndicator(NSRect frame) : NSView(frame) {}

NSProgressIndicator::~NSProgressIndicator() { stopTimer(); }

void NSProgressIndicator::setStyle(NSProgressIndicatorStyle style) {
    style_ = style;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setIndeterminate(BOOL yes) {
    indeterminate_ = yes;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setDisplayedWhenStopped(BOOL yes) {
    displayedWhenStopped_ = yes;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setDoubleValue(double value) {
    // NaN and infinities are ignored and leave the old value.
    if (!std::isfinite(value)) return;
    value_ = value;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::setColor(const NSColorRef &color) {
    color_ = color;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::startTimer() {
    // A second start keeps the timer already running rather than adding another.
    if (timer_) return;
    auto loop = corvex::loop::Loop::CurrentShared();
    // The callback holds the view only weakly, so the timer never keeps it alive, and after the
    // view is gone it does nothing.
    std::weak_ptr<NSObject> weak = weak_from_this();
    timer_ = std::make_unique<Timer>();
    timer_->loop = loop;
    timer_->id = loop->AddTimer(
        kStepTime,
        [weak] {
            if (auto self = std::dynamic_pointer_cast<NSProgressIndicator>(weak.lock())) self->animate(nullptr);
        },
        kStepTime);
}

void NSProgressIndicator::stopTimer() {
    if (!timer_) return;
    if (auto loop = timer_->loop.lock()) loop->CancelTimer(timer_->id);
    timer_.reset();
}

void NSProgressIndicator::startAnimation(const std::shared_ptr<NSObject> &) {
    if (animating_) return;
    animating_ = YES;
    // A view not yet held by a shared_ptr (being made) gets its timer when
    // it is.
    if (!weak_from_this().expired()) startTimer();
    // animating_ is already set, so viewDidMoveToWindow starts the timer once a shared_ptr holds
    // the view.
    setNeedsDisplay(YES);
}

void NSProgressIndicator::stopAnimation(const std::shared_ptr<NSObject> &) {
    if (!animating_) return;
    animating_ = NO;
    stopTimer();
    setNeedsDisplay(YES);
}

void NSProgressIndicator::viewDidMoveToWindow() {
    // Starts the timer that startAnimation could not start while the view was still being made.
    if (animating_ && !timer_ && !weak_from_this().expired()) startTimer();
    NSView::viewDidMoveToWindow();
}

void NSProgressIndicator::animate(const std::shared_ptr<NSObject> &) {
    step_ = (step_ + 1) % kSteps;
    setNeedsDisplay(YES);
}

void NSProgressIndicator::drawRect(NSRect) {
    // With both flags NO, a stopped indicator draws nothing at all.
    if (!animating_ && !displayedWhenStopped_) return;
    NSRect b = bounds();
    NSColorRef ink = color_ ? color_ : NSColor::colorWithCalibratedWhiteAlpha(0.25, 1);
    if (style_ == NSProgressIndicatorStyleSpinning) {
        CGFloat radius = std::min(NSWidth(b), NSHeight(b)) / 2;
        NSPoint c = NSMakePoint(NSMidX(b), NSMidY(b));
        CGFloat inner = radius * 0.45, width = std::max<CGFloat>(1.5, radius * 0.16);
        for (int i = 0; i < kSteps; ++i) {
            // The spoke at the current step is darkest; the ones behind it fade.
            int age = ((step_ - i) % kSteps + kSteps) % kSteps;
            // age counts how far spoke i lags behind step_. Example: step_ 3, i 5 gives ((3 - 5) %
            // 12 + 12) % 12 = 10, so alpha = 1 - 10 × 0.85 / 12 ≈ 0.29. A stopped spinner draws
            // every spoke at 0.35.
            double alpha = animating_ ? 1.0 - age * (0.85 / kSteps) : 0.35;
            // Spoke 0 points straight up, and higher indexes go clockwise.
            double angle = M_PI / 2 - i * 2 * M_PI / kSteps;
            auto path = NSBezierPath::bezierPath();
            path->setLineWidth(width);
            path->moveToPoint(NSMakePoint(c.x + inner * std::cos(angle), c.y + inner * std::sin(angle)));
            path->lineToPoint(NSMakePoint(c.x + (radius - width / 2) * std::cos(angle),
                                          c.y + (radius - width / 2) * std::sin(angle)));
            // Scales the ink's own alpha, so a translucent colour stays translucent.
            ink->colorWithAlphaComponent(ink->alphaComponent() * alpha)->setStroke();
            path->stroke();
        }
        return;
    }
    NSColor::colorWithCalibratedWhiteAlpha(0.88, 1)->setFill();
    NSRectFill(b);
    ink->setFill();
    if (indeterminate_) {
        // Stripes that move by one step each tick.
        CGFloat stripe = std::max<CGFloat>(4, NSHeight(b));
        // Stripes repeat every 2 × stripe, and each step shifts them by one twelfth of that, so
        // twelve ticks return them to the same place. Starting two stripes left of the bounds
        // keeps the left edge covered.
        for (CGFloat x = NSMinX(b) - 2 * stripe + step_ * (2 * stripe / kSteps); x < NSMaxX(b); x += 2 * stripe)
            NSRectFill(NSIntersectionRect(b, NSMakeRect(x, NSMinY(b), stripe, NSHeight(b))));
    } else {
        double span = max_ - min_;
        // A range of zero or less draws an empty bar. Example: min 0, max 100, value 25 fills a
        // quarter of the width.
        double f = span > 0 ? std::clamp((value_ - min_) / span, 0.0, 1.0) : 0.0;
        NSRectFill(NSMakeRect(NSMinX(b), NSMinY(b), NSWidth(b) * f, NSHeight(b)));
    }
}
