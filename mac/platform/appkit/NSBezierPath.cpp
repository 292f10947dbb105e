#include "mac/platform/appkit/NSBezierPath.h"

#include <cairo.h>

#include <algorithm>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSGraphicsContext.h"

namespace {

// A quarter ellipse drawn as one cubic curve.
constexpr CGFloat kKappa = 0.5522847498;

} // namespace

NSBezierPathRef NSBezierPath::bezierPath() { return std::make_shared<NSBezierPath>(); }

NSBezierPathRef NSBezierPath::bezierPathWithRect(NSRect rect) {
    auto path = bezierPath();
    path->appendBezierPathWithRect(rect);
    return path;
}

NSBezierPathRef NSBezierPath::bezierPathWithOvalInRect(NSRect rect) {
    auto path = bezierPath();
    path->appendBezierPathWithOvalInRect(rect);
    return path;
}

NSBezierPathRef NSBezierPath::bezierPathWithRoundedRectXRadiusYRadius(NSRect rect, CGFloat xRadius, CGFloat yRadius) {
    auto path = bezierPath();
    path->appendBezierPathWithRoundedRectXRadiusYRadius(rect, xRadius, yRadius);
    return path;
}

void NSBezierPath::fillRect(NSRect rect) { bezierPathWithRect(rect)->fill(); }
void NSBezierPath::strokeRect(NSRect rect) { bezierPathWithRect(rect)->stroke(); }
void NSBezierPath::clipRect(NSRect rect) { bezierPathWithRect(rect)->addClip(); }

void NSBezierPath::strokeLineFromPointToPoint(NSPoint from, NSPoint to) {
    auto path = bezierPath();
    path->moveToPoint(from);
    path->lineToPoint(to);
    path->stroke();
}

void NSBezierPath::moveToPoint(NSPoint point) {
    elements_.push_back({Op::Move, {point, {}, {}}});
    current_ = point;
}

void NSBezierPath::lineToPoint(NSPoint point) {
    if (elements_.empty()) moveToPoint(current_);
    elements_.push_back({Op::Line, {point, {}, {}}});
    current_ = point;
}

void NSBezierPath::relativeLineToPoint(NSPoint delta) {
    lineToPoint(NSMakePoint(current_.x + delta.x, current_.y + delta.y));
}

void NSBezierPath::curveToPointControlPoint1ControlPoint2(NSPoint end, NSPoint control1, NSPoint control2) {
    if (elements_.empty()) moveToPoint(current_);
    elements_.push_back({Op::Curve, {control1, control2, end}});
    current_ = end;
}

void NSBezierPath::closePath() {
    if (elements_.empty()) return;
    elements_.push_back({Op::Close, {}});
    // The current point goes back to the start of the subpath.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        if (it->op == Op::Move) {
            current_ = it->p[0];
            break;
        }
}

void NSBezierPath::appendBezierPath(const NSBezierPathRef &path) {
    if (!path || path.get() == this) return;
    elements_.insert(elements_.end(), path->elements_.begin(), path->elements_.end());
    current_ = path->current_;
}

void NSBezierPath::appendBezierPathWithRect(NSRect rect) {
    moveToPoint(rect.origin);
    lineToPoint(NSMakePoint(NSMaxX(rect), NSMinY(rect)));
    lineToPoint(NSMakePoint(NSMaxX(rect), NSMaxY(rect)));
    lineToPoint(NSMakePoint(NSMinX(rect), NSMaxY(rect)));
    closePath();
}

void NSBezierPath::appendBezierPathWithOvalInRect(NSRect rect) {
    appendBezierPathWithRoundedRectXRadiusYRadius(rect, rect.size.width / 2, rect.size.height / 2);
}

