// The X server's own picture of a rectangle of the screen (a real window's
// screenshot); an invalid surface without an X server.
#pragma once

#include "platform/gfx/surface.h"

corvex::gfx::Surface GrabScreenRect(int x, int y, int width, int height);
