/*
 * Implements the control's action sending, its value, and the text attributes it draws with. The
 * value is stored as a plain text plus an optional attributed text. Each setter that changes the
 * value or look asks for a redraw. The numeric accessors go through the text: they parse it on
 * read and format into it on write. A nil target makes sendActionTo search the window's responder
 * chain.
 */
#include "mac/platform/appkit/NSControl.h"

#include <cmath>
#include <cstdio>

#include "mac/platform/appkit/NSWindow.h"

NSControl::NSControl(NSRect frame) : NSView(frame), font_(NSFont::systemFontOfSize(NSFont::systemFontSize())) {}

BOOL NSControl::sendActionTo(SEL action, const std::shared_ptr<NSObject> &target) {
    // This check comes before any target is tried, so a disabled control sends nothing even to an
    // explicit target.
    if (action.empty() || !enabled_) return NO;
    // The sender argument is the control itself, so the control must already be owned by a
    // shared_ptr.
    auto self = shared_from_this();
    if (target) return target->performSelectorWithObject(action, self);
    // No target: the responder chain from the first responder, then the
    // window's delegate.
    NSWindowRef w = window();
    if (!w) return NO;
    // The counter stops the walk after 1000 responders, so a nextResponder cycle cannot loop
    // forever.
    int guard = 0;
    for (NSResponderRef r = w->firstResponder(); r && guard < 1000; r = r->nextResponder(), ++guard)
        if (r->performSelectorWithObject(action, self)) return YES;
    // The delegate is asked only when no responder performed the action, and its answer becomes
    // the result.
    if (auto d = w->delegate()) return d->performSelectorWithObject(action, self);
    return NO;
}

void NSControl::setEnabled(BOOL enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    setNeedsDisplay(YES);
}

NSString NSControl::stringValue() const { return value_.isNil() ? NSString("") : value_; }

void NSControl::setStringValue(const NSString &value) {
    // A nil value becomes "". Clearing attributed_ makes attributedStringValue rebuild from the
    // new plain text.
    value_ = value.isNil() ? NSString("") : value;
    attributed_.reset();
    setNeedsDisplay(YES);
}

NSAttributedStringRef NSControl::attributedStringValue() const {
    if (attributed_) return attributed_;
    // This is built fresh on each call, so it follows the current font, enabled colour and
    // alignment.
    return std::make_shared<NSAttributedString>(stringValue(), textAttributes());
}

void NSControl::setAttributedStringValue(const NSAttributedStringRef &value) {
    if (!value) {
        setStringValue(NSString(""));
        return;
    }
    // The plain copy keeps stringValue equal to the attributed text's characters.
    value_ = value->string();
    attributed_ = value;
    setNeedsDisplay(YES);
}

double NSControl::doubleValue() const {
    std::string text = stringValue().UTF8String();
    char *end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod reads only a leading number: "12abc" gives 12 and "abc" gives 0. An overflow or "nan"
    // is not finite, so it also gives 0.
    return std::isfinite(v) ? v : 0.0;
}

void NSControl::setDoubleValue(double value) {
    char buf[64];
    // %g keeps six significant digits: 0.5 becomes "0.5", while 1234567 becomes "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", value);
    setStringValue(NSString(buf));
}

void NSControl::setFont(const NSFontRef &font) {
    // A nil font falls back to the system font, so font_ is never nil.
    font_ = font ? font : NSFont::systemFontOfSize(NSFont::systemFontSize());
    setNeedsDisplay(YES);
}

void NSControl::setAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay(YES);
}

void NSControl::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    setNeedsDisplay(YES);
}

BOOL NSControl::setValueForKey(const std::shared_ptr<NSObject> &value, std::string_view key) {
    if (key == "target") {
        setTarget(value);
        return YES;
    }
    return NSView::setValueForKey(value, key);
}

NSColorRef NSControl::drawingTextColor() const {
    return enabled_ ? NSColor::controlTextColor() : NSColor::disabledControlTextColor();
}

NSAttributes NSControl::textAttributes() const {
    NSAttributes attributes;
    attributes[NSFontAttributeName] = font_;
    attributes[NSForegroundColorAttributeName] = drawingTextColor();
    auto style = std::make_shared<NSMutableParagraphStyle>();
    style->setAlignment(alignment_);
    style->setLineBreakMode(lineBreakMode_);
    attributes[NSParagraphStyleAttributeName] = NSParagraphStyleRef(style);
    return attributes;
}
