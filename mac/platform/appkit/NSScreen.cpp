#include "mac/platform/appkit/NSScreen.h"

#include "platform/display/display.h"

namespace {

std::vector<NSScreenRef> &Installed() {
    static std::vector<NSScreenRef> screens;
    return screens;
}

} // namespace

std::vector<NSScreenRef> NSScreen::screens() {
    if (!Installed().empty()) return Installed();
    // The display's screen: AppKit's global coordinates start at its bottom
    // left; the usable part is the visible frame.
    auto &display = corvex::display::Display::Get();
    corvex::gfx::Rect s = display.ScreenBounds();
    corvex::gfx::Rect u = display.UsableBounds();
    NSRect frame = NSMakeRect(0, 0, s.width, s.height);
    NSRect visible = NSMakeRect(u.x - s.x, (s.y + s.height) - (u.y + u.height), u.width, u.height);
    return {std::make_shared<NSScreen>(frame, visible)};
}

NSScreenRef NSScreen::mainScreen() {
    auto all = screens();
    return all.empty() ? nullptr : all.front();
}

void NSScreen::setScreens(std::vector<NSScreenRef> screens) { Installed() = std::move(screens); }