void NSBezierPath::appendBezierPathWithRoundedRectXRadiusYRadius(NSRect rect, CGFloat rx, CGFloat ry) {
    rect.size.width = std::max(0.0, rect.size.width);
    rect.size.height = std::max(0.0, rect.size.height);
    rx = std::clamp(rx, 0.0, rect.size.width / 2);
    ry = std::clamp(ry, 0.0, rect.size.height / 2);
    if (rx <= 0 || ry <= 0) {
        appendBezierPathWithRect(rect);
        return;
    }
    const CGFloat x0 = NSMinX(rect), x1 = NSMaxX(rect), y0 = NSMinY(rect), y1 = NSMaxY(rect);
    const CGFloat kx = rx * kKappa, ky = ry * kKappa;
    moveToPoint(NSMakePoint(x0 + rx, y0));
    lineToPoint(NSMakePoint(x1 - rx, y0));
    curveToPointControlPoint1ControlPoint2(NSMakePoint(x1, y0 + ry), NSMakePoint(x1 - rx + kx, y0),
                                           NSMakePoint(x1, y0 + ry - ky));
    lineToPoint(NSMakePoint(x1, y1 - ry));
    curveToPointControlPoint1ControlPoint2(NSMakePoint(x1 - rx, y1), NSMakePoint(x1, y1 - ry + ky),
                                           NSMakePoint(x1 - rx + kx, y1));
    lineToPoint(NSMakePoint(x0 + rx, y1));
    curveToPointControlPoint1ControlPoint2(NSMakePoint(x0, y1 - ry), NSMakePoint(x0 + rx - kx, y1),
                                           NSMakePoint(x0, y1 - ry + ky));
    lineToPoint(NSMakePoint(x0, y0 + ry));
    curveToPointControlPoint1ControlPoint2(NSMakePoint(x0 + rx, y0), NSMakePoint(x0, y0 + ry - ky),
                                           NSMakePoint(x0 + rx - kx, y0));
    closePath();
}

NSRect NSBezierPath::bounds() const {
    bool any = false;
    CGFloat x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto &e : elements_) {
        int n = e.op == Op::Curve ? 3 : e.op == Op::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            const NSPoint &p = e.p[i];
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    }
    return any ? NSMakeRect(x0, y0, x1 - x0, y1 - y0) : NSZeroRect;
}

void NSBezierPath::replay(void *context) const {
    auto *cr = static_cast<cairo_t *>(context);
    cairo_new_path(cr);
    for (const auto &e : elements_) {
        switch (e.op) {
        case Op::Move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case Op::Line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
        case Op::Curve: cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
        case Op::Close: cairo_close_path(cr); break;
        }
    }
    cairo_set_fill_rule(cr, windingRule_ == NSWindingRuleEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

BOOL NSBezierPath::containsPoint(NSPoint point) const {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(s);
    replay(cr);
    BOOL inside = cairo_in_fill(cr, point.x, point.y) ? YES : NO;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return inside;
}

void NSBezierPath::fill() const {
    auto c = NSGraphicsContext::currentContext();
    if (!c || elements_.empty()) return;
    cairo_t *cr = c->cairo();
    cairo_save(cr);
    replay(cr);
    corvex::appkit::SetCairoSource(cr, c->fillColor());
    cairo_fill(cr);
    cairo_restore(cr);
}

void NSBezierPath::stroke() const {
    auto c = NSGraphicsContext::currentContext();
    if (!c || elements_.empty()) return;
    cairo_t *cr = c->cairo();
    cairo_save(cr);
    replay(cr);
    corvex::appkit::SetCairoSource(cr, c->strokeColor());
    cairo_set_line_width(cr, lineWidth_ > 0 ? lineWidth_ : 1);
    cairo_set_line_cap(cr, lineCap_ == NSLineCapStyleRound    ? CAIRO_LINE_CAP_ROUND
                           : lineCap_ == NSLineCapStyleSquare ? CAIRO_LINE_CAP_SQUARE
                                                              : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, lineJoin_ == NSLineJoinStyleRound   ? CAIRO_LINE_JOIN_ROUND
                            : lineJoin_ == NSLineJoinStyleBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                : CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void NSBezierPath::addClip() const {
    auto c = NSGraphicsContext::currentContext();
    if (!c) return;
    replay(c->cairo());
    cairo_clip(c->cairo());
}

// The window's own clip (the view's frame, the part being drawn) stays: a
// view cannot draw outside it.
void NSBezierPath::setClip() const { addClip(); }
