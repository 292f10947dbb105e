/*
 * Builds vector paths in a platform/gfx Path and paints them through the current
 * NSGraphicsContext's painter. The factory methods and the class conveniences make a fresh path,
 * append a shape and, where asked, draw it at once. current_ tracks the pen alongside path_:
 * moves, lines and curves update it, and closing or appending a closed shape sets it back to the
 * start of the last subpath. Fill, stroke and clip do nothing without a current context, and fill
 * and stroke also skip an empty path.
 */
#include "mac/platform/appkit/NSBezierPath.h"

#include <algorithm>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSGraphicsContext.h"

namespace {

corvex::gfx::RectF ToRectF(NSRect r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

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

// Each call makes a throwaway path, so the shape is not kept anywhere.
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
    path_.MoveTo(point.x, point.y);
    current_ = point;
}

void NSBezierPath::lineToPoint(NSPoint point) {
    // On an empty path, a line first starts a subpath at current_, so the segment has a start
    // point.
    if (path_.Empty()) moveToPoint(current_);
    path_.LineTo(point.x, point.y);
    current_ = point;
}

// The offset is added to current_, the last point reached, not to the start of the subpath.
void NSBezierPath::relativeLineToPoint(NSPoint delta) {
    lineToPoint(NSMakePoint(current_.x + delta.x, current_.y + delta.y));
}

void NSBezierPath::curveToPointControlPoint1ControlPoint2(NSPoint end, NSPoint control1, NSPoint control2) {
    if (path_.Empty()) moveToPoint(current_);
    path_.CurveTo(control1.x, control1.y, control2.x, control2.y, end.x, end.y);
    current_ = end;
}

void NSBezierPath::closePath() {
    // Closing an empty path is ignored. After a close, current_ returns to the last move's point,
    // so a following relative line starts there.
    if (path_.Empty()) return;
    path_.Close();
    backToSubpathStart();
}

// Scans the elements backwards for the most recent Move. If there is none, current_ stays as it
// was.
void NSBezierPath::backToSubpathStart() {
    const auto &elements = path_.Elements();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->op == corvex::gfx::Path::Op::Move) {
            current_ = NSMakePoint(it->v[0], it->v[1]);
            return;
        }
}

void NSBezierPath::appendBezierPath(const NSBezierPathRef &path) {
    // Appending a null path or the path itself is ignored.
    if (!path || path.get() == this) return;
    path_.Append(path->path_);
    // The pen continues from where the appended path ended.
    current_ = path->current_;
}

void NSBezierPath::appendBezierPathWithRect(NSRect rect) {
    moveToPoint(rect.origin);
    // The rectangle is traced from its origin along minY, up the max-x side and back, and the
    // close leaves current_ at the origin.
    lineToPoint(NSMakePoint(NSMaxX(rect), NSMinY(rect)));
    lineToPoint(NSMakePoint(NSMaxX(rect), NSMaxY(rect)));
    lineToPoint(NSMakePoint(NSMinX(rect), NSMaxY(rect)));
    closePath();
}

void NSBezierPath::appendBezierPathWithOvalInRect(NSRect rect) {
    // An oval is a rounded rectangle whose radii are half the width and half the height, so the
    // corners meet.
    appendBezierPathWithRoundedRectXRadiusYRadius(rect, rect.size.width / 2, rect.size.height / 2);
}

void NSBezierPath::appendBezierPathWithRoundedRectXRadiusYRadius(NSRect rect, CGFloat rx, CGFloat ry) {
    // Negative sizes are clamped to zero before the shape is added.
    rect.size.width = std::max(0.0, rect.size.width);
    rect.size.height = std::max(0.0, rect.size.height);
    path_.AddRoundedRect(ToRectF(rect), rx, ry);
    // AddRoundedRect leaves no open pen position of its own, so current_ is reset to the start of
    // the new closed subpath.
    backToSubpathStart();  // the shape is closed
}

NSRect NSBezierPath::bounds() const {
    const corvex::gfx::RectF b = path_.Bounds();
    return NSMakeRect(b.x, b.y, b.width, b.height);
}

corvex::gfx::FillRule NSBezierPath::fillRule() const {
    return windingRule_ == NSWindingRuleEvenOdd ? corvex::gfx::FillRule::EvenOdd : corvex::gfx::FillRule::NonZero;
}

BOOL NSBezierPath::containsPoint(NSPoint point) const {
    return corvex::gfx::PathContains(path_, {point.x, point.y}, fillRule()) ? YES : NO;
}

void NSBezierPath::fill() const {
    auto c = NSGraphicsContext::currentContext();
    if (!c || path_.Empty()) return;
    c->painter().FillPath(path_, corvex::appkit::PaintColor(c->fillColor()), fillRule());
}

void NSBezierPath::stroke() const {
    auto c = NSGraphicsContext::currentContext();
    if (!c || path_.Empty()) return;
    corvex::gfx::StrokeStyle style;
    // A line width of zero or less strokes at width 1.
    style.width = lineWidth_ > 0 ? lineWidth_ : 1;
    // Styles other than round and square map to butt caps, and joins other than round and bevel
    // map to miter.
    style.cap = lineCap_ == NSLineCapStyleRound    ? corvex::gfx::StrokeStyle::Cap::Round
                : lineCap_ == NSLineCapStyleSquare ? corvex::gfx::StrokeStyle::Cap::Square
                                                   : corvex::gfx::StrokeStyle::Cap::Butt;
    style.join = lineJoin_ == NSLineJoinStyleRound   ? corvex::gfx::StrokeStyle::Join::Round
                 : lineJoin_ == NSLineJoinStyleBevel ? corvex::gfx::StrokeStyle::Join::Bevel
                                                     : corvex::gfx::StrokeStyle::Join::Miter;
    // Fill uses the context's fill colour and stroke uses its stroke colour; neither is stored in
    // the path.
    c->painter().StrokePath(path_, corvex::appkit::PaintColor(c->strokeColor()), style);
}

void NSBezierPath::addClip() const {
    auto c = NSGraphicsContext::currentContext();
    if (!c) return;
    c->painter().ClipPath(path_, fillRule());
}

// The window's own clip (the view's frame, the part being drawn) stays: a
// view cannot draw outside it.
void NSBezierPath::setClip() const { addClip(); }
