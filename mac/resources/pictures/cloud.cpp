// Pictures of the cloud account page, the terms window and the camera-name
// and cloud-registering pages.
#include <cmath>
#include <cstdint>
#include <string>

#include "mac/resources/tool/pictures.h"

using namespace corvex::macres;

namespace {

// A whole-page background of a status page with its line of text.
Surface CloudStatusBackground(std::string_view title, Color accent)
{
    Surface s = Panel(640, 460, kWhite);
    Label(s, {40, 20, 560, 40}, title, 22, accent, 600);
    return s;
}

// One frame of the cloud-registering page's spinner: twelve spokes round the
// middle, the one at the lead darkest and those behind it fading.
Surface SpinnerFrame(int size, int lead)
{
    Surface s(size, size);
    Pen pen(s);
    cairo_set_line_width(pen.cr(), size / 10.0);
    cairo_set_line_cap(pen.cr(), CAIRO_LINE_CAP_ROUND);
    const double c = size / 2.0, inner = size * 0.22, outer = size * 0.44;
    for (int spoke = 0; spoke < 12; ++spoke) {
        const int behind = (lead - spoke + 12) % 12;
        const double angle = spoke * 3.14159265358979 / 6;
        Color colour = kTitleBlue;
        colour.a = static_cast<std::uint8_t>(255 - behind * 18);
        pen.color(colour);
        cairo_move_to(pen.cr(), c + inner * std::sin(angle), c - inner * std::cos(angle));
        cairo_line_to(pen.cr(), c + outer * std::sin(angle), c - outer * std::cos(angle));
        cairo_stroke(pen.cr());
    }
    return s;
}

} // namespace

CORVEX_MAC_PICTURES(cloud) {
    // The cloud account page's radios use the "Radio" pair of the camera
    // rows, its terms check box the "Checkbox" pair of the final pages.

    // Backgrounds of the cloud-registering page.
    out.add("Registering", CloudStatusBackground("Registering your camera...", kTitleBlue));
    out.add("Registration failed_1", CloudStatusBackground("Registration failed: check your account", kRed));
    out.add("Registration failed_2", CloudStatusBackground("Registration failed: the camera is already bound", kRed));
    // Its spinner, one turn in twelve frames.
    for (int i = 1; i <= 12; ++i) out.add("Registering Spin_" + std::to_string(i), SpinnerFrame(32, i - 1));
}
