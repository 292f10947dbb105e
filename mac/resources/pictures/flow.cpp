// Pictures of the setup pages: welcome, hardware, search, camera rows, login, connection.
#include <cmath>
#include <string>

#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

namespace {

// Alternating backgrounds of the camera table's rows, used by "Table Item Odd" and "Table Item
// Even".
constexpr Color kRowOdd{246, 248, 250, 255};
constexpr Color kRowEven{234, 239, 244, 255};
// Background of every status page drawn by StatusBackground.
constexpr Color kPaper{250, 251, 252, 255};
constexpr Color kDark{70, 76, 84, 255};
// Orange used for the network cable in the hardware picture and for the MAC line of the MAC tip.
constexpr Color kCable{243, 152, 0, 255};

// A small camera: a rounded body with a lens.
void DrawCamera(Pen &pen, double x, double y, double w, double h, Color body) {
    // The corner radius is a quarter of the height. The lens is a white disc of 0.32 h with a dark
    // centre of 0.18 h, so a 14-high camera gets radii 4.48 and 2.52.
    pen.roundedRect(x, y, w, h, h * 0.25);
    pen.color(body);
    cairo_fill(pen.cr());
    pen.circle(x + w / 2, y + h / 2, h * 0.32);
    pen.color(kWhite);
    cairo_fill(pen.cr());
    pen.circle(x + w / 2, y + h / 2, h * 0.18);
    pen.color(kDark);
    cairo_fill(pen.cr());
}

// A router: a flat box with two aerials and lights.
void DrawRouter(Pen &pen, double x, double y, double w, double h) {
    // The two aerials are stroked first, leaning outwards from the body's top edge up 0.9 h, so
    // the body filled next covers their base.
    cairo_set_line_width(pen.cr(), 3);
    pen.color(kDark);
    cairo_move_to(pen.cr(), x + w * 0.2, y);
    cairo_line_to(pen.cr(), x + w * 0.15, y - h * 0.9);
    cairo_move_to(pen.cr(), x + w * 0.8, y);
    cairo_line_to(pen.cr(), x + w * 0.85, y - h * 0.9);
    cairo_stroke(pen.cr());
    pen.roundedRect(x, y, w, h, 6);
    cairo_fill(pen.cr());
    // Four lights sit at 25%, 40%, 55% and 70% of the width; the first is green and the rest hover
    // blue. The pen keeps the last light's colour afterwards, so callers set a colour before
    // drawing more.
    for (int i = 0; i < 4; ++i) {
        pen.circle(x + w * (0.25 + 0.15 * i), y + h / 2, 3);
        pen.color(i == 0 ? kGreen : kBlueHover);
        cairo_fill(pen.cr());
    }
}

// A round mark: a tick (ok) or a cross, drawn up to a fraction of its strokes.
Surface Mark(int size, bool ok, double progress) {
    Surface s(size, size);
    Pen pen(s);
    // A ring radius of size/2 − 2 keeps the 3-wide stroke inside the picture: for size 64 the
    // radius is 30 and the stroke reaches out to 31.5.
    pen.circle(size / 2.0, size / 2.0, size / 2.0 - 2);
    pen.color(ok ? kGreen : kRed);
    cairo_set_line_width(pen.cr(), 3);
    cairo_stroke(pen.cr());
    pen.color(ok ? kGreen : kRed);
    cairo_set_line_width(pen.cr(), 5);
    cairo_set_line_cap(pen.cr(), CAIRO_LINE_CAP_ROUND);
    if (ok) {
        // The tick's two strokes, drawn in order.
        double ax = size * 0.28, ay = size * 0.52, bx = size * 0.44, by = size * 0.68, cx = size * 0.74, cy = size * 0.34;
        // progress runs from 0 to 1. Its first half draws the first stroke and its second half the
        // second. With 8 frames, frame 3 (0.375) gives first 0.75 and second 0, three quarters of
        // the short stroke; frame 6 (0.75) gives first 1 and second 0.5.
        double first = std::min(progress * 2, 1.0), second = std::max(0.0, progress * 2 - 1);
        cairo_move_to(pen.cr(), ax, ay);
        cairo_line_to(pen.cr(), ax + (bx - ax) * first, ay + (by - ay) * first);
        // The tick's second stroke continues from point b in the same path, so the two strokes
        // meet as one line.
        if (second > 0) cairo_line_to(pen.cr(), bx + (cx - bx) * second, by + (cy - by) * second);
    } else {
        double lo = size * 0.32, hi = size * 0.68;
        double first = std::min(progress * 2, 1.0), second = std::max(0.0, progress * 2 - 1);
        cairo_move_to(pen.cr(), lo, lo);
        cairo_line_to(pen.cr(), lo + (hi - lo) * first, lo + (hi - lo) * first);
        if (second > 0) {
            // The cross's second stroke needs a new move to the other top corner, because it does
            // not touch the first.
            cairo_move_to(pen.cr(), hi, lo);
            cairo_line_to(pen.cr(), hi - (hi - lo) * second, lo + (hi - lo) * second);
        }
    }
    cairo_stroke(pen.cr());
    return s;
}

// A status page's background: a wide panel with its title.
Surface StatusBackground(std::string_view title, Color accent) {
    Surface s = Panel(640, 460, kPaper);
    // The title is set in a 560-wide box starting at x 40, at 22 pixels and weight 600, in the
    // page's accent colour.
    Label(s, {40, 20, 560, 40}, title, 22, accent, 600);
    return s;
}

} // namespace

