// NSColor: a colour of four components 0..1 (red, green, blue, alpha). The
// calibrated, device and sRGB spaces are one and the same here.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"
#include "platform/gfx/surface.h"

class NSColor;
using NSColorRef = std::shared_ptr<NSColor>;

class NSColor : public NSObject {
public:
    // Components are clamped to 0..1.
    NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    const char *className() const override { return "NSColor"; }

    static NSColorRef colorWithCalibratedRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    static NSColorRef colorWithDeviceRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    static NSColorRef colorWithSRGBRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    static NSColorRef colorWithRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    static NSColorRef colorWithCalibratedWhiteAlpha(CGFloat white, CGFloat a);
    static NSColorRef colorWithDeviceWhiteAlpha(CGFloat white, CGFloat a);
    static NSColorRef colorWithWhiteAlpha(CGFloat white, CGFloat a);

    static NSColorRef whiteColor();
    static NSColorRef blackColor();
    static NSColorRef clearColor();
    static NSColorRef redColor();
    static NSColorRef greenColor();
    static NSColorRef blueColor();
    static NSColorRef yellowColor();
    static NSColorRef orangeColor();
    static NSColorRef grayColor();
    static NSColorRef lightGrayColor();
    static NSColorRef darkGrayColor();
    // System colours, fixed to AppKit's light look.
    static NSColorRef textColor();
    static NSColorRef labelColor();
    static NSColorRef secondaryLabelColor();
    static NSColorRef controlTextColor();
    static NSColorRef disabledControlTextColor();
    static NSColorRef textBackgroundColor();
    static NSColorRef controlColor();
    static NSColorRef controlBackgroundColor();
    static NSColorRef windowBackgroundColor();
    static NSColorRef selectedTextBackgroundColor();
    static NSColorRef keyboardFocusIndicatorColor();

    NSColorRef colorWithAlphaComponent(CGFloat alpha) const;

    CGFloat redComponent() const { return r_; }
    CGFloat greenComponent() const { return g_; }
    CGFloat blueComponent() const { return b_; }
    CGFloat alphaComponent() const { return a_; }
    void getRedGreenBlueAlpha(CGFloat *r, CGFloat *g, CGFloat *b, CGFloat *a) const;
    BOOL isEqual(const NSColorRef &other) const;

    // Makes the colour the current context's fill and stroke colour (set),
    // or one of the two. Nothing happens outside drawing.
    void set() const;
    void setFill() const;
    void setStroke() const;

    // The colour as 8-bit components, rounded.
    corvex::gfx::Color gfxColor() const;

private:
    CGFloat r_, g_, b_, a_;
};
