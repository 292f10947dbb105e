/*
 * Builds input events from a description and keeps the application-wide record of the mouse
 * position, held buttons and modifier flags that the static getters read back. NSEvent::make and
 * the two AppKit-style factories all fill a Desc and hand it to the constructor, which fills in a
 * missing timestamp and the window number. Local monitors live in one shared list in the order
 * they were added. ApplyLocalMonitors passes an event through them newest first, and each handler
 * may replace the event or swallow it. removeMonitor both drops a monitor from the list and flags
 * it, so a walk already under way skips it.
 */
#include "mac/platform/appkit/NSEvent.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"

namespace {

// The application's record of the mouse and the modifier keys.
NSPoint gMouseLocation;
NSUInteger gPressedButtons = 0;
NSEventModifierFlags gModifierFlags = 0;

// A local monitor: its mask and handler, until it is removed.
class LocalMonitor : public NSObject {
public:
    LocalMonitor(NSEventMask mask, NSEvent::LocalMonitorHandler handler) : mask(mask), handler(std::move(handler)) {}
    const char *className() const override { return "_NSLocalEventMonitor"; }
    NSEventMask mask;
    NSEvent::LocalMonitorHandler handler;
    bool removed = false;
};

// The monitors, in the order they were added.
std::vector<std::shared_ptr<LocalMonitor>> &Monitors() {
    static std::vector<std::shared_ptr<LocalMonitor>> monitors;
    return monitors;
}

} // namespace

namespace corvex::appkit {

// Only stores the values; mouseLocation and pressedMouseButtons hand them back until the next
// call.
void RecordMouse(NSPoint screenLocation, NSUInteger pressedButtons) {
    gMouseLocation = screenLocation;
    gPressedButtons = pressedButtons;
}

void RecordModifiers(NSEventModifierFlags flags) { gModifierFlags = flags; }

// Stops as soon as a handler answers nil and returns that nil. Otherwise each later monitor sees
// the event the previous one returned and filters on that event's type. For a key down (type 10),
// only monitors whose mask has bit 10 set run.
NSEventRef ApplyLocalMonitors(NSEventRef event) {
    // A handler may add or remove monitors: walk a copy, newest first.
    const auto monitors = Monitors();
    for (auto it = monitors.rbegin(); it != monitors.rend() && event; ++it) {
        const auto &m = *it;
        // The removed flag covers a monitor taken out by an earlier handler in this same walk: the
        // copy still holds it, but it must see no further event.
        if (m->removed || !(m->mask & NSEventMaskFromType(event->type()))) continue;
        event = m->handler(event);
    }
    return event;
}

} // namespace corvex::appkit

// An explicit timestamp of 0 or more is kept. A window that is still alive overrides any
// windowNumber given in the Desc.
NSEvent::NSEvent(Desc desc) : d_(std::move(desc)) {
    if (d_.timestamp < 0) d_.timestamp = uptime();
    if (auto w = d_.window.lock()) d_.windowNumber = w->windowNumber();
}

NSEventRef NSEvent::make(Desc desc) { return std::make_shared<NSEvent>(std::move(desc)); }

namespace {

// The window is looked up by number. If that gives a live window, the constructor takes the number
// from it again; otherwise the number passed in stays.
NSEvent::Desc Common(NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval time,
                     NSInteger windowNumber) {
    NSEvent::Desc d;
    d.type = type;
    d.location = location;
    d.modifierFlags = flags;
    d.timestamp = time;
    d.window = NSWindow::windowWithWindowNumber(windowNumber);
    d.windowNumber = windowNumber;
    return d;
}

} // namespace

// The context, event number and pressure are ignored. The button follows from the type alone: the
// right-mouse types give 1, the other-mouse types give 2, and all else, moved events included,
// gives 0.
NSEventRef NSEvent::mouseEventWithTypeLocationModifierFlagsTimestampWindowNumberContextEventNumberClickCountPressure(
    NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval time, NSInteger windowNumber,
    std::nullptr_t, NSInteger, NSInteger clickCount, float) {
    Desc d = Common(type, location, flags, time, windowNumber);
    d.clickCount = clickCount;
    d.buttonNumber = type == NSEventTypeRightMouseDown || type == NSEventTypeRightMouseUp ||
                             type == NSEventTypeRightMouseDragged
                         ? 1
                     : type == NSEventTypeOtherMouseDown || type == NSEventTypeOtherMouseUp ||
                             type == NSEventTypeOtherMouseDragged
                         ? 2
                         : 0;
    return make(std::move(d));
}

NSEventRef
NSEvent::keyEventWithTypeLocationModifierFlagsTimestampWindowNumberContextCharactersCharactersIgnoringModifiersIsARepeatKeyCode(
    NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval time, NSInteger windowNumber,
    std::nullptr_t, const NSString &characters, const NSString &unmodCharacters, BOOL repeat, unsigned short code) {
    Desc d = Common(type, location, flags, time, windowNumber);
    d.characters = characters;
    d.charactersIgnoringModifiers = unmodCharacters;
    d.isARepeat = repeat;
    d.keyCode = code;
    return make(std::move(d));
}

NSWindowRef NSEvent::window() const { return d_.window.lock(); }

NSPoint NSEvent::mouseLocation() { return gMouseLocation; }
NSUInteger NSEvent::pressedMouseButtons() { return gPressedButtons; }
NSEventModifierFlags NSEvent::modifierFlagsNow() { return gModifierFlags; }

std::shared_ptr<NSObject> NSEvent::addLocalMonitorForEventsMatchingMaskHandler(NSEventMask mask,
                                                                               LocalMonitorHandler handler) {
    // An empty handler adds nothing and answers nil, so it can never be called from
    // ApplyLocalMonitors.
    if (!handler) return nullptr;
    auto monitor = std::make_shared<LocalMonitor>(mask, std::move(handler));
    Monitors().push_back(monitor);
    return monitor;
}

// Compares pointers, so only the object that addLocalMonitorForEventsMatchingMaskHandler returned
// matches. A nil or unknown monitor, or one already removed, leaves the list as it is.
void NSEvent::removeMonitor(const std::shared_ptr<NSObject> &monitor) {
    auto &monitors = Monitors();
    auto it = std::find_if(monitors.begin(), monitors.end(), [&](const auto &m) { return m == monitor; });
    if (it == monitors.end()) return;
    (*it)->removed = true;
    monitors.erase(it);
}

// Seconds of the steady clock since its epoch, as a double, so it never runs backwards while the
// application runs.
NSTimeInterval NSEvent::uptime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
