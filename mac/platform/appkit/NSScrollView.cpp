/*
 * The clip view's bounds origin is the scroll position inside the document view, and every move
 * goes through constrainBoundsRect so the visible area stays within the document's frame. The
 * scroll view owns the clip view and an optional vertical scroller. tile lays both out inside the
 * border and then calls reflectScrolledClipView, which turns the clip view's position into the
 * scroller's value (0 at the document's top, 1 at its end) and its knob proportion. Input flows
 * the other way: the wheel and scroller presses or drags move the clip view through scrollToPoint
 * or scrollerMoved, and each then reflects the result back onto the scroller.
 */
#include "mac/platform/appkit/NSScrollView.h"

#include <algorithm>
#include <cmath>

#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSGraphicsContext.h"

// ---- NSClipView -------------------------------------------------------------

void NSClipView::setDocumentView(const NSViewRef &view) {
    // Setting the same view again returns early, so the view is not removed from and re-added to
    // the clip view.
    if (documentView_ == view) return;
    if (documentView_) documentView_->removeFromSuperview();
    documentView_ = view;
    // Without a document the scroll position goes back to zero.
    if (!view) {
        setBoundsOrigin(NSZeroPoint);
        return;
    }
    addSubview(view);
    // Start at the document's top (the clip view's y grows upwards).
    NSRect doc = view->frame();
    NSRect b = bounds();
    // For a document spanning y 0..500 in a clip view 200 high, y = max(0, 300) = 300, so the
    // bounds cover 300..500, the document's top. A document only 100 high gives max(0, -100) = 0
    // and sits at the bottom.
    CGFloat y = std::max(NSMinY(doc), NSMaxY(doc) - NSHeight(b));
    setBoundsOrigin(NSMakePoint(NSMinX(doc), y));
    setNeedsDisplay(YES);
}

NSRect NSClipView::constrainBoundsRect(NSRect proposed) const {
    // Without a document only the size is kept, and the origin is pinned to zero.
    if (!documentView_) return NSMakeRect(0, 0, NSWidth(proposed), NSHeight(proposed));
    NSRect doc = documentView_->frame();
    // The inner max(lo, hi) handles a view larger than the document: for a document 0..100 and a
    // height of 200, hi is -100, so the result is lo, 0.
    auto clamp = [](CGFloat v, CGFloat lo, CGFloat hi) { return std::max(lo, std::min(v, std::max(lo, hi))); };
    // A NaN or infinite origin is treated as 0 before clamping.
    CGFloat x = std::isfinite(proposed.origin.x) ? proposed.origin.x : 0;
    CGFloat y = std::isfinite(proposed.origin.y) ? proposed.origin.y : 0;
    x = clamp(x, NSMinX(doc), NSMaxX(doc) - NSWidth(proposed));
    y = clamp(y, NSMinY(doc), NSMaxY(doc) - NSHeight(proposed));
    return NSMakeRect(x, y, NSWidth(proposed), NSHeight(proposed));
}

void NSClipView::scrollToPoint(NSPoint point) {
    NSRect b = bounds();
    // Only the origin is proposed; the bounds keep their size.
    NSRect to = constrainBoundsRect(NSMakeRect(point.x, point.y, NSWidth(b), NSHeight(b)));
    // An unchanged origin means no redraw and no scroller update.
    if (NSEqualPoints(to.origin, b.origin)) return;
    setBoundsOrigin(to.origin);
    setNeedsDisplay(YES);
    // Only a clip view inside a scroll view updates a scroller; a bare clip view just moves.
    if (auto scroll = std::dynamic_pointer_cast<NSScrollView>(superview()))
        scroll->reflectScrolledClipView(std::static_pointer_cast<NSClipView>(shared_from_this()));
}

NSRect NSClipView::documentVisibleRect() const {
    if (!documentView_) return NSZeroRect;
    // The overlap is found in the clip view's coordinates and then converted into the document's.
    // No overlap gives the zero rect.
    NSRect part = NSIntersectionRect(bounds(), documentView_->frame());
    if (NSIsEmptyRect(part)) return NSZeroRect;
    return documentView_->convertRectFromView(part, std::static_pointer_cast<NSView>(
                                                        std::const_pointer_cast<NSObject>(shared_from_this())));
}

