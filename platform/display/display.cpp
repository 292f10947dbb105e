#include "platform/display/display.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/display/headless.h"
#include "platform/display/sdl.h"

namespace corvex::display {

namespace {
std::mutex g_mutex;
std::unique_ptr<Display> g_display;
} // namespace

std::unique_ptr<Display> Display::Make(const std::string &name) {
    std::string choice = name;
    if (choice.empty()) {
        const char *env = std::getenv("CORVEX_DISPLAY");
        if (env && *env) {
            choice = env;
        } else {
            const char *x11 = std::getenv("DISPLAY");
            const char *wayland = std::getenv("WAYLAND_DISPLAY");
            choice = (x11 && *x11) || (wayland && *wayland) ? "sdl" : "headless";
        }
    }
    if (choice == "sdl") {
        if (auto d = MakeSdlDisplay()) return d;
    }
    return std::make_unique<HeadlessDisplay>();
}

Display &Display::Get() {
    std::lock_guard lock(g_mutex);
    if (!g_display) g_display = Make("");
    return *g_display;
}

void Display::Install(std::unique_ptr<Display> display) {
    std::lock_guard lock(g_mutex);
    g_display = std::move(display);
}

} // namespace corvex::display
