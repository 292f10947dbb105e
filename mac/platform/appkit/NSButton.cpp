/*
 * Implements the button's setters, mouse tracking and drawing on top of NSControl. Each setter
 * stores its value and marks the view for redisplay, and drawRect paints from that stored state. A
 * press runs through mouseDown, which only starts tracking and highlights, then mouseDragged,
 * where the highlight follows whether the pointer is inside the bounds, then mouseUp, which ends
 * tracking and, only if the button is still enabled and the release is inside, calls flipState and
 * then sends the action. performClick takes the same flipState-then-send path without the mouse.
 */
#include "mac/platform/appkit/NSButton.h"

#include <algorithm>

#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSGraphicsContext.h"

NSButton::NSButton(NSRect frame) : NSControl(frame) {}

// The button starts 80 by 32 at the origin; the caller has to position it.
NSButtonRef NSButton::buttonWithTitleTargetAction(const NSString &title, const std::shared_ptr<NSObject> &target,
                                                  SEL action) {
    auto button = std::make_shared<NSButton>(NSMakeRect(0, 0, 80, 32));
    button->setTitle(title);
    button->setTarget(target);
    button->setAction(action);
    return button;
}

// A nil title is stored as an empty string. Dropping attributedTitle_ means attributedTitle() and
// drawRect go back to the plain title drawn with textAttributes().
void NSButton::setTitle(const NSString &title) {
    title_ = title.isNil() ? NSString("") : title;
    attributedTitle_.reset();
    setNeedsDisplay(YES);
}

// Without a stored attributed title, a new one is built on every call from title_ and the current
// textAttributes(), so it picks up later font or colour changes.
NSAttributedStringRef NSButton::attributedTitle() const {
    if (attributedTitle_) return attributedTitle_;
    return std::make_shared<NSAttributedString>(title_, textAttributes());
}

// A null title clears both titles through setTitle. title_ keeps the plain characters so that
// title(), stringValue() and the length test in drawRect agree with what is drawn.
void NSButton::setAttributedTitle(const NSAttributedStringRef &title) {
    if (!title) {
        setTitle(NSString(""));
        return;
    }
    title_ = title->string();
    attributedTitle_ = title;
    setNeedsDisplay(YES);
}

void NSButton::setImage(const NSImageRef &image) {
    image_ = image;
    setNeedsDisplay(YES);
}

void NSButton::setAlternateImage(const NSImageRef &image) {
    alternateImage_ = image;
    setNeedsDisplay(YES);
}

void NSButton::setImagePosition(NSCellImagePosition position) {
    imagePosition_ = position;
    setNeedsDisplay(YES);
}

void NSButton::setBordered(BOOL yes) {
    bordered_ = yes;
    setNeedsDisplay(YES);
}

void NSButton::setButtonType(NSButtonType type) {
    type_ = type;
    setNeedsDisplay(YES);
}

// Normalises the value: Mixed becomes On unless mixed state is allowed, and anything other than
// Off or Mixed becomes On. For example, setState(5) stores On, and setState(-1) with allowsMixed_
// NO also stores On.
void NSButton::setState(NSControlStateValue state) {
    if (state == NSControlStateValueMixed && !allowsMixed_) state = NSControlStateValueOn;
    if (state != NSControlStateValueOff && state != NSControlStateValueMixed) state = NSControlStateValueOn;
    state_ = state;
    setNeedsDisplay(YES);
}

// The early return matters because mouseDragged calls this on every drag event; without it each
// event would schedule a redraw.
void NSButton::highlight(BOOL flag) {
    if (highlighted_ == flag) return;
    highlighted_ = flag;
    setNeedsDisplay(YES);
}

void NSButton::setContentTintColor(const NSColorRef &color) {
    tint_ = color;
    setNeedsDisplay(YES);
}

// A disabled button always uses the disabled colour, even when a tint is set.
NSColorRef NSButton::drawingTextColor() const {
    if (!isEnabled()) return NSColor::disabledControlTextColor();
    return tint_ ? tint_ : NSColor::controlTextColor();
}