void NSClipView::drawRect(NSRect dirtyRect) {
    // A nil background colour falls back to controlBackgroundColor.
    if (!drawsBackground_) return;
    (backgroundColor_ ? backgroundColor_ : NSColor::controlBackgroundColor())->setFill();
    NSRectFill(dirtyRect);
}

void NSClipView::setFrameSize(NSSize size) {
    NSView::setFrameSize(size);
    NSRect b = bounds();
    // After a resize the origin is clamped again. For a document 0..500 with the origin at 300,
    // growing the height from 200 to 300 lowers hi to 200, so the origin is pulled down to 200.
    NSRect to = constrainBoundsRect(b);
    if (!NSEqualPoints(to.origin, b.origin)) setBoundsOrigin(to.origin);
}

// ---- NSScroller -------------------------------------------------------------

namespace {
// The knob's track is the scroller's bounds inset by 2 points on every side.
NSRect Track(NSRect b) { return NSInsetRect(b, 2, 2); }
} // namespace

void NSScroller::setDoubleValue(double value) {
    // A non-finite value is ignored and the old value stays; other values are clamped to 0..1.
    if (!std::isfinite(value)) return;
    value_ = std::clamp(value, 0.0, 1.0);
    setNeedsDisplay(YES);
}

void NSScroller::setKnobProportion(CGFloat proportion) {
    if (!std::isfinite(proportion)) return;
    proportion_ = std::clamp(proportion, 0.0, 1.0);
    setNeedsDisplay(YES);
}

NSRect NSScroller::knobRect() const {
    NSRect t = Track(bounds());
    // The knob is the proportion of the track height, at least 20 points and at most the whole
    // track. A track 196 high at 0.25 gives 49, and at 0.05 gives 20. The scroller is flipped, so
    // value 0 puts the knob at the top.
    CGFloat h = std::min(NSHeight(t), std::max<CGFloat>(20, NSHeight(t) * proportion_));
    return NSMakeRect(NSMinX(t), NSMinY(t) + value_ * (NSHeight(t) - h), NSWidth(t), h);
}

void NSScroller::drawRect(NSRect) {
    NSColor::colorWithCalibratedWhiteAlpha(0.96, 1)->setFill();
    NSRectFill(bounds());
    // No knob is drawn when the whole document fits or the scroller is disabled.
    if (proportion_ >= 1 || !isEnabled()) return;
    NSColor::colorWithCalibratedWhiteAlpha(0.55, 1)->setFill();
    NSRect k = knobRect();
    // A corner radius of half the width gives the knob rounded ends.
    NSBezierPath::bezierPathWithRoundedRectXRadiusYRadius(k, NSWidth(k) / 2, NSWidth(k) / 2)->fill();
}

void NSScroller::mouseDown(const NSEventRef &event) {
    // Presses do nothing when the whole document is visible.
    if (!event || proportion_ >= 1) return;
    NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    NSRect k = knobRect();
    auto scroll = std::dynamic_pointer_cast<NSScrollView>(superview());
    // A press on the knob only records where the knob was grabbed, for mouseDragged.
    if (p.y >= NSMinY(k) && p.y < NSMaxY(k)) {
        hitPart_ = NSScrollerKnob;
        grab_ = p.y - NSMinY(k);
        return;
    }
    hitPart_ = p.y < NSMinY(k) ? NSScrollerDecrementPage : NSScrollerIncrementPage;
    // The step converts one visible height into value units. For a document 1000 high with 250
    // visible, the proportion is 0.25 and the step is 1/3; a third of the 750-point room is 250
    // points.
    double step = proportion_ < 1 ? proportion_ / (1 - proportion_) : 1;
    double v = std::clamp(value_ + (hitPart_ == NSScrollerDecrementPage ? -step : step), 0.0, 1.0);
    // Going through the scroll view moves the clip view, and the scroller then takes its value
    // from reflectScrolledClipView.
    if (scroll)
        scroll->scrollerMoved(v);
    else
        setDoubleValue(v);
}

void NSScroller::mouseDragged(const NSEventRef &event) {
    if (!event || hitPart_ != NSScrollerKnob) return;
    NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    NSRect t = Track(bounds());
    NSRect k = knobRect();
    CGFloat room = NSHeight(t) - NSHeight(k);
    // The knob's top (pointer minus grab offset) is measured along the free room. With a track
    // starting at 2, 196 high, and a 49-point knob, room is 147; a pointer at 80 with grab 10
    // gives 68/147 ≈ 0.46.
    double v = room > 0 ? std::clamp((p.y - grab_ - NSMinY(t)) / room, 0.0, 1.0) : 0.0;
    if (auto scroll = std::dynamic_pointer_cast<NSScrollView>(superview()))
        scroll->scrollerMoved(v);
    else
        setDoubleValue(v);
}

