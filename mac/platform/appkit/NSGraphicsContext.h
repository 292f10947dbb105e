// NSGraphicsContext: where drawing goes. While a window draws a view, the
// current context is a painter (platform/gfx) on the window's surface, set up
// with the view's coordinates (bottom-left, y up, unless the view is flipped)
// and clipped to the part being drawn. Outside drawing there is none, and
// the drawing calls of the layer do nothing.
#pragma once

#include <memory>
#include <vector>

#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"
#include "platform/gfx/painter.h"

class NSColor;
using NSColorRef = std::shared_ptr<NSColor>;
class NSGraphicsContext;
using NSGraphicsContextRef = std::shared_ptr<NSGraphicsContext>;

class NSGraphicsContext : public NSObject {
public:
    // A context drawing through the painter, whose user space is flipped
    // (y down) when flipped is YES. The context does not own the painter.
    NSGraphicsContext(corvex::gfx::Painter &painter, BOOL flipped);
    const char *className() const override { return "NSGraphicsContext"; }

    static NSGraphicsContextRef currentContext();
    static void setCurrentContext(const NSGraphicsContextRef &context);
    // Save and restore of the current context's state (clip, transform,
    // colours, line width).
    static void saveGraphicsState();
    static void restoreGraphicsState();
    void saveGraphicsStateOnContext();
    void restoreGraphicsStateOnContext();

    BOOL isFlipped() const { return flipped_; }
    void setFlipped(BOOL flipped) { flipped_ = flipped; }
    corvex::gfx::Painter &painter() const { return painter_; }

    // The state the NSColor and NSBezierPath calls read and write.
    NSColorRef fillColor() const { return state_.fill; }
    NSColorRef strokeColor() const { return state_.stroke; }
    void setFillColor(const NSColorRef &color) { state_.fill = color; }
    void setStrokeColor(const NSColorRef &color) { state_.stroke = color; }

private:
    struct State {
        NSColorRef fill;
        NSColorRef stroke;
    };
    corvex::gfx::Painter &painter_;
    BOOL flipped_;
    State state_;
    std::vector<State> saved_;
};

// Fills the rectangle with the current fill colour (source over).
void NSRectFill(NSRect rect);
void NSRectFillUsingOperation(NSRect rect, NSUInteger compositingOperation);
// Outlines the rectangle's inside edge, one point wide, in the fill colour.
void NSFrameRect(NSRect rect);
// Narrows the clip to the rectangle.
void NSRectClip(NSRect rect);

namespace corvex::appkit {
// The layer's own: the colour to paint with (opaque black for nil).
corvex::gfx::ColorF PaintColor(const NSColorRef &color);
// The painter's operator for an NSCompositingOperation: copy, clear, or
// source over for the rest.
corvex::gfx::Operator PaintOperator(NSUInteger compositingOperation);
} // namespace corvex::appkit
