// The X server's own picture of its screen: what a real window looks like on
// the desktop, for screenshots and real-window tests. Kept apart from the
// display header so that X11's names stay out of the layers.
#pragma once

#include <chrono>

#include "platform/gfx/surface.h"

namespace corvex::display {

// A rectangle of the X screen, cut to the screen; an invalid surface without
// an X server or when nothing of the rectangle is on the screen.
gfx::Surface GrabScreenRect(int x, int y, int width, int height);
// The whole X screen.
gfx::Surface GrabScreen();

// The X server draws what a window presented in its own time. Grabs the
// rectangle where a window with the picture `presented` lies (top left at x,
// y) until every opaque pixel of the picture is on the screen or the deadline
// passes; returns the last grab, and whether it matched in `shown`.
gfx::Surface GrabScreenOnceShown(const gfx::Surface &presented, int x, int y,
                                 std::chrono::steady_clock::time_point deadline, bool *shown = nullptr);

} // namespace corvex::display