// Clearing hitPart_ makes later drags ignored until the knob is pressed again.
void NSScroller::mouseUp(const NSEventRef &) {
    hitPart_ = NSScrollerNoPart;
    grab_ = -1;
}

// ---- NSScrollView -----------------------------------------------------------

NSScrollView::NSScrollView(NSRect frame) : NSView(frame) {}

void NSScrollView::setContentView(const NSClipViewRef &clip) {
    // A nil clip view or the current one is ignored.
    if (!clip || clip == clip_) return;
    // The document is detached from the old clip view first, so it can be added to the new one.
    NSViewRef document = clip_ ? clip_->documentView() : nullptr;
    if (clip_) {
        clip_->setDocumentView(nullptr);
        clip_->removeFromSuperview();
    }
    clip_ = clip;
    addSubviewPositionedRelativeTo(clip_, NSWindowBelow, nullptr);
    // A new clip view that already has a document keeps its own.
    if (document && !clip_->documentView()) clip_->setDocumentView(document);
    tile();
}

NSViewRef NSScrollView::documentView() const { return clip_ ? clip_->documentView() : nullptr; }

void NSScrollView::setDocumentView(const NSViewRef &view) {
    // The clip view is created on demand at the scroll view's bounds; tile then gives it its real
    // frame.
    if (!clip_) setContentView(std::make_shared<NSClipView>(bounds()));
    clip_->setDocumentView(view);
    tile();
    reflectScrolledClipView(clip_);
}

NSRect NSScrollView::documentVisibleRect() const { return clip_ ? clip_->documentVisibleRect() : NSZeroRect; }

NSSize NSScrollView::contentSize() const { return clip_ ? clip_->frame().size : bounds().size; }

void NSScrollView::setHasVerticalScroller(BOOL yes) {
    hasVertical_ = yes;
    // The scroller is created only on the first request; turning the flag off keeps it, and tile
    // hides it.
    if (yes && !vertical_) setVerticalScroller(std::make_shared<NSScroller>(NSZeroRect));
    tile();
}

void NSScrollView::setAutohidesScrollers(BOOL yes) {
    autohides_ = yes;
    tile();
}

void NSScrollView::setVerticalScroller(const NSScrollerRef &scroller) {
    if (vertical_ == scroller) return;
    if (vertical_) vertical_->removeFromSuperview();
    vertical_ = scroller;
    if (vertical_) addSubview(vertical_);
    tile();
}

void NSScrollView::setBorderType(NSBorderType type) {
    border_ = type;
    tile();
    setNeedsDisplay(YES);
}

BOOL NSScrollView::drawsBackground() const { return clip_ ? clip_->drawsBackground() : NO; }

void NSScrollView::setDrawsBackground(BOOL yes) {
    if (!clip_) setContentView(std::make_shared<NSClipView>(bounds()));
    clip_->setDrawsBackground(yes);
}

NSColorRef NSScrollView::backgroundColor() const { return clip_ ? clip_->backgroundColor() : nullptr; }

void NSScrollView::setBackgroundColor(const NSColorRef &color) {
    if (!clip_) setContentView(std::make_shared<NSClipView>(bounds()));
    clip_->setBackgroundColor(color);
}

void NSScrollView::tile() {
    // Any border other than NSNoBorder takes 1 point on each side.
    NSRect inner = NSInsetRect(bounds(), border_ == NSNoBorder ? 0 : 1, border_ == NSNoBorder ? 0 : 1);
    NSViewRef doc = documentView();
    bool needs = doc && NSHeight(doc->frame()) > NSHeight(inner);
    // An autohiding scroller shows only when the document is taller than the inner area.
    bool show = hasVertical_ && vertical_ && (!autohides_ || needs);
    CGFloat w = show ? NSScroller::scrollerWidth() : 0;
    // For 200x100 bounds with a line border, the inner area is 198x98 at (1,1). A shown 15-point
    // scroller leaves the clip view 183 wide and puts the scroller at x 184. A negative width is
    // clamped to 0.
    if (clip_) clip_->setFrame(NSMakeRect(NSMinX(inner), NSMinY(inner), std::max<CGFloat>(0, NSWidth(inner) - w), NSHeight(inner)));
    if (vertical_) {
        vertical_->setHidden(!show);
        vertical_->setFrame(NSMakeRect(NSMaxX(inner) - w, NSMinY(inner), w, NSHeight(inner)));
    }
    // Resizing the clip view may have moved its bounds, so the scroller is updated last.
    if (clip_) reflectScrolledClipView(clip_);
}

