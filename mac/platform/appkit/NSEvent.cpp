#include "mac/platform/appkit/NSEvent.h"

#include <chrono>

#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"

namespace {

// The application's record of the mouse and the modifier keys.
NSPoint gMouseLocation;
NSUInteger gPressedButtons = 0;
NSEventModifierFlags gModifierFlags = 0;

} // namespace

namespace corvex::appkit {

void RecordMouse(NSPoint screenLocation, NSUInteger pressedButtons) {
    gMouseLocation = screenLocation;
    gPressedButtons = pressedButtons;
}

void RecordModifiers(NSEventModifierFlags flags) { gModifierFlags = flags; }

} // namespace corvex::appkit

NSEvent::NSEvent(Desc desc) : d_(std::move(desc)) {
    if (d_.timestamp < 0) d_.timestamp = uptime();
    if (auto w = d_.window.lock()) d_.windowNumber = w->windowNumber();
}

NSEventRef NSEvent::make(Desc desc) { return std::make_shared<NSEvent>(std::move(desc)); }

namespace {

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

NSTimeInterval NSEvent::uptime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