CORVEX_MAC_PICTURES(flow) {
    // Camera rows.
    out.add("Radio Checked", CheckBox(16, true, true));
    out.add("Radio Unchecked", CheckBox(16, false, true));
    // Rows are as wide as the empty table picture below, 546 pixels.
    out.add("Table Item Odd", Panel(546, 32, kRowOdd));
    out.add("Table Item Even", Panel(546, 32, kRowEven));
    {
        Surface s(24, 24);
        Pen pen(s);
        DrawCamera(pen, 1, 5, 22, 14, kBlue);
        // A green dot on the camera's top-right corner is all that sets this icon apart from
        // "Camera Free", which is the same body in gray.
        pen.circle(19, 6, 5);
        pen.color(kGreen);
        cairo_fill(pen.cr());
        out.add("Camera Registed", std::move(s));
    }
    {
        Surface s(24, 24);
        Pen pen(s);
        DrawCamera(pen, 1, 5, 22, 14, kDisabledGray);
        out.add("Camera Free", std::move(s));
    }

    // Welcome page: a camera beside a router.
    {
        Surface s(300, 170);
        Pen pen(s);
        DrawCamera(pen, 20, 50, 110, 80, kBlue);
        DrawRouter(pen, 180, 95, 100, 36);
        out.add("Welcome Picture", std::move(s));
    }
    // Hardware connection: camera, cable, router, and the power plug.
    {
        Surface s(460, 200);
        Pen pen(s);
        DrawCamera(pen, 20, 60, 120, 80, kBlue);
        DrawRouter(pen, 320, 110, 120, 40);
        // The cable leaves the camera's right edge (x 140) and enters the router's left edge (x
        // 320) at y 130, inside the router body, which runs from 110 to 150.
        cairo_set_line_width(pen.cr(), 5);
        pen.color(kCable);
        cairo_move_to(pen.cr(), 140, 120);
        cairo_curve_to(pen.cr(), 200, 190, 260, 60, 320, 130);
        cairo_stroke(pen.cr());
        pen.color(kDark);
        cairo_set_line_width(pen.cr(), 3);
        // A short dark line drops from the bottom centre of the camera body (x 80, y 140) to y
        // 185.
        cairo_move_to(pen.cr(), 80, 140);
        cairo_line_to(pen.cr(), 80, 185);
        cairo_stroke(pen.cr());
        Label(s, {150, 160, 160, 24}, "Network cable", 13, kDark);
        out.add("Hardware Connection", std::move(s));
    }
    // Where the MAC address is printed: the camera's label.
    {
        Surface s = Panel(150, 70, kWhite, 6, kLineGray);
        // Three left-aligned lines, 20 pixels apart, sit inside the 150×70 label with an 8-pixel
        // margin.
        Label(s, {8, 6, 134, 18}, "MODEL  KX310", 11, kDark, 400, corvex::gfx::HAlign::Left);
        Label(s, {8, 26, 134, 18}, "MAC  02C0C612010A", 11, kCable, 700, corvex::gfx::HAlign::Left);
        Label(s, {8, 46, 134, 18}, "||| |||| || |||| |", 12, kDark, 400, corvex::gfx::HAlign::Left);
        out.add("MAC Tip", std::move(s));
    }
    // The empty camera table behind the rows.
    {
        Surface s = Panel(546, 96, kWhite, 0, kLineGray);
        out.add("Table Empty", std::move(s));
    }

    // Buttons of the status pages.
    for (auto [stem, title] : {std::pair{"next", "Next"}, std::pair{"back", "Back"}}) {
        // This makes next_out, next_in, next_press, back_out, back_in and back_press. The
        // std::string lets the + below concatenate, which two char pointers cannot.
        std::string base = stem;
        out.add(base + "_out", PushButton(100, 32, title, Face::Normal));
        out.add(base + "_in", PushButton(100, 32, title, Face::Hover));
        out.add(base + "_press", PushButton(100, 32, title, Face::Pressed));
    }
    // Retry's names use other suffixes: _n, _on and _p.
    out.add("retry_n", PushButton(100, 32, "Retry", Face::Normal));
    out.add("retry_on", PushButton(100, 32, "Retry", Face::Hover));
    out.add("retry_p", PushButton(100, 32, "Retry", Face::Pressed));

    // The animated tick (8 frames) and cross (11 frames).
    for (int i = 1; i <= 8; ++i) out.add("duigou_" + std::to_string(i), Mark(64, true, i / 8.0));
    // Both counts start at 1, so no frame is empty and each last frame (i/8 or i/11 equal to 1) is
    // the complete mark.
    for (int i = 1; i <= 11; ++i) out.add("X_" + std::to_string(i), Mark(64, false, i / 11.0));

    // Backgrounds of the Wi-Fi setting and cloud-connecting pages.
    out.add("Saving wireless information", StatusBackground("Saving wireless information...", kTitleBlue));
    out.add("Wireless information saved", StatusBackground("Wireless information saved", kGreen));
    out.add("Invalid Password", StatusBackground("Invalid password", kRed));
    out.add("Connecting to  VELMORA Merivane", StatusBackground("Connecting to VELMORA Merivane...", kTitleBlue));
    out.add("Internet connection confirmed", StatusBackground("Internet connection confirmed", kGreen));
    out.add("Internet connection failed", StatusBackground("Internet connection failed", kRed));
}
