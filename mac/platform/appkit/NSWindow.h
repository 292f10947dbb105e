// NSWindow: a top-level window. Each has a window of the display (a real
// window or a headless one, chosen by the display at run time) that shows
// its content area, and one surface of the content's size that its views
// draw into.
//
// Geometry: the frame is in screen coordinates (bottom left of the main
// screen's usable area, y up); a titled window's frame holds a title bar of
// 22 points above its content, a borderless window's frame is its content.
// The window manager draws the title bar; where none runs
// (Display::ManagesWindows() false) the window draws a plain one itself, with
// its title and, when closable, a close button that acts as performClose:
// the display window and the surface then cover the title bar too. The window's base coordinates
// (locationInWindow, convertPoint with a nil view) have their origin at the
// bottom left of the content area. A display pixel (px, py), counted from the
// top left of the content, is the point (px, contentHeight - py): its left,
// upper edge (pointForPixel / pixelForPoint).
//
// Events (sendEvent): a mouse press goes to the deepest visible view under
// it (which becomes first responder when it accepts), and the drags and the
// release of that button go to the same view wherever the mouse is; keys go
// to the first responder (the window itself when there is none); tracking
// areas get entered, exited, moved and cursor updates; cursor rectangles set
// the cursor. An event that no view handles travels up the responder chain
// to the window, which ends it.
//
// Windows are made with std::make_shared; a visible window is retained by
// the application until it is closed or ordered out.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/appkit/NSResponder.h"
#include "mac/platform/appkit/NSView.h"
#include "platform/display/display.h"

namespace corvex::gfx {
class Painter;
}

class NSNotification;
class NSColor;
using NSColorRef = std::shared_ptr<NSColor>;
class NSScreen;
using NSScreenRef = std::shared_ptr<NSScreen>;
class NSWindow;
using NSWindowRef = std::shared_ptr<NSWindow>;

using NSWindowStyleMask = NSUInteger;
inline constexpr NSWindowStyleMask NSWindowStyleMaskBorderless = 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskTitled = 1 << 0;
inline constexpr NSWindowStyleMask NSWindowStyleMaskClosable = 1 << 1;
inline constexpr NSWindowStyleMask NSWindowStyleMaskMiniaturizable = 1 << 2;
inline constexpr NSWindowStyleMask NSWindowStyleMaskResizable = 1 << 3;
inline constexpr NSWindowStyleMask NSWindowStyleMaskFullSizeContentView = 1 << 15;
inline constexpr NSWindowStyleMask NSBorderlessWindowMask = NSWindowStyleMaskBorderless;
inline constexpr NSWindowStyleMask NSTitledWindowMask = NSWindowStyleMaskTitled;
inline constexpr NSWindowStyleMask NSClosableWindowMask = NSWindowStyleMaskClosable;

enum NSBackingStoreType : NSUInteger { NSBackingStoreRetained = 0, NSBackingStoreNonretained = 1, NSBackingStoreBuffered = 2 };

using NSWindowLevel = NSInteger;
inline constexpr NSWindowLevel NSNormalWindowLevel = 0;
inline constexpr NSWindowLevel NSFloatingWindowLevel = 3;
inline constexpr NSWindowLevel NSModalPanelWindowLevel = 8;
inline constexpr NSWindowLevel NSPopUpMenuWindowLevel = 101;

inline const NSString NSWindowWillCloseNotification = "NSWindowWillCloseNotification";
inline const NSString NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
inline const NSString NSWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification";
inline const NSString NSWindowDidMoveNotification = "NSWindowDidMoveNotification";

// NSWindowDelegate: the optional methods the layer calls. A delegate object
// derives from NSObject and this class, and names the methods it implements
// in respondsToSelector ("windowShouldClose:", "windowWillClose:",
// "windowDidBecomeKey:", "windowDidResignKey:", "windowDidMove:"). The key
// and move notifications also go to the default notification center.
class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    virtual BOOL windowShouldClose(const NSWindowRef &sender);
    virtual void windowWillClose(const NSNotification &notification);
    virtual void windowDidBecomeKey(const NSNotification &notification);
    virtual void windowDidResignKey(const NSNotification &notification);
    virtual void windowDidMove(const NSNotification &notification);
};

class NSWindow : public NSResponder {
public:
    // initWithContentRect:styleMask:backing:defer: (the rectangle is the
    // content's, in screen coordinates).
    NSWindow(NSRect contentRect, NSWindowStyleMask style, NSBackingStoreType backing, BOOL defer);
    NSWindow();  // init: a borderless window of no size
    ~NSWindow() override;

    const char *className() const override { return "NSWindow"; }

