/*
 * Chooses and holds the process's display backend. Make falls back to headless whenever SDL is not
 * chosen or fails. Open and OpenWindow instead return null and fill `missing` with a one-line
 * reason. Get creates one global display on first use; Install replaces it, and
 * PostSessionEndToInstalled reaches it under the same mutex, so it cannot be swapped mid-call.
 */
#include "platform/display/display.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/display/headless.h"
#include "platform/display/sdl.h"

namespace corvex::display {

namespace {
// Guards g_display in Get, Install and PostSessionEndToInstalled.
std::mutex g_mutex;
std::unique_ptr<Display> g_display;

// An unset variable and an empty one both give "", so callers treat them alike.
std::string Env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::unique_ptr<Display> Display::Make(const std::string &name) {
    std::string choice = name.empty() ? Env("CORVEX_DISPLAY") : name;
    // For example, with no name, CORVEX_DISPLAY unset and DISPLAY ":0", the choice is "sdl". Any
    // other choice, including an unknown name, ends at headless.
    if (choice.empty()) choice = Env("DISPLAY").empty() ? "headless" : "sdl";
    if (choice == "sdl") {
        if (auto d = MakeSdlDisplay()) return d;
    }
    return std::make_unique<HeadlessDisplay>();
}

std::unique_ptr<Display> Display::Open(std::string &missing) {
    missing.clear();
    const std::string choice = Env("CORVEX_DISPLAY");
    if (choice == "headless") return std::make_unique<HeadlessDisplay>();
    // Only an empty value or "sdl" goes on to try the real window.
    if (!choice.empty() && choice != "sdl") {
        missing = "CORVEX_DISPLAY=" + choice + " names no display (headless or sdl)";
        return nullptr;
    }
    auto display = OpenWindow(missing);
    // The headless hint is added only when neither an X nor a Wayland session is visible.
    if (!display && Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty())
        missing += " (CORVEX_DISPLAY=headless runs without a window)";
    return display;
}

std::unique_ptr<Display> Display::OpenWindow(std::string &missing) {
    missing.clear();
    const std::string x11 = Env("DISPLAY");
    if (x11.empty()) {
        missing = "no X display: DISPLAY is not set";
        if (!Env("WAYLAND_DISPLAY").empty()) missing += " (the window is an X11 window: XWayland sets DISPLAY)";
        return nullptr;
    }
    if (auto d = MakeSdlDisplay()) return d;
    missing = "the X display \"" + x11 + "\" cannot be reached";
    return nullptr;
}

Display &Display::Get() {
    std::lock_guard lock(g_mutex);
    // The returned reference stays valid only until Install replaces the display.
    if (!g_display) g_display = Make("");
    return *g_display;
}

void Display::Install(std::unique_ptr<Display> display) {
    std::lock_guard lock(g_mutex);
    g_display = std::move(display);
}

bool Display::PostSessionEndToInstalled() {
    std::lock_guard lock(g_mutex);
    // Short-circuits when nothing is installed, so a missing display gives false rather than a
    // call through null.
    return g_display && g_display->PostSessionEnd();
}

} // namespace corvex::display