void NSScrollView::reflectScrolledClipView(const NSClipViewRef &clip) {
    if (!vertical_ || !clip) return;
    NSViewRef doc = clip->documentView();
    if (!doc) {
        vertical_->setKnobProportion(1);
        vertical_->setEnabled(NO);
        return;
    }
    NSRect d = doc->frame(), b = clip->bounds();
    CGFloat room = NSHeight(d) - NSHeight(b);
    // A document that grew or shrank shows or hides an autohiding scroller.
    if (clip == clip_ && autohides_ && hasVertical_ && vertical_->isHidden() == (room > 0)) {
        tile();
        return;
    }
    vertical_->setEnabled(room > 0);
    // The knob proportion is the visible height over the document height, capped at 1. A
    // zero-height document counts as fully visible.
    vertical_->setKnobProportion(NSHeight(d) > 0 ? std::min<CGFloat>(1, NSHeight(b) / NSHeight(d)) : 1);
    double v = 0;
    // For a document 0..1000 with bounds at 500, 250 high, the value is (1000 − 750) / 750 = 1/3.
    if (room > 0) v = (NSMaxY(d) - NSMaxY(b)) / room;
    vertical_->setDoubleValue(v);
}

void NSScrollView::scrollToPoint(NSPoint documentPoint) {
    if (!clip_ || !clip_->documentView()) return;
    // The document point in the clip view's coordinates becomes its top left.
    NSPoint p = clip_->convertPointFromView(documentPoint, clip_->documentView());
    clip_->scrollToPoint(NSMakePoint(p.x, p.y - NSHeight(clip_->bounds())));
    reflectScrolledClipView(clip_);
}

void NSScrollView::scrollerMoved(double value) {
    if (!clip_ || !clip_->documentView()) return;
    NSViewRef doc = clip_->documentView();
    NSRect d = doc->frame(), b = clip_->bounds();
    // A document shorter than the view has no room, so every value scrolls to the top.
    CGFloat room = std::max<CGFloat>(0, NSHeight(d) - NSHeight(b));
    CGFloat fromTop = std::clamp(value, 0.0, 1.0) * room;
    // This inverts reflectScrolledClipView. For a document 0..1000, 250 visible, and a value of
    // 1/3: fromTop is 250 and y = 1000 − 250 − 250 = 500.
    CGFloat y = NSMaxY(d) - NSHeight(b) - fromTop;
    // The horizontal position is kept.
    clip_->scrollToPoint(NSMakePoint(NSMinX(b), y));
    reflectScrolledClipView(clip_);
}

void NSScrollView::scrollWheel(const NSEventRef &event) {
    if (!event || !clip_ || !clip_->documentView()) {
        // Without a document, NSView's own wheel handling takes over.
        NSView::scrollWheel(event);
        return;
    }
    NSRect b = clip_->bounds();
    // A wheel turned away from the user (positive) shows what lies above.
    CGFloat dy = event->deltaY() * lineScroll_;
    // Each delta unit is lineScroll_ points, 10 by default. A deltaY of 3 raises the origin by 30,
    // and the clip view's clamping stops it at the document's top.
    CGFloat dx = event->deltaX() * lineScroll_;
    clip_->scrollToPoint(NSMakePoint(NSMinX(b) - dx, NSMinY(b) + dy));
    reflectScrolledClipView(clip_);
}

void NSScrollView::setFrameSize(NSSize size) {
    NSView::setFrameSize(size);
    // A new size needs a new layout of the clip view and scroller.
    tile();
}

void NSScrollView::drawRect(NSRect) {
    if (border_ == NSNoBorder) return;
    // A line border is drawn black and the other border types 0.6 grey, as a frame around the
    // bounds.
    NSColor::colorWithCalibratedWhiteAlpha(border_ == NSLineBorder ? 0 : 0.6, 1)->setFill();
    NSFrameRect(bounds());
}
