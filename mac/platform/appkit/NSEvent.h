// NSEvent: one input event, with AppKit's type numbers, modifier flags and
// key codes. The application makes them from the display's events
// (NSApplication); tests and the layer can make their own with NSEvent::make
// or the AppKit factories.
//
// Keys: characters() is the text the key typed (from the display's text
// events; for keys that type nothing, AppKit's characters: Return 13, keypad
// Enter 3, Escape 27, Tab 9, Backspace 127, the arrows and function keys in
// the private-use area, NSUpArrowFunctionKey...). isARepeat comes from the
// display's repeat flag. keyCode() is the virtual key code of the Mac
// keyboard (kVK_Return 36, kVK_Escape 53...).
//
// Locations: locationInWindow() is in the window's base coordinates (bottom
// left of the window's content area, y up); a pixel's location is its left,
// upper edge (see NSWindow::pointForPixel).
#pragma once

#include <functional>
#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"

class NSWindow;
using NSWindowRef = std::shared_ptr<NSWindow>;
class NSTrackingArea;
using NSTrackingAreaRef = std::shared_ptr<NSTrackingArea>;
class NSEvent;
using NSEventRef = std::shared_ptr<NSEvent>;

using NSTimeInterval = double;

enum NSEventType : NSUInteger {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeRightMouseDown = 3,
    NSEventTypeRightMouseUp = 4,
    NSEventTypeMouseMoved = 5,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeRightMouseDragged = 7,
    NSEventTypeMouseEntered = 8,
    NSEventTypeMouseExited = 9,
    NSEventTypeKeyDown = 10,
    NSEventTypeKeyUp = 11,
    NSEventTypeFlagsChanged = 12,
    NSEventTypeAppKitDefined = 13,
    NSEventTypeSystemDefined = 14,
    NSEventTypeApplicationDefined = 15,
    NSEventTypePeriodic = 16,
    NSEventTypeCursorUpdate = 17,
    NSEventTypeScrollWheel = 22,
    NSEventTypeTabletPoint = 23,
    NSEventTypeTabletProximity = 24,
    NSEventTypeOtherMouseDown = 25,
    NSEventTypeOtherMouseUp = 26,
    NSEventTypeOtherMouseDragged = 27,
    // The older names.
    NSLeftMouseDown = NSEventTypeLeftMouseDown,
    NSLeftMouseUp = NSEventTypeLeftMouseUp,
    NSRightMouseDown = NSEventTypeRightMouseDown,
    NSRightMouseUp = NSEventTypeRightMouseUp,
    NSMouseMoved = NSEventTypeMouseMoved,
    NSLeftMouseDragged = NSEventTypeLeftMouseDragged,
    NSRightMouseDragged = NSEventTypeRightMouseDragged,
    NSMouseEntered = NSEventTypeMouseEntered,
    NSMouseExited = NSEventTypeMouseExited,
    NSKeyDown = NSEventTypeKeyDown,
    NSKeyUp = NSEventTypeKeyUp,
    NSFlagsChanged = NSEventTypeFlagsChanged,
    NSScrollWheel = NSEventTypeScrollWheel,
    NSOtherMouseDown = NSEventTypeOtherMouseDown,
    NSOtherMouseUp = NSEventTypeOtherMouseUp,
    NSOtherMouseDragged = NSEventTypeOtherMouseDragged,
};

using NSEventMask = unsigned long long;
inline constexpr NSEventMask NSEventMaskFromType(NSEventType type) { return 1ULL << type; }
inline constexpr NSEventMask NSEventMaskAny = ~0ULL;

using NSEventModifierFlags = NSUInteger;
inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock = 1UL << 16;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 1UL << 17;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 1UL << 18;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 1UL << 19;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 1UL << 20;
inline constexpr NSEventModifierFlags NSEventModifierFlagNumericPad = 1UL << 21;
inline constexpr NSEventModifierFlags NSEventModifierFlagHelp = 1UL << 22;
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction = 1UL << 23;
inline constexpr NSEventModifierFlags NSEventModifierFlagDeviceIndependentFlagsMask = 0xffff0000UL;

// Characters of the keys that type no text.
enum : unichar {
    NSEnterCharacter = 0x0003,
    NSBackspaceCharacter = 0x0008,
    NSTabCharacter = 0x0009,
    NSNewlineCharacter = 0x000a,
    NSCarriageReturnCharacter = 0x000d,
    NSEscapeCharacter = 0x001b,  // not an AppKit constant; the character Escape types
    NSDeleteCharacter = 0x007f,
    NSUpArrowFunctionKey = 0xF700,
    NSDownArrowFunctionKey = 0xF701,
    NSLeftArrowFunctionKey = 0xF702,
    NSRightArrowFunctionKey = 0xF703,
    NSF1FunctionKey = 0xF704,  // F1..F12 follow in order
    NSInsertFunctionKey = 0xF727,
    NSDeleteFunctionKey = 0xF728,
    NSHomeFunctionKey = 0xF729,
    NSEndFunctionKey = 0xF72B,
    NSPageUpFunctionKey = 0xF72C,
    NSPageDownFunctionKey = 0xF72D,
};

