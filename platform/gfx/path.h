// Vector paths: lines, curves, arcs, rectangles with round corners and
// ellipses, filled or stroked onto a canvas (cairo underneath; Painter fills,
// strokes and clips them under a transform), and a point-inside test.
// Coordinates are canvas coordinates in pixels, y down; angles are radians,
// growing clockwise on screen.
#pragma once

#include <vector>

#include "platform/gfx/surface.h"

namespace corvex::gfx {

struct PointF {
    double x = 0;
    double y = 0;
    bool operator==(const PointF &) const = default;
};

struct RectF {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const RectF &) const = default;
};

class Path {
public:
    Path &MoveTo(double x, double y);
    Path &LineTo(double x, double y);
    Path &CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    // A circular arc around (cx, cy) from angle a0 to a1; a line joins it to
    // the current point first, if there is one.
    Path &Arc(double cx, double cy, double radius, double a0, double a1, bool clockwise = true);
    Path &Close();

    Path &AddRect(const RectF &r);
    // Corners are quarter ellipses of radii rx and ry (clamped to half the
    // rectangle); zero radii give a plain rectangle.
    Path &AddRoundedRect(const RectF &r, double rx, double ry);
    Path &AddEllipse(const RectF &r);
    // The other path's elements after these (a path appended to itself
    // doubles).
    Path &Append(const Path &other);

    bool Empty() const { return ops_.empty(); }
    // The smallest rectangle that holds every point and control point.
    RectF Bounds() const;

    enum class Op { Move, Line, Curve, Arc, ArcNegative, Close };
    struct Element {
        Op op;
        double v[6];
    };
    const std::vector<Element> &Elements() const { return ops_; }

private:
    std::vector<Element> ops_;
};

enum class FillRule { NonZero, EvenOdd };

struct StrokeStyle {
    double width = 1;
    enum class Cap { Butt, Round, Square } cap = Cap::Butt;
    enum class Join { Miter, Round, Bevel } join = Join::Miter;
    double miterLimit = 10;
    std::vector<double> dashes;  // on, off, ...; empty: solid
    double dashPhase = 0;
};

// Paints the inside of the path in the colour (source over).
void FillPath(const Canvas &dst, const Path &path, Color color, FillRule rule = FillRule::NonZero,
              bool antialias = true);
// Paints the path's outline in the colour (source over).
void StrokePath(const Canvas &dst, const Path &path, Color color, const StrokeStyle &style = {},
                bool antialias = true);
// Whether the point lies inside the path as FillPath would fill it.
bool PathContains(const Path &path, PointF point, FillRule rule = FillRule::NonZero);

// Replaces the pixels whose centres lie inside the rectangle with round
// corners (ellipse width rw and height rh at each corner, as InRoundRect) by
// the colour: the hard-edged shape of a window region.
void FillRoundRect(const Canvas &dst, const Rect &rect, int rw, int rh, Color color);

} // namespace corvex::gfx
