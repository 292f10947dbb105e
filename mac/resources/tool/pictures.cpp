/*
 * Implements the shared drawing helpers and the area registry. Each CORVEX_MAC_PICTURES block
 * defines a static AreaRegistrar that appends its name and painter to Areas(), which the build
 * tool walks later. Pen wraps a cairo context on a Surface; roundedRect and circle only add paths
 * and leave colour, fill and stroke to the caller. Panel, PushButton and CheckBox build whole
 * pictures from those paths, and Label draws text through platform/gfx.
 */
#include "mac/resources/tool/pictures.h"

#include <algorithm>
#include <cmath>

#include "mac/resources/tool/registry.h"

namespace corvex::macres {

// The list lives in a function-local static, so it is built on the first call. Registrars in other
// files run during static initialisation in an unspecified order and may call this before any
// namespace-scope object here exists.
std::vector<Area> &Areas() {
    static std::vector<Area> areas;
    return areas;
}

AreaRegistrar::AreaRegistrar(const char *area, AreaPainter painter) { Areas().push_back({area, painter}); }

void Pen::color(Color c) const {
    // Colour channels run from 0 to 255 and cairo takes 0 to 1, so 255 maps to 1.0 and 128 to
    // about 0.502.
    cairo_set_source_rgba(ctx_.cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void Pen::roundedRect(double x, double y, double w, double h, double radius) const {
    // Example: w 100, h 20 and radius 30 give r 10, a pill shape; a negative radius gives 0 and a
    // plain rectangle.
    double r = std::max(0.0, std::min(radius, std::min(w, h) / 2));
    cairo_t *cr = ctx_.cr;
    // A new sub-path keeps cairo from joining this shape to the current point.
    cairo_new_sub_path(cr);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    const double quarter = M_PI / 2;
    // The corners go clockwise on screen from the top-left, with y pointing down; the lines cairo
    // adds between the arcs form the straight sides.
    cairo_arc(cr, x + r, y + r, r, 2 * quarter, 3 * quarter);
    cairo_arc(cr, x + w - r, y + r, r, 3 * quarter, 4 * quarter);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, quarter);
    cairo_arc(cr, x + r, y + h - r, r, quarter, 2 * quarter);
    cairo_close_path(cr);
}

void Pen::circle(double cx, double cy, double radius) const {
    // Without a new sub-path, cairo_arc would draw a line from the current point to the circle's
    // start at angle 0.
    cairo_new_sub_path(ctx_.cr);
    cairo_arc(ctx_.cr, cx, cy, radius, 0, 2 * M_PI);
}

Surface Panel(int width, int height, Color fill, double radius, Color border) {
    Surface s(width, height);
    Pen pen(s);
    // The half-pixel inset puts a one-pixel border on pixel centres, so it stays sharp and inside
    // the picture.
    pen.roundedRect(0.5, 0.5, width - 1.0, height - 1.0, radius);
    pen.color(fill);
    cairo_fill_preserve(pen.cr());
    // fill_preserve kept the path for this stroke. The default border has alpha 0, and in that
    // case only the fill is drawn.
    if (border.a) {
        pen.color(border);
        cairo_set_line_width(pen.cr(), 1);
        cairo_stroke(pen.cr());
    }
    // Drops the path that fill_preserve kept, including when no border was stroked.
    cairo_new_path(pen.cr());
    return s;
}

void Label(Surface &s, Rect box, std::string_view text, double pixelSize, Color color, int weight, gfx::HAlign h,
           bool wrap) {
    gfx::Font font;
    font.pixelSize = pixelSize;
    font.weight = weight;
    gfx::TextStyle style;
    style.hAlign = h;
    style.vAlign = gfx::VAlign::Center;
    // wrap switches both flags together: either one line without breaks, or word-wrapped lines.
    style.singleLine = !wrap;
    style.wordBreak = wrap;
    gfx::DrawText(gfx::Canvas::Of(s), box, text, font, color, style);
}

Surface PushButton(int width, int height, std::string_view title, Face face) {
    Color fill = face == Face::Hover ? kBlueHover : face == Face::Pressed ? kBluePressed
                 : face == Face::Disabled ? kDisabledGray : kBlue;
    Surface s = Panel(width, height, fill, 4);
    // The title size is 45% of the height, so a 32-pixel button gets 14.4-pixel text, centred
    // across the whole face.
    Label(s, {0, 0, width, height}, title, height * 0.45, kWhite, 600);
    return s;
}

Surface CheckBox(int size, bool checked, bool radio) {
    Surface s(size, size);
    Pen pen(s);
    // The 1.5 inset keeps the outer edge of the 1.5-wide outline 0.75 pixel inside the picture.
    double inset = 1.5;
    if (radio)
        pen.circle(size / 2.0, size / 2.0, size / 2.0 - inset);
    else
        pen.roundedRect(inset, inset, size - 2 * inset, size - 2 * inset, 3);
    pen.color(kWhite);
    cairo_fill_preserve(pen.cr());
    // This colour also stays in use for the dot or tick below, so a checked box is blue
    // throughout.
    pen.color(checked ? kBlue : kDisabledGray);
    cairo_set_line_width(pen.cr(), 1.5);
    cairo_stroke(pen.cr());
    if (checked) {
        if (radio) {
            pen.circle(size / 2.0, size / 2.0, size / 4.0);
            cairo_fill(pen.cr());
        } else {
            cairo_move_to(pen.cr(), size * 0.25, size * 0.52);
            cairo_line_to(pen.cr(), size * 0.43, size * 0.70);
            cairo_line_to(pen.cr(), size * 0.76, size * 0.30);
            cairo_set_line_width(pen.cr(), 2);
            cairo_stroke(pen.cr());
        }
    }
    return s;
}

} // namespace corvex::macres
