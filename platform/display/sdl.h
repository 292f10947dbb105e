// The real-window display over SDL2 (see display.h).
#pragma once

#include <memory>

#include "platform/display/display.h"

namespace corvex::display {

// Starts SDL's video system; null when it cannot (no desktop).
std::unique_ptr<Display> MakeSdlDisplay();

} // namespace corvex::display
