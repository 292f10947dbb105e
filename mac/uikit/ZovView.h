// ZovView: a view that can fill its background, can be told to take the
// keyboard, and hands its mouse, key, scroll, tablet and frame events to a
// delegate. Which handlers the delegate has is worked out once, when it is
// set, and kept as a bit mask; an event the delegate does not take (no
// handler, or the handler answers NO) goes on to NSView, that is up the
// responder chain.
#pragma once

#include <cstdint>
#include <memory>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/objc_table.h"

class ZovView;
using ZovViewRef = std::shared_ptr<ZovView>;

// The delegate's protocol: a delegate derives from NSObject and this class
// and names the handlers it has in respondsToSelector (CORVEX_RESPONDS with
// the selectors below). A handler answers YES when it took the event.
class ZovViewDelegate {
public:
    virtual ~ZovViewDelegate() = default;
    virtual BOOL handleMouseDownAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleMouseDraggedAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleMouseUpAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleMouseMovedAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleMouseEnteredAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleMouseExitedAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleRightMouseDraggedAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleRightMouseUpAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleRightMouseDownAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleOtherMouseDownAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleOtherMouseDraggedAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleOtherMouseUpAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleScrollWheelAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleKeyDownAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleKeyUpAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleFlagsChangedAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleTabletPointAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual BOOL handleTabletProximityAtViewEvent(const ZovViewRef &view, const NSEventRef &event);
    virtual void handleSetFrameAtViewWithRect(const ZovViewRef &view, NSRect rect);
};

// The handler bits, in the order they are tested.
namespace zov_view_bits {
inline constexpr std::uint64_t kMouseDown = 0x1, kMouseDragged = 0x2, kMouseUp = 0x4, kMouseMoved = 0x8,
                                kMouseEntered = 0x10, kMouseExited = 0x20, kRightMouseDragged = 0x40,
                                kRightMouseUp = 0x80, kRightMouseDown = 0x100, kOtherMouseDown = 0x200,
                                kOtherMouseDragged = 0x400, kOtherMouseUp = 0x800, kScrollWheel = 0x1000,
                                kKeyDown = 0x2000, kKeyUp = 0x4000, kFlagsChanged = 0x8000,
                                kTabletPoint = 0x10000, kTabletProximity = 0x20000, kSetFrame = 0x40000;
// The handlers that need a tracking area.
inline constexpr std::uint64_t kTracking = kMouseMoved | kMouseEntered | kMouseExited;
} // namespace zov_view_bits

class ZovView : public NSView {
public:
    // init / initWithFrame: the general reset.
    ZovView() : ZovView(NSZeroRect) {}
    explicit ZovView(NSRect frame);
    const char *className() const override { return "ZovView"; }

    void awakeFromNib() override;

    // Not retained. nil removes the tracking area; the delegate already set
    // changes nothing; the first-responder setting never changes.
    void setDelegate(const std::shared_ptr<NSObject> &delegate);
    std::shared_ptr<NSObject> delegate() const { return _delegate.lock(); }
    std::uint64_t delegateAvailability() const { return _delegateAvailability; }
    NSTrackingAreaRef trackingArea() const { return _TrackingArea; }

    // setAcceptsFirstResonder: (so spelt).
    void setAcceptsFirstResonder(BOOL accepts) { _shouldAcceptsFirstResponder = accepts; }
    BOOL acceptsFirstResponder() override { return _shouldAcceptsFirstResponder; }
    void setDrawsBackground(BOOL draws) { _shouldDrawsBackground = draws; }
    BOOL shouldDrawsBackground() const { return _shouldDrawsBackground; }
    void setBackgroundColor(const NSColorRef &color) { _backGroundColor = color; }
    NSColorRef backgroundColor() const { return _backGroundColor; }

    void drawRect(NSRect dirtyRect) override;
    void setFrame(NSRect frame) override;

    void mouseDown(const NSEventRef &event) override;
    void mouseDragged(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;
    void mouseMoved(const NSEventRef &event) override;
    void mouseEntered(const NSEventRef &event) override;
    void mouseExited(const NSEventRef &event) override;
    void rightMouseDragged(const NSEventRef &event) override;
    void rightMouseUp(const NSEventRef &event) override;
    void rightMouseDown(const NSEventRef &event) override;
    void otherMouseDown(const NSEventRef &event) override;
    void otherMouseDragged(const NSEventRef &event) override;
    void otherMouseUp(const NSEventRef &event) override;
    void scrollWheel(const NSEventRef &event) override;
    void keyDown(const NSEventRef &event) override;
    void keyUp(const NSEventRef &event) override;
    void flagsChanged(const NSEventRef &event) override;
    void tabletPoint(const NSEventRef &event) override;
    void tabletProximity(const NSEventRef &event) override;

    CORVEX_OBJC(ZovView, NSView, CORVEX_OUTLET("delegate", _delegate))

private:
    void _generalInit();
    void _checkDelegate(const std::shared_ptr<NSObject> &delegate);
    void _replaceTrackingArea();
    void _dropTrackingArea();
    // Asks the delegate when the bit is set; YES when it took the event.
    template <class Handler>
    BOOL _offer(std::uint64_t bit, Handler handler, const NSEventRef &event);

    BOOL _shouldAcceptsFirstResponder = NO;
    BOOL _shouldDrawsBackground = NO;
    NSColorRef _backGroundColor;
    std::uint64_t _delegateAvailability = 0;
    NSTrackingAreaRef _TrackingArea;
    std::weak_ptr<NSObject> _delegate;
};