// For the toggle kinds only On goes to Off; Off and Mixed both go to On. A radio button is set On
// on every click. The momentary kinds keep their state.
void NSButton::flipState() {
    switch (type_) {
    case NSButtonTypeSwitch:
    case NSButtonTypeToggle:
    case NSButtonTypePushOnPushOff:
    case NSButtonTypeOnOff:
        setState(state_ == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
        break;
    case NSButtonTypeRadio: setState(NSControlStateValueOn); break;
    default: break;
    }
}

// keep holds a strong reference for the length of the call, so the button stays alive even if the
// action drops the last other reference to it.
void NSButton::performClick(const std::shared_ptr<NSObject> &) {
    if (!isEnabled()) return;
    auto keep = shared_from_this();
    flipState();
    sendActionTo(action(), target());
}

// A disabled button passes the press to NSControl. On an enabled button the press sends nothing;
// the action waits for mouseUp.
void NSButton::mouseDown(const NSEventRef &event) {
    if (!isEnabled()) {
        NSControl::mouseDown(event);
        return;
    }
    tracking_ = YES;
    highlight(YES);
}

// Drags are ignored unless tracking began on this button. The window point is converted to view
// coordinates before the bounds test.
void NSButton::mouseDragged(const NSEventRef &event) {
    if (!tracking_ || !event) return;
    NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    highlight(mouseInRect(p, bounds()));
}

// tracking_ is cleared first, so a repeated mouseUp does nothing. isEnabled is checked again
// because the button may have been disabled during the press; in that case the highlight is
// cleared but nothing is sent.
void NSButton::mouseUp(const NSEventRef &event) {
    if (!tracking_ || !event) return;
    auto keep = shared_from_this();
    tracking_ = NO;
    highlight(NO);
    NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    if (!isEnabled() || !mouseInRect(p, bounds())) return;
    flipState();
    sendActionTo(action(), target());
}

// Painting order is the bezel, then the check or radio mark, then the image, then the title. Later
// layers draw over earlier ones.
void NSButton::drawRect(NSRect) {
    NSRect b = bounds();
    BOOL on = state_ == NSControlStateValueOn;
    // The bezel is drawn only for bordered buttons that are not check boxes or radios. Insetting
    // by half a point keeps the stroke, which is centred on the path, inside the bounds.
    if (bordered_ && !isSwitchLike()) {
        NSColorRef face = highlighted_ ? NSColor::colorWithCalibratedWhiteAlpha(0.82, 1)
                                       : NSColor::colorWithCalibratedWhiteAlpha(0.98, 1);
        face->setFill();
        auto path = NSBezierPath::bezierPathWithRoundedRectXRadiusYRadius(NSInsetRect(b, 0.5, 0.5), 4, 4);
        path->fill();
        NSColor::colorWithCalibratedWhiteAlpha(0.65, 1)->setStroke();
        path->stroke();
    }
    NSRect content = b;
    if (isSwitchLike()) {
        // The mark at the left, the title after it.
        CGFloat box = std::min<CGFloat>(14, NSHeight(b));
        // The mark is at most 14 points square, placed at x 1 and centred vertically. For example,
        // a 20-point-high view gives box 14 at y 3.
        NSRect mark = NSMakeRect(1, (NSHeight(b) - box) / 2, box, box);
        NSColor::whiteColor()->setFill();
        auto path = type_ == NSButtonTypeRadio ? NSBezierPath::bezierPathWithOvalInRect(mark)
                                               : NSBezierPath::bezierPathWithRoundedRectXRadiusYRadius(mark, 3, 3);
        path->fill();
        (highlighted_ ? NSColor::darkGrayColor() : NSColor::grayColor())->setStroke();
        path->stroke();
        // The inner mark is inset by a quarter of the box. For box 14 it is 7 by 7. In the Mixed
        // state the check box draws a bar whose height is cut by a third at top and at bottom,
        // about 2.3 points.
        if (on || state_ == NSControlStateValueMixed) {
            NSColor::controlTextColor()->setFill();
            NSRect dot = NSInsetRect(mark, box / 4, box / 4);
            if (type_ == NSButtonTypeRadio)
                NSBezierPath::bezierPathWithOvalInRect(dot)->fill();
            else
                NSRectFill(state_ == NSControlStateValueMixed ? NSInsetRect(dot, 0, NSHeight(dot) / 3) : dot);
        }
        // The title area starts 4 points after the mark, and its width never goes below zero.
        content = NSMakeRect(NSMaxX(mark) + 4, 0, std::max<CGFloat>(0, NSWidth(b) - NSMaxX(mark) - 4), NSHeight(b));
    }
    NSImageRef picture = image_;
    // The alternate image is shown while highlighted, or while On for any type except
    // MomentaryPushIn.
    if (alternateImage_ && (highlighted_ || (on && type_ != NSButtonTypeMomentaryPushIn))) picture = alternateImage_;
    bool showImage = picture && imagePosition_ != NSNoImage;
    // An image with NSNoImage is still shown when the title is empty, so an image-only button
    // works without setting a position.
    if (picture && imagePosition_ == NSNoImage && title_.length() == 0) showImage = true;
    bool showTitle = title_.length() && imagePosition_ != NSImageOnly;
    if (showImage) {
        NSSize s = picture->size();
        // The image is centred in the content area. Left and Right only move it to 2 points from
        // that edge when a title is also shown.
        NSRect r = NSMakeRect(NSMidX(content) - s.width / 2, NSMidY(content) - s.height / 2, s.width, s.height);
        if (showTitle && imagePosition_ == NSImageLeft) r.origin.x = NSMinX(content) + 2;
        if (showTitle && imagePosition_ == NSImageRight) r.origin.x = NSMaxX(content) - s.width - 2;
        picture->drawInRectFromRectOperationFraction(r, NSZeroRect, NSCompositingOperationSourceOver,
                                                     isEnabled() ? 1.0 : 0.5);
    }
    if (showTitle) {
        NSAttributedStringRef title = attributedTitle();
        NSSize size = title->size();
        // Check boxes and radios left-align the title after the mark; other buttons centre it both
        // ways.
        NSPoint at = isSwitchLike() ? NSMakePoint(NSMinX(content), NSMidY(content) - size.height / 2)
                                    : NSMakePoint(NSMidX(content) - size.width / 2, NSMidY(content) - size.height / 2);
        // When no attributed title was set, or the button is disabled, the plain characters are
        // drawn with textAttributes(), and any attributed styling is not used.
        if (!attributedTitle_ || !isEnabled())
            drawAtPointWithAttributes(title_, at, textAttributes());
        else
            title->drawAtPoint(at);
    }
}
