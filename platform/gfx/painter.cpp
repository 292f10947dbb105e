/*
 * A Painter owns one cairo context on a surface, offset by the canvas origin and clipped to the
 * canvas clip. A stack of levels records every Save and BeginGroup together with the collapsed
 * flag as it stood then. A non-finite or singular transform, or a non-finite clip, sets that flag
 * instead of reaching cairo, and Drawable then stops all drawing until Restore or EndGroup puts
 * the saved flag back. Transforms handed to and from callers leave out the canvas origin, which is
 * added on the way in and subtracted on the way out. The destructor unwinds every level, then
 * destroys the context and flushes its target.
 */
#include "platform/gfx/painter.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/gfx/cairo_path.h"

namespace corvex::gfx {

namespace {

bool Finite(double v) { return std::isfinite(v); }
bool Finite(const RectF &r) { return Finite(r.x) && Finite(r.y) && Finite(r.width) && Finite(r.height); }
bool Finite(const Path &path) {
    for (const Path::Element &e : path.Elements())
        for (double v : e.v)
            if (!Finite(v)) return false;
    return true;
}

// Clamps to 0..1; NaN or infinity gives 0, so a NaN colour component or opacity counts as nothing.
double Unit(double v) { return Finite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

cairo_operator_t CairoOperator(Operator op) {
    switch (op) {
    case Operator::Source: return CAIRO_OPERATOR_SOURCE;
    case Operator::Clear: return CAIRO_OPERATOR_CLEAR;
    case Operator::Over: break;
    }
    // Any value outside the three cases falls back to source over.
    return CAIRO_OPERATOR_OVER;
}

cairo_filter_t CairoFilter(Interpolation interpolation) {
    switch (interpolation) {
    case Interpolation::Nearest: return CAIRO_FILTER_NEAREST;
    case Interpolation::Bilinear: return CAIRO_FILTER_BILINEAR;
    case Interpolation::Best: return CAIRO_FILTER_BEST;
    case Interpolation::Good: break;
    }
    return CAIRO_FILTER_GOOD;
}

// cairo_matrix_t's field order is xx, yx, xy, yy, x0, y0, the same as Transform's.
cairo_matrix_t ToCairo(const Transform &t) { return {t.xx, t.yx, t.xy, t.yy, t.x0, t.y0}; }

// A transform cairo keeps without falling into its error state: finite,
// with a determinant that is finite and not 0, and a finite inverse.
bool Usable(const cairo_matrix_t &m) {
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
        if (!Finite(v)) return false;
    const double det = m.xx * m.yy - m.yx * m.xy;
    // A zero determinant means the plane collapses to a line or a point, which has no inverse.
    if (!Finite(det) || det == 0) return false;
    cairo_matrix_t inverse = m;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    for (double v : {inverse.xx, inverse.yx, inverse.xy, inverse.yy, inverse.x0, inverse.y0})
        if (!Finite(v)) return false;
    return true;
}

} // namespace

Painter::Painter(Surface &surface) {
    if (surface.Valid()) cr_ = cairo_create(surface.Cairo());
}

Painter::Painter(const Canvas &canvas) {
    // Without a valid surface cr_ stays null: every drawing call then does nothing, while Depth
    // still counts levels.
    if (!canvas.surface || !canvas.surface->Valid()) return;
    cr_ = cairo_create(canvas.surface->Cairo());
    const Rect c = canvas.clip.Intersect(canvas.surface->Bounds());
    // The clip is set in surface pixels before the translate, so the origin does not shift it; an
    // empty intersection is passed as zero size, so nothing is drawn.
    cairo_rectangle(cr_, c.x, c.y, std::max(0, c.width), std::max(0, c.height));
    cairo_clip(cr_);
    cairo_translate(cr_, canvas.origin.x, canvas.origin.y);
    // Kept so that transforms and points handed to callers can leave the origin out.
    origin_ = canvas.origin;
}

Painter::~Painter() {
    if (!cr_) return;
    // Open groups are blended in and saves popped, so cairo's save stack is balanced before the
    // context goes.
    RestoreTo(0);
    // Taken before destroying the context, which is the only handle to it here.
    cairo_surface_t *target = cairo_get_target(cr_);
    cairo_destroy(cr_);
    cairo_surface_flush(target);
}

void Painter::Save() {
    // Pushed even without a context, so Depth and RestoreTo behave the same either way.
    levels_.push_back({Level::Save, collapsed_});
    if (cr_) cairo_save(cr_);
}

void Painter::Restore() {
    // A group on top is not ended by Restore; only EndGroup closes it.
    if (levels_.empty() || levels_.back().level != Level::Save) return;
    collapsed_ = levels_.back().collapsed;
    levels_.pop_back();
    if (cr_) cairo_restore(cr_);
}

void Painter::RestoreTo(int depth) {
    // A negative depth counts as 0; each pass pops one level, and groups end at full opacity.
    while (Depth() > std::max(0, depth)) {
        if (levels_.back().level == Level::Save)
            Restore();
        else
            EndGroup(1.0);
    }
}

void Painter::BeginGroup() {
    levels_.push_back({Level::Group, collapsed_});
    if (cr_) cairo_push_group(cr_);
}

void Painter::EndGroup(double opacity) {
    if (levels_.empty() || levels_.back().level != Level::Group) return;
    collapsed_ = levels_.back().collapsed;
    levels_.pop_back();
    if (!cr_) return;
    // The group is popped even when nothing will be painted, so cairo's group stack stays matched
    // with levels_.
    cairo_pop_group_to_source(cr_);
    // collapsed_ now holds the state outside the group: if that level cannot draw, the group's
    // content is dropped.
    if (collapsed_) return;
    // Over is set because an earlier SetColor may have left Source or Clear.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(cr_, Unit(opacity));
}

void Painter::Translate(double dx, double dy) {
    if (!Drawable()) return;
    // The resulting matrix is built and checked on a copy, so an unusable one never reaches the
    // context.
    cairo_matrix_t next;
    cairo_get_matrix(cr_, &next);
    cairo_matrix_translate(&next, dx, dy);
    if (!Finite(dx) || !Finite(dy) || !Usable(next)) {
        collapsed_ = true;
        return;
    }
    cairo_translate(cr_, dx, dy);
}

void Painter::Scale(double sx, double sy) {
    if (!Drawable()) return;
    cairo_matrix_t next;
    cairo_get_matrix(cr_, &next);
    cairo_matrix_scale(&next, sx, sy);
    // sx * sy == 0 catches a zero scale before the matrix check.
    if (!Finite(sx) || !Finite(sy) || sx * sy == 0 || !Usable(next)) {
        collapsed_ = true;
        return;
    }
    cairo_scale(cr_, sx, sy);
}

void Painter::SetTransform(const Transform &transform) {
    if (!Drawable()) return;
    Transform t = transform;
    // The caller's transform is relative to the canvas; e.g. the identity with origin (10, 5)
    // becomes a cairo matrix with x0 = 10 and y0 = 5, and GetTransform gives back 0, 0.
    t.x0 += origin_.x;
    t.y0 += origin_.y;
    const cairo_matrix_t m = ToCairo(t);
    if (!Usable(m)) {
        collapsed_ = true;
        return;
    }
    cairo_set_matrix(cr_, &m);
}

Transform Painter::GetTransform() const {
    if (!cr_) return {};
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0 - origin_.x, m.y0 - origin_.y};
}

PointF Painter::UserToDevice(PointF p) const {
    if (!cr_) return p;
    cairo_user_to_device(cr_, &p.x, &p.y);
    // Cairo's device coordinates are surface pixels; subtracting the origin gives canvas
    // coordinates, and DeviceToUser does the reverse.
    return {p.x - origin_.x, p.y - origin_.y};
}

PointF Painter::DeviceToUser(PointF p) const {
    if (!cr_) return p;
    p.x += origin_.x;
    p.y += origin_.y;
    cairo_device_to_user(cr_, &p.x, &p.y);
    return p;
}

void Painter::ClipRect(const RectF &r) {
    if (!Drawable()) return;
    if (!Finite(r)) {
        collapsed_ = true;
        return;
    }
    // Clears any path left by earlier calls, so only this rectangle becomes the clip.
    cairo_new_path(cr_);
    // Reset because FillPath or StrokePath may have left antialiasing off.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_clip(cr_);
}

void Painter::ClipPath(const Path &path, FillRule rule) {
    if (!Drawable()) return;
    if (!Finite(path)) {
        collapsed_ = true;
        return;
    }
    detail::TracePath(cr_, path);
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    cairo_clip(cr_);
}

void Painter::SetColor(ColorF c, Operator op) {
    // Does not check cr_; every caller calls it only after Drawable.
    cairo_set_operator(cr_, CairoOperator(op));
    cairo_set_source_rgba(cr_, Unit(c.r), Unit(c.g), Unit(c.b), Unit(c.a));
}

void Painter::Paint(ColorF color, Operator op) {
    if (!Drawable()) return;
    SetColor(color, op);
    cairo_paint(cr_);
}

void Painter::FillRect(const RectF &r, ColorF color, Operator op) {
    if (!Drawable() || !Finite(r)) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    SetColor(color, op);
    cairo_fill(cr_);
}

void Painter::FrameRect(const RectF &r, double width, ColorF color, Operator op) {
    if (!Drawable() || !Finite(r) || !(width > 0) || !Finite(width)) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    // Example: a 10 x 10 rectangle with width 3 leaves a 4 x 4 hole; with width 5 the inner size
    // is 0, so no hole is added and the whole rectangle fills.
    const RectF inner{r.x + width, r.y + width, r.width - 2 * width, r.height - 2 * width};
    if (inner.width > 0 && inner.height > 0) cairo_rectangle(cr_, inner.x, inner.y, inner.width, inner.height);
    // Even-odd makes the inner rectangle a hole.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    SetColor(color, op);
    cairo_fill(cr_);
}

void Painter::FillPath(const Path &path, ColorF color, FillRule rule, Operator op, bool antialias) {
    if (!Drawable() || path.Empty() || !Finite(path)) return;
    detail::TracePath(cr_, path);
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    SetColor(color, op);
    cairo_fill(cr_);
}

void Painter::StrokePath(const Path &path, ColorF color, const StrokeStyle &style, bool antialias) {
    // !(width > 0) also rejects a NaN width.
    if (!Drawable() || path.Empty() || !Finite(path) || !(style.width > 0) || !Finite(style.width)) return;
    detail::TracePath(cr_, path);
    cairo_set_line_width(cr_, style.width);
    cairo_set_line_cap(cr_, style.cap == StrokeStyle::Cap::Round    ? CAIRO_LINE_CAP_ROUND
                            : style.cap == StrokeStyle::Cap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                    : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, style.join == StrokeStyle::Join::Round   ? CAIRO_LINE_JOIN_ROUND
                             : style.join == StrokeStyle::Join::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                      : CAIRO_LINE_JOIN_MITER);
    // A non-finite miter limit falls back to 10.
    cairo_set_miter_limit(cr_, Finite(style.miterLimit) ? style.miterLimit : 10.0);
    // cairo refuses dash patterns that are all zero or hold a negative length.
    const bool dashed =
        !style.dashes.empty() && Finite(style.dashPhase) &&
        std::all_of(style.dashes.begin(), style.dashes.end(), [](double d) { return d >= 0 && Finite(d); }) &&
        std::any_of(style.dashes.begin(), style.dashes.end(), [](double d) { return d > 0; });
    // Dash state stays on the context, so a solid stroke clears any pattern set by an earlier one.
    if (dashed)
        cairo_set_dash(cr_, style.dashes.data(), static_cast<int>(style.dashes.size()), style.dashPhase);
    else
        cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    // Strokes always use source over.
    SetColor(color, Operator::Over);
    cairo_stroke(cr_);
}

void Painter::DrawSurface(const Surface &picture, const RectF &from, const RectF &to, double opacity,
                          Interpolation interpolation, Operator op) {
    if (!Drawable() || !picture.Valid() || !Finite(from) || !Finite(to)) return;
    if (!(from.width > 0 && from.height > 0 && to.width > 0 && to.height > 0)) return;
    opacity = Unit(opacity);
    if (opacity <= 0) return;
    const double sx = to.width / from.width, sy = to.height / from.height;
    cairo_matrix_t next;
    cairo_get_matrix(cr_, &next);
    cairo_matrix_translate(&next, to.x, to.y);
    cairo_matrix_scale(&next, sx, sy);
    // The combined matrix is checked first, so an unusable scale skips the drawing without
    // collapsing the painter.
    if (!Finite(sx) || !Finite(sy) || !Usable(next)) return;
    // Save and restore keep the clip to `to`, the scaling and the picture source from outliving
    // the call.
    cairo_save(cr_);
    cairo_translate(cr_, to.x, to.y);
    cairo_new_path(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    cairo_rectangle(cr_, 0, 0, to.width, to.height);
    // Clipped in translated but unscaled coordinates, so the clip is exactly `to`.
    cairo_clip(cr_);
    cairo_scale(cr_, sx, sy);
    // Example: from {10, 10, 20, 20} into to {0, 0, 40, 40} scales by 2 and puts source pixel (10,
    // 10) at `to`'s corner.
    cairo_set_source_surface(cr_, picture.Cairo(), -from.x, -from.y);
    cairo_pattern_set_filter(cairo_get_source(cr_), CairoFilter(interpolation));
    cairo_set_operator(cr_, CairoOperator(op));
    cairo_paint_with_alpha(cr_, opacity);
    cairo_restore(cr_);
}

void Painter::DrawSurface(const Surface &picture, PointF at, double opacity) {
    if (!Drawable() || !picture.Valid() || !Finite(at.x) || !Finite(at.y)) return;
    opacity = Unit(opacity);
    if (opacity <= 0) return;
    cairo_save(cr_);
    cairo_set_source_surface(cr_, picture.Cairo(), at.x, at.y);
    // Always source over, unlike the other overload.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(cr_, opacity);
    cairo_restore(cr_);
}

void Painter::DrawText(const TextLayout &layout, PointF topLeft) {
    if (!Drawable() || !layout.layout_ || !Finite(topLeft.x) || !Finite(topLeft.y)) return;
    // Runs bring their own colours; text outside every run is black.
    SetColor({0, 0, 0, 1}, Operator::Over);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_new_path(cr_);
    // pango_cairo_show_layout draws the layout with its top left at the current point.
    cairo_move_to(cr_, topLeft.x, topLeft.y);
    pango_cairo_show_layout(cr_, layout.layout_);
    // Clears the current point so that no later path starts from it.
    cairo_new_path(cr_);
}

} // namespace corvex::gfx
