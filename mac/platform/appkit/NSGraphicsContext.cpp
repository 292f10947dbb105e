/*
 * Holds the one current graphics context and the functions that draw through it. Each context
 * pairs its own colour state with the painter's state, so saving and restoring move both together.
 * The free drawing functions fetch the current context, turn AppKit colours and operators into
 * painter terms, and do nothing when there is no context.
 */
#include "mac/platform/appkit/NSGraphicsContext.h"

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSImage.h"

namespace {

// Drawing belongs to the main thread; the current context is the one the
// window set up for the view being drawn.
NSGraphicsContextRef &Current() {
    // One shared slot with no locking; setCurrentContext replaces it and does not keep earlier
    // contexts.
    static NSGraphicsContextRef current;
    return current;
}

} // namespace

corvex::gfx::ColorF corvex::appkit::PaintColor(const NSColorRef &color) {
    // A nil colour paints opaque black instead of being skipped.
    if (!color) return {0, 0, 0, 1};
    return {color->redComponent(), color->greenComponent(), color->blueComponent(), color->alphaComponent()};
}

corvex::gfx::Operator corvex::appkit::PaintOperator(NSUInteger op) {
    return op == NSCompositingOperationCopy    ? corvex::gfx::Operator::Source
           : op == NSCompositingOperationClear ? corvex::gfx::Operator::Clear
                                               : corvex::gfx::Operator::Over;
}

NSGraphicsContext::NSGraphicsContext(corvex::gfx::Painter &painter, BOOL flipped)
    : painter_(painter), flipped_(flipped) {
    state_.fill = NSColor::blackColor();
    state_.stroke = NSColor::blackColor();
}

NSGraphicsContextRef NSGraphicsContext::currentContext() { return Current(); }
void NSGraphicsContext::setCurrentContext(const NSGraphicsContextRef &context) { Current() = context; }

void NSGraphicsContext::saveGraphicsState() {
    // Without a current context both static calls do nothing, so a save made then leaves nothing
    // to restore later.
    if (auto c = Current()) c->saveGraphicsStateOnContext();
}

void NSGraphicsContext::restoreGraphicsState() {
    if (auto c = Current()) c->restoreGraphicsStateOnContext();
}

void NSGraphicsContext::saveGraphicsStateOnContext() {
    painter_.Save();
    saved_.push_back(state_);
}

void NSGraphicsContext::restoreGraphicsStateOnContext() {
    // Returning early keeps the painter's Save and Restore calls in step with the saved colour
    // states.
    if (saved_.empty()) return;  // unbalanced: nothing to restore
    painter_.Restore();
    state_ = saved_.back();
    saved_.pop_back();
}

namespace {

corvex::gfx::RectF ToRectF(NSRect r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

} // namespace

void NSRectFillUsingOperation(NSRect rect, NSUInteger op) {
    auto c = NSGraphicsContext::currentContext();
    // Empty rectangles, meaning a width or height that is not positive, draw nothing.
    if (!c || NSIsEmptyRect(rect)) return;
    c->painter().FillRect(ToRectF(rect), corvex::appkit::PaintColor(c->fillColor()), corvex::appkit::PaintOperator(op));
}

void NSRectFill(NSRect rect) {
    // AppKit's NSRectFill copies the colour (NSCompositeCopy).
    NSRectFillUsingOperation(rect, NSCompositingOperationCopy);
}

void NSFrameRect(NSRect rect) {
    auto c = NSGraphicsContext::currentContext();
    if (!c || NSIsEmptyRect(rect)) return;
    // The painter gets a line width of 1 and the fill colour, not the stroke colour.
    c->painter().FrameRect(ToRectF(rect), 1, corvex::appkit::PaintColor(c->fillColor()));
}

// Unlike the fill functions, an empty rectangle is still passed to the painter.
void NSRectClip(NSRect rect) {
    auto c = NSGraphicsContext::currentContext();
    if (!c) return;
    c->painter().ClipRect(ToRectF(rect));
}