// Virtual key codes of the Mac keyboard that the layer produces.
enum : unsigned short {
    kVK_ANSI_A = 0x00, kVK_ANSI_S = 0x01, kVK_ANSI_D = 0x02, kVK_ANSI_F = 0x03, kVK_ANSI_H = 0x04,
    kVK_ANSI_G = 0x05, kVK_ANSI_Z = 0x06, kVK_ANSI_X = 0x07, kVK_ANSI_C = 0x08, kVK_ANSI_V = 0x09,
    kVK_ANSI_B = 0x0B, kVK_ANSI_Q = 0x0C, kVK_ANSI_W = 0x0D, kVK_ANSI_E = 0x0E, kVK_ANSI_R = 0x0F,
    kVK_ANSI_Y = 0x10, kVK_ANSI_T = 0x11, kVK_ANSI_1 = 0x12, kVK_ANSI_2 = 0x13, kVK_ANSI_3 = 0x14,
    kVK_ANSI_4 = 0x15, kVK_ANSI_6 = 0x16, kVK_ANSI_5 = 0x17, kVK_ANSI_9 = 0x19, kVK_ANSI_7 = 0x1A,
    kVK_ANSI_8 = 0x1C, kVK_ANSI_0 = 0x1D, kVK_ANSI_O = 0x1F, kVK_ANSI_U = 0x20, kVK_ANSI_I = 0x22,
    kVK_ANSI_P = 0x23, kVK_ANSI_L = 0x25, kVK_ANSI_J = 0x26, kVK_ANSI_K = 0x28, kVK_ANSI_N = 0x2D,
    kVK_ANSI_M = 0x2E,
    kVK_Return = 0x24, kVK_Tab = 0x30, kVK_Space = 0x31, kVK_Delete = 0x33, kVK_Escape = 0x35,
    kVK_Command = 0x37, kVK_Shift = 0x38, kVK_Option = 0x3A, kVK_Control = 0x3B,
    kVK_ANSI_KeypadEnter = 0x4C,
    kVK_ANSI_Equal = 0x18, kVK_ANSI_Minus = 0x1B, kVK_ANSI_RightBracket = 0x1E, kVK_ANSI_LeftBracket = 0x21,
    kVK_ANSI_Quote = 0x27, kVK_ANSI_Semicolon = 0x29, kVK_ANSI_Backslash = 0x2A, kVK_ANSI_Comma = 0x2B,
    kVK_ANSI_Slash = 0x2C, kVK_ANSI_Period = 0x2F, kVK_ANSI_Grave = 0x32, kVK_ISO_Section = 0x0A,
    kVK_ANSI_KeypadDecimal = 0x41, kVK_ANSI_KeypadMultiply = 0x43, kVK_ANSI_KeypadPlus = 0x45,
    kVK_ANSI_KeypadDivide = 0x4B, kVK_ANSI_KeypadMinus = 0x4E, kVK_ANSI_Keypad0 = 0x52,
    kVK_ANSI_Keypad1 = 0x53, kVK_ANSI_Keypad2 = 0x54, kVK_ANSI_Keypad3 = 0x55, kVK_ANSI_Keypad4 = 0x56,
    kVK_ANSI_Keypad5 = 0x57, kVK_ANSI_Keypad6 = 0x58, kVK_ANSI_Keypad7 = 0x59, kVK_ANSI_Keypad8 = 0x5B,
    kVK_ANSI_Keypad9 = 0x5C,
    kVK_F1 = 0x7A, kVK_F2 = 0x78, kVK_F3 = 0x63, kVK_F4 = 0x76, kVK_F5 = 0x60, kVK_F6 = 0x61,
    kVK_F7 = 0x62, kVK_F8 = 0x64, kVK_F9 = 0x65, kVK_F10 = 0x6D, kVK_F11 = 0x67, kVK_F12 = 0x6F,
    kVK_Help = 0x72, kVK_Home = 0x73, kVK_PageUp = 0x74, kVK_ForwardDelete = 0x75, kVK_End = 0x77,
    kVK_PageDown = 0x79, kVK_LeftArrow = 0x7B, kVK_RightArrow = 0x7C, kVK_DownArrow = 0x7D,
    kVK_UpArrow = 0x7E,
};

