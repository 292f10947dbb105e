/*
 * Implements ZovView's forwarding of events to a delegate: the protocol's default handlers, a
 * table pairing each handler bit with its selector, and the view's reset, delegate check,
 * tracking-area upkeep, background drawing and event overrides. When a delegate is set, or the
 * view wakes from a nib, _checkDelegate asks it about each selector and ORs the matching bits into
 * _delegateAvailability. A tracking area exists only while one of the kTracking bits is set. Each
 * event override goes through _offer, which calls the delegate only when its bit is set and the
 * delegate still lives and adopts the protocol; otherwise NSView gets the event.
 */
#include "mac/uikit/ZovView.h"

#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSTrackingArea.h"

using namespace zov_view_bits;

// The protocol's handlers do nothing; respondsToSelector says which ones a
// delegate really has.
BOOL ZovViewDelegate::handleMouseDownAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleMouseDraggedAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleMouseUpAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleMouseMovedAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleMouseEnteredAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleMouseExitedAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleRightMouseDraggedAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleRightMouseUpAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleRightMouseDownAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleOtherMouseDownAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleOtherMouseDraggedAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleOtherMouseUpAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleScrollWheelAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleKeyDownAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleKeyUpAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleFlagsChangedAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleTabletPointAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
BOOL ZovViewDelegate::handleTabletProximityAtViewEvent(const ZovViewRef &, const NSEventRef &) { return NO; }
void ZovViewDelegate::handleSetFrameAtViewWithRect(const ZovViewRef &, NSRect) {}

namespace {

// One row of the check: the bit set in _delegateAvailability when the delegate's
// respondsToSelector answers YES for this selector.
struct HandlerBit {
    std::uint64_t bit;
    SEL selector;
};

// One row per protocol handler, walked in order by _checkDelegate. A new handler needs a bit in
// zov_view_bits, a row here and an override that passes that bit to _offer; without the row its
// bit is never set and the delegate is never asked.
constexpr HandlerBit kHandlerBits[] = {
    {kMouseDown, "handleMouseDownAtView:event:"},
    {kMouseDragged, "handleMouseDraggedAtView:event:"},
    {kMouseUp, "handleMouseUpAtView:event:"},
    {kMouseMoved, "handleMouseMovedAtView:event:"},
    {kMouseEntered, "handleMouseEnteredAtView:event:"},
    {kMouseExited, "handleMouseExitedAtView:event:"},
    {kRightMouseDragged, "handleRightMouseDraggedAtView:event:"},
    {kRightMouseUp, "handleRightMouseUpAtView:event:"},
    {kRightMouseDown, "handleRightMouseDownAtView:event:"},
    {kOtherMouseDown, "handleOtherMouseDownAtView:event:"},
    {kOtherMouseDragged, "handleOtherMouseDraggedAtView:event:"},
    {kOtherMouseUp, "handleOtherMouseUpAtView:event:"},
    {kScrollWheel, "handleScrollWheelAtView:event:"},
    {kKeyDown, "handleKeyDownAtView:event:"},
    {kKeyUp, "handleKeyUpAtView:event:"},
    {kFlagsChanged, "handleFlagsChangedAtView:event:"},
    {kTabletPoint, "handleTabletPointAtView:event:"},
    {kTabletProximity, "handleTabletProximityAtView:event:"},
    {kSetFrame, "handleSetFrameAtView:withRect:"},
};

// The area's owner is the view itself, so entered, exited and moved events come to the overrides
// below and from there to _offer.
constexpr NSTrackingAreaOptions kTrackingOptions =
    NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingActiveAlways;  // 0x83

} // namespace

ZovView::ZovView(NSRect frame) : NSView(frame)
{
    // Code-built views get the same reset that awakeFromNib gives nib-loaded ones.
    _generalInit();
}

// Does not touch _delegate, but with the mask at 0 no handler is called until _checkDelegate runs
// again.
void ZovView::_generalInit()
{
    _shouldAcceptsFirstResponder = NO;
    _shouldDrawsBackground = NO;
    _backGroundColor.reset();
    _delegateAvailability = 0;
    // Returns at once when there is no area, as on a new view.
    _dropTrackingArea();
    setAlphaValue(1.0);
}

void ZovView::awakeFromNib()
{
    NSView::awakeFromNib();
    // The delegate the nib's outlet connected is taken before the reset and checked again below,
    // since the reset cleared its bits.
    std::shared_ptr<NSObject> connected = _delegate.lock();
    _generalInit();
    // Worked out afresh, as for a new delegate.
    _delegateAvailability = 0;
    _delegate = connected;
    // An outlet whose object has already gone leaves the view with no delegate and no bits.
    if (connected)
        _checkDelegate(connected);
    else
        _delegate.reset();
}

void ZovView::setDelegate(const std::shared_ptr<NSObject> &delegate)
{
    const BOOL accepts = _shouldAcceptsFirstResponder;
    if (!delegate) {
        _delegateAvailability = 0;
        _delegate.reset();
        _dropTrackingArea();
    } else if (delegate != _delegate.lock()) {
        // Cleared first because _checkDelegate only ORs bits in; the old delegate's bits would
        // otherwise stay.
        _delegateAvailability = 0;
        _delegate = delegate;
        _checkDelegate(delegate);
    }
    _shouldAcceptsFirstResponder = accepts;
}

