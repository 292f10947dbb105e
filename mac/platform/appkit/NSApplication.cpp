#include "mac/platform/appkit/NSApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSWindow.h"
#include "platform/display/display.h"
#include "platform/loop/loop.h"

namespace corvex::appkit {
void RecordMouse(NSPoint screenLocation, NSUInteger pressedButtons);
void RecordModifiers(NSEventModifierFlags flags);
NSEventRef ApplyLocalMonitors(NSEventRef event);
} // namespace corvex::appkit

NSApplication *NSApp = nullptr;

namespace {

namespace display = corvex::display;

std::function<void(int)> &TerminationHandler() {
    static std::function<void(int)> handler;
    return handler;
}

template <class Protocol>
Protocol *DelegateFor(const std::shared_ptr<NSObject> &delegate, SEL selector) {
    if (!delegate || !delegate->respondsToSelector(selector)) return nullptr;
    return dynamic_cast<Protocol *>(delegate.get());
}

NSEventModifierFlags FlagsOf(unsigned modifiers) {
    NSEventModifierFlags f = 0;
    if (modifiers & display::kShift) f |= NSEventModifierFlagShift;
    if (modifiers & display::kCtrl) f |= NSEventModifierFlagControl;
    if (modifiers & (display::kAlt | display::kAltGr)) f |= NSEventModifierFlagOption;  // the Mac's one Option key
    if (modifiers & display::kMeta) f |= NSEventModifierFlagCommand;
    return f;
}

// What a display key is on the Mac keyboard.
struct KeyInfo {
    unsigned short code = 0xFF;  // no Mac key
    unichar ch = 0;              // what it types when no text event says more
    NSEventModifierFlags extra = 0;
    bool types = false;          // a text event follows the key press
};

KeyInfo Lookup(int key) {
    namespace k = display::key;
    static const unsigned short letters[26] = {
        kVK_ANSI_A, kVK_ANSI_B, kVK_ANSI_C, kVK_ANSI_D, kVK_ANSI_E, kVK_ANSI_F, kVK_ANSI_G, kVK_ANSI_H, kVK_ANSI_I,
        kVK_ANSI_J, kVK_ANSI_K, kVK_ANSI_L, kVK_ANSI_M, kVK_ANSI_N, kVK_ANSI_O, kVK_ANSI_P, kVK_ANSI_Q, kVK_ANSI_R,
        kVK_ANSI_S, kVK_ANSI_T, kVK_ANSI_U, kVK_ANSI_V, kVK_ANSI_W, kVK_ANSI_X, kVK_ANSI_Y, kVK_ANSI_Z};
    static const unsigned short digits[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                              kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
    static const unsigned short functions[12] = {kVK_F1, kVK_F2, kVK_F3, kVK_F4,  kVK_F5,  kVK_F6,
                                                 kVK_F7, kVK_F8, kVK_F9, kVK_F10, kVK_F11, kVK_F12};
    const NSEventModifierFlags fn = NSEventModifierFlagFunction;
    const NSEventModifierFlags arrow = NSEventModifierFlagFunction | NSEventModifierFlagNumericPad;
    if (key >= 'A' && key <= 'Z') return {letters[key - 'A'], static_cast<unichar>(key - 'A' + 'a'), 0, true};
    if (key >= '0' && key <= '9') return {digits[key - '0'], static_cast<unichar>(key), 0, true};
    static const unsigned short keypad[10] = {kVK_ANSI_Keypad0, kVK_ANSI_Keypad1, kVK_ANSI_Keypad2, kVK_ANSI_Keypad3,
                                              kVK_ANSI_Keypad4, kVK_ANSI_Keypad5, kVK_ANSI_Keypad6, kVK_ANSI_Keypad7,
                                              kVK_ANSI_Keypad8, kVK_ANSI_Keypad9};
    if (key >= k::kF1 && key < k::kF1 + 12)
        return {functions[key - k::kF1], static_cast<unichar>(NSF1FunctionKey + (key - k::kF1)), fn, false};
    if (key >= k::kKeypad0 && key <= k::kKeypad0 + 9)
        return {keypad[key - k::kKeypad0], static_cast<unichar>(u'0' + (key - k::kKeypad0)),
                NSEventModifierFlagNumericPad, true};
    switch (key) {
    case k::kSpace: return {kVK_Space, u' ', 0, true};
    case k::kReturn: return {kVK_Return, NSCarriageReturnCharacter, 0, false};
    case k::kKeypadEnter: return {kVK_ANSI_KeypadEnter, NSEnterCharacter, NSEventModifierFlagNumericPad, false};
    case k::kEscape: return {kVK_Escape, NSEscapeCharacter, 0, false};
    case k::kTab: return {kVK_Tab, NSTabCharacter, 0, false};
    case k::kBackspace: return {kVK_Delete, NSDeleteCharacter, 0, false};
    case k::kDelete: return {kVK_ForwardDelete, NSDeleteFunctionKey, fn, false};
    case k::kInsert: return {kVK_Help, NSInsertFunctionKey, fn, false};
    case k::kLeft: return {kVK_LeftArrow, NSLeftArrowFunctionKey, arrow, false};
    case k::kRight: return {kVK_RightArrow, NSRightArrowFunctionKey, arrow, false};
    case k::kUp: return {kVK_UpArrow, NSUpArrowFunctionKey, arrow, false};
    case k::kDown: return {kVK_DownArrow, NSDownArrowFunctionKey, arrow, false};
    case k::kHome: return {kVK_Home, NSHomeFunctionKey, fn, false};
    case k::kEnd: return {kVK_End, NSEndFunctionKey, fn, false};
    case k::kPageUp: return {kVK_PageUp, NSPageUpFunctionKey, fn, false};
    case k::kPageDown: return {kVK_PageDown, NSPageDownFunctionKey, fn, false};
    case k::kMinus: return {kVK_ANSI_Minus, u'-', 0, true};
    case k::kEquals: return {kVK_ANSI_Equal, u'=', 0, true};
    case k::kLeftBracket: return {kVK_ANSI_LeftBracket, u'[', 0, true};
    case k::kRightBracket: return {kVK_ANSI_RightBracket, u']', 0, true};
    case k::kBackslash: return {kVK_ANSI_Backslash, u'\\', 0, true};
    case k::kSemicolon: return {kVK_ANSI_Semicolon, u';', 0, true};
    case k::kApostrophe: return {kVK_ANSI_Quote, u'\'', 0, true};
    case k::kGrave: return {kVK_ANSI_Grave, u'`', 0, true};
    case k::kComma: return {kVK_ANSI_Comma, u',', 0, true};
    case k::kPeriod: return {kVK_ANSI_Period, u'.', 0, true};
    case k::kSlash: return {kVK_ANSI_Slash, u'/', 0, true};
    case k::kNonUsBackslash: return {kVK_ISO_Section, u'<', 0, true};
    case k::kKeypadMultiply: return {kVK_ANSI_KeypadMultiply, u'*', NSEventModifierFlagNumericPad, true};
    case k::kKeypadAdd: return {kVK_ANSI_KeypadPlus, u'+', NSEventModifierFlagNumericPad, true};
    case k::kKeypadSubtract: return {kVK_ANSI_KeypadMinus, u'-', NSEventModifierFlagNumericPad, true};
    case k::kKeypadDecimal: return {kVK_ANSI_KeypadDecimal, u'.', NSEventModifierFlagNumericPad, true};
    case k::kKeypadDivide: return {kVK_ANSI_KeypadDivide, u'/', NSEventModifierFlagNumericPad, true};
    case k::kOther: return {0xFF, 0, 0, true};
    default: return {};
    }
}

// The modifier keys: their flag and Mac key code.
bool ModifierKey(int key, NSEventModifierFlags &flag, unsigned short &code) {
    namespace k = display::key;
    switch (key) {
    case k::kShift: flag = NSEventModifierFlagShift, code = kVK_Shift; return true;
    case k::kControl: flag = NSEventModifierFlagControl, code = kVK_Control; return true;
    case k::kAlt: flag = NSEventModifierFlagOption, code = kVK_Option; return true;
    default: return false;
    }
}

NSString Unit(unichar c) { return c ? NSString(std::u16string(1, c)) : NSString(""); }

// The characters of a key that no text event described.
void CharactersOf(int key, const KeyInfo &info, NSEventModifierFlags flags, NSString &chars, NSString &unmod) {
    unichar c = info.ch;
    bool letter = key >= 'A' && key <= 'Z';
    if (letter && (flags & NSEventModifierFlagShift)) c = static_cast<unichar>(key);
    unmod = Unit(c);
    if (letter && (flags & NSEventModifierFlagControl))
        c = static_cast<unichar>(key - 'A' + 1);
    else if (key == display::key::kTab && (flags & NSEventModifierFlagShift))
        c = 0x19;  // back tab
    chars = Unit(c);
}

} // namespace

// A key press held back until the text it types arrives.
struct NSApplication::Pending {
    bool has = false;
    display::Event key;
    std::weak_ptr<NSWindow> window;
};

std::shared_ptr<NSApplication> NSApplication::sharedApplication() {
    // Made once and kept to the end of the process (never destroyed, so
    // that no window outlives the display at exit).
    static auto *app = new std::shared_ptr<NSApplication>(new NSApplication());
    if (!NSApp) {
        NSApp = app->get();
        NSApp->pending_ = std::make_shared<Pending>();
    }
    return *app;
}

// The application exists from the start, so that NSApp is never null
// (Objective-C's messages to a nil NSApp would do nothing; here they would
// crash). Making it claims nothing: the display is claimed with the first
// window or run.
namespace {
const bool gApplicationMade = (NSApplication::sharedApplication(), true);
}

void NSApplication::install() {
    if (installed_) return;
    installed_ = YES;
    auto &loop = corvex::loop::Loop::Current();
    loop.ClaimDisplay();
    corvex::loop::Loop::SetEventHandler([](const display::Event &e) {
        if (NSApp) NSApp->handleDisplayEvent(e);
    });
    loop.AddPresentHook([] {
        if (NSApp) NSApp->presentWindows();
    });
}

void NSApplication::setTerminationHandler(std::function<void(int)> handler) { TerminationHandler() = std::move(handler); }

void NSApplication::finishLaunching() {
    install();
    if (launched_) return;
    launched_ = YES;
    auto self = std::static_pointer_cast<NSApplication>(shared_from_this());
    if (auto *d = DelegateFor<NSApplicationDelegate>(delegate(), "applicationWillFinishLaunching:"))
        d->applicationWillFinishLaunching(NSNotification(NSApplicationWillFinishLaunchingNotification, self));
    if (auto *d = DelegateFor<NSApplicationDelegate>(delegate(), "applicationDidFinishLaunching:"))
        d->applicationDidFinishLaunching(NSNotification(NSApplicationDidFinishLaunchingNotification, self));
}

void NSApplication::run() {
    finishLaunching();
    running_ = YES;
    corvex::loop::Loop::Current().RunUntil([this] { return stopRequested_; });
    running_ = NO;
    stopRequested_ = NO;
}

void NSApplication::stop(const std::shared_ptr<NSObject> &) {
    stopRequested_ = YES;
    corvex::loop::Loop::Current().Wake();
}

void NSApplication::terminate(const std::shared_ptr<NSObject> &) {
    auto self = std::static_pointer_cast<NSApplication>(shared_from_this());
    if (auto *d = DelegateFor<NSApplicationDelegate>(delegate(), "applicationShouldTerminate:"))
        if (d->applicationShouldTerminate(self) != NSTerminateNow) return;
    if (auto *d = DelegateFor<NSApplicationDelegate>(delegate(), "applicationWillTerminate:"))
        d->applicationWillTerminate(NSNotification(NSApplicationWillTerminateNotification, self));
    stop(nullptr);
    if (TerminationHandler()) {
        TerminationHandler()(0);
        return;
    }
    // Worker threads may still be running: the process ends without
    // running static destructors under them.
    std::fflush(nullptr);
    std::quick_exit(0);
}

// ---- modal runs ----------------------------------------------------------------

NSModalResponse NSApplication::runModalForWindow(const NSWindowRef &window) {
    if (!window) return NSModalResponseAbort;
    install();
    Modal modal;
    modal.window = window;
    // Its owner: the window that has the keyboard, else the main window.
    NSWindowRef owner = keyWindow();
    if (!owner || owner == window || !owner->isVisible()) owner = mainWindow();
    if (owner == window) owner = nullptr;
    modal.owner = owner;
    if (owner) window->displayWindow()->SetOwner(static_cast<display::WindowId>(owner->windowNumber()), true);
    modals_.push_back(&modal);
    window->makeKeyAndOrderFront(nullptr);
    bool ended = corvex::loop::Loop::Current().RunUntil([&modal] { return modal.done; });
    modals_.erase(std::remove(modals_.begin(), modals_.end(), &modal), modals_.end());
    if (owner) window->displayWindow()->SetOwner(0, false);
    return ended ? modal.code : NSModalResponseAbort;
}

void NSApplication::stopModalWithCode(NSModalResponse code) {
    if (modals_.empty()) return;
    modals_.back()->done = YES;
    modals_.back()->code = code;
    corvex::loop::Loop::Current().Wake();
}

void NSApplication::stopModal() { stopModalWithCode(NSModalResponseStop); }
void NSApplication::abortModal() { stopModalWithCode(NSModalResponseAbort); }

NSWindowRef NSApplication::modalWindow() const { return modals_.empty() ? nullptr : modals_.back()->window.lock(); }

void NSApplication::bringModalForward() {
    NSWindowRef modal = modalWindow();
    if (!modal || !modal->isVisible()) return;
    modal->orderFront(nullptr);
    modal->makeKeyWindow();
}

// ---- windows ---------------------------------------------------------------------

std::vector<NSWindowRef> NSApplication::windows() const { return NSWindow::allWindows(); }

void NSApplication::windowBecameVisible(const NSWindowRef &window) {
    auto &v = visibleWindows_;
    v.erase(std::remove(v.begin(), v.end(), window), v.end());
    v.push_back(window);
}

void NSApplication::windowWentAway(NSWindow *window, BOOL closed) {
    NSWindowRef keep;
    auto &v = visibleWindows_;
    for (auto it = v.begin(); it != v.end();)
        if (it->get() == window) {
            keep = *it;
            it = v.erase(it);
        } else {
            ++it;
        }
    auto key = keyWindow_.lock();
    // While the application is not active no window is key.
    if ((!key && active_) || (key && key.get() == window)) {
        keyWindow_.reset();
        if (key) key->resignKeyWindow();
        // A modal window that goes hands the keyboard back to its owner.
        NSWindowRef next;
        for (Modal *m : modals_)
            if (m->window.lock().get() == window)
                if (auto owner = m->owner.lock(); owner && owner->isVisible() && owner->canBecomeKeyWindow())
                    next = owner;
        for (auto it = v.rbegin(); !next && it != v.rend(); ++it)
            if ((*it)->canBecomeKeyWindow()) next = *it;
        if (next) windowBecameKey(next.get());
    }
    if (auto main = mainWindow_.lock(); !main || main.get() == window) mainWindow_.reset();
    if (closed && v.empty()) {
        // Asked after the close has finished.
        corvex::loop::Loop::Current().Post([] {
            if (!NSApp || !NSApp->visibleWindows_.empty()) return;
            auto app = std::static_pointer_cast<NSApplication>(NSApp->shared_from_this());
            if (auto *d = DelegateFor<NSApplicationDelegate>(app->delegate(),
                                                             "applicationShouldTerminateAfterLastWindowClosed:"))
                if (d->applicationShouldTerminateAfterLastWindowClosed(app)) app->terminate(nullptr);
        });
    }
}

void NSApplication::windowBecameKey(NSWindow *window) {
    auto old = keyWindow_.lock();
    if (old.get() == window) return;
    auto now = std::static_pointer_cast<NSWindow>(window->weak_from_this().lock());
    if (!now) return;
    keyWindow_ = now;
    if (old) old->resignKeyWindow();
    if (now->canBecomeMainWindow()) mainWindow_ = now;
    now->becomeKeyWindow();
}

// ---- events ------------------------------------------------------------------------

void NSApplication::sendEvent(const NSEventRef &eventIn) {
    if (!eventIn) return;
    // The local monitors see the event first, and may swallow or replace it.
    NSEventRef event = corvex::appkit::ApplyLocalMonitors(eventIn);
    if (!event) return;
    NSWindowRef window = event->window();
    if (!window) return;
    if (!modals_.empty()) {
        NSWindowRef modal = modals_.back()->window.lock();
        if (modal && modal != window) {
            // The modal window takes all input; a click elsewhere brings it
            // forward (a pop-up's click is its own window's business).
            NSEventType t = event->type();
            if ((t == NSEventTypeLeftMouseDown || t == NSEventTypeRightMouseDown || t == NSEventTypeOtherMouseDown) &&
                window->kind_ == display::WindowKind::Normal)
                bringModalForward();
            return;
        }
    }
    NSEventRef previous = currentEvent_;
    currentEvent_ = event;
    window->sendEvent(event);
    currentEvent_ = previous;
}

void NSApplication::flushPendingKey() {
    if (!pending_ || !pending_->has) return;
    pending_->has = false;
    NSWindowRef window = pending_->window.lock();
    if (!window) return;
    const display::Event &e = pending_->key;
    KeyInfo info = Lookup(e.key);
    NSEvent::Desc d;
    d.type = NSEventTypeKeyDown;
    d.window = window;
    d.location = window->mouseLocationOutsideOfEventStream();
    d.modifierFlags = FlagsOf(e.modifiers) | info.extra;
    CharactersOf(e.key, info, d.modifierFlags, d.characters, d.charactersIgnoringModifiers);
    d.isARepeat = e.repeat;
    d.keyCode = info.code;
    sendEvent(NSEvent::make(std::move(d)));
}

void NSApplication::handleDisplayEvent(const display::Event &e) {
    auto keep = shared_from_this();
    if (e.type == display::EventType::Fence) return;
    // The session's end reaches the application as a quit request.
    if (e.type == display::EventType::SessionEnd) {
        terminate(nullptr);
        return;
    }
    if (e.type != display::EventType::Text) flushPendingKey();
    NSWindowRef window = NSWindow::windowWithWindowNumber(e.window);
    if (!window) return;
    NSEventModifierFlags flags = FlagsOf(e.modifiers);
    corvex::appkit::RecordModifiers(flags);
    // Keys go to the key window, as the desktop gives them to the focused one.
    NSWindowRef keyTarget = window;
    if (auto key = keyWindow(); key && key->isVisible()) keyTarget = key;

    static NSUInteger buttons = 0;  // the mouse buttons held, AppKit's bits
    switch (e.type) {
    case display::EventType::MouseMove:
    case display::EventType::MouseDown:
    case display::EventType::MouseUp:
    case display::EventType::MouseWheel: {
        NSEvent::Desc d;
        d.window = window;
        d.location = window->pointForPixel(e.x, e.y);
        d.modifierFlags = flags;
        d.clickCount = e.clicks;
        NSUInteger bit = e.button == display::MouseButton::Right    ? 2
                         : e.button == display::MouseButton::Middle ? 4
                                                                    : 1;
        d.buttonNumber = bit == 1 ? 0 : bit == 2 ? 1 : 2;
        if (e.type == display::EventType::MouseDown) {
            buttons |= bit;
            d.type = bit == 1 ? NSEventTypeLeftMouseDown : bit == 2 ? NSEventTypeRightMouseDown : NSEventTypeOtherMouseDown;
        } else if (e.type == display::EventType::MouseUp) {
            buttons &= ~bit;
            d.type = bit == 1 ? NSEventTypeLeftMouseUp : bit == 2 ? NSEventTypeRightMouseUp : NSEventTypeOtherMouseUp;
        } else if (e.type == display::EventType::MouseWheel) {
            d.type = NSEventTypeScrollWheel;
            d.clickCount = 0;
            d.deltaY = d.scrollingDeltaY = e.wheel;
        } else {
            d.clickCount = 0;
            d.type = (buttons & 1)   ? NSEventTypeLeftMouseDragged
                     : (buttons & 2) ? NSEventTypeRightMouseDragged
                     : (buttons & 4) ? NSEventTypeOtherMouseDragged
                                     : NSEventTypeMouseMoved;
            d.buttonNumber = (buttons & 1) ? 0 : (buttons & 2) ? 1 : (buttons & 4) ? 2 : 0;
        }
        corvex::appkit::RecordMouse(window->convertPointToScreen(d.location), buttons);
        sendEvent(NSEvent::make(std::move(d)));
        break;
    }
    case display::EventType::MouseLeave: {
        if (!modals_.empty() && modalWindow() != window) break;
        NSEvent::Desc d;
        d.type = NSEventTypeMouseMoved;
        d.window = window;
        d.modifierFlags = flags;
        d.location = NSMakePoint(-1e9, -1e9);
        bool dragging = window->pressed_[0] || window->pressed_[1] || window->pressed_[2];
        window->updateTracking(NSEvent::make(d), d.location, dragging);
        break;
    }
    case display::EventType::KeyDown:
    case display::EventType::KeyUp: {
        bool down = e.type == display::EventType::KeyDown;
        NSEventModifierFlags flag;
        unsigned short code;
        NSEvent::Desc d;
        d.window = keyTarget;
        d.location = keyTarget->mouseLocationOutsideOfEventStream();
        if (ModifierKey(e.key, flag, code)) {
            d.type = NSEventTypeFlagsChanged;
            d.modifierFlags = down ? (flags | flag) : (flags & ~flag);
            d.keyCode = code;
            corvex::appkit::RecordModifiers(d.modifierFlags);
            sendEvent(NSEvent::make(std::move(d)));
            break;
        }
        KeyInfo info = Lookup(e.key);
        if (down && info.types && !(e.modifiers & (display::kCtrl | display::kMeta))) {
            // The text event that follows says what the key typed.
            pending_->has = true;
            pending_->key = e;
            pending_->window = keyTarget;
            break;
        }
        d.type = down ? NSEventTypeKeyDown : NSEventTypeKeyUp;
        d.modifierFlags = flags | info.extra;
        CharactersOf(e.key, info, d.modifierFlags, d.characters, d.charactersIgnoringModifiers);
        d.isARepeat = down && e.repeat;
        d.keyCode = info.code;
        sendEvent(NSEvent::make(std::move(d)));
        break;
    }
    case display::EventType::Text: {
        NSString text = NSString::stringWithUTF8(e.text);
        if (text.isNil() || text.length() == 0) break;
        NSEvent::Desc d;
        d.type = NSEventTypeKeyDown;
        d.characters = text;
        d.charactersIgnoringModifiers = text;
        if (pending_->has) {
            pending_->has = false;
            NSWindowRef target = pending_->window.lock();
            if (!target) break;
            KeyInfo info = Lookup(pending_->key.key);
            d.window = target;
            d.modifierFlags = FlagsOf(pending_->key.modifiers) | info.extra;
            d.isARepeat = pending_->key.repeat;
            d.keyCode = info.code;
        } else {
            // The text of a chord: the key went out already with Command or
            // Control (a desktop may send "v" after Super-V as well).
            if (flags & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) break;
            // Text without a key press (an input method): a key event of its own.
            d.window = keyTarget;
            d.modifierFlags = flags;
            unichar c = text.characterAtIndex(0);
            int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
            d.keyCode = text.length() == 1 ? Lookup(key).code : 0xFF;
        }
        if (auto w = d.window.lock()) d.location = w->mouseLocationOutsideOfEventStream();
        sendEvent(NSEvent::make(std::move(d)));
        break;
    }
    case display::EventType::CloseRequest:
        if (!modals_.empty() && modalWindow() != window) break;
        window->performClose(nullptr);
        break;
    case display::EventType::Exposed:
        window->invalidateRect(NSMakeRect(0, 0, window->surface().Width(), window->surface().Height()));
        break;
    case display::EventType::FocusIn:
        focusCame();
        // The desktop activated another window of the program during a modal
        // run (a click on its title bar, a task switcher): the modal window
        // comes back above it and keeps the keyboard.
        if (!modals_.empty() && modalWindow() != window && window->kind_ == display::WindowKind::Normal) {
            bringModalForward();
            break;
        }
        if (window->isVisible()) window->makeKeyWindow();
        break;
    case display::EventType::FocusOut:
        focusLeft(window);
        break;
    case display::EventType::Moved:
        window->displayWindowMoved(e.x, e.y);
        break;
    default:
        break;
    }
}

void NSApplication::focusCame() {
    ++focusChanges_;
    if (active_) return;
    active_ = YES;
    NSNotificationCenter::defaultCenter()->postNotificationNameObject(NSApplicationDidBecomeActiveNotification,
                                                                      shared_from_this());
}

// The focus may only be passing to another of the windows: the application
// is left when no FocusIn came with the FocusOut (the events handled in
// this turn of the loop, before its posted work), no other window has been
// made key meanwhile (its FocusIn is on its way), and the display does not
// have the keyboard focus on one of the windows now. The last is what
// decides where the display can tell: a FocusIn can come turns after the
// FocusOut (a popup that took the focus on showing and handed it back, on
// a busy machine), and the order of the loop's turns says nothing then.
void NSApplication::focusLeft(const NSWindowRef &window) {
    const unsigned long change = ++focusChanges_;
    std::weak_ptr<NSWindow> lost = window;
    corvex::loop::Loop::Current().Post([change, lost] {
        if (!NSApp || NSApp->focusChanges_ != change) return;
        if (auto key = NSApp->keyWindow(); key && key != lost.lock()) return;
        if (display::Display::Get().KeyboardFocusHere().value_or(false)) return;
        auto keep = NSApp->shared_from_this();
        const BOOL wasActive = std::exchange(NSApp->active_, NO);
        if (auto key = NSApp->keyWindow()) {
            NSApp->keyWindow_.reset();
            key->resignKeyWindow();
        }
        if (!wasActive) return;
        NSNotificationCenter::defaultCenter()->postNotificationNameObject(NSApplicationDidResignActiveNotification, keep);
    });
}

void NSApplication::presentWindows() {
    flushPendingKey();
    for (auto &window : NSWindow::allWindows()) window->displayIfNeeded();
}

// ---- delegate defaults -------------------------------------------------------------

void NSApplicationDelegate::applicationWillFinishLaunching(const NSNotification &) {}
void NSApplicationDelegate::applicationDidFinishLaunching(const NSNotification &) {}
BOOL NSApplicationDelegate::applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<NSApplication> &) {
    return NO;
}
NSApplicationTerminateReply NSApplicationDelegate::applicationShouldTerminate(const std::shared_ptr<NSApplication> &) {
    return NSTerminateNow;
}
void NSApplicationDelegate::applicationWillTerminate(const NSNotification &) {}

int NSApplicationMain(int, const char **, const std::function<std::shared_ptr<NSObject>()> &delegateFactory) {
    auto app = NSApplication::sharedApplication();
    // The delegate lives as long as the run, as the main nib's objects do.
    std::shared_ptr<NSObject> delegate = delegateFactory ? delegateFactory() : nullptr;
    // A factory that makes nothing could not load what the program needs
    // (and said so): there is nothing to run.
    if (delegateFactory && !delegate) return 1;
    app->setDelegate(delegate);
    app->run();
    return 0;
}
