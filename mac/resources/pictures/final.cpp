// Pictures of the final pages, the camera tools and the remove-cable overlay.
// The check box pair serves every check box of the wizard (the shortcut box
// here, the terms box of the cloud page).
#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

namespace {

constexpr int kIcon = 20;

// A round face of the state's colour, for the name editor's small buttons.
Surface Face20(Face face)
{
    Surface s(kIcon, kIcon);
    Pen pen(s);
    switch (face) {
    case Face::Hover: pen.color(kBlueHover); break;
    case Face::Pressed: pen.color(kBluePressed); break;
    case Face::Disabled: pen.color(kDisabledGray); break;
    case Face::Normal: pen.color(kBlue); break;
    }
    pen.circle(kIcon / 2.0, kIcon / 2.0, kIcon / 2.0 - 0.5);
    cairo_fill(pen.cr());
    pen.color(kWhite);
    cairo_set_line_width(pen.cr(), 2);
    cairo_set_line_cap(pen.cr(), CAIRO_LINE_CAP_ROUND);
    return s;
}

// A pencil: the edit button.
Surface Pencil(Face face)
{
    Surface s = Face20(face);
    Pen pen(s);
    pen.color(kWhite);
    cairo_set_line_width(pen.cr(), 2.4);
    cairo_move_to(pen.cr(), 6, 14);
    cairo_line_to(pen.cr(), 13.5, 6.5);
    cairo_stroke(pen.cr());
    cairo_move_to(pen.cr(), 5, 15);
    cairo_line_to(pen.cr(), 5.5, 12.5);
    cairo_line_to(pen.cr(), 7.5, 14.5);
    cairo_close_path(pen.cr());
    cairo_fill(pen.cr());
    return s;
}

// A tick: the edit button while editing (apply the name).
Surface Tick(Face face)
{
    Surface s = Face20(face);
    Pen pen(s);
    pen.color(kWhite);
    cairo_set_line_width(pen.cr(), 2.2);
    cairo_move_to(pen.cr(), 5.5, 10.5);
    cairo_line_to(pen.cr(), 8.5, 13.5);
    cairo_line_to(pen.cr(), 14.5, 6.5);
    cairo_stroke(pen.cr());
    return s;
}

// A cross: cancel the edit.
Surface Cross(Face face)
{
    Surface s(kIcon, kIcon);
    Pen pen(s);
    pen.color(face == Face::Pressed ? kRed : face == Face::Hover ? Color{232, 96, 86, 255} : kDisabledGray);
    pen.circle(kIcon / 2.0, kIcon / 2.0, kIcon / 2.0 - 0.5);
    cairo_fill(pen.cr());
    pen.color(kWhite);
    cairo_set_line_width(pen.cr(), 2.2);
    cairo_move_to(pen.cr(), 6.5, 6.5);
    cairo_line_to(pen.cr(), 13.5, 13.5);
    cairo_move_to(pen.cr(), 13.5, 6.5);
    cairo_line_to(pen.cr(), 6.5, 13.5);
    cairo_stroke(pen.cr());
    return s;
}

// The remove-cable overlay's picture: a camera, its plug pulled from the
// cable, and Wi-Fi arcs above it.
Surface UnplugCable()
{
    Surface s = Panel(220, 120, kWhite);
    Pen pen(s);
    pen.color(kTextGray);
    pen.roundedRect(20, 40, 70, 50, 10);
    cairo_fill(pen.cr());
    pen.color(kWhite);
    pen.circle(55, 65, 14);
    cairo_fill(pen.cr());
    pen.color(kTitleBlue);
    pen.circle(55, 65, 8);
    cairo_fill(pen.cr());
    // The plug, pulled away to the right, and its cable.
    pen.color(kTextGray);
    cairo_rectangle(pen.cr(), 90, 58, 14, 14);
    cairo_fill(pen.cr());
    cairo_rectangle(pen.cr(), 130, 56, 22, 18);
    cairo_fill(pen.cr());
    cairo_set_line_width(pen.cr(), 5);
    cairo_move_to(pen.cr(), 152, 65);
    cairo_curve_to(pen.cr(), 180, 65, 175, 100, 205, 100);
    cairo_stroke(pen.cr());
    pen.color(kRed);
    cairo_set_line_width(pen.cr(), 3);
    cairo_move_to(pen.cr(), 111, 55);
    cairo_line_to(pen.cr(), 123, 75);
    cairo_move_to(pen.cr(), 123, 55);
    cairo_line_to(pen.cr(), 111, 75);
    cairo_stroke(pen.cr());
    // Wi-Fi arcs over the camera.
    pen.color(kTitleBlue);
    cairo_set_line_width(pen.cr(), 4);
    for (int i = 1; i <= 3; ++i) {
        cairo_new_sub_path(pen.cr());
        cairo_arc(pen.cr(), 55, 36, 8.0 * i, 3.9, 5.5);
        cairo_stroke(pen.cr());
    }
    return s;
}

} // namespace

CORVEX_MAC_PICTURES(final) {
    out.add("Checkbox Checked", CheckBox(16, true));
    out.add("Checkbox Unchecked", CheckBox(16, false));
    out.add("Edit In", Pencil(Face::Hover));
    out.add("Edit Out", Pencil(Face::Normal));
    out.add("Edit On", Pencil(Face::Pressed));
    out.add("OK In", Tick(Face::Hover));
    out.add("OK Out", Tick(Face::Normal));
    out.add("OK Pressed", Tick(Face::Pressed));
    out.add("Cross In", Cross(Face::Hover));
    out.add("Cross Out", Cross(Face::Normal));
    out.add("Cross Press", Cross(Face::Pressed));
    out.add("Unplug Cable", UnplugCable());
}
