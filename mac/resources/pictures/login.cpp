// Pictures of the login and connection pages: the credential key beside the
// user-name and password fields, and the cable and Wi-Fi marks beside the
// connection page's two choices.
#include <cmath>

#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

namespace {

// A key: a ring and a bit with two teeth.
Surface Key(int size, Color color)
{
    Surface s(size, size);
    Pen pen(s);
    const double r = size * 0.22;
    cairo_set_line_width(pen.cr(), size * 0.09);
    pen.color(color);
    pen.circle(size * 0.3, size * 0.5, r);
    cairo_stroke(pen.cr());
    cairo_move_to(pen.cr(), size * 0.3 + r, size * 0.5);
    cairo_line_to(pen.cr(), size * 0.92, size * 0.5);
    cairo_move_to(pen.cr(), size * 0.78, size * 0.5);
    cairo_line_to(pen.cr(), size * 0.78, size * 0.68);
    cairo_move_to(pen.cr(), size * 0.9, size * 0.5);
    cairo_line_to(pen.cr(), size * 0.9, size * 0.64);
    cairo_stroke(pen.cr());
    return s;
}

// A network plug on its cable.
Surface Cable(int size, Color color)
{
    Surface s(size, size);
    Pen pen(s);
    pen.color(color);
    pen.roundedRect(size * 0.25, size * 0.12, size * 0.5, size * 0.42, size * 0.06);
    cairo_fill(pen.cr());
    pen.color(kWhite);
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(pen.cr(), size * (0.33 + 0.12 * i), size * 0.16, size * 0.06, size * 0.12);
        cairo_fill(pen.cr());
    }
    pen.color(color);
    cairo_set_line_width(pen.cr(), size * 0.1);
    cairo_move_to(pen.cr(), size * 0.5, size * 0.54);
    cairo_curve_to(pen.cr(), size * 0.5, size * 0.8, size * 0.2, size * 0.7, size * 0.2, size * 0.95);
    cairo_stroke(pen.cr());
    return s;
}

// Three arcs over a dot.
Surface Wifi(int size, Color color)
{
    Surface s(size, size);
    Pen pen(s);
    pen.color(color);
    const double cx = size * 0.5, cy = size * 0.82;
    cairo_set_line_width(pen.cr(), size * 0.09);
    cairo_set_line_cap(pen.cr(), CAIRO_LINE_CAP_ROUND);
    for (int i = 1; i <= 3; ++i) {
        cairo_new_sub_path(pen.cr());
        cairo_arc(pen.cr(), cx, cy, size * 0.2 * i, M_PI * 1.25, M_PI * 1.75);
        cairo_stroke(pen.cr());
    }
    pen.circle(cx, cy, size * 0.07);
    cairo_fill(pen.cr());
    return s;
}

} // namespace

CORVEX_MAC_PICTURES(login) {
    out.add("Login Key", Key(24, kTitleBlue));
    out.add("Connection Cable", Cable(24, kTextGray));
    out.add("Connection Wifi", Wifi(24, kTextGray));
}
