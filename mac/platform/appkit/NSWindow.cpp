/*
 * Backs an AppKit-style window with a display-system window and a pixel surface. The frame is kept
 * in screen points with y growing up from the bottom left, and is placed as a display window in
 * pixels with y growing down. Where no window manager draws a title bar, the window paints one
 * into the surface itself. sendEvent routes keys to the first responder and mouse events to the
 * hit view, the pressed view or tracking-area owners. Drawing is deferred: invalidateRect collects
 * dirty rectangles, and displayIfNeeded lays out, paints and presents them.
 */
#include "mac/platform/appkit/NSWindow.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSCursor.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSScreen.h"
#include "mac/platform/appkit/NSTrackingArea.h"
#include "platform/display/display.h"
#include "platform/gfx/painter.h"
#include "platform/gfx/surface.h"

namespace corvex::appkit {
void DrawViewTree(NSView &root, corvex::gfx::Painter &painter, NSRect deviceDirty);
}

namespace {

// Points that a titled window without full-size content adds above its content, in both directions
// of conversion: a 300-point-high content rect gives a 322-point frame.
constexpr CGFloat kTitleBarHeight = 22;

// Whether a window draws its own title bar: a titled window of the normal
// kind whose content does not reach under the bar, where no window manager
// draws one.
bool DrawsTitleBar(NSWindowStyleMask style, corvex::display::WindowKind kind) {
    return (style & NSWindowStyleMaskTitled) && !(style & NSWindowStyleMaskFullSizeContentView) &&
           kind == corvex::display::WindowKind::Normal && !corvex::display::Display::Get().ManagesWindows();
}
// Beyond this many dirty rectangles the window draws their union once.
constexpr std::size_t kMaxDirtyRects = 8;

// A window's pixels: whole, at least one, at most what a surface can hold.
constexpr int kMaxPixels = 16384;
// Rounds to whole pixels with a floor of 1, so a surface is never empty: NaN, 0 and 0.4 all give
// 1, 100.5 gives 101, and anything from 16384 up gives 16384.
int PixelLength(CGFloat points) {
    if (!std::isfinite(points) || points < 1) return 1;
    return points >= kMaxPixels ? kMaxPixels : static_cast<int>(std::lround(points));
}
// A screen position in pixels; what is not a number is 0.
int PixelPosition(CGFloat points) {
    // Clamps to plus or minus one million before the int cast, so a huge finite value such as 1e12
    // becomes 1000000 instead of overflowing.
    if (!std::isfinite(points)) return 0;
    return static_cast<int>(std::clamp(std::round(points), -1e6, 1e6));
}

// Frames are kept as numbers: what is not finite becomes 0, sizes are not
// negative.
NSRect SaneRect(NSRect r) {
    auto finite = [](CGFloat v) { return std::isfinite(v) ? v : 0.0; };
    return NSMakeRect(finite(r.origin.x), finite(r.origin.y), std::max(0.0, finite(r.size.width)),
                      std::max(0.0, finite(r.size.height)));
}

// Never destroyed: a window still held by a static of the program goes away
// after the function-local statics, and must still find its list.
std::vector<NSWindow *> &Registry() {
    // Holds raw, non-owning pointers: the constructor adds each window and the destructor removes
    // it.
    static auto *windows = new std::vector<NSWindow *>;
    return *windows;
}

template <class Protocol>
Protocol *DelegateFor(const std::shared_ptr<NSObject> &delegate, SEL selector) {
    // Yields the delegate as Protocol only when it both answers the selector and derives from
    // Protocol. Otherwise callers get null and fall back to the window's own behavior or skip the
    // call.
    if (!delegate || !delegate->respondsToSelector(selector)) return nullptr;
    return dynamic_cast<Protocol *>(delegate.get());
}

// Every visible view of a tree, back to front (a view before its subviews).
void CollectVisible(const NSViewRef &view, std::vector<NSViewRef> &out) {
    if (!view || view->isHidden()) return;
    out.push_back(view);
    for (auto &sub : view->subviews()) CollectVisible(sub, out);
}

void ForEachInTree(NSView &view, const std::function<void(NSView &)> &f) {
    f(view);
    // Iterates over a copy of the subview list, so f may change the tree without breaking the
    // loop; unlike CollectVisible, this also visits hidden views.
    for (auto &sub : std::vector<NSViewRef>(view.subviews())) ForEachInTree(*sub, f);
}

} // namespace

// The mouse as the window last saw it.
struct NSWindow::Tracking {
    // Set when updateCursor last took the cursor from a cursor rect, so leaving every rect
    // restores the arrow once instead of on every move.
    BOOL cursorFromRect = NO;
};

