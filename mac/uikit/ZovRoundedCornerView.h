// ZovRoundedCornerView: a translucent black panel with round corners.
#pragma once

#include "mac/platform/appkit/NSView.h"

class ZovRoundedCornerView : public NSView {
public:
    ZovRoundedCornerView() : ZovRoundedCornerView(NSZeroRect) {}
    explicit ZovRoundedCornerView(NSRect frame) : NSView(frame) {}
    const char *className() const override { return "ZovRoundedCornerView"; }

    void setCornerRadius(double radius);
    double cornerRadius() const { return cornerRadius_; }
    // The rounded rectangle of the bounds in 75 % black, clipped to the
    // dirty rectangle.
    void drawRect(NSRect dirtyRect) override;

private:
    double cornerRadius_ = 0;
};
