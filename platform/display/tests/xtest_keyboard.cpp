/*
 * Drives the keyboard and pointer of an X server through XTEST for tests, and answers questions
 * about its focus and windows. The one Display in X is opened by the constructor and shared by
 * every call; each entry point checks Ok() first and does nothing when there is no server or no
 * XTEST. Type decodes UTF-8 to code points, has Find look each one up in the server's current XKB
 * map as a keycode plus Shift and AltGr, and only then has Press send them. SetLayout runs
 * setxkbmap against the same server, and later lookups see its map. Each injecting call ends with
 * Sync, so the server has the events when it returns.
 */
#include "platform/display/tests/xtest_keyboard.h"

#include "platform/text/codepage.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern char **environ;

namespace corvex::xtest {

// The constructor always allocates this, so x_ is never null; a null dpy marks a missing server or
// XTEST, which is what Ok() reports.
struct Keyboard::X {
    Display *dpy = nullptr;
};

// One character's key: the keycode and the modifier keys held with it.
struct Keyboard::Stroke {
    unsigned keycode = 0;
    bool shift = false;
    bool altGr = false;
};

namespace {

// The character a keysym stands for; 0 for none. Latin-1 keysyms are their
// code points, the Unicode range carries them in its low bits, and the one
// older keysym a European layout has besides (the euro sign) by name.
unsigned CodepointOf(KeySym ks) {
    if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff)) return static_cast<unsigned>(ks);
    if ((ks & 0xff000000UL) == 0x01000000UL) return static_cast<unsigned>(ks & 0x00ffffffUL);
    if (ks == XK_EuroSign) return 0x20ac;
    return 0;
}

// The code points of UTF-8 text; a broken sequence gives U+FFFD.
std::vector<unsigned> Codepoints(const std::string &utf8) {
    std::wstring wide;
    corvex::text::DecodeToWide("UTF-8", utf8, false, wide);
    return {wide.begin(), wide.end()};
}

std::string Describe(unsigned cp) {
    char buf[64];
    // Printable ASCII shows its character too, as 'a' (U+0061); anything else shows only its code,
    // as U+00E9.
    if (cp >= 0x20 && cp < 0x7f)
        std::snprintf(buf, sizeof buf, "'%c' (U+%04X)", static_cast<char>(cp), cp);
    else
        std::snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

// The modifier bit that a key bound to `keysym` sets (0: none is bound).
unsigned ModifierOf(Display *dpy, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(dpy, keysym);
    if (!code) return 0;
    unsigned mask = 0;
    if (XModifierKeymap *map = XGetModifierMapping(dpy)) {
        // The modifier map has 8 rows (Shift, Lock, Control, Mod1 to Mod5) of max_keypermod
        // keycodes each. A keycode found in row 7 gives 1 << 7, which is Mod5Mask, and a key bound
        // to several rows sets all their bits.
        for (int mod = 0; mod < 8; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == code) mask |= 1u << mod;
        XFreeModifiermap(map);
    }
    return mask;
}

} // namespace

Keyboard::Keyboard(const char *display) : x_(new X) {
    x_->dpy = XOpenDisplay(display);
    if (!x_->dpy) return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTEST no key could be faked, so the connection is closed and Ok() stays false.
    if (!XTestQueryExtension(x_->dpy, &event, &error, &major, &minor)) {
        XCloseDisplay(x_->dpy);
        x_->dpy = nullptr;
    }
}

Keyboard::~Keyboard() {
    if (x_->dpy) {
        // No key or button stays down behind the test.
        XSync(x_->dpy, False);
        XCloseDisplay(x_->dpy);
    }
    delete x_;
}

bool Keyboard::Ok() const { return x_->dpy != nullptr; }

bool Keyboard::SetLayout(const std::string &layout) {
    if (!Ok()) return false;
    // Events already sent are processed under the old layout before the map changes.
    Sync();
    std::string name = DisplayString(x_->dpy);
    std::vector<char *> argv{const_cast<char *>("setxkbmap"), const_cast<char *>("-display"), name.data(),
                             const_cast<char *>(layout.c_str()), nullptr};
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, "setxkbmap", nullptr, nullptr, argv.data(), environ); error != 0) {
        std::fprintf(stderr, "xtest keyboard: setxkbmap %s could not start: %s\n", layout.c_str(), std::strerror(error));
        return false;
    }
    int status = 0;
    pid_t ended = 0;
    // waitpid is retried when a signal interrupts it, so the child is always reaped once it has
    // started.
    do ended = waitpid(pid, &status, 0);
    while (ended < 0 && errno == EINTR);
    if (ended != pid) {
        std::fprintf(stderr, "xtest keyboard: setxkbmap %s: %s\n", layout.c_str(), std::strerror(errno));
        return false;
    }
    // The server has the new map; this connection reads it anew.
    XSync(x_->dpy, False);
    // Only exit status 0 counts as success; a nonzero status or a signal is reported on stderr.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::fprintf(stderr, "xtest keyboard: setxkbmap %s ended with %s %d\n", layout.c_str(),
                 WIFEXITED(status) ? "status" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    return false;
}

