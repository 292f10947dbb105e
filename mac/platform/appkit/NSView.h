// NSView: a rectangle of a window that draws itself and takes events.
//
// Views form a tree: a view retains its subviews; superview and window are
// not retained. Subviews are kept back to front (the last one is on top).
// Coordinates: a view's frame is in its superview's coordinates, its bounds
// in its own; both bottom-left and y up unless the view isFlipped (then its
// own y grows downwards). The bounds size follows the frame size; a bounds
// size set apart from the frame's scales the view's content.
//
// Drawing: setNeedsDisplay marks a rectangle dirty; in the loop's present
// phase the window draws every view that meets a dirty rectangle, back to
// front, each clipped to its frame, and calls drawRect with the dirty part
// in the view's coordinates. Hidden views and their subviews are not drawn;
// a view whose alphaValue is below 1 is drawn apart with its subviews and
// blended over what lies below as a whole.
//
// Views are made with std::make_shared (initWithFrame: is the constructor);
// a view hands itself out with shared_from_this.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/appkit/NSResponder.h"

class NSView;
using NSViewRef = std::shared_ptr<NSView>;
class NSWindow;
using NSWindowRef = std::shared_ptr<NSWindow>;
class NSTrackingArea;
using NSTrackingAreaRef = std::shared_ptr<NSTrackingArea>;
class NSCursor;
using NSCursorRef = std::shared_ptr<NSCursor>;
class NSLayoutConstraint;
using NSLayoutConstraintRef = std::shared_ptr<NSLayoutConstraint>;

using NSUserInterfaceItemIdentifier = NSString;

enum NSWindowOrderingMode : NSInteger { NSWindowBelow = -1, NSWindowOut = 0, NSWindowAbove = 1 };

// How a view follows its superview's size changes (setAutoresizingMask).
using NSAutoresizingMaskOptions = NSUInteger;
inline constexpr NSAutoresizingMaskOptions NSViewNotSizable = 0;
inline constexpr NSAutoresizingMaskOptions NSViewMinXMargin = 1;
inline constexpr NSAutoresizingMaskOptions NSViewWidthSizable = 2;
inline constexpr NSAutoresizingMaskOptions NSViewMaxXMargin = 4;
inline constexpr NSAutoresizingMaskOptions NSViewMinYMargin = 8;
inline constexpr NSAutoresizingMaskOptions NSViewHeightSizable = 16;
inline constexpr NSAutoresizingMaskOptions NSViewMaxYMargin = 32;

class NSView : public NSResponder {
public:
    NSView() : NSView(NSZeroRect) {}
    // initWithFrame:
    explicit NSView(NSRect frame);
    ~NSView() override;

    const char *className() const override { return "NSView"; }

    // ---- tree --------------------------------------------------------------
    NSViewRef superview() const { return superview_.lock(); }
    const std::vector<NSViewRef> &subviews() const { return subviews_; }
    // Replaces all subviews (removing the old ones).
    void setSubviews(const std::vector<NSViewRef> &views);
    NSWindowRef window() const;
    // Adds on top of the other subviews; a view that has another superview
    // leaves it first. Adding a view to itself or to one of its descendants
    // does nothing.
    void addSubview(const NSViewRef &view);
    // addSubview:positioned:relativeTo: above or below the other view (a
    // subview of this one), or on top / at the bottom when it is nil.
    void addSubviewPositionedRelativeTo(const NSViewRef &view, NSWindowOrderingMode place, const NSViewRef &other);
    void removeFromSuperview();
    BOOL isDescendantOf(const NSViewRef &view) const;
    BOOL isDescendantOf(const NSView *view) const;
    // The view itself or the first descendant (depth first) with the tag.
    NSViewRef viewWithTag(NSInteger tag);

    // Hooks around tree changes (empty here).
    virtual void viewWillMoveToWindow(const NSWindowRef &newWindow);
    virtual void viewDidMoveToWindow();
    virtual void viewWillMoveToSuperview(const NSViewRef &newSuperview);
    virtual void viewDidMoveToSuperview();
    virtual void didAddSubview(const NSViewRef &subview);
    virtual void willRemoveSubview(const NSViewRef &subview);

