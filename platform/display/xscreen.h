// The X server's own picture of its screen: what a real window looks like on
// the desktop, for screenshots and real-window tests. Kept apart from the
// display header so that X11's names stay out of the layers.
#pragma once

#include "platform/gfx/surface.h"

namespace corvex::display {

// A rectangle of the X screen, cut to the screen; an invalid surface without
// an X server or when nothing of the rectangle is on the screen.
gfx::Surface GrabScreenRect(int x, int y, int width, int height);
// The whole X screen.
gfx::Surface GrabScreen();

} // namespace corvex::display
