// Painter: a drawing context over a surface or a canvas, for layers that draw
// the way their platform's graphics context does: a transform and a clip that
// are saved and restored, rectangles, paths, pictures and rich text in user
// coordinates, a few compositing operators and groups blended as a whole.
// It is the one place that drives cairo and pango for those layers.
//
// User coordinates start as the canvas's (pixels, y down); Translate and
// Scale change them (Scale(1, -1) after a Translate by the height gives a
// bottom-left origin with y up). "Device" coordinates are the canvas's.
//
// A painter never falls into a state in which it stops drawing: a Restore
// without a Save or an EndGroup without a BeginGroup does nothing; a
// transform that would collapse the plane or is not a number, and a clip
// that is not a number, make the painter draw nothing until the level they
// happened in is restored (or its group ended); a colour's components are
// taken within 0..1.
#pragma once

#include <vector>

#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace corvex::gfx {

// How a drawing meets what is below it.
enum class Operator {
    Over,    // the source over the destination, by its alpha
    Source,  // the source replaces the destination (within the shape)
    Clear,   // the destination becomes transparent (within the shape)
};

// x' = xx * x + xy * y + x0, y' = yx * x + yy * y + y0.
struct Transform {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    bool operator==(const Transform &) const = default;
};

class Painter {
public:
    // The whole surface, without a clip.
    explicit Painter(Surface &surface);
    // The canvas: its origin is the user origin, its clip the first clip.
    explicit Painter(const Canvas &canvas);
    Painter(const Painter &) = delete;
    Painter &operator=(const Painter &) = delete;
    // Finishes the drawing (open groups are blended in) and flushes the surface.
    ~Painter();

    // The transform and the clip, kept and given back.
    void Save();
    void Restore();
    // The number of saves and groups open; RestoreTo undoes them down to a
    // depth (open groups are blended in as EndGroup(1) would).
    int Depth() const { return static_cast<int>(levels_.size()); }
    void RestoreTo(int depth);

    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    // Replaces the transform (from user to canvas coordinates).
    void SetTransform(const Transform &transform);
    Transform GetTransform() const;
    PointF UserToDevice(PointF point) const;
    PointF DeviceToUser(PointF point) const;

    // Narrow the clip (until the Restore of the level).
    void ClipRect(const RectF &rect);
    void ClipPath(const Path &path, FillRule rule = FillRule::NonZero);

    // Paints the colour over everything within the clip.
    void Paint(ColorF color, Operator op = Operator::Over);
    void FillRect(const RectF &rect, ColorF color, Operator op = Operator::Over);
    // Fills the band `width` wide just inside the rectangle's edges (the
    // whole rectangle when it is not wider than two bands).
    void FrameRect(const RectF &rect, double width, ColorF color, Operator op = Operator::Over);
    void FillPath(const Path &path, ColorF color, FillRule rule = FillRule::NonZero, Operator op = Operator::Over,
                  bool antialias = true);
    // A width that is not above 0 strokes nothing; a dash pattern without a
    // positive length, or with a negative one, strokes solid.
    void StrokePath(const Path &path, ColorF color, const StrokeStyle &style = {}, bool antialias = true);

    // Draws the part `from` of the picture (its pixels, y down) into `to`
    // (user coordinates), scaled, clipped to `to`, with the opacity (0..1).
    void DrawSurface(const Surface &picture, const RectF &from, const RectF &to, double opacity = 1.0,
                     Interpolation interpolation = Interpolation::Good, Operator op = Operator::Over);
    // The whole picture, one pixel a user unit, its top left at the point.
    void DrawSurface(const Surface &picture, PointF at, double opacity = 1.0);

    // Draws what follows apart and blends it as a whole with the opacity at
    // EndGroup (a level of its own, like Save).
    void BeginGroup();
    void EndGroup(double opacity);

    // Draws the laid out text with the top left of its box at the point, in
    // user coordinates (so under Scale(1, -1) it is drawn upside down).
    void DrawText(const TextLayout &layout, PointF topLeft);

private:
    enum class Level { Save, Group };
    struct Saved {
        Level level;
        bool collapsed;
    };
    bool Drawable() const { return cr_ && !collapsed_; }
    void SetColor(ColorF color, Operator op);

    cairo_t *cr_ = nullptr;
    Point origin_;
    bool collapsed_ = false;
    std::vector<Saved> levels_;
};

} // namespace corvex::gfx
