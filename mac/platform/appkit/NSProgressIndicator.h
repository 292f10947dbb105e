// NSProgressIndicator: the spinning wheel (and a plain bar). An animated
// spinner turns one step every 1/12 s by a timer on the run loop, which
// runs in both backends; it is drawn only while it animates, unless
// displayedWhenStopped is YES.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSView.h"

class NSProgressIndicator;
using NSProgressIndicatorRef = std::shared_ptr<NSProgressIndicator>;

enum NSProgressIndicatorStyle : NSUInteger {
    NSProgressIndicatorStyleBar = 0,
    NSProgressIndicatorStyleSpinning = 1,
    NSProgressIndicatorBarStyle = NSProgressIndicatorStyleBar,
    NSProgressIndicatorSpinningStyle = NSProgressIndicatorStyleSpinning,
};

class NSProgressIndicator : public NSView {
public:
    NSProgressIndicator() : NSProgressIndicator(NSZeroRect) {}
    explicit NSProgressIndicator(NSRect frame);
    ~NSProgressIndicator() override;
    const char *className() const override { return "NSProgressIndicator"; }

    NSProgressIndicatorStyle style() const { return style_; }
    void setStyle(NSProgressIndicatorStyle style);
    BOOL isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(BOOL yes);
    BOOL isDisplayedWhenStopped() const { return displayedWhenStopped_; }
    void setDisplayedWhenStopped(BOOL yes);
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    double minValue() const { return min_; }
    void setMinValue(double value) { min_ = value; }
    double maxValue() const { return max_; }
    void setMaxValue(double value) { max_ = value; }
    BOOL usesThreadedAnimation() const { return threaded_; }
    void setUsesThreadedAnimation(BOOL yes) { threaded_ = yes; }
    // The spokes' colour (dark grey unless set).
    NSColorRef color() const { return color_; }
    void setColor(const NSColorRef &color);

    // Main thread only. Start twice, stop once: stopped (AppKit counts no
    // nesting either).
    void startAnimation(const std::shared_ptr<NSObject> &sender);
    void stopAnimation(const std::shared_ptr<NSObject> &sender);
    BOOL isAnimating() const { return animating_; }
    // The spinner's step (0..11); it advances with the timer.
    int step() const { return step_; }
    // One step (what the timer does).
    void animate(const std::shared_ptr<NSObject> &sender);

    void drawRect(NSRect dirtyRect) override;
    void viewDidMoveToWindow() override;

private:
    struct Timer;
    void startTimer();
    void stopTimer();
    NSProgressIndicatorStyle style_ = NSProgressIndicatorStyleBar;
    BOOL indeterminate_ = YES;
    BOOL displayedWhenStopped_ = YES;
    BOOL animating_ = NO;
    BOOL threaded_ = YES;
    double value_ = 0, min_ = 0, max_ = 100;
    int step_ = 0;
    NSColorRef color_;
    std::unique_ptr<Timer> timer_;
};