    // ---- content -----------------------------------------------------------
    NSViewRef contentView() const { return contentView_; }
    // The view takes the whole content area; the old content view leaves.
    void setContentView(const NSViewRef &view);
    NSWindowStyleMask styleMask() const { return style_; }

    // ---- geometry ----------------------------------------------------------
    NSRect frame() const { return frame_; }
    virtual void setFrameDisplay(NSRect frame, BOOL display);
    virtual void setFrameOrigin(NSPoint origin);
    void setFrameTopLeftPoint(NSPoint point);
    void setContentSize(NSSize size);
    // Centres the window in the visible frame of its own screen (the one it
    // is on, else the main screen), that screen's origin included.
    virtual void center();
    NSRect contentRectForFrameRect(NSRect frame) const;
    NSRect frameRectForContentRect(NSRect content) const;
    static NSRect contentRectForFrameRectStyleMask(NSRect frame, NSWindowStyleMask style);
    static NSRect frameRectForContentRectStyleMask(NSRect content, NSWindowStyleMask style);
    // The screen that holds the most of the window; nil when it is on none.
    NSScreenRef screen() const;
    // Base (window) coordinates <-> screen coordinates.
    NSRect convertRectToScreen(NSRect rect) const;
    NSRect convertRectFromScreen(NSRect rect) const;
    NSPoint convertPointToScreen(NSPoint point) const;
    NSPoint convertPointFromScreen(NSPoint point) const;
    // The mouse position in base coordinates as last seen.
    NSPoint mouseLocationOutsideOfEventStream() const;

    // ---- ordering, key and main --------------------------------------------
    void makeKeyAndOrderFront(const std::shared_ptr<NSObject> &sender);
    void orderFront(const std::shared_ptr<NSObject> &sender);
    void orderFrontRegardless();
    void orderOut(const std::shared_ptr<NSObject> &sender);
    BOOL isVisible() const { return visible_; }
    void makeKeyWindow();
    void makeMainWindow();
    BOOL isKeyWindow() const;
    BOOL isMainWindow() const;
    virtual BOOL canBecomeKeyWindow() const;
    virtual BOOL canBecomeMainWindow() const;
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();

    // Closes at once: windowWillClose to the delegate, ordered out, and no
    // longer retained by the application.
    virtual void close();
    // As the close button: asks the delegate's windowShouldClose (or the
    // window's own when the delegate does not answer it), closes on YES.
    virtual void performClose(const std::shared_ptr<NSObject> &sender);

    // ---- responders --------------------------------------------------------
    NSResponderRef firstResponder() const;
    // The current first responder is asked to resign, then the new one to
    // become; nil makes the window itself first responder. NO when either
    // refuses (the old one stays).
    BOOL makeFirstResponder(const NSResponderRef &responder);
    NSResponderRef initialFirstResponder() const { return initialFirstResponder_.lock(); }
    void setInitialFirstResponder(const NSResponderRef &responder) { initialFirstResponder_ = responder; }
    // Mouse-moved events also go to the first responder when YES (tracking
    // areas get theirs either way).
    BOOL acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }
    void setAcceptsMouseMovedEvents(BOOL yes) { acceptsMouseMoved_ = yes; }

    // Dispatches one event of this window (see above).
    virtual void sendEvent(const NSEventRef &event);
    // The window is the end of the responder chain: what reaches it is
    // dropped (a subclass may act on it).
    void keyDown(const NSEventRef &event) override;

    // ---- delegate ----------------------------------------------------------
    // Not retained.
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSObject> &delegate) { delegate_ = delegate; }
    // The window's own answer when the delegate gives none (YES).
    virtual BOOL windowShouldClose(const NSWindowRef &sender);

    // ---- look --------------------------------------------------------------
    NSString title() const { return title_; }
    void setTitle(const NSString &title);
    // The colour the content area is filled with before the views draw
    // (AppKit's light window grey by default; clear leaves it transparent).
    NSColorRef backgroundColor() const { return background_; }
    void setBackgroundColor(const NSColorRef &color);
    // The whole window's opacity goes to the display window; shadows are
    // kept for the system (the display shows none).
    CGFloat alphaValue() const { return alpha_; }
    void setAlphaValue(CGFloat alpha);
    BOOL isOpaque() const { return opaque_; }
    void setOpaque(BOOL opaque) { opaque_ = opaque; }
    BOOL hasShadow() const { return hasShadow_; }
    void setHasShadow(BOOL yes) { hasShadow_ = yes; }
    NSWindowLevel level() const { return level_; }
    // A window at the pop-up menu level or above becomes a pop-up of the
    // display, kept above the key window (set it before the window is
    // first shown: the display window is made anew).
    void setLevel(NSWindowLevel level);
    BOOL isReleasedWhenClosed() const { return releasedWhenClosed_; }
    void setReleasedWhenClosed(BOOL yes) { releasedWhenClosed_ = yes; }
    // The display window's number (unique while the window lives).
    NSInteger windowNumber() const;
    // The window draws its own title bar (no window manager draws one).
    BOOL drawsTitleBar() const { return titleBarDrawn_; }

    // ---- drawing -----------------------------------------------------------
    // A rectangle of base coordinates to draw again in the next present
    // phase (views call it through setNeedsDisplay).
    void invalidateRect(NSRect rect);
    BOOL viewsNeedDisplay() const { return !dirty_.empty(); }
    // Draws the dirty rectangles into the surface and presents them.
    void displayIfNeeded();
    // Draws and presents everything.
    void display();
    // Cursor rectangles are rebuilt before the next mouse event.
    void invalidateCursorRectsForView(const NSViewRef &view);
    void resetCursorRects();

    // ---- the layer ---------------------------------------------------------
    // The display window and the surface the views draw into (tests read
    // pixels back through the display's snapshot of this window).
    corvex::display::Window *displayWindow() const { return displayWindow_.get(); }
    const corvex::gfx::Surface &surface() const { return *surface_; }
    // Pixel of the surface (from its top left) <-> base coordinates.
    NSPoint pointForPixel(int px, int py) const;
    void pixelForPoint(NSPoint point, int &px, int &py) const;
    // Views tell their window: a view (and its subtree) leaves the window or
    // is hidden (the focus and tracking state inside it are dropped); a view
    // needs a layout pass before the next drawing.
    void viewWillLeave(NSView *view);
    void viewNeedsLayout() { layoutPending_ = YES; }
    // The window whose display window has the number; nil when none.
    static NSWindowRef windowWithWindowNumber(NSInteger number);
    // Every NSWindow that exists, in the order they were made.
    static std::vector<NSWindowRef> allWindows();

