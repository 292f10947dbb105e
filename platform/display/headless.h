// The headless display: windows live in memory only. Tests inject input
// (from any thread), wait for the program to react, and read back what each
// window presented last.
//
// Like a desktop, it tells a window when the mouse comes over it and when it
// leaves: when the program takes a mouse event for another window than the
// last one, a MouseLeave for the old window and a MouseEnter for the new one
// come first. Injected MouseEnter and MouseLeave events count as crossings
// too. An injected Moved event moves its window there, as a window manager's
// move does, before the program hears of it.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/display/display.h"

namespace corvex::display {

struct HeadlessWindowInfo {
    WindowId id = 0;
    std::string title;
    gfx::Rect rect;  // screen position and size
    bool visible = false;
    bool minimized = false;
    bool shaped = false;
    bool captured = false;
    Cursor cursor = Cursor::Arrow;
    int presents = 0;  // how often it presented
    WindowKind kind = WindowKind::Normal;
    WindowId owner = 0;
    double opacity = 1.0;
    bool modal = false;  // see Window::SetOwner
};

class HeadlessDisplay final : public Display {
public:
    explicit HeadlessDisplay(gfx::Size screen = {1280, 800});
    ~HeadlessDisplay() override;

    std::string Name() const override { return "headless"; }
    std::unique_ptr<Window> CreateWindow(const WindowOptions &options) override;
    bool WaitEvent(Event &event, int timeoutMs) override;
    void Wake() override;
    bool InjectFence(std::uint64_t token) override;
    bool PostSessionEnd() override;
    gfx::Size ScreenSize() const override;  // the usable bounds' size
    gfx::Rect ScreenBounds() const override;
    gfx::Rect UsableBounds() const override;
    gfx::Point CursorPosition() const override;
    bool ManagesWindows() const override;  // true unless a test said otherwise

    // Test hooks, safe from any thread.
    // Queues an input event. For mouse events x/y are window-relative;
    // screen coordinates and the cursor position follow from the window's
    // position; the cursor moves when the program takes the event. A mouse
    // event to window 0 goes to the topmost visible window
    // under (screenX, screenY).
    void Inject(Event event);
    std::vector<HeadlessWindowInfo> Windows() const;
    // A copy of what the window presented last, with the pixels outside its
    // shape made transparent; invalid for an unknown window.
    gfx::Surface Snapshot(WindowId id) const;
    // The whole screen: grey background, the visible windows in stacking
    // order, each blended with its opacity.
    gfx::Surface Screenshot() const;
    // A screen at (0, 0) of the size, all of it usable.
    void SetScreenSize(gfx::Size size);
    // A screen anywhere on the desktop, with panels taking part of it.
    void SetScreenBounds(gfx::Rect screen, gfx::Rect usable);
    // Whether the display stands for a desktop with a window manager (the
    // default) or for one without: see Display::ManagesWindows.
    void SetManagesWindows(bool managed);

private:
    friend class HeadlessWindow;
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace corvex::display
