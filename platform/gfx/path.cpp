/*
 * Path records drawing elements in order, and detail::TracePath replays them into a cairo context
 * for Painter and for the hit test. The shape builders append moves, lines, curves and closes, and
 * Bounds covers every recorded point. The free FillPath and StrokePath draw on a canvas through a
 * temporary Painter. PathContains tests a point on a scratch context, and FillRoundRect fills
 * pixel by pixel with InRoundRect's mask, without blending.
 */
#include "platform/gfx/path.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/gfx/cairo_path.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/painter.h"

namespace corvex::gfx {

namespace {

// Bezier constant for a quarter circle.
constexpr double kKappa = 0.5522847498307936;

} // namespace

void detail::TracePath(cairo_t *cr, const Path &path) {
    // Each trace replaces whatever path the context held.
    cairo_new_path(cr);
    for (const Path::Element &e : path.Elements()) {
        const double *v = e.v;
        switch (e.op) {
        case Path::Op::Move: cairo_move_to(cr, v[0], v[1]); break;
        case Path::Op::Line: cairo_line_to(cr, v[0], v[1]); break;
        case Path::Op::Curve: cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
        // With y down, cairo_arc runs clockwise on screen, so clockwise maps to it and
        // counter-clockwise to cairo_arc_negative.
        case Path::Op::Arc: cairo_arc(cr, v[0], v[1], v[2], v[3], v[4]); break;
        case Path::Op::ArcNegative: cairo_arc_negative(cr, v[0], v[1], v[2], v[3], v[4]); break;
        case Path::Op::Close: cairo_close_path(cr); break;
        }
    }
}

Path &Path::MoveTo(double x, double y) {
    ops_.push_back({Op::Move, {x, y}});
    return *this;
}

Path &Path::LineTo(double x, double y) {
    ops_.push_back({Op::Line, {x, y}});
    return *this;
}

Path &Path::CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    ops_.push_back({Op::Curve, {c1x, c1y, c2x, c2y, x, y}});
    return *this;
}

Path &Path::Arc(double cx, double cy, double radius, double a0, double a1, bool clockwise) {
    // A negative radius is stored as 0.
    ops_.push_back({clockwise ? Op::Arc : Op::ArcNegative, {cx, cy, std::max(0.0, radius), a0, a1}});
    return *this;
}

Path &Path::Close() {
    ops_.push_back({Op::Close, {}});
    return *this;
}

Path &Path::AddRect(const RectF &r) {
    // Starts at the top-left corner, runs clockwise in y-down coordinates and ends closed.
    return MoveTo(r.x, r.y).LineTo(r.x + r.width, r.y).LineTo(r.x + r.width, r.y + r.height).LineTo(r.x, r.y + r.height).Close();
}

Path &Path::AddRoundedRect(const RectF &r, double rx, double ry) {
    // Radii are limited to half of each side; e.g. 100 x 40 with radii 30, 30 becomes 30, 20.
    rx = std::clamp(rx, 0.0, std::abs(r.width) / 2);
    ry = std::clamp(ry, 0.0, std::abs(r.height) / 2);
    // A zero radius on either axis gives a plain rectangle.
    if (rx <= 0 || ry <= 0) return AddRect(r);
    const double l = r.x, t = r.y, rt = r.x + r.width, b = r.y + r.height;
    const double kx = rx * kKappa, ky = ry * kKappa;
    // Runs clockwise from the end of the top-left corner. Each straight edge is followed by a
    // cubic quarter ellipse whose control points sit kx or ky from its ends along the tangents.
    MoveTo(l + rx, t).LineTo(rt - rx, t);
    CurveTo(rt - rx + kx, t, rt, t + ry - ky, rt, t + ry).LineTo(rt, b - ry);
    CurveTo(rt, b - ry + ky, rt - rx + kx, b, rt - rx, b).LineTo(l + rx, b);
    CurveTo(l + rx - kx, b, l, b - ry + ky, l, b - ry).LineTo(l, t + ry);
    CurveTo(l, t + ry - ky, l + rx - kx, t, l + rx, t);
    return Close();
}

// With radii at half the sides the straight edges shrink to nothing, leaving four quarter curves.
Path &Path::AddEllipse(const RectF &r) { return AddRoundedRect(r, std::abs(r.width) / 2, std::abs(r.height) / 2); }

Path &Path::Append(const Path &other) {
    if (&other == this) {
        // A vector cannot be given a range of its own elements to insert, so a copy is appended
        // instead.
        const std::vector<Element> copy = ops_;
        ops_.insert(ops_.end(), copy.begin(), copy.end());
    } else {
        ops_.insert(ops_.end(), other.ops_.begin(), other.ops_.end());
    }
    return *this;
}

RectF Path::Bounds() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](double x, double y) {
        if (!any) {
            x0 = x1 = x, y0 = y1 = y, any = true;
            return;
        }
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    };
    for (const Element &e : ops_) {
        switch (e.op) {
        case Op::Move:
        case Op::Line: add(e.v[0], e.v[1]); break;
        case Op::Curve:
            // Control points are included; the curve lies within their hull, so this bounds it but
            // may be loose.
            for (int i = 0; i < 6; i += 2) add(e.v[i], e.v[i + 1]);
            break;
        case Op::Arc:
        case Op::ArcNegative:
            // The whole circle: a bound, if not the tightest.
            add(e.v[0] - e.v[2], e.v[1] - e.v[2]);
            add(e.v[0] + e.v[2], e.v[1] + e.v[2]);
            break;
        case Op::Close: break;
        }
    }
    // An empty path gives a default RectF.
    return any ? RectF{x0, y0, x1 - x0, y1 - y0} : RectF{};
}

void FillPath(const Canvas &dst, const Path &path, Color color, FillRule rule, bool antialias) {
    if (!dst.surface || path.Empty()) return;
    // The temporary Painter is destroyed at the end of the statement, which flushes the surface.
    Painter(dst).FillPath(path, color, rule, Operator::Over, antialias);
}

void StrokePath(const Canvas &dst, const Path &path, Color color, const StrokeStyle &style, bool antialias) {
    if (!dst.surface || path.Empty() || style.width <= 0) return;
    Painter(dst).StrokePath(path, color, style, antialias);
}

bool PathContains(const Path &path, PointF point, FillRule rule) {
    if (path.Empty()) return false;
    // The 1 x 1 surface only provides a context; cairo_in_fill tests the path's geometry, not
    // pixels, under the identity transform.
    cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(scratch);
    detail::TracePath(cr, path);
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = cairo_in_fill(cr, point.x, point.y) != 0;
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return inside;
}

void FillRoundRect(const Canvas &dst, const Rect &rect, int rw, int rh, Color color) {
    if (!dst.surface) return;
    // area is in surface pixels while InRoundRect takes canvas coordinates, so the origin is
    // subtracted for each pixel.
    Rect area = dst.ToSurface(rect);
    if (area.Empty()) return;
    dst.surface->Flush();
    const std::uint32_t p = color.Premultiplied();
    for (int sy = area.y; sy < area.Bottom(); ++sy) {
        std::uint32_t *row = dst.surface->Row(sy);
        for (int sx = area.x; sx < area.Right(); ++sx)
            if (InRoundRect(rect, rw, rh, sx - dst.origin.x, sy - dst.origin.y)) row[sx] = p;
    }
    dst.surface->MarkDirty();
}

} // namespace corvex::gfx
