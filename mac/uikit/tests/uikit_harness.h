// Shared pieces of the kit's tests: a headless display, windows of a given
// content size, events made by hand, a delegate that says which ZovView
// handlers it has, and a stand-in for the hub that pages report to.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSScreen.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/platform/dispatch.h"
#include "mac/uikit/QVViewController.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/gfx/paint.h"
#include "platform/loop/loop.h"

namespace uikit_test {

// The kit's tests draw into memory only.
inline void UseHeadlessDisplay()
{
    static const bool once = [] {
        setenv("CORVEX_DISPLAY", "headless", 1);
        corvex::display::Display::Install(std::make_unique<corvex::display::HeadlessDisplay>(corvex::gfx::Size{1280, 800}));
        NSApplication::sharedApplication()->finishLaunching();
        return true;
    }();
    (void)once;
}

inline corvex::display::HeadlessDisplay &Headless()
{
    UseHeadlessDisplay();
    return dynamic_cast<corvex::display::HeadlessDisplay &>(corvex::display::Display::Get());
}

// Injects an input event into the display at a point of the window's base
// coordinates; the application takes it like a user's.
inline void Inject(const NSWindowRef &window, corvex::display::EventType type, NSPoint p = {}, int key = 0,
                   std::string text = {})
{
    corvex::display::Event e;
    e.type = type;
    e.window = static_cast<corvex::display::WindowId>(window->windowNumber());
    window->pixelForPoint(p, e.x, e.y);
    e.button = corvex::display::MouseButton::Left;
    e.key = key;
    e.text = std::move(text);
    if (type == corvex::display::EventType::MouseDown) e.modifiers = corvex::display::kLeftButton;
    Headless().Inject(e);
}

// One screen with the given frame and visible frame.
inline void SetScreen(NSRect frame, NSRect visible)
{
    NSScreen::setScreens({std::make_shared<NSScreen>(frame, visible)});
}

template <class W = NSWindow>
std::shared_ptr<W> MakeWindow(NSRect contentRect, NSWindowStyleMask style = NSWindowStyleMaskBorderless)
{
    UseHeadlessDisplay();
    auto window = std::make_shared<W>(contentRect, style, NSBackingStoreBuffered, NO);
    window->setContentView(std::make_shared<NSView>(NSMakeRect(0, 0, contentRect.size.width, contentRect.size.height)));
    return window;
}

inline NSEventRef Mouse(NSEventType type, const NSWindowRef &window, NSPoint location)
{
    NSEvent::Desc d;
    d.type = type;
    d.location = location;
    d.window = window;
    d.clickCount = 1;
    if (type == NSEventTypeRightMouseDown || type == NSEventTypeRightMouseUp || type == NSEventTypeRightMouseDragged)
        d.buttonNumber = 1;
    if (type == NSEventTypeOtherMouseDown || type == NSEventTypeOtherMouseUp || type == NSEventTypeOtherMouseDragged)
        d.buttonNumber = 2;
    return NSEvent::make(d);
}

inline NSEventRef Key(NSEventType type, const NSWindowRef &window, const NSString &characters, BOOL repeat = NO)
{
    NSEvent::Desc d;
    d.type = type;
    d.window = window;
    d.characters = characters;
    d.charactersIgnoringModifiers = characters;
    d.isARepeat = repeat;
    return NSEvent::make(d);
}

inline NSString Char(unichar c)
{
    return NSString(std::u16string(1, c));
}

// Turns the calling thread's run loop until the predicate holds; false at
// the deadline, which only ends a hang. A state that another thread changes
// wakes no loop, so the predicate is also checked every few milliseconds.
template <class P>
bool Spin(P done, double seconds = 30)
{
    const auto deadline = corvex::loop::Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    auto &loop = corvex::loop::Loop::Current();
    while (!done()) {
        if (corvex::loop::Clock::now() >= deadline) return false;
        // One turn each time, however long the predicate takes.
        loop.RunOnce(std::chrono::milliseconds(5));
    }
    return true;
}

// Turns the calling thread's run loop (the main thread's) until a task handed
// to the main queue now has run: then so has everything queued before it.
// false at the deadline.
[[nodiscard]] inline bool DrainMainQueue(double seconds = 30)
{
    const auto ran = std::make_shared<bool>(false);
    dispatch_async(dispatch_get_main_queue(), [ran] { *ran = true; });
    return Spin([&] { return *ran; }, seconds);
}

// A picture of one colour.
inline NSImageRef Solid(corvex::gfx::Color color, int width = 20, int height = 10)
{
    corvex::gfx::Surface s(width, height);
    corvex::gfx::Fill(corvex::gfx::Canvas::Of(s), s.Bounds(), color);
    return std::make_shared<NSImage>(std::move(s));
}

// A holder of actions that counts them.
class ActionCounter : public NSObject {
public:
    int count = 0;
    std::shared_ptr<NSObject> lastSender;
    std::thread::id thread;
    BOOL respondsToSelector(SEL sel) const override { return sel == SEL("clicked:") || NSObject::respondsToSelector(sel); }
    BOOL performSelectorWithObject(SEL sel, const std::shared_ptr<NSObject> &sender) override
    {
        if (sel != SEL("clicked:")) return NO;
        ++count;
        lastSender = sender;
        thread = std::this_thread::get_id();
        return YES;
    }
};

// A view that records what reaches it (the events its subviews passed on).
class RecordingView : public NSView {
public:
    using NSView::NSView;
    std::vector<NSEventType> seen;
    void mouseDown(const NSEventRef &e) override { seen.push_back(e->type()); }
    void mouseUp(const NSEventRef &e) override { seen.push_back(e->type()); }
    void mouseDragged(const NSEventRef &e) override { seen.push_back(e->type()); }
    void rightMouseDragged(const NSEventRef &e) override { seen.push_back(e->type()); }
    void keyDown(const NSEventRef &e) override { seen.push_back(e->type()); }
    void keyUp(const NSEventRef &e) override { seen.push_back(e->type()); }
    void scrollWheel(const NSEventRef &e) override { seen.push_back(e->type()); }
};

// A stand-in for the hub a page reports to: keeps every message in order
// and hands each to Answer, where a test's hub gives the page what the real
// hub would.
class RecordingHub : public NSObject, public QVViewControllerDelegate {
public:
    std::vector<std::string> messages;

    BOOL respondsToSelector(SEL sel) const override
    {
        return sel == SEL("informToSuperviewWithMessage:fromSender:") || NSObject::respondsToSelector(sel);
    }
    void informToSuperviewWithMessageFromSender(const NSString &message, const std::shared_ptr<NSObject> &sender) override
    {
        const std::string m = message.UTF8String();
        messages.push_back(m);
        Answer(m, sender);
    }
    std::size_t Count(const std::string &m) const { return std::count(messages.begin(), messages.end(), m); }
    bool Got(const std::string &m) const { return Count(m) > 0; }

protected:
    virtual void Answer(const std::string &, const std::shared_ptr<NSObject> &) {}
};

} // namespace uikit_test
