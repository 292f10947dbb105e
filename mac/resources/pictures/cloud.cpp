// Pictures of the cloud account page, the terms window and the camera-name
// and cloud-registering pages.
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

} // namespace

CORVEX_MAC_PICTURES(cloud) {
    // The cloud account page's radios use the "Radio" pair of the camera
    // rows, its terms check box the "Checkbox" pair of the final pages.

    // Backgrounds of the cloud-registering page.
    out.add("Registering", CloudStatusBackground("Registering your camera...", kTitleBlue));
    out.add("Registration failed_1", CloudStatusBackground("Registration failed: check your account", kRed));
    out.add("Registration failed_2", CloudStatusBackground("Registration failed: the camera is already bound", kRed));
}