class NSEvent : public NSObject {
public:
    // Everything an event carries; what does not apply to the type stays 0.
    struct Desc {
        NSEventType type = NSEventTypeMouseMoved;
        NSPoint location;  // in the window's base coordinates
        NSEventModifierFlags modifierFlags = 0;
        NSTimeInterval timestamp = -1;  // negative: now
        std::weak_ptr<NSWindow> window;
        NSInteger windowNumber = 0;  // taken from the window when it is set
        // Keys.
        NSString characters;
        NSString charactersIgnoringModifiers;
        BOOL isARepeat = NO;
        unsigned short keyCode = 0;
        // Mouse.
        NSInteger clickCount = 0;
        NSInteger buttonNumber = 0;  // 0 left, 1 right, 2 other
        CGFloat deltaX = 0, deltaY = 0;
        CGFloat scrollingDeltaX = 0, scrollingDeltaY = 0;
        // Entered, exited, moved and cursor-update events of a tracking area.
        NSTrackingAreaRef trackingArea;
    };

    explicit NSEvent(Desc desc);
    static NSEventRef make(Desc desc);

    // mouseEventWithType:location:modifierFlags:timestamp:windowNumber:context:
    // eventNumber:clickCount:pressure: (the context is not used).
    static NSEventRef mouseEventWithTypeLocationModifierFlagsTimestampWindowNumberContextEventNumberClickCountPressure(
        NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval time, NSInteger windowNumber,
        std::nullptr_t context, NSInteger eventNumber, NSInteger clickCount, float pressure);
    // keyEventWithType:location:modifierFlags:timestamp:windowNumber:context:
    // characters:charactersIgnoringModifiers:isARepeat:keyCode:
    static NSEventRef
    keyEventWithTypeLocationModifierFlagsTimestampWindowNumberContextCharactersCharactersIgnoringModifiersIsARepeatKeyCode(
        NSEventType type, NSPoint location, NSEventModifierFlags flags, NSTimeInterval time, NSInteger windowNumber,
        std::nullptr_t context, const NSString &characters, const NSString &unmodCharacters, BOOL repeat,
        unsigned short code);

    const char *className() const override { return "NSEvent"; }

    NSEventType type() const { return d_.type; }
    NSPoint locationInWindow() const { return d_.location; }
    NSEventModifierFlags modifierFlags() const { return d_.modifierFlags; }
    // Seconds since the system started.
    NSTimeInterval timestamp() const { return d_.timestamp; }
    NSWindowRef window() const;
    NSInteger windowNumber() const { return d_.windowNumber; }

    // Keys only (nil for other events).
    NSString characters() const { return d_.characters; }
    NSString charactersIgnoringModifiers() const { return d_.charactersIgnoringModifiers; }
    BOOL isARepeat() const { return d_.isARepeat; }
    unsigned short keyCode() const { return d_.keyCode; }

    NSInteger clickCount() const { return d_.clickCount; }
    NSInteger buttonNumber() const { return d_.buttonNumber; }
    CGFloat deltaX() const { return d_.deltaX; }
    CGFloat deltaY() const { return d_.deltaY; }
    CGFloat scrollingDeltaX() const { return d_.scrollingDeltaX; }
    CGFloat scrollingDeltaY() const { return d_.scrollingDeltaY; }
    BOOL hasPreciseScrollingDeltas() const { return NO; }
    NSTrackingAreaRef trackingArea() const { return d_.trackingArea; }

    // The mouse position in screen coordinates as last seen, and the mouse
    // buttons held (bit 0 left, 1 right, 2 other).
    static NSPoint mouseLocation();
    static NSUInteger pressedMouseButtons();
    static NSEventModifierFlags modifierFlagsNow();  // +[NSEvent modifierFlags]
    // Seconds since the system started, the clock of timestamp().
    static NSTimeInterval uptime();

    // Local monitors (+addLocalMonitorForEventsMatchingMask:handler:): each
    // event that the application sends (NSApplication::sendEvent) and whose
    // type is in the mask goes through the handler first, the monitor added
    // last first; the handler answers the event to send on, or nil to
    // swallow it. A monitor removed (removeMonitor:) while events go through
    // the monitors sees no further event. Main thread only.
    using LocalMonitorHandler = std::function<NSEventRef(const NSEventRef &)>;
    static std::shared_ptr<NSObject> addLocalMonitorForEventsMatchingMaskHandler(NSEventMask mask,
                                                                                 LocalMonitorHandler handler);
    static void removeMonitor(const std::shared_ptr<NSObject> &monitor);

    const Desc &desc() const { return d_; }

private:
    Desc d_;
};
