/*
 * Produces colours as shared objects with four components. Every colour comes from the
 * constructor, which clamps each component, so calibrated, device, sRGB and white factories with
 * the same numbers give equal colours. Named colours are new objects on each call, so colours are
 * compared with isEqual rather than by pointer. setFill and setStroke pass a copy to the current
 * graphics context, and gfxColor converts the components to 8-bit values.
 */
#include "mac/platform/appkit/NSColor.h"

#include <algorithm>
#include <cmath>

#include "mac/platform/appkit/NSGraphicsContext.h"

namespace {

// NaN becomes 0, and other values are clamped to 0..1. For example, 1.2 becomes 1 and -0.3 becomes
// 0.
CGFloat Clamp(CGFloat v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

NSColorRef Make(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1) { return std::make_shared<NSColor>(r, g, b, a); }
// Takes components on a 0..255 scale and divides by 255; alpha is already 0..1.
NSColorRef Bytes(int r, int g, int b, CGFloat a = 1) { return Make(r / 255.0, g / 255.0, b / 255.0, a); }

} // namespace

NSColor::NSColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
    : r_(Clamp(red)), g_(Clamp(green)), b_(Clamp(blue)), a_(Clamp(alpha))
{
}

NSColorRef NSColor::colorWithCalibratedRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return Make(r, g, b, a);
}
NSColorRef NSColor::colorWithDeviceRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return Make(r, g, b, a);
}
NSColorRef NSColor::colorWithSRGBRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return Make(r, g, b, a);
}
NSColorRef NSColor::colorWithRedGreenBlueAlpha(CGFloat r, CGFloat g, CGFloat b, CGFloat a) { return Make(r, g, b, a); }
// The white variants repeat one value for red, green and blue, so the result is a grey.
NSColorRef NSColor::colorWithCalibratedWhiteAlpha(CGFloat white, CGFloat a) { return Make(white, white, white, a); }
NSColorRef NSColor::colorWithDeviceWhiteAlpha(CGFloat white, CGFloat a) { return Make(white, white, white, a); }
NSColorRef NSColor::colorWithWhiteAlpha(CGFloat white, CGFloat a) { return Make(white, white, white, a); }

NSColorRef NSColor::whiteColor() { return Make(1, 1, 1); }
NSColorRef NSColor::blackColor() { return Make(0, 0, 0); }
NSColorRef NSColor::clearColor() { return Make(0, 0, 0, 0); }
NSColorRef NSColor::redColor() { return Make(1, 0, 0); }
NSColorRef NSColor::greenColor() { return Make(0, 1, 0); }
NSColorRef NSColor::blueColor() { return Make(0, 0, 1); }
NSColorRef NSColor::yellowColor() { return Make(1, 1, 0); }
NSColorRef NSColor::orangeColor() { return Make(1, 0.5, 0); }
NSColorRef NSColor::grayColor() { return Make(0.5, 0.5, 0.5); }
NSColorRef NSColor::lightGrayColor() { return Make(2 / 3.0, 2 / 3.0, 2 / 3.0); }
NSColorRef NSColor::darkGrayColor() { return Make(1 / 3.0, 1 / 3.0, 1 / 3.0); }
NSColorRef NSColor::textColor() { return Make(0, 0, 0); }
NSColorRef NSColor::labelColor() { return Make(0, 0, 0, 0.85); }
NSColorRef NSColor::secondaryLabelColor() { return Make(0, 0, 0, 0.5); }
NSColorRef NSColor::controlTextColor() { return Make(0, 0, 0); }
NSColorRef NSColor::disabledControlTextColor() { return Make(0, 0, 0, 0.25); }
NSColorRef NSColor::textBackgroundColor() { return Make(1, 1, 1); }
NSColorRef NSColor::controlColor() { return Make(1, 1, 1); }
NSColorRef NSColor::controlBackgroundColor() { return Make(1, 1, 1); }
NSColorRef NSColor::windowBackgroundColor() { return Bytes(236, 236, 236); }
NSColorRef NSColor::selectedTextBackgroundColor() { return Bytes(179, 215, 255); }
NSColorRef NSColor::keyboardFocusIndicatorColor() { return Bytes(0, 103, 244, 0.5); }

// The new alpha goes through the constructor and is clamped too; red, green and blue are copied
// unchanged.
NSColorRef NSColor::colorWithAlphaComponent(CGFloat alpha) const { return Make(r_, g_, b_, alpha); }

void NSColor::getRedGreenBlueAlpha(CGFloat *r, CGFloat *g, CGFloat *b, CGFloat *a) const {
    if (r) *r = r_;
    if (g) *g = g_;
    if (b) *b = b_;
    if (a) *a = a_;
}

// Uses exact floating-point equality on the clamped components, and a null colour is never equal.
// Two routes to the same shade, such as Bytes and Make, can differ in the last bits.
BOOL NSColor::isEqual(const NSColorRef &other) const {
    return other && other->r_ == r_ && other->g_ == g_ && other->b_ == b_ && other->a_ == a_;
}

// Sets both the fill and the stroke colour.
void NSColor::set() const {
    setFill();
    setStroke();
}

// Without a current context, for example outside drawing, the call does nothing.
void NSColor::setFill() const {
    if (auto context = NSGraphicsContext::currentContext()) context->setFillColor(Make(r_, g_, b_, a_));
}

void NSColor::setStroke() const {
    if (auto context = NSGraphicsContext::currentContext()) context->setStrokeColor(Make(r_, g_, b_, a_));
}

corvex::gfx::Color NSColor::gfxColor() const {
    // Each component is rounded to the nearest byte. For example, 0.5 × 255 = 127.5 rounds to 128.
    // Because components are already clamped, the result always fits in 0..255.
    auto byte = [](CGFloat v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    return {byte(r_), byte(g_), byte(b_), byte(a_)};
}