BOOL NSWindowDelegate::windowShouldClose(const NSWindowRef &) { return YES; }
void NSWindowDelegate::windowWillClose(const NSNotification &) {}
void NSWindowDelegate::windowDidBecomeKey(const NSNotification &) {}
void NSWindowDelegate::windowDidResignKey(const NSNotification &) {}
void NSWindowDelegate::windowDidMove(const NSNotification &) {}

NSWindow::NSWindow() : NSWindow(NSZeroRect, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO) {}

// The backing type and defer flag are ignored. Order matters: frame_ and titleBarDrawn_ must be
// set before displayRectInScreen sizes the surface, and surface_ must exist before
// makeDisplayWindow, which reads its size and may replace it.
NSWindow::NSWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType, BOOL)
    : style_(style), tracking_(std::make_unique<Tracking>()) {
    NSApplication::sharedApplication()->install();
    contentRect = SaneRect(contentRect);
    frame_ = frameRectForContentRect(contentRect);
    background_ = NSColor::windowBackgroundColor();

    titleBarDrawn_ = DrawsTitleBar(style_, kind_);
    NSRect shown = displayRectInScreen();
    surface_ = std::make_unique<corvex::gfx::Surface>(PixelLength(shown.size.width), PixelLength(shown.size.height));
    makeDisplayWindow(corvex::display::WindowKind::Normal);

    contentView_ = std::make_shared<NSView>(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height));
    contentView_->setWindowRecursive(this);
    Registry().push_back(this);
}

NSWindow::~NSWindow() {
    auto &r = Registry();
    // Removing the window from the registry first keeps windowWithWindowNumber and allWindows from
    // reaching a half-destroyed window. The views are detached so none keeps a pointer back to it.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    if (contentView_) contentView_->setWindowRecursive(nullptr);
    if (NSApp) NSApp->windowWentAway(this, NO);
}

// ---- content ---------------------------------------------------------------

void NSWindow::setContentView(const NSViewRef &view) {
    // Setting the same view is a no-op. The old view goes through viewWillLeave before it is
    // detached, so the first responder and tracking-area state no longer refer to it.
    if (view == contentView_) return;
    if (contentView_) {
        viewWillLeave(contentView_.get());
        contentView_->setWindowRecursive(nullptr);
    }
    if (view) {
        view->removeFromSuperview();
        NSRect c = contentRectForFrameRect(frame_);
        view->setFrame(NSMakeRect(0, 0, c.size.width, c.size.height));
        view->setWindowRecursive(this);
    }
    contentView_ = view;
    cursorRectsValid_ = NO;
    display();
}

// ---- geometry --------------------------------------------------------------

NSRect NSWindow::contentRectForFrameRectStyleMask(NSRect frame, NSWindowStyleMask style) {
    // Subtracts the title bar never below zero: a 10-point frame gives 0, and converting that back
    // gives 22, not 10.
    if ((style & NSWindowStyleMaskTitled) && !(style & NSWindowStyleMaskFullSizeContentView))
        frame.size.height = std::max(0.0, frame.size.height - kTitleBarHeight);
    return frame;
}

NSRect NSWindow::frameRectForContentRectStyleMask(NSRect content, NSWindowStyleMask style) {
    if ((style & NSWindowStyleMaskTitled) && !(style & NSWindowStyleMaskFullSizeContentView))
        content.size.height += kTitleBarHeight;
    return content;
}

NSRect NSWindow::contentRectForFrameRect(NSRect frame) const { return contentRectForFrameRectStyleMask(frame, style_); }
NSRect NSWindow::frameRectForContentRect(NSRect content) const {
    return frameRectForContentRectStyleMask(content, style_);
}
NSRect NSWindow::contentRectInScreen() const { return contentRectForFrameRect(frame_); }
// The part of the frame covered by the display window and the surface: the whole frame when this
// window paints its own title bar, otherwise only the content.
NSRect NSWindow::displayRectInScreen() const { return titleBarDrawn_ ? frame_ : contentRectInScreen(); }

corvex::gfx::Point NSWindow::displayPixelOrigin() const {
    // AppKit's global coordinates start at the bottom left of the display's
    // screen; the display counts from its top left.
    corvex::gfx::Rect s = corvex::display::Display::Get().ScreenBounds();
    NSRect c = displayRectInScreen();
    // For example, screen bounds at y 0 with height 1080 and a display rect with origin y 100 and
    // height 300 put the top edge at pixel row 1080 - 400 = 680.
    return {s.x + PixelPosition(c.origin.x), s.y + s.height - PixelPosition(NSMaxY(c))};
}

void NSWindow::placeDisplayWindow() {
    corvex::gfx::Point at = displayPixelOrigin();
    displayWindow_->Move(at.x, at.y);
    NSRect c = displayRectInScreen();
    int w = PixelLength(c.size.width);
    int h = PixelLength(c.size.height);
    if (displayWindow_->Dimensions() != corvex::gfx::Size{w, h}) displayWindow_->Resize(w, h);
}

