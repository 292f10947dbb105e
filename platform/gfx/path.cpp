#include "platform/gfx/path.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/gfx/paint.h"

namespace corvex::gfx {

namespace {

// Bezier constant for a quarter circle.
constexpr double kKappa = 0.5522847498307936;

void Trace(cairo_t *cr, const Path &path) {
    cairo_new_path(cr);
    for (const Path::Element &e : path.Elements()) {
        const double *v = e.v;
        switch (e.op) {
        case Path::Op::Move: cairo_move_to(cr, v[0], v[1]); break;
        case Path::Op::Line: cairo_line_to(cr, v[0], v[1]); break;
        case Path::Op::Curve: cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case Path::Op::Arc: cairo_arc(cr, v[0], v[1], v[2], v[3], v[4]); break;
        case Path::Op::ArcNegative: cairo_arc_negative(cr, v[0], v[1], v[2], v[3], v[4]); break;
        case Path::Op::Close: cairo_close_path(cr); break;
        }
    }
}

cairo_fill_rule_t Rule(FillRule rule) {
    return rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

void Source(cairo_t *cr, Color c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

} // namespace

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
    ops_.push_back({clockwise ? Op::Arc : Op::ArcNegative, {cx, cy, std::max(0.0, radius), a0, a1}});
    return *this;
}

Path &Path::Close() {
    ops_.push_back({Op::Close, {}});
    return *this;
}

Path &Path::AddRect(const RectF &r) {
    return MoveTo(r.x, r.y).LineTo(r.x + r.width, r.y).LineTo(r.x + r.width, r.y + r.height).LineTo(r.x, r.y + r.height).Close();
}

Path &Path::AddRoundedRect(const RectF &r, double rx, double ry) {
    rx = std::clamp(rx, 0.0, std::abs(r.width) / 2);
    ry = std::clamp(ry, 0.0, std::abs(r.height) / 2);
    if (rx <= 0 || ry <= 0) return AddRect(r);
    const double l = r.x, t = r.y, rt = r.x + r.width, b = r.y + r.height;
    const double kx = rx * kKappa, ky = ry * kKappa;
    MoveTo(l + rx, t).LineTo(rt - rx, t);
    CurveTo(rt - rx + kx, t, rt, t + ry - ky, rt, t + ry).LineTo(rt, b - ry);
    CurveTo(rt, b - ry + ky, rt - rx + kx, b, rt - rx, b).LineTo(l + rx, b);
    CurveTo(l + rx - kx, b, l, b - ry + ky, l, b - ry).LineTo(l, t + ry);
    CurveTo(l, t + ry - ky, l + rx - kx, t, l + rx, t);
    return Close();
}

Path &Path::AddEllipse(const RectF &r) { return AddRoundedRect(r, std::abs(r.width) / 2, std::abs(r.height) / 2); }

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
    return any ? RectF{x0, y0, x1 - x0, y1 - y0} : RectF{};
}

void FillPath(const Canvas &dst, const Path &path, Color color, FillRule rule, bool antialias) {
    if (!dst.surface || path.Empty()) return;
    CairoContext c(dst);
    Trace(c.cr, path);
    cairo_set_fill_rule(c.cr, Rule(rule));
    cairo_set_antialias(c.cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    Source(c.cr, color);
    cairo_fill(c.cr);
}

void StrokePath(const Canvas &dst, const Path &path, Color color, const StrokeStyle &style, bool antialias) {
    if (!dst.surface || path.Empty() || style.width <= 0) return;
    CairoContext c(dst);
    Trace(c.cr, path);
    cairo_set_line_width(c.cr, style.width);
    cairo_set_line_cap(c.cr, style.cap == StrokeStyle::Cap::Round    ? CAIRO_LINE_CAP_ROUND
                             : style.cap == StrokeStyle::Cap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                     : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(c.cr, style.join == StrokeStyle::Join::Round   ? CAIRO_LINE_JOIN_ROUND
                              : style.join == StrokeStyle::Join::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                       : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(c.cr, style.miterLimit);
    // cairo refuses dash patterns that are all zero or hold a negative length.
    bool dashed = !style.dashes.empty() &&
                  std::all_of(style.dashes.begin(), style.dashes.end(), [](double d) { return d >= 0; }) &&
                  std::any_of(style.dashes.begin(), style.dashes.end(), [](double d) { return d > 0; });
    if (dashed) cairo_set_dash(c.cr, style.dashes.data(), static_cast<int>(style.dashes.size()), style.dashPhase);
    cairo_set_antialias(c.cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    Source(c.cr, color);
    cairo_stroke(c.cr);
}

bool PathContains(const Path &path, PointF point, FillRule rule) {
    if (path.Empty()) return false;
    cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(scratch);
    Trace(cr, path);
    cairo_set_fill_rule(cr, Rule(rule));
    bool inside = cairo_in_fill(cr, point.x, point.y) != 0;
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return inside;
}

void FillRoundRect(const Canvas &dst, const Rect &rect, int rw, int rh, Color color) {
    if (!dst.surface) return;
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