void ZovView::_checkDelegate(const std::shared_ptr<NSObject> &delegate)
{
    // A delegate that does not adopt the protocol has no handlers to call.
    const bool adopts = dynamic_cast<ZovViewDelegate *>(delegate.get()) != nullptr;
    // Example: a delegate answering YES only for the mouse-moved and set-frame selectors gives 0x8
    // | 0x40000 = 0x40008; 0x8 is in kTracking, so a tracking area is made. A delegate that does
    // not adopt the protocol sets no bit, and any area is dropped.
    for (const HandlerBit &h : kHandlerBits)
        if (adopts && delegate->respondsToSelector(h.selector)) _delegateAvailability |= h.bit;
    if (_delegateAvailability & kTracking)
        _replaceTrackingArea();
    else
        _dropTrackingArea();
}

void ZovView::_replaceTrackingArea()
{
    // Any old area goes first, so the view never holds two.
    _dropTrackingArea();
    // Covers the current bounds; setFrame calls this again when the frame changes, so the area
    // keeps up with the view's size.
    _TrackingArea = std::make_shared<NSTrackingArea>(bounds(), kTrackingOptions,
                                                     std::static_pointer_cast<NSResponder>(shared_from_this()));
    addTrackingArea(_TrackingArea);
}

void ZovView::_dropTrackingArea()
{
    if (!_TrackingArea) return;
    removeTrackingArea(_TrackingArea);
    _TrackingArea.reset();
}

void ZovView::drawRect(NSRect dirtyRect)
{
    NSView::drawRect(dirtyRect);
    // Both the flag and a colour are needed; the fill covers only the dirty rect and goes over
    // whatever NSView drew.
    if (_shouldDrawsBackground && _backGroundColor) {
        _backGroundColor->setFill();
        NSRectFill(dirtyRect);
    }
}

void ZovView::setFrame(NSRect frame)
{
    // Taken before the change so that a frame set to its own value does not rebuild the tracking
    // area.
    const NSRect old = this->frame();
    NSView::setFrame(frame);
    // A view without an area gets none here; only _checkDelegate creates one.
    if (!(frame == old) && _TrackingArea) _replaceTrackingArea();
    // The delegate is told on every call, even when the frame did not change.
    if (_delegateAvailability & kSetFrame) {
        auto delegate = _delegate.lock();
        // A delegate that has gone locks to null, the cast gives null and nothing is called.
        if (auto *d = dynamic_cast<ZovViewDelegate *>(delegate.get()))
            d->handleSetFrameAtViewWithRect(std::static_pointer_cast<ZovView>(shared_from_this()), frame);
    }
}

template <class Handler>
BOOL ZovView::_offer(std::uint64_t bit, Handler handler, const NSEventRef &event)
{
    // Example: with the mask 0x40008 a mouse-down (0x1) returns NO here, and the override passes
    // it on to NSView.
    if (!(_delegateAvailability & bit)) return NO;
    auto delegate = _delegate.lock();
    auto *d = dynamic_cast<ZovViewDelegate *>(delegate.get());
    if (!d) return NO;
    // The pointer to member dispatches virtually, so the delegate's override runs, and its YES or
    // NO decides whether NSView sees the event.
    return (d->*handler)(std::static_pointer_cast<ZovView>(shared_from_this()), event);
}

// Defines one override per event; setFrame is written out above because its handler takes a rect
// and returns nothing.
#define ZOV_FORWARD(method, bit, handler)                                                                 \
    void ZovView::method(const NSEventRef &event)                                                        \
    {                                                                                                     \
        if (!_offer(bit, &ZovViewDelegate::handler, event)) NSView::method(event);                       \
    }

ZOV_FORWARD(mouseDown, kMouseDown, handleMouseDownAtViewEvent)
ZOV_FORWARD(mouseDragged, kMouseDragged, handleMouseDraggedAtViewEvent)
ZOV_FORWARD(mouseUp, kMouseUp, handleMouseUpAtViewEvent)
ZOV_FORWARD(mouseMoved, kMouseMoved, handleMouseMovedAtViewEvent)
ZOV_FORWARD(mouseEntered, kMouseEntered, handleMouseEnteredAtViewEvent)
ZOV_FORWARD(mouseExited, kMouseExited, handleMouseExitedAtViewEvent)
ZOV_FORWARD(rightMouseDragged, kRightMouseDragged, handleRightMouseDraggedAtViewEvent)
ZOV_FORWARD(rightMouseUp, kRightMouseUp, handleRightMouseUpAtViewEvent)
ZOV_FORWARD(rightMouseDown, kRightMouseDown, handleRightMouseDownAtViewEvent)
ZOV_FORWARD(otherMouseDown, kOtherMouseDown, handleOtherMouseDownAtViewEvent)
ZOV_FORWARD(otherMouseDragged, kOtherMouseDragged, handleOtherMouseDraggedAtViewEvent)
ZOV_FORWARD(otherMouseUp, kOtherMouseUp, handleOtherMouseUpAtViewEvent)
ZOV_FORWARD(scrollWheel, kScrollWheel, handleScrollWheelAtViewEvent)
ZOV_FORWARD(keyDown, kKeyDown, handleKeyDownAtViewEvent)
ZOV_FORWARD(keyUp, kKeyUp, handleKeyUpAtViewEvent)
ZOV_FORWARD(flagsChanged, kFlagsChanged, handleFlagsChangedAtViewEvent)
ZOV_FORWARD(tabletPoint, kTabletPoint, handleTabletPointAtViewEvent)
ZOV_FORWARD(tabletProximity, kTabletProximity, handleTabletProximityAtViewEvent)

#undef ZOV_FORWARD