    // ---- geometry ----------------------------------------------------------
    NSRect frame() const { return frame_; }
    // setFrame: sets the origin and the size through the two setters below,
    // so a subclass that overrides setFrame sees every frame set through it.
    virtual void setFrame(NSRect frame);
    virtual void setFrameOrigin(NSPoint origin);
    virtual void setFrameSize(NSSize size);
    NSRect bounds() const { return bounds_; }
    virtual void setBounds(NSRect bounds);
    virtual void setBoundsOrigin(NSPoint origin);
    virtual void setBoundsSize(NSSize size);
    virtual BOOL isFlipped() const { return NO; }
    // The part of the bounds that the superviews do not clip away.
    NSRect visibleRect() const;

    NSAutoresizingMaskOptions autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(NSAutoresizingMaskOptions mask) { autoresizingMask_ = mask; }
    BOOL autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(BOOL yes) { autoresizesSubviews_ = yes; }
    virtual void resizeSubviewsWithOldSize(NSSize oldSize);
    virtual void resizeWithOldSuperviewSize(NSSize oldSize);

    // Conversions between this view's coordinates and another view's; a nil
    // view means the window's base coordinates. Both views must be in the
    // same window (or the same tree when there is no window).
    NSPoint convertPointFromView(NSPoint point, const NSViewRef &view) const;
    NSPoint convertPointToView(NSPoint point, const NSViewRef &view) const;
    NSRect convertRectFromView(NSRect rect, const NSViewRef &view) const;
    NSRect convertRectToView(NSRect rect, const NSViewRef &view) const;
    NSSize convertSizeFromView(NSSize size, const NSViewRef &view) const;
    NSSize convertSizeToView(NSSize size, const NSViewRef &view) const;

    // mouse:inRect: in this view's coordinates (respects isFlipped).
    BOOL mouseInRect(NSPoint point, NSRect rect) const { return NSMouseInRect(point, rect, isFlipped()); }

    // ---- look --------------------------------------------------------------
    BOOL isHidden() const { return hidden_; }
    virtual void setHidden(BOOL hidden);
    BOOL isHiddenOrHasHiddenAncestor() const;
    CGFloat alphaValue() const { return alpha_; }
    virtual void setAlphaValue(CGFloat alpha);

    // ---- drawing -----------------------------------------------------------
    // Draws the view's own content; dirtyRect is in the view's coordinates.
    // The current NSGraphicsContext is set up with the view's coordinates
    // and clipped to the part being drawn. Empty here.
    virtual void drawRect(NSRect dirtyRect);
    virtual BOOL isOpaque() const { return NO; }
    BOOL needsDisplay() const { return needsDisplay_; }
    // YES marks the whole bounds dirty; NO forgets this view's pending marks.
    void setNeedsDisplay(BOOL flag);
    void setNeedsDisplayInRect(NSRect rect);
    // Draws the view (and what lies over it) now, not waiting for the loop.
    void display();
    void displayIfNeeded();
    void displayRect(NSRect rect);
    // Inside drawRect: whether a rectangle meets the part being drawn.
    BOOL needsToDrawRect(NSRect rect) const;

    // ---- events ------------------------------------------------------------
    // The deepest visible view under the point (in the superview's
    // coordinates) among this view and its descendants, the topmost subview
    // first; nil when the point lies outside this view or the view is hidden.
    virtual NSViewRef hitTest(NSPoint point);
    // Whether the first click in an inactive window also acts (YES here: the
    // layer does not hold clicks back).
    virtual BOOL acceptsFirstMouse(const NSEventRef &event);

    // Tracking areas (the window sends entered, exited, moved and cursor
    // updates to their owners).
    void addTrackingArea(const NSTrackingAreaRef &area);
    void removeTrackingArea(const NSTrackingAreaRef &area);
    const std::vector<NSTrackingAreaRef> &trackingAreas() const { return trackingAreas_; }
    // Called when the view's geometry or window changed; empty here.
    virtual void updateTrackingAreas();