private:
    friend class NSApplication;
    struct Tracking;
    void placeDisplayWindow();
    // Where the display window's top left pixel is on the display's screen
    // by the frame: the content's, or the drawn title bar's where the window
    // draws its own.
    corvex::gfx::Point displayPixelOrigin() const;
    // The display says its window's content now starts at screen pixel (x, y).
    void displayWindowMoved(int x, int y);
    // The delegate's method of the notification (when it answers the
    // selector), then the default center.
    void tell(SEL selector, const NSString &name);
    void makeDisplayWindow(corvex::display::WindowKind kind);
    // The part of the frame the display window shows: the content, and the
    // title bar when the window draws it.
    NSRect displayRectInScreen() const;
    // The title bar drawn by the window (NSWindowTitleBar.cpp): its place in
    // base coordinates, its drawing in the surface's pixels, and a mouse
    // event in it (YES when the title bar took the event).
    NSRect titleBarRect() const;
    void drawTitleBar(corvex::gfx::Painter &painter);
    BOOL titleBarTakesMouse(const NSEventRef &event);
    void resizeSurface();
    NSRect contentRectInScreen() const;
    void dispatchMouse(const NSEventRef &event);
    void clickedToFront();
    void updateTracking(const NSEventRef &event, NSPoint location, BOOL dragging);
    void updateCursor(NSPoint location);
    void setVisible(BOOL visible);

    NSWindowStyleMask style_ = NSWindowStyleMaskBorderless;
    NSRect frame_;
    NSViewRef contentView_;
    std::unique_ptr<corvex::display::Window> displayWindow_;
    std::unique_ptr<corvex::gfx::Surface> surface_;
    std::vector<NSRect> dirty_;
    BOOL visible_ = NO;
    std::weak_ptr<NSResponder> firstResponder_;
    BOOL firstResponderIsSelf_ = YES;
    std::weak_ptr<NSResponder> initialFirstResponder_;
    BOOL acceptsMouseMoved_ = NO;
    std::weak_ptr<NSObject> delegate_;
    NSString title_ = "";
    NSColorRef background_;
    CGFloat alpha_ = 1.0;
    BOOL opaque_ = YES;
    BOOL hasShadow_ = YES;
    NSWindowLevel level_ = NSNormalWindowLevel;
    corvex::display::WindowKind kind_ = corvex::display::WindowKind::Normal;
    BOOL releasedWhenClosed_ = YES;
    BOOL cursorRectsValid_ = NO;
    BOOL layoutPending_ = NO;
    BOOL titleBarDrawn_ = NO;
    BOOL closePressed_ = NO;  // a press on the drawn close button, not yet released
    BOOL closeInside_ = NO;   // ... and the mouse is on the button
    // The view that took the press of each button (0 left, 1 right, 2 other).
    NSViewRef pressed_[3];
    std::unique_ptr<Tracking> tracking_;
};