bool Keyboard::Find(unsigned codepoint, Stroke &stroke) const {
    Display *dpy = x_->dpy;
    // The map is fetched anew on each call, so a layout set by SetLayout is seen, at the cost of
    // one fetch per character.
    XkbDescPtr xkb = XkbGetMap(dpy, XkbAllClientInfoMask, XkbUseCoreKbd);
    if (!xkb) return false;
    XkbStateRec state{};
    // The active group from the server's state picks which of the layout's groups is searched.
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    const unsigned level3 = ModifierOf(dpy, XK_ISO_Level3_Shift);
    bool found = false;
    // Lowest keycode first (the main block before the keypad and the extra
    // key of 105-key boards); on one key, the fewest modifiers.
    for (int code = xkb->min_key_code; code <= xkb->max_key_code && !found; ++code) {
        for (int level = 0; level < 4 && !found; ++level) {
            // Levels 0 to 3 are plain, Shift, AltGr and Shift+AltGr. Level 3, for example, builds
            // mods as ShiftMask | level3.
            const bool shift = level & 1, altGr = level & 2;
            // With no key bound to ISO_Level3_Shift, only levels 0 and 1 are tried, so a stroke
            // never asks for an AltGr that cannot be pressed.
            if (altGr && !level3) continue;
            const unsigned mods = (shift ? ShiftMask : 0u) | (altGr ? level3 : 0u);
            unsigned consumed = 0;
            KeySym ks = NoSymbol;
            if (!XkbTranslateKeyCode(xkb, static_cast<KeyCode>(code), XkbBuildCoreState(mods, state.group), &consumed, &ks))
                continue;
            // The first match ends both loops, which keeps the lowest keycode and the fewest
            // modifiers.
            if (ks != NoSymbol && CodepointOf(ks) == codepoint) {
                stroke = {static_cast<unsigned>(code), shift, altGr};
                found = true;
            }
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    return found;
}

void Keyboard::Press(const Stroke &stroke) {
    std::vector<unsigned long> held;
    if (stroke.shift) held.push_back(XK_Shift_L);
    if (stroke.altGr) held.push_back(XK_ISO_Level3_Shift);
    PressHeld(stroke.keycode, held);
}

void Keyboard::PressHeld(unsigned keycode, const std::vector<unsigned long> &held) {
    Display *dpy = x_->dpy;
    std::vector<KeyCode> codes;
    for (unsigned long sym : held) codes.push_back(XKeysymToKeycode(dpy, sym));
    // The modifiers go down in order, the key goes down and up, and then the modifiers come up in
    // reverse, so the presses nest.
    for (KeyCode c : codes) XTestFakeKeyEvent(dpy, c, True, CurrentTime);
    XTestFakeKeyEvent(dpy, keycode, True, CurrentTime);
    XTestFakeKeyEvent(dpy, keycode, False, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(dpy, *it, False, CurrentTime);
    // XFlush only sends the events; the public callers wait with Sync afterwards.
    XFlush(dpy);
}

bool Keyboard::Type(const std::string &utf8, std::string *error) {
    if (!Ok()) {
        if (error) *error = "no X server with XTEST";
        return false;
    }
    // Every key is found before the first is pressed.
    std::vector<Stroke> strokes;
    // If a character has no key, nothing at all is typed, because pressing starts only after the
    // loop.
    for (unsigned cp : Codepoints(utf8)) {
        Stroke s;
        if (!Find(cp, s)) {
            if (error) *error = "no key of the layout types " + Describe(cp);
            return false;
        }
        strokes.push_back(s);
    }
    for (const Stroke &s : strokes) Press(s);
    Sync();
    return true;
}

bool Keyboard::Key(unsigned long keysym, bool shift, bool altGr) {
    if (!Ok()) return false;
    const KeyCode code = XKeysymToKeycode(x_->dpy, keysym);
    // An AltGr stroke needs a key bound to ISO_Level3_Shift, so the request fails before any key
    // goes down.
    if (!code || (altGr && !XKeysymToKeycode(x_->dpy, XK_ISO_Level3_Shift))) return false;
    Press({code, shift, altGr});
    Sync();
    return true;
}

bool Keyboard::Chord(const std::vector<unsigned long> &held, unsigned long keysym) {
    if (!Ok()) return false;
    const KeyCode code = XKeysymToKeycode(x_->dpy, keysym);
    if (!code) return false;
    // Every held keysym is checked before any key is pressed, so a failing chord leaves nothing
    // down.
    for (unsigned long sym : held)
        if (!XKeysymToKeycode(x_->dpy, sym)) return false;
    PressHeld(code, held);
    Sync();
    return true;
}

bool Keyboard::Hold(unsigned long keysym, bool down) {
    if (!Ok()) return false;
    const KeyCode code = XKeysymToKeycode(x_->dpy, keysym);
    if (!code) return false;
    // The key stays in this state until a later Hold with the other value.
    XTestFakeKeyEvent(x_->dpy, code, down ? True : False, CurrentTime);
    Sync();
    return true;
}

bool Keyboard::SetNumLock(bool on) {
    if (!Ok()) return false;
    const unsigned numLock = ModifierOf(x_->dpy, XK_Num_Lock);
    if (!numLock) return false;
    XkbStateRec state{};
    if (XkbGetState(x_->dpy, XkbUseCoreKbd, &state) != Success) return false;
    // When the lock already matches `on`, no key is pressed; otherwise Num_Lock toggles it once,
    // and the state is read again to confirm.
    if (((state.locked_mods & numLock) != 0) == on) return true;
    if (!Key(XK_Num_Lock)) return false;
    XkbGetState(x_->dpy, XkbUseCoreKbd, &state);
    return ((state.locked_mods & numLock) != 0) == on;
}

unsigned long Keyboard::FocusWindow() const {
    if (!Ok()) return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x_->dpy, &focus, &revert);
    return focus;
}

std::string Keyboard::WindowTitle(unsigned long window) const {
    // None (0) and PointerRoot (1) are focus values, not windows, so they get an empty title.
    if (!Ok() || window <= PointerRoot) return {};
    // The window may go at any moment: its BadWindow is no failure here.
    XSync(x_->dpy, False);
    // The lambda captures nothing, so it converts to the function pointer XSetErrorHandler takes.
    auto previous = XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; });
    char *name = nullptr;
    std::string title;
    if (XFetchName(x_->dpy, window, &name) && name) {
        title = name;
        XFree(name);
    }
    // The second sync makes any error from XFetchName arrive while the ignoring handler is still
    // installed.
    XSync(x_->dpy, False);
    XSetErrorHandler(previous);
    return title;
}

