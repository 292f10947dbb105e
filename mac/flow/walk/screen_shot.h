// The walk's screenshots: the headless display's picture of the main window,
// or, in a real window, what the X server shows (the whole screen).
#pragma once

#include <string>

#include "platform/display/headless.h"

namespace corvex::macwalk {

bool SaveScreenShot(display::HeadlessDisplay *headless, const std::string &path);

} // namespace corvex::macwalk