    // Cursor rectangles (in this view's coordinates): the window sets the
    // cursor of the rectangle under the mouse. resetCursorRects is asked
    // whenever the window rebuilds them (after a frame or tree change).
    void addCursorRectCursor(NSRect rect, const NSCursorRef &cursor);
    void removeCursorRectCursor(NSRect rect, const NSCursorRef &cursor);
    void discardCursorRects();
    virtual void resetCursorRects();
    struct CursorRect {
        NSRect rect;
        NSCursorRef cursor;
    };
    const std::vector<CursorRect> &cursorRects() const { return cursorRects_; }

    // ---- names -------------------------------------------------------------
    NSUserInterfaceItemIdentifier identifier() const { return identifier_; }
    void setIdentifier(const NSUserInterfaceItemIdentifier &identifier) { identifier_ = identifier; }
    // -1 unless set (AppKit's views answer -1; controls keep a tag).
    virtual NSInteger tag() const { return tag_; }
    virtual void setTag(NSInteger tag) { tag_ = tag; }

    // ---- layout ------------------------------------------------------------
    // Constraints are kept here; the solver (NSLayoutConstraint.cpp) installs
    // itself as the layout engine and is run by layout() on the view that
    // holds constraints. A frame set during a layout pass starts no new pass.
    void addConstraint(const NSLayoutConstraintRef &constraint);
    void addConstraints(const std::vector<NSLayoutConstraintRef> &constraints);
    void removeConstraint(const NSLayoutConstraintRef &constraint);
    void removeConstraints(const std::vector<NSLayoutConstraintRef> &constraints);
    const std::vector<NSLayoutConstraintRef> &constraints() const { return constraints_; }
    BOOL translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(BOOL yes) { translatesAutoresizingMask_ = yes; }
    BOOL needsLayout() const { return needsLayout_; }
    void setNeedsLayout(BOOL flag);
    // Lays out this view and its descendants that need it, superviews first.
    void layoutSubtreeIfNeeded();
    // Runs the layout engine for this view's constraints (nothing without
    // one).
    virtual void layout();
    // The engine that layout() runs: set once by the constraint solver.
    using LayoutEngine = std::function<void(NSView &)>;
    static void setLayoutEngine(LayoutEngine engine);

    // ---- responder ---------------------------------------------------------
    // AppKit's views refuse the keyboard unless a subclass says otherwise.
    BOOL acceptsFirstResponder() override { return NO; }
    // The one set, else the superview, else the window for its content view.
    NSResponderRef nextResponder() const override;

protected:
    // The window's content view is attached by its window.
    friend class NSWindow;
    void setWindowRecursive(NSWindow *window);
    // The transform between the superview's and this view's coordinates.
    NSPoint pointFromSuperview(NSPoint point) const;
    NSPoint pointToSuperview(NSPoint point) const;
    NSPoint pointToBase(NSPoint point) const;
    BOOL mirrorsSuperview() const;
    NSPoint pointFromBase(NSPoint point) const;
    // The window's raw link (valid while the view is in it).
    NSWindow *windowPointer() const { return window_; }

private:
    friend class NSViewDrawing;
    std::weak_ptr<NSView> superview_;
    std::vector<NSViewRef> subviews_;
    NSWindow *window_ = nullptr;  // cleared by the window before it goes
    NSRect frame_;
    NSRect bounds_;
    BOOL boundsSizeSet_ = NO;
    BOOL hidden_ = NO;
    CGFloat alpha_ = 1.0;
    BOOL needsDisplay_ = NO;
    BOOL needsLayout_ = NO;
    BOOL autoresizesSubviews_ = YES;
    BOOL translatesAutoresizingMask_ = YES;
    NSAutoresizingMaskOptions autoresizingMask_ = NSViewNotSizable;
    NSInteger tag_ = -1;
    NSUserInterfaceItemIdentifier identifier_;
    std::vector<NSTrackingAreaRef> trackingAreas_;
    std::vector<CursorRect> cursorRects_;
    std::vector<NSLayoutConstraintRef> constraints_;
};