void NSWindow::makeDisplayWindow(corvex::display::WindowKind kind) {
    // Recomputed because only the normal kind draws its own title bar; the surface is resized
    // because that choice changes the display rect.
    titleBarDrawn_ = DrawsTitleBar(style_, kind);
    resizeSurface();
    corvex::display::WindowOptions options;
    options.width = surface_->Width();
    options.height = surface_->Height();
    options.title = title_.UTF8String();
    options.borderless = !(style_ & NSWindowStyleMaskTitled);
    options.kind = kind;
    options.opacity = alpha_;
    // A window of another kind, such as a popup, is owned by the key window when that is a
    // different window.
    if (kind != corvex::display::WindowKind::Normal && NSApp)
        if (auto key = NSApp->keyWindow(); key && key.get() != this)
            options.owner = static_cast<corvex::display::WindowId>(key->windowNumber());
    // The old display window is released before the new one is created. The whole surface is then
    // invalidated so the new window gets painted.
    displayWindow_.reset();
    displayWindow_ = corvex::display::Display::Get().CreateWindow(options);
    placeDisplayWindow();
    invalidateRect(NSMakeRect(0, 0, surface_->Width(), surface_->Height()));
}

void NSWindow::setLevel(NSWindowLevel level) {
    level_ = level;
    // Levels at or above NSPopUpMenuWindowLevel become popups. The kind changes only while the
    // window is hidden; on a visible window only level_ is stored, so a later call made while
    // hidden can still rebuild.
    auto kind = level >= NSPopUpMenuWindowLevel ? corvex::display::WindowKind::Popup
                                                : corvex::display::WindowKind::Normal;
    if (!visible_ && kind != kind_) {
        kind_ = kind;
        makeDisplayWindow(kind);
    }
}

void NSWindow::resizeSurface() {
    NSRect c = displayRectInScreen();
    int w = PixelLength(c.size.width);
    int h = PixelLength(c.size.height);
    // An unchanged size keeps the surface. Otherwise the new surface starts empty, pending dirty
    // rects for the old size are dropped, and the whole new surface is invalidated.
    if (surface_->Width() == w && surface_->Height() == h) return;
    surface_ = std::make_unique<corvex::gfx::Surface>(w, h);
    dirty_.clear();
    invalidateRect(NSMakeRect(0, 0, w, h));
}

// A window manager placed or decorated the window, or the person dragged
// it: the frame follows where the content is now, and the display window
// stays there (the size is the window's own).
void NSWindow::displayWindowMoved(int x, int y) {
    // x and y are the display window's new top-left pixel. The content origin moves by the
    // difference, with y's sign flipped: moving from 100,200 to 110,190 moves the content 10 right
    // and 10 up. The frame is rebuilt from the content, so the title bar offset is kept.
    corvex::gfx::Point now = displayPixelOrigin();
    if (now.x == x && now.y == y) return;
    NSRect c = contentRectInScreen();
    c.origin.x += x - now.x;
    c.origin.y -= y - now.y;
    frame_ = frameRectForContentRect(c);
    tell("windowDidMove:", NSWindowDidMoveNotification);
}

void NSWindow::setFrameDisplay(NSRect frame, BOOL displayNow) {
    frame = SaneRect(frame);
    NSSize oldContent = contentRectInScreen().size;
    // Compared before frame_ is overwritten. A pure move only repositions the display window; the
    // surface and content view are resized only when the content size changed.
    const BOOL moved = !(frame.origin == frame_.origin);
    frame_ = frame;
    placeDisplayWindow();
    NSSize content = contentRectInScreen().size;
    if (!(content == oldContent)) {
        resizeSurface();
        if (contentView_) contentView_->setFrameSize(content);
        cursorRectsValid_ = NO;
    }
    if (moved) tell("windowDidMove:", NSWindowDidMoveNotification);
    if (displayNow) displayIfNeeded();
}

void NSWindow::setFrameOrigin(NSPoint origin) { setFrameDisplay(NSRect{origin, frame_.size}, NO); }

void NSWindow::setFrameTopLeftPoint(NSPoint point) {
    setFrameOrigin(NSMakePoint(point.x, point.y - frame_.size.height));
}

void NSWindow::setContentSize(NSSize size) {
    NSRect c = contentRectInScreen();
    c.size = size;
    setFrameDisplay(frameRectForContentRect(c), NO);
}

