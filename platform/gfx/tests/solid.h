// A surface of one colour, for the gfx tests.
#pragma once

#include "platform/gfx/paint.h"

inline corvex::gfx::Surface Solid(int w, int h, corvex::gfx::Color c) {
    corvex::gfx::Surface s(w, h);
    corvex::gfx::Fill(corvex::gfx::Canvas::Of(s), s.Bounds(), c);
    return s;
}
