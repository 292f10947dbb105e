// The SDL display's keys and buttons: SDL's key codes, modifiers and mouse
// buttons as the display names them (display.h, key::).
#include "platform/display/sdl_internal.h"

namespace corvex::display::sdl_detail {

namespace {

// The punctuation key that types `c` unshifted (see display.h), or 0.
int PunctuationByCharacter(SDL_Keycode c) {
    switch (c) {
    case '-': return key::kMinus;
    case '=':
    case '+': return key::kEquals;
    case '[': return key::kLeftBracket;
    case ']': return key::kRightBracket;
    case '\\': return key::kBackslash;
    case ';': return key::kSemicolon;
    case '\'': return key::kApostrophe;
    case '`': return key::kGrave;
    case ',': return key::kComma;
    case '.': return key::kPeriod;
    case '/': return key::kSlash;
    default: return 0;
    }
}

// The punctuation key at the place of `s` on a US keyboard, or 0.
int PunctuationByPlace(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_MINUS: return key::kMinus;
    case SDL_SCANCODE_EQUALS: return key::kEquals;
    case SDL_SCANCODE_LEFTBRACKET: return key::kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return key::kRightBracket;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return key::kBackslash;
    case SDL_SCANCODE_SEMICOLON: return key::kSemicolon;
    case SDL_SCANCODE_APOSTROPHE: return key::kApostrophe;
    case SDL_SCANCODE_GRAVE: return key::kGrave;
    case SDL_SCANCODE_COMMA: return key::kComma;
    case SDL_SCANCODE_PERIOD: return key::kPeriod;
    case SDL_SCANCODE_SLASH: return key::kSlash;
    case SDL_SCANCODE_NONUSBACKSLASH: return key::kNonUsBackslash;
    default: return 0;
    }
}

// A keypad key, or 0: with Num Lock on its digit or operator, with Num Lock
// off the editing key printed under the digit.
int KeypadKey(SDL_Keycode k, Uint16 mod) {
    const bool num = (mod & KMOD_NUM) != 0;
    switch (k) {
    case SDLK_KP_0: return num ? key::kKeypad0 : key::kInsert;
    case SDLK_KP_1: return num ? key::kKeypad0 + 1 : key::kEnd;
    case SDLK_KP_2: return num ? key::kKeypad0 + 2 : key::kDown;
    case SDLK_KP_3: return num ? key::kKeypad0 + 3 : key::kPageDown;
    case SDLK_KP_4: return num ? key::kKeypad0 + 4 : key::kLeft;
    case SDLK_KP_5: return num ? key::kKeypad0 + 5 : key::kOther;
    case SDLK_KP_6: return num ? key::kKeypad0 + 6 : key::kRight;
    case SDLK_KP_7: return num ? key::kKeypad0 + 7 : key::kHome;
    case SDLK_KP_8: return num ? key::kKeypad0 + 8 : key::kUp;
    case SDLK_KP_9: return num ? key::kKeypad0 + 9 : key::kPageUp;
    case SDLK_KP_PERIOD:
    case SDLK_KP_COMMA: return num ? key::kKeypadDecimal : key::kDelete;
    case SDLK_KP_MULTIPLY: return key::kKeypadMultiply;
    case SDLK_KP_PLUS: return key::kKeypadAdd;
    case SDLK_KP_MINUS: return key::kKeypadSubtract;
    case SDLK_KP_DIVIDE: return key::kKeypadDivide;
    case SDLK_KP_ENTER: return key::kKeypadEnter;
    default: return 0;
    }
}

} // namespace

// A key's code (display.h): letters by what the layout types on them, the
// digit row by place, the keypad by Num Lock, punctuation by what it types
// unshifted or else by place.
int MapKey(const SDL_Keysym &ks) {
    const SDL_Keycode k = ks.sym;
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (ks.scancode >= SDL_SCANCODE_1 && ks.scancode <= SDL_SCANCODE_9) return '1' + (ks.scancode - SDL_SCANCODE_1);
    if (ks.scancode == SDL_SCANCODE_0) return '0';
    if (k >= SDLK_F1 && k <= SDLK_F12) return key::kF1 + (k - SDLK_F1);
    if (int pad = KeypadKey(k, ks.mod)) return pad;
    switch (k) {
    case SDLK_BACKSPACE: return key::kBackspace;
    case SDLK_TAB: return key::kTab;
    case SDLK_RETURN: return key::kReturn;
    case SDLK_ESCAPE: return key::kEscape;
    case SDLK_SPACE: return key::kSpace;
    case SDLK_LEFT: return key::kLeft;
    case SDLK_UP: return key::kUp;
    case SDLK_RIGHT: return key::kRight;
    case SDLK_DOWN: return key::kDown;
    case SDLK_HOME: return key::kHome;
    case SDLK_END: return key::kEnd;
    case SDLK_PAGEUP: return key::kPageUp;
    case SDLK_PAGEDOWN: return key::kPageDown;
    case SDLK_INSERT: return key::kInsert;
    case SDLK_DELETE: return key::kDelete;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return key::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return key::kControl;
    case SDLK_LALT:
    case SDLK_RALT: return key::kAlt;
    default: break;
    }
    if (int p = PunctuationByCharacter(k)) return p;
    if (int p = PunctuationByPlace(ks.scancode)) return p;
    return key::kOther;
}

// The modifiers of an event: the keys from the key state it carries (or
// SDL's for events without one), the buttons as the events so far left them.
// rightAltIsAltGr: the layout in force makes the right Alt key AltGr.
unsigned Modifiers(Uint16 keys, Uint32 buttons, bool rightAltIsAltGr) {
    unsigned m = 0;
    if (keys & KMOD_SHIFT) m |= kShift;
    if (keys & KMOD_CTRL) m |= kCtrl;
    if ((keys & KMOD_LALT) || ((keys & KMOD_RALT) && !rightAltIsAltGr)) m |= kAlt;
    if (((keys & KMOD_RALT) && rightAltIsAltGr) || (keys & KMOD_MODE)) m |= kAltGr;
    if (keys & KMOD_GUI) m |= kMeta;
    if (buttons & SDL_BUTTON_LMASK) m |= kLeftButton;
    if (buttons & SDL_BUTTON_RMASK) m |= kRightButton;
    if (buttons & SDL_BUTTON_MMASK) m |= kMiddleButton;
    return m;
}

MouseButton MapButton(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::None;
    }
}

} // namespace corvex::display::sdl_detail