NSScreenRef NSWindow::screen() const {
    NSScreenRef best;
    CGFloat bestArea = 0;
    // Picks the screen with the largest overlap. On a tie the earlier screen stays, and a window
    // that overlaps no screen gets null, since an area of 0 never beats 0.
    for (auto &s : NSScreen::screens()) {
        NSRect common = NSIntersectionRect(frame_, s->frame());
        CGFloat area = common.size.width * common.size.height;
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

void NSWindow::center() {
    NSScreenRef s = screen();
    if (!s) s = NSScreen::mainScreen();
    if (!s) return;
    NSRect v = s->visibleFrame();
    // Rounds down: a visible frame of 1440 by 875 at 0,0 and a frame of 800 by 600 give the origin
    // 320, 137.
    setFrameOrigin(NSMakePoint(v.origin.x + std::floor((v.size.width - frame_.size.width) / 2),
                               v.origin.y + std::floor((v.size.height - frame_.size.height) / 2)));
}

NSRect NSWindow::convertRectToScreen(NSRect rect) const {
    // Base coordinates start at the content rect's bottom left, so these conversions are plain
    // offsets by that origin, with no scaling.
    NSPoint o = contentRectInScreen().origin;
    return NSOffsetRect(rect, o.x, o.y);
}

NSRect NSWindow::convertRectFromScreen(NSRect rect) const {
    NSPoint o = contentRectInScreen().origin;
    return NSOffsetRect(rect, -o.x, -o.y);
}

NSPoint NSWindow::convertPointToScreen(NSPoint point) const {
    NSPoint o = contentRectInScreen().origin;
    return NSMakePoint(point.x + o.x, point.y + o.y);
}

NSPoint NSWindow::convertPointFromScreen(NSPoint point) const {
    NSPoint o = contentRectInScreen().origin;
    return NSMakePoint(point.x - o.x, point.y - o.y);
}

NSPoint NSWindow::mouseLocationOutsideOfEventStream() const { return convertPointFromScreen(NSEvent::mouseLocation()); }

NSPoint NSWindow::pointForPixel(int px, int py) const {
    // Surface rows count down from the top, so y is the surface height minus the row: with height
    // 300, row 0 is y 300.
    return NSMakePoint(px, static_cast<CGFloat>(surface_->Height()) - py);
}

void NSWindow::pixelForPoint(NSPoint point, int &px, int &py) const {
    // x is floored and y is ceiled, so a point inside a pixel maps to that pixel: with height 300,
    // y 299.5 gives row 0.
    px = PixelPosition(std::floor(point.x));
    py = surface_->Height() - PixelPosition(std::ceil(point.y));
}

// ---- ordering, key and main --------------------------------------------------

void NSWindow::setVisible(BOOL visible) {
    // Only a change acts, and shared_from_this requires the window to be owned by a shared_ptr.
    // Showing the window also marks cursor rects stale and redraws everything.
    if (visible_ == visible) return;
    visible_ = visible;
    displayWindow_->Show(visible);
    auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
    if (visible) {
        NSApp->windowBecameVisible(self);
        cursorRectsValid_ = NO;
        display();
    } else {
        NSApp->windowWentAway(this, NO);
    }
}

void NSWindow::orderFront(const std::shared_ptr<NSObject> &) {
    setVisible(YES);
    displayWindow_->Raise();
    // The application is told again after Raise, even when setVisible already told it or had
    // nothing to do.
    NSApp->windowBecameVisible(std::static_pointer_cast<NSWindow>(shared_from_this()));
}

void NSWindow::orderFrontRegardless() { orderFront(nullptr); }

void NSWindow::makeKeyAndOrderFront(const std::shared_ptr<NSObject> &sender) {
    orderFront(sender);
    makeKeyWindow();
}

void NSWindow::orderOut(const std::shared_ptr<NSObject> &) { setVisible(NO); }

void NSWindow::makeKeyWindow() {
    if (!canBecomeKeyWindow() || isKeyWindow()) return;
    if (firstResponderIsSelf_)
        if (auto initial = initialFirstResponder()) makeFirstResponder(initial);
    NSApp->windowBecameKey(this);
}

void NSWindow::makeMainWindow() {
    if (canBecomeMainWindow()) NSApp->mainWindow_ = std::static_pointer_cast<NSWindow>(shared_from_this());
}

BOOL NSWindow::isKeyWindow() const { return NSApp && NSApp->keyWindow().get() == this; }
BOOL NSWindow::isMainWindow() const { return NSApp && NSApp->mainWindow().get() == this; }

// AppKit: a window without a title bar (or one that cannot be resized)
// does not take the keyboard unless a subclass says so.
BOOL NSWindow::canBecomeKeyWindow() const { return (style_ & NSWindowStyleMaskTitled) != 0; }
BOOL NSWindow::canBecomeMainWindow() const { return canBecomeKeyWindow(); }

void NSWindow::becomeKeyWindow() { tell("windowDidBecomeKey:", NSWindowDidBecomeKeyNotification); }

void NSWindow::resignKeyWindow() { tell("windowDidResignKey:", NSWindowDidResignKeyNotification); }

void NSWindow::tell(SEL selector, const NSString &name) {
    // weak_from_this is empty while the window is still being constructed, so nothing is sent
    // then.
    auto self = weak_from_this().lock();
    if (!self) return;  // still being made
    auto note = NSNotification::notificationWithNameObject(name, self);
    // Only the three selectors below reach the delegate. The notification is posted to the default
    // center whether or not a delegate answered.
    if (auto *d = DelegateFor<NSWindowDelegate>(delegate(), selector)) {
        if (selector == "windowDidBecomeKey:")
            d->windowDidBecomeKey(*note);
        else if (selector == "windowDidResignKey:")
            d->windowDidResignKey(*note);
        else if (selector == "windowDidMove:")
            d->windowDidMove(*note);
    }
    NSNotificationCenter::defaultCenter()->postNotification(note);
}

BOOL NSWindow::windowShouldClose(const NSWindowRef &) { return YES; }

// Tells the delegate before hiding and asks no one whether to close; performClose does that. The
// window object itself is not released here.
void NSWindow::close() {
    auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
    if (auto *d = DelegateFor<NSWindowDelegate>(delegate(), "windowWillClose:"))
        d->windowWillClose(NSNotification(NSWindowWillCloseNotification, self));
    BOOL wasVisible = visible_;
    if (visible_) {
        visible_ = NO;
        displayWindow_->Show(false);
    }
    // Only a window that was on screen can be the last one closed.
    NSApp->windowWentAway(this, wasVisible);
}

void NSWindow::performClose(const std::shared_ptr<NSObject> &) {
    auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
    BOOL ok;
    // A delegate that answers windowShouldClose: decides alone. Otherwise the window's own
    // windowShouldClose decides.
    if (auto *d = DelegateFor<NSWindowDelegate>(delegate(), "windowShouldClose:"))
        ok = d->windowShouldClose(self);
    else
        ok = windowShouldClose(self);
    if (ok) close();
}

// ---- responders --------------------------------------------------------------

NSResponderRef NSWindow::firstResponder() const {
    // Falls back to the window itself when the flag is set or the weak reference has expired, so
    // this never returns null.
    if (!firstResponderIsSelf_)
        if (auto r = firstResponder_.lock()) return r;
    return std::static_pointer_cast<NSResponder>(std::const_pointer_cast<NSObject>(shared_from_this()));
}

BOOL NSWindow::makeFirstResponder(const NSResponderRef &responder) {
    NSResponderRef current = firstResponderIsSelf_ ? nullptr : firstResponder_.lock();
    // A null responder and the window itself both mean the window as first responder.
    bool toSelf = !responder || responder.get() == this;
    if (toSelf ? !current : responder == current) return YES;
    if (current && !current->resignFirstResponder()) return NO;
    // The old responder has already resigned, so the window holds the role before the new one is
    // asked. If the new one refuses, the window stays first responder and NO is returned.
    firstResponderIsSelf_ = YES;
    firstResponder_.reset();
    if (toSelf) return YES;
    if (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder()) return NO;
    firstResponder_ = responder;
    firstResponderIsSelf_ = NO;
    return YES;
}

void NSWindow::viewWillLeave(NSView *view) {
    // An expired first responder, or one that isDescendantOf reports inside the leaving view, is
    // replaced by the window itself.
    if (!firstResponderIsSelf_) {
        auto r = firstResponder_.lock();
        auto *v = dynamic_cast<NSView *>(r.get());
        if (!r || (v && v->isDescendantOf(view))) {
            firstResponderIsSelf_ = YES;
            firstResponder_.reset();
        }
    }
    // Tracking areas forget whether the mouse was inside, so updateTracking sets their state again
    // the next time they are active.
    ForEachInTree(*view, [](NSView &v) {
        for (auto &area : v.trackingAreas()) area->setInsideKnown(NO);
    });
    cursorRectsValid_ = NO;
}

void NSWindow::keyDown(const NSEventRef &event) { NSResponder::keyDown(event); }

// ---- events ------------------------------------------------------------------

void NSWindow::sendEvent(const NSEventRef &event) {
    if (!event) return;
    auto keep = shared_from_this();
    switch (event->type()) {
    case NSEventTypeKeyDown:
        firstResponder()->keyDown(event);
        break;
    case NSEventTypeKeyUp:
        firstResponder()->keyUp(event);
        break;
    case NSEventTypeFlagsChanged:
        firstResponder()->flagsChanged(event);
        break;
    // Entered, exited and cursor-update events go to the owner of their tracking area, and are
    // dropped when it has none. Every other type goes to dispatchMouse.
    case NSEventTypeMouseEntered:
    case NSEventTypeMouseExited:
        if (auto area = event->trackingArea())
            if (auto owner = area->owner()) {
                if (event->type() == NSEventTypeMouseEntered)
                    owner->mouseEntered(event);
                else
                    owner->mouseExited(event);
            }
        break;
    case NSEventTypeCursorUpdate:
        if (auto area = event->trackingArea())
            if (auto owner = area->owner()) owner->cursorUpdate(event);
        break;
    default:
        dispatchMouse(event);
        break;
    }
}

// A click brings a window that can take the keyboard to the front.
void NSWindow::clickedToFront() {
    if (!visible_ || isKeyWindow() || !canBecomeKeyWindow()) return;
    displayWindow_->Raise();
    NSApp->windowBecameVisible(std::static_pointer_cast<NSWindow>(shared_from_this()));
    makeKeyWindow();
}

void NSWindow::dispatchMouse(const NSEventRef &event) {
    // A press that titleBarTakesMouse claims in the self-drawn title bar is consumed before any
    // view sees it.
    if (titleBarDrawn_ && titleBarTakesMouse(event)) return;
    NSPoint location = event->locationInWindow();
    NSResponderRef self = std::static_pointer_cast<NSResponder>(shared_from_this());
    auto hit = [&]() -> NSViewRef { return contentView_ ? contentView_->hitTest(location) : nullptr; };
    // pressed_ holds, per button (0 left, 1 right, 2 other), the view that took the press. Drags
    // and the release go to that view, or to the window when the press hit no view.
    auto dragging = [&] { return pressed_[0] || pressed_[1] || pressed_[2]; };
    auto pressedOr = [&](int button) -> NSResponderRef {
        return pressed_[button] ? NSResponderRef(pressed_[button]) : self;
    };
    switch (event->type()) {
    case NSEventTypeLeftMouseDown:
    case NSEventTypeRightMouseDown:
    case NSEventTypeOtherMouseDown: {
        int button = event->type() == NSEventTypeLeftMouseDown ? 0 : event->type() == NSEventTypeRightMouseDown ? 1 : 2;
        if (button == 0) clickedToFront();
        updateTracking(event, location, dragging());
        NSViewRef view = hit();
        // Only a left click moves keyboard focus, and only to a hit view that accepts it.
        if (button == 0 && view && view != firstResponder() && view->acceptsFirstResponder()) makeFirstResponder(view);
        // A press on no view stores null, so that button's drags go to the window itself.
        pressed_[button] = view;
        // Drags and the release come here also from outside the window.
        displayWindow_->CaptureMouse(true);
        NSResponderRef target = view ? NSResponderRef(view) : self;
        if (button == 0)
            target->mouseDown(event);
        else if (button == 1)
            target->rightMouseDown(event);
        else
            target->otherMouseDown(event);
        break;
    }
    case NSEventTypeLeftMouseDragged:
        updateTracking(event, location, YES);
        pressedOr(0)->mouseDragged(event);
        break;
    case NSEventTypeRightMouseDragged:
        updateTracking(event, location, YES);
        pressedOr(1)->rightMouseDragged(event);
        break;
    case NSEventTypeOtherMouseDragged:
        updateTracking(event, location, YES);
        pressedOr(2)->otherMouseDragged(event);
        break;
    case NSEventTypeLeftMouseUp:
    case NSEventTypeRightMouseUp:
    case NSEventTypeOtherMouseUp: {
        int button = event->type() == NSEventTypeLeftMouseUp ? 0 : event->type() == NSEventTypeRightMouseUp ? 1 : 2;
        NSResponderRef target = pressedOr(button);
        pressed_[button].reset();
        // Capture ends only when no button is still down: releasing left while right is held keeps
        // it.
        if (!dragging()) displayWindow_->CaptureMouse(false);
        if (button == 0)
            target->mouseUp(event);
        else if (button == 1)
            target->rightMouseUp(event);
        else
            target->otherMouseUp(event);
        // Areas that were left alone during the drag catch up now.
        updateTracking(event, location, dragging());
        updateCursor(location);
        break;
    }
    case NSEventTypeMouseMoved:
        updateTracking(event, location, dragging());
        updateCursor(location);
        // Tracking and cursor updates always run; the move itself reaches the first responder only
        // when acceptsMouseMoved_ is set.
        if (acceptsMouseMoved_) firstResponder()->mouseMoved(event);
        break;
    case NSEventTypeScrollWheel: {
        NSViewRef view = hit();
        (view ? NSResponderRef(view) : self)->scrollWheel(event);
        break;
    }
    case NSEventTypeTabletPoint:
    case NSEventTypeTabletProximity: {
        NSViewRef view = hit();
        NSResponderRef target = view ? NSResponderRef(view) : self;
        if (event->type() == NSEventTypeTabletPoint)
            target->tabletPoint(event);
        else
            target->tabletProximity(event);
        break;
    }
    default:
        break;
    }
}

// Compares every active tracking area of the visible views with the pointer. All changes are
// collected first and sent afterwards, so handlers that alter areas or views do not disturb the
// scan.
void NSWindow::updateTracking(const NSEventRef &event, NSPoint location, BOOL dragging) {
    struct Entry {
        NSViewRef view;
        NSTrackingAreaRef area;
        BOOL inside;
    };
    std::vector<NSViewRef> views;
    CollectVisible(contentView_, views);
    NSResponderRef first = firstResponder();
    std::vector<Entry> changed;
    std::vector<Entry> moved;
    for (auto &view : views) {
        for (auto &area : std::vector<NSTrackingAreaRef>(view->trackingAreas())) {
            NSTrackingAreaOptions o = area->options();
            // ActiveAlways and ActiveInActiveApp count as active whenever set. The key-window
            // option needs this window to be key, and the first-responder option needs the view to
            // be first responder.
            bool active = (o & (NSTrackingActiveAlways | NSTrackingActiveInActiveApp)) ||
                          ((o & NSTrackingActiveInKeyWindow) && isKeyWindow()) ||
                          ((o & NSTrackingActiveWhenFirstResponder) && first == view);
            if (!active) continue;
            // An area without a known state starts from NSTrackingAssumeInside, so an area assumed
            // inside gets an exit on the first event if the pointer is outside.
            if (!area->insideKnown()) {
                area->setMouseInside((o & NSTrackingAssumeInside) != 0);
                area->setInsideKnown(YES);
            }
            // During a drag, areas without NSTrackingEnabledDuringMouseDrag keep their old state;
            // the mouse-up pass catches them up.
            if (dragging && !(o & NSTrackingEnabledDuringMouseDrag)) continue;
            NSRect rect = (o & NSTrackingInVisibleRect) ? view->visibleRect() : area->rect();
            BOOL inside = view->mouseInRect(view->convertPointFromView(location, nullptr), rect);
            if (inside != area->mouseInside()) changed.push_back({view, area, inside});
            if (inside && (o & NSTrackingMouseMoved)) moved.push_back({view, area, inside});
        }
    }
    auto send = [&](NSEventType type, const Entry &e) {
        // Each sent event copies the triggering event's description, retyped, with this area
        // attached and a click count of 0.
        NSEvent::Desc d = event->desc();
        d.type = type;
        d.location = location;
        d.trackingArea = e.area;
        d.clickCount = 0;
        auto ev = NSEvent::make(std::move(d));
        auto owner = e.area->owner();
        if (!owner) return;
        if (type == NSEventTypeMouseEntered)
            owner->mouseEntered(ev);
        else if (type == NSEventTypeMouseExited)
            owner->mouseExited(ev);
        else if (type == NSEventTypeCursorUpdate)
            owner->cursorUpdate(ev);
        else
            owner->mouseMoved(ev);
    };
    // Exits first, then entries, then moves.
    for (auto &e : changed)
        if (!e.inside) {
            e.area->setMouseInside(NO);
            if (e.area->options() & NSTrackingMouseEnteredAndExited) send(NSEventTypeMouseExited, e);
        }
    for (auto &e : changed)
        if (e.inside) {
            e.area->setMouseInside(YES);
            if (e.area->options() & NSTrackingMouseEnteredAndExited) send(NSEventTypeMouseEntered, e);
            if (e.area->options() & NSTrackingCursorUpdate) send(NSEventTypeCursorUpdate, e);
        }
    // Moved events are sent only for mouse-moved and drag events, not for presses or releases.
    bool isMove = event->type() == NSEventTypeMouseMoved || event->type() == NSEventTypeLeftMouseDragged ||
                  event->type() == NSEventTypeRightMouseDragged || event->type() == NSEventTypeOtherMouseDragged;
    if (isMove)
        for (auto &e : moved) send(NSEventTypeMouseMoved, e);
}

void NSWindow::invalidateCursorRectsForView(const NSViewRef &) { cursorRectsValid_ = NO; }

void NSWindow::resetCursorRects() {
    if (contentView_)
        ForEachInTree(*contentView_, [](NSView &v) {
            v.discardCursorRects();
            if (!v.isHiddenOrHasHiddenAncestor()) v.resetCursorRects();
        });
    cursorRectsValid_ = YES;
}

void NSWindow::updateCursor(NSPoint location) {
    if (!cursorRectsValid_) resetCursorRects();
    std::vector<NSViewRef> views;
    CollectVisible(contentView_, views);
    NSCursorRef found;
    // Views come back to front and found is overwritten, so the last matching rect wins and a
    // subview's rect overrides its superview's.
    for (auto &view : views) {
        NSPoint local = view->convertPointFromView(location, nullptr);
        for (auto &c : view->cursorRects())
            if (view->mouseInRect(local, c.rect)) found = c.cursor;
    }
    if (found) {
        if (found != NSCursor::currentCursor()) found->set();
        tracking_->cursorFromRect = YES;
    } else if (tracking_->cursorFromRect) {
        NSCursor::arrowCursor()->set();
        tracking_->cursorFromRect = NO;
    }
}

// ---- look --------------------------------------------------------------------

void NSWindow::setTitle(const NSString &title) {
    // A nil title becomes an empty string. The self-drawn title bar is only invalidated, not
    // redrawn until the next display pass.
    title_ = title.isNil() ? NSString("") : title;
    displayWindow_->SetTitle(title_.UTF8String());
    if (titleBarDrawn_) invalidateRect(titleBarRect());
}

void NSWindow::setBackgroundColor(const NSColorRef &color) {
    background_ = color;
    display();
}

void NSWindow::setAlphaValue(CGFloat alpha) {
    // NaN becomes 1 and other values are clamped: 1.5 gives 1 and -0.2 gives 0.
    alpha_ = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
    displayWindow_->SetOpacity(alpha_);
}

NSInteger NSWindow::windowNumber() const { return displayWindow_ ? displayWindow_->Id() : 0; }

// ---- drawing -----------------------------------------------------------------

void NSWindow::invalidateRect(NSRect rect) {
    // Rectangles are in base coordinates and are clipped to the surface. Empty ones, and ones
    // already inside a pending rectangle, are dropped.
    NSRect all = NSMakeRect(0, 0, surface_->Width(), surface_->Height());
    rect = NSIntersectionRect(rect, all);
    if (NSIsEmptyRect(rect)) return;
    for (auto &d : dirty_)
        if (NSContainsRect(d, rect)) return;
    dirty_.push_back(rect);
}

void NSWindow::display() {
    invalidateRect(NSMakeRect(0, 0, surface_->Width(), surface_->Height()));
    displayIfNeeded();
}

void NSWindow::displayIfNeeded() {
    auto keep = shared_from_this();
    if (layoutPending_) {
        layoutPending_ = NO;
        if (contentView_) contentView_->layoutSubtreeIfNeeded();
    }
    if (dirty_.empty()) return;
    std::vector<NSRect> rects;
    // Swapping out the pending rects keeps any invalidation made while drawing queued for the next
    // pass.
    rects.swap(dirty_);
    const int height = surface_->Height();
    // Base rectangles to device rectangles (top left, y down), whole pixels.
    std::vector<corvex::gfx::Rect> device;
    corvex::gfx::Rect all;
    for (const NSRect &r : rects) {
        int x0 = static_cast<int>(std::floor(NSMinX(r)));
        int x1 = static_cast<int>(std::ceil(NSMaxX(r)));
        // Flips and rounds outward: with height 300, a rect at 10,20 sized 50 by 30 becomes device
        // x 10 to 60 and rows 250 to 280.
        int y0 = static_cast<int>(std::floor(height - NSMaxY(r)));
        int y1 = static_cast<int>(std::ceil(height - NSMinY(r)));
        corvex::gfx::Rect d = corvex::gfx::Rect{x0, y0, x1 - x0, y1 - y0}.Intersect(surface_->Bounds());
        if (d.Empty()) continue;
        device.push_back(d);
        all = all.Union(d);
    }
    if (device.empty()) return;
    // With more than eight rectangles, their union is painted once instead.
    if (device.size() > kMaxDirtyRects) device = {all};

    {
        corvex::gfx::Painter painter(*surface_);
        for (const auto &d : device) {
            painter.Save();
            painter.ClipRect({double(d.x), double(d.y), double(d.width), double(d.height)});
            // The Source operator replaces pixels, so without a background color the region is
            // cleared to transparent.
            painter.Paint(background_ ? corvex::appkit::PaintColor(background_) : corvex::gfx::ColorF(0, 0, 0, 0),
                          corvex::gfx::Operator::Source);
            // The window's base coordinates: bottom left, y up.
            painter.SetTransform({1, 0, 0, -1, 0, double(height)});
            if (contentView_)
                corvex::appkit::DrawViewTree(*contentView_, painter, NSMakeRect(d.x, d.y, d.width, d.height));
            // The title bar is drawn after the views, with the identity transform, in device
            // coordinates.
            painter.SetTransform({1, 0, 0, 1, 0, 0});
            if (titleBarDrawn_) drawTitleBar(painter);
            painter.Restore();
        }
    }
    surface_->Flush();
    displayWindow_->Present(*surface_, all);
}

// ---- the layer ---------------------------------------------------------------

NSWindowRef NSWindow::windowWithWindowNumber(NSInteger number) {
    for (NSWindow *w : Registry())
        if (w->windowNumber() == number) return std::static_pointer_cast<NSWindow>(w->weak_from_this().lock());
    return nullptr;
}

std::vector<NSWindowRef> NSWindow::allWindows() {
    std::vector<NSWindowRef> out;
    for (NSWindow *w : Registry())
        if (auto ref = std::static_pointer_cast<NSWindow>(w->weak_from_this().lock())) out.push_back(ref);
    return out;
}
