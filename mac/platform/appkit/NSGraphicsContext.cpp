#include "mac/platform/appkit/NSGraphicsContext.h"

#include <cairo.h>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSImage.h"

namespace {

// Drawing belongs to the main thread; the current context is the one the
// window set up for the view being drawn.
NSGraphicsContextRef &Current() {
    static NSGraphicsContextRef current;
    return current;
}

} // namespace

void corvex::appkit::SetCairoSource(cairo_t *cr, const NSColorRef &color) {
    if (color)
        cairo_set_source_rgba(cr, color->redComponent(), color->greenComponent(), color->blueComponent(),
                              color->alphaComponent());
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
}

NSGraphicsContext::NSGraphicsContext(cairo_t *cr, BOOL flipped) : cr_(cr), flipped_(flipped) {
    state_.fill = NSColor::blackColor();
    state_.stroke = NSColor::blackColor();
}

NSGraphicsContextRef NSGraphicsContext::currentContext() { return Current(); }
void NSGraphicsContext::setCurrentContext(const NSGraphicsContextRef &context) { Current() = context; }

void NSGraphicsContext::saveGraphicsState() {
    if (auto c = Current()) c->saveGraphicsStateOnContext();
}

void NSGraphicsContext::restoreGraphicsState() {
    if (auto c = Current()) c->restoreGraphicsStateOnContext();
}

void NSGraphicsContext::saveGraphicsStateOnContext() {
    cairo_save(cr_);
    saved_.push_back(state_);
}

void NSGraphicsContext::restoreGraphicsStateOnContext() {
    if (saved_.empty()) return;  // unbalanced: nothing to restore
    cairo_restore(cr_);
    state_ = saved_.back();
    saved_.pop_back();
}

void NSRectFillUsingOperation(NSRect rect, NSUInteger op) {
    auto c = NSGraphicsContext::currentContext();
    if (!c || NSIsEmptyRect(rect)) return;
    cairo_t *cr = c->cairo();
    cairo_save(cr);
    cairo_set_operator(cr, op == NSCompositingOperationCopy    ? CAIRO_OPERATOR_SOURCE
                           : op == NSCompositingOperationClear ? CAIRO_OPERATOR_CLEAR
                                                               : CAIRO_OPERATOR_OVER);
    corvex::appkit::SetCairoSource(cr, c->fillColor());
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void NSRectFill(NSRect rect) {
    // AppKit's NSRectFill copies the colour (NSCompositeCopy).
    NSRectFillUsingOperation(rect, NSCompositingOperationCopy);
}

void NSFrameRect(NSRect rect) {
    auto c = NSGraphicsContext::currentContext();
    if (!c || NSIsEmptyRect(rect)) return;
    cairo_t *cr = c->cairo();
    cairo_save(cr);
    corvex::appkit::SetCairoSource(cr, c->fillColor());
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    NSRect inner = NSInsetRect(rect, 1, 1);
    if (!NSIsEmptyRect(inner))
        cairo_rectangle(cr, inner.origin.x, inner.origin.y, inner.size.width, inner.size.height);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_restore(cr);
}

void NSRectClip(NSRect rect) {
    auto c = NSGraphicsContext::currentContext();
    if (!c) return;
    cairo_rectangle(c->cairo(), rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(c->cairo());
}