void Keyboard::MoveMouse(int x, int y) {
    if (!Ok()) return;
    // Screen -1 moves the pointer on the screen it is on now.
    XTestFakeMotionEvent(x_->dpy, -1, x, y, CurrentTime);
    Sync();
}

void Keyboard::Click(int x, int y) {
    if (!Ok()) return;
    XTestFakeMotionEvent(x_->dpy, -1, x, y, CurrentTime);
    // Button 1 goes down and up at the point just moved to, which makes a single left click.
    XTestFakeButtonEvent(x_->dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_->dpy, 1, False, CurrentTime);
    Sync();
}

void Keyboard::Sync() {
    if (Ok()) XSync(x_->dpy, False);
}

unsigned long Keyboard::TopLevelAt(int x, int y, int width, int height) const {
    if (!Ok()) return 0;
    Display *dpy = x_->dpy;
    Window root = DefaultRootWindow(dpy), parent = None, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return 0;
    // XQueryTree lists the children bottom first, so counting down checks the topmost first; the
    // geometry must match exactly and the window must be viewable.
    for (unsigned i = count; i-- > 0 && !found;) {  // topmost first
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.x == x && a.y == y &&
            a.width == width && a.height == height)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

namespace {

::Window Titled(::Display *x, ::Window w, const std::string &title) {
    char *name = nullptr;
    if (XFetchName(x, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return w;
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    // The search is depth-first and checks the window before its descendants; among siblings the
    // topmost is searched first, so the first match found wins.
    if (XQueryTree(x, w, &root, &parent, &children, &count)) {
        for (unsigned i = count; i-- > 0 && !found;) found = Titled(x, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

} // namespace

// This searches the whole tree from the root over the caller's own connection, and it installs no
// error handler of its own.
unsigned long WindowTitled(::Display *x, const std::string &title) { return Titled(x, DefaultRootWindow(x), title); }

} // namespace corvex::xtest
