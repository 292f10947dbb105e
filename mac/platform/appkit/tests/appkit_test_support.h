// Shared by the AppKit layer's tests: one headless display for the process,
// turning the display loop, and reading pixels back.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/appkit/NSWindow.h"
#include "platform/display/headless.h"
#include "platform/loop/loop.h"

namespace appkit_test {

namespace display = corvex::display;
namespace gfx = corvex::gfx;

// The process's headless display, installed before the first window.
inline display::HeadlessDisplay &Headless() {
    static display::HeadlessDisplay *headless = [] {
        auto d = std::make_unique<display::HeadlessDisplay>(gfx::Size{1280, 800});
        auto *raw = d.get();
        display::Display::Install(std::move(d));
        NSApplication::sharedApplication()->finishLaunching();
        return raw;
    }();
    return *headless;
}

// Runs loop turns until what is queued now (injected events, posted work,
// presents) has been handled.
inline void Drain() {
    auto &loop = corvex::loop::Loop::Current();
    for (int i = 0; i < 4; ++i) loop.RunOnce(std::chrono::milliseconds(0));
}

// Turns the loop until the predicate holds (false at the deadline, which
// only ends a hang).
template <class F>
bool RunUntil(F done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    return corvex::loop::Loop::Current().RunUntil(done, corvex::loop::Clock::now() + limit);
}

inline NSWindowRef MakeWindow(NSRect content, NSWindowStyleMask style = NSWindowStyleMaskBorderless) {
    Headless();
    auto w = std::make_shared<NSWindow>(content, style, NSBackingStoreBuffered, NO);
    w->setBackgroundColor(NSColor::whiteColor());
    w->orderFront(nullptr);
    return w;
}

inline gfx::Color Pixel(const NSWindowRef &w, int x, int y) {
    NSApp->presentWindows();
    gfx::Surface s = Headless().Snapshot(static_cast<display::WindowId>(w->windowNumber()));
    return s.Valid() ? s.ColorAt(x, y) : gfx::Color{0, 0, 0, 0};
}

// Injects a mouse event at a point of the window's base coordinates.
inline void Mouse(const NSWindowRef &w, display::EventType type, NSPoint p,
                  display::MouseButton button = display::MouseButton::Left) {
    display::Event e;
    e.type = type;
    e.window = static_cast<display::WindowId>(w->windowNumber());
    w->pixelForPoint(p, e.x, e.y);
    e.button = button;
    Headless().Inject(e);
}

inline void Key(const NSWindowRef &w, display::EventType type, int key, bool repeat = false, unsigned modifiers = 0) {
    display::Event e;
    e.type = type;
    e.window = static_cast<display::WindowId>(w->windowNumber());
    e.key = key;
    e.repeat = repeat;
    e.modifiers = modifiers;
    Headless().Inject(e);
}

inline void Text(const NSWindowRef &w, const std::string &text) {
    display::Event e;
    e.type = display::EventType::Text;
    e.window = static_cast<display::WindowId>(w->windowNumber());
    e.text = text;
    Headless().Inject(e);
}

// The window manager's word (or a drag's): the window's content now starts
// at screen pixel (x, y). The headless display moves its window there first.
inline void Moved(const NSWindowRef &w, int x, int y) {
    display::Event e;
    e.type = display::EventType::Moved;
    e.window = static_cast<display::WindowId>(w->windowNumber());
    e.x = x;
    e.y = y;
    Headless().Inject(e);
}

// Where the display has the window: its screen rectangle in pixels.
inline gfx::Rect OnScreen(const NSWindowRef &w) {
    for (const auto &info : Headless().Windows())
        if (info.id == static_cast<display::WindowId>(w->windowNumber())) return info.rect;
    return {};
}

// A view that fills its bounds with a colour.
class ColorView : public NSView {
public:
    ColorView(NSRect frame, NSColorRef color) : NSView(frame), color_(std::move(color)) {}
    void drawRect(NSRect dirty) override {
        color_->setFill();
        NSRectFill(dirty);
    }

private:
    NSColorRef color_;
};

// A view that writes every event it gets to a log ("name:event"), and
// passes it on unless told to handle it.
class LogView : public NSView {
public:
    LogView(NSRect frame, std::string name, std::vector<std::string> &log) : NSView(frame), name_(std::move(name)), log_(log) {}
    BOOL handles = YES;
    BOOL accepts = NO;
    std::vector<NSEventRef> events;

    BOOL acceptsFirstResponder() override { return accepts; }
#define LOGVIEW_EVENT(method)                          \
    void method(const NSEventRef &e) override {        \
        log_.push_back(name_ + ":" #method);           \
        events.push_back(e);                           \
        if (!handles) NSView::method(e);               \
    }
    LOGVIEW_EVENT(mouseDown)
    LOGVIEW_EVENT(mouseDragged)
    LOGVIEW_EVENT(mouseUp)
    LOGVIEW_EVENT(mouseMoved)
    LOGVIEW_EVENT(mouseEntered)
    LOGVIEW_EVENT(mouseExited)
    LOGVIEW_EVENT(rightMouseDown)
    LOGVIEW_EVENT(rightMouseUp)
    LOGVIEW_EVENT(scrollWheel)
    LOGVIEW_EVENT(keyDown)
    LOGVIEW_EVENT(keyUp)
    LOGVIEW_EVENT(flagsChanged)
#undef LOGVIEW_EVENT

private:
    std::string name_;
    std::vector<std::string> &log_;
};

} // namespace appkit_test
