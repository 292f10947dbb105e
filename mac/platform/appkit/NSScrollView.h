// NSScrollView with its NSClipView and NSScroller.
//
// The clip view shows part of the document view: its bounds origin is the
// scroll position. The clip view is never flipped (its y grows upwards),
// whether the document is flipped or not; documentVisibleRect answers in the
// document's own coordinates. The scroll view lays out
// the clip view and the vertical scroller (tile); the wheel, a press on the
// scroller's track and a drag of its knob scroll the document, always
// within its size.
#pragma once

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSControl.h"
#include "mac/platform/appkit/NSView.h"

class NSClipView;
using NSClipViewRef = std::shared_ptr<NSClipView>;
class NSScroller;
using NSScrollerRef = std::shared_ptr<NSScroller>;
class NSScrollView;
using NSScrollViewRef = std::shared_ptr<NSScrollView>;

enum NSBorderType : NSUInteger { NSNoBorder = 0, NSLineBorder = 1, NSBezelBorder = 2, NSGrooveBorder = 3 };
enum NSScrollerStyle : NSInteger { NSScrollerStyleLegacy = 0, NSScrollerStyleOverlay = 1 };

class NSClipView : public NSView {
public:
    NSClipView() : NSClipView(NSZeroRect) {}
    explicit NSClipView(NSRect frame) : NSView(frame) {}
    const char *className() const override { return "NSClipView"; }

    NSViewRef documentView() const { return documentView_; }
    void setDocumentView(const NSViewRef &view);
    // The visible part of the document, in its coordinates.
    NSRect documentVisibleRect() const;
    // scrollToPoint: moves the bounds origin (clamped by constrainBoundsRect).
    void scrollToPoint(NSPoint point);
    NSRect constrainBoundsRect(NSRect proposed) const;
    BOOL drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(BOOL yes) { drawsBackground_ = yes; }
    NSColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const NSColorRef &color) { backgroundColor_ = color; }
    void drawRect(NSRect dirtyRect) override;
    void setFrameSize(NSSize size) override;

private:
    NSViewRef documentView_;
    BOOL drawsBackground_ = YES;
    NSColorRef backgroundColor_;
};

enum NSScrollerPart : NSUInteger {
    NSScrollerNoPart = 0,
    NSScrollerDecrementPage = 1,
    NSScrollerKnob = 2,
    NSScrollerIncrementPage = 3,
    NSScrollerKnobSlot = 6,
};

class NSScroller : public NSControl {
public:
    NSScroller() : NSScroller(NSZeroRect) {}
    explicit NSScroller(NSRect frame) : NSControl(frame) {}
    const char *className() const override { return "NSScroller"; }

    static CGFloat scrollerWidth() { return 15; }
    // 0 at the top of the document, 1 at its end.
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    // The visible part's share of the document (0..1).
    CGFloat knobProportion() const { return proportion_; }
    void setKnobProportion(CGFloat proportion);
    NSScrollerPart hitPart() const { return hitPart_; }
    // The knob's rectangle in the scroller's coordinates.
    NSRect knobRect() const;
    BOOL isFlipped() const override { return YES; }
    void drawRect(NSRect dirtyRect) override;
    void mouseDown(const NSEventRef &event) override;
    void mouseDragged(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;

private:
    double value_ = 0;
    CGFloat proportion_ = 1;
    NSScrollerPart hitPart_ = NSScrollerNoPart;
    CGFloat grab_ = -1;  // where in the knob the drag holds it
};

class NSScrollView : public NSView {
public:
    NSScrollView() : NSScrollView(NSZeroRect) {}
    explicit NSScrollView(NSRect frame);
    const char *className() const override { return "NSScrollView"; }

    NSClipViewRef contentView() const { return clip_; }
    void setContentView(const NSClipViewRef &clip);
    NSViewRef documentView() const;
    void setDocumentView(const NSViewRef &view);
    NSRect documentVisibleRect() const;
    NSSize contentSize() const;

    BOOL hasVerticalScroller() const { return hasVertical_; }
    void setHasVerticalScroller(BOOL yes);
    BOOL hasHorizontalScroller() const { return hasHorizontal_; }
    void setHasHorizontalScroller(BOOL yes) { hasHorizontal_ = yes; }
    BOOL autohidesScrollers() const { return autohides_; }
    void setAutohidesScrollers(BOOL yes);
    NSScrollerRef verticalScroller() const { return vertical_; }
    void setVerticalScroller(const NSScrollerRef &scroller);
    NSScrollerStyle scrollerStyle() const { return NSScrollerStyleLegacy; }
    NSBorderType borderType() const { return border_; }
    void setBorderType(NSBorderType type);
    BOOL drawsBackground() const;
    void setDrawsBackground(BOOL yes);
    NSColorRef backgroundColor() const;
    void setBackgroundColor(const NSColorRef &color);
    // How far a wheel step moves (points per line).
    CGFloat verticalLineScroll() const { return lineScroll_; }
    void setVerticalLineScroll(CGFloat points) { lineScroll_ = points; }

    // Lays out the clip view and the scroller.
    virtual void tile();
    // The clip view moved: the scroller follows.
    void reflectScrolledClipView(const NSClipViewRef &clip);
    // Scrolls so that the document point lies at the top left of the view.
    void scrollToPoint(NSPoint documentPoint);
    void scrollWheel(const NSEventRef &event) override;
    void setFrameSize(NSSize size) override;
    void drawRect(NSRect dirtyRect) override;

    // The scroller was moved by the user (the scroller calls it).
    void scrollerMoved(double value);

private:
    NSClipViewRef clip_;
    NSScrollerRef vertical_;
    BOOL hasVertical_ = NO;
    BOOL hasHorizontal_ = NO;
    BOOL autohides_ = NO;
    NSBorderType border_ = NSNoBorder;
    CGFloat lineScroll_ = 10;
};
