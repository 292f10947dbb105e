// The SDL display tests' windows: 240 x 140 at (x, y), shown at once.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display.h"

namespace corvex::display::testing {

inline std::unique_ptr<Window> ShowWindow(Display &display, const std::string &title, int x, int y, WindowKind kind,
                                          WindowId owner = 0, bool modal = false) {
    WindowOptions o;
    o.x = x, o.y = y, o.width = 240, o.height = 140, o.title = title, o.kind = kind, o.owner = owner;
    o.modal = modal;
    auto w = display.CreateWindow(o);
    w->Show(true);
    return w;
}

} // namespace corvex::display::testing
