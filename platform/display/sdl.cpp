#include "platform/display/sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToEvent
#undef min  // Xlibint.h's
#undef max
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <vector>
#undef Status
#undef Bool
// X11 names that clash with ours.
constexpr ::Pixmap kNoPixmap = None;
constexpr ::Window kNoWindow = None;
#undef None
#undef CursorShape
#undef FocusIn
#undef FocusOut

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace corvex::display {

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

SDL_Surface *Wrap(const gfx::Surface &s) {
    s.Flush();
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t *>(s.Row(0)), s.Width(), s.Height(), 32,
                                              s.Stride(), SDL_PIXELFORMAT_ARGB8888);
}

// The X connection and window under an SDL window; false elsewhere.
bool XWindowOf(SDL_Window *w, ::Display *&x, ::Window &xw) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    x = info.info.x11.display;
    xw = info.info.x11.window;
    return true;
}

::Window FocusNow(::Display *x) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    return focus;
}

// ---- X errors -------------------------------------------------------------------------------------
//
// Xlib's own handler ends the process on any protocol error. An error about
// a window that has gone is no reason to: a request can be on its way while
// the window goes (ours, or one another client destroyed), and toolkits let
// such errors be. The display installs one handler for the process's life;
// it lets those errors be and hands any other to the handler it replaced.

// The program's name in the lines below (ProgramName).
char g_program[64] = "";

// An X error is ending the process (Xlib's handler calls exit()): whatever
// runs at the exit leaves the X server alone, since a wait for a window that
// has gone would never end.
std::atomic<bool> g_xEnding{false};
// Requests on this thread that may fail, on purpose: a probe of a window
// that may be gone (QuietX).
thread_local int t_quietX = 0;
XErrorHandler g_previousXError = nullptr;
std::atomic<bool> g_goneErrorTold{false};

// The requests, by their serials on one connection, in which the free of a
// graphics context or pixmap made for a window may fail because that window
// had gone when it was made (asked for on a window that had gone, it never
// was: BadDrawable, let be), as toolkits' error traps go: SDL's end of a
// window whose X window has gone, SDL's remake of a window's picture, a
// shape's mask. Outside them such a failure is a double free, and ends the
// process as any other error does.
struct FreeTrap {
    ::Display *x;
    unsigned long first, last;  // last: ULONG_MAX while the requests are still being made
};
std::mutex g_freeTrapsLock;  // never held around an Xlib call (the handler takes it inside Xlib's)
std::vector<FreeTrap> g_freeTraps;

bool InFreeTrap(const XErrorEvent &e) {
    std::lock_guard hold(g_freeTrapsLock);
    return std::any_of(g_freeTraps.begin(), g_freeTraps.end(), [&](const FreeTrap &t) {
        return t.x == e.display && e.serial >= t.first && e.serial <= t.last;
    });
}

// While one lives, the frees of what was made for a window that had gone
// are let be on `x` (see FreeTrap); null: nothing is.
class FreesForGoneWindowsLetBe {
public:
    explicit FreesForGoneWindowsLetBe(::Display *x) : x_(x) {
        if (!x_) return;
        first_ = XNextRequest(x_);
        const unsigned long answered = XLastKnownRequestProcessed(x_);
        std::lock_guard hold(g_freeTrapsLock);
        // The traps whose every answer has come are done with.
        std::erase_if(g_freeTraps, [&](const FreeTrap &t) { return t.x == x_ && t.last <= answered; });
        g_freeTraps.push_back({x_, first_, ULONG_MAX});
    }
    ~FreesForGoneWindowsLetBe() {
        if (!x_) return;
        const unsigned long next = XNextRequest(x_);
        std::lock_guard hold(g_freeTrapsLock);
        for (auto it = g_freeTraps.begin(); it != g_freeTraps.end(); ++it) {
            if (it->x != x_ || it->first != first_ || it->last != ULONG_MAX) continue;
            if (next == first_)
                g_freeTraps.erase(it);  // nothing was asked
            else
                it->last = next - 1;
            break;
        }
    }
    FreesForGoneWindowsLetBe(const FreesForGoneWindowsLetBe &) = delete;
    FreesForGoneWindowsLetBe &operator=(const FreesForGoneWindowsLetBe &) = delete;

private:
    ::Display *x_;
    unsigned long first_ = 0;
};

// The connection has closed: its serials start again on the next one.
void ForgetFreeTraps(::Display *x) {
    std::lock_guard hold(g_freeTrapsLock);
    std::erase_if(g_freeTraps, [&](const FreeTrap &t) { return t.x == x; });
}

// Whether the error is one that a window which has gone (destroyed, or no
// longer mapped) causes, or the freeing of what was made for it (see
// FreeTrap).
bool AboutAGoneWindow(const XErrorEvent &e) {
    switch (e.error_code) {
    case BadWindow:
    case BadDrawable: return true;
    case BadMatch: return e.request_code == X_SetInputFocus;  // the window is no longer viewable
    case BadGC: return e.request_code == X_FreeGC && InFreeTrap(e);
    case BadPixmap: return e.request_code == X_FreePixmap && InFreeTrap(e);
    default: return false;
    }
}

int OnXError(::Display *x, XErrorEvent *e) {
    const bool gone = AboutAGoneWindow(*e);
    if (t_quietX > 0) return 0;
    if (gone) {
        if (!g_goneErrorTold.exchange(true)) {
            char name[80] = "";
            XGetErrorText(x, e->error_code, name, sizeof name);
            std::fprintf(stderr, "%s: an X request (%d) about a window that has gone failed (%s); let be\n",
                         ProgramName(), e->request_code, name);
        }
        return 0;
    }
    g_xEnding = true;
    return g_previousXError ? g_previousXError(x, e) : 0;
}

// While one lives, this thread's X errors are expected and let be; it waits
// for the server's answers to what it asked before it goes.
class QuietX {
public:
    explicit QuietX(::Display *x) : x_(x) { ++t_quietX; }
    ~QuietX() {
        XSync(x_, False);
        --t_quietX;
    }
    QuietX(const QuietX &) = delete;
    QuietX &operator=(const QuietX &) = delete;

private:
    ::Display *x_;
};

// Whether the X window still exists.
bool XWindowExists(::Display *x, ::Window xw) {
    QuietX quiet(x);
    XWindowAttributes a{};
    return XGetWindowAttributes(x, xw, &a) != 0;
}

// Gives the X input focus to `to` if it is still shown. Without a window
// manager nobody else does: SDL focuses each window it shows, and when that
// window goes the X server leaves the focus on no window at all, where no
// key reaches any program. The window may be unmapped meanwhile by another
// client: the failed call is then let be.
bool FocusIfViewable(::Display *x, ::Window to) {
    if (!to || to == PointerRoot) return false;
    XWindowAttributes a{};
    QuietX quiet(x);
    bool viewable = XGetWindowAttributes(x, to, &a) && a.map_state == IsViewable;
    if (viewable) XSetInputFocus(x, to, RevertToParent, CurrentTime);
    return viewable;
}

// SDL's waits on one window: SDL_ShowWindow waits in XIfEvent for the
// window's MapNotify; SDL_HideWindow, and so SDL_DestroyWindow and SDL_Quit,
// on a window SDL counts shown, for its UnmapNotify (SDL's own check whether
// it is mapped reads an unset answer when the window has gone, so it may
// wait all the same). A window that another client destroys may never get
// it: destroyed before the map reached the X server (or the manager, which
// then never maps it); destroyed with an ancestor (under a manager, its
// frame), which reports no unmap of its own; or destroyed while mapped with
// its UnmapNotify dispatched already and a PropertyNotify of _NET_WM_STATE
// behind it, where SDL reads the gone window's state, the read fails, and it
// counts the window shown again. So a wait on a window that has gone (found
// so as the wait begins), or that goes while SDL waits (its DestroyNotify,
// as Xlib reads it off SDL's connection: a wire-to-event hook), ends on
// both events, sent to SDL's connection from another connection of ours and
// aimed at a window of SDL's connection made for nothing else (a client gets
// an event sent with no mask on a window it made): SDL's wait looks at the
// event's type and the window it names only. SDL then finds no window of its
// own for them and lets them be.
struct WaitEnds {
    std::mutex lock;              // the next four
    ::Display *sdl = nullptr;     // SDL's connection, hooked
    ::Display *sender = nullptr;  // ours, for the sends
    ::Window sink = 0;            // made on SDL's connection
    bool hooking = false;         // a thread is hooking SDL's connection
    // The conversion the hook replaced (returns a Bool): Xlib's own until
    // it is known.
    std::atomic<int (*)(::Display *, XEvent *, xEvent *)> wire{&_XWireToEvent};
    std::atomic<::Window> waitingOn{0};
};
WaitEnds g_waitEnds;

// Ends SDL's wait on the X window `gone` of SDL's connection `x`.
void EndWaitsOn(::Display *x, ::Window gone) {
    std::lock_guard hold(g_waitEnds.lock);
    if (!g_waitEnds.sender || x != g_waitEnds.sdl) return;
    XEvent e{};
    e.xmap.type = MapNotify;
    e.xmap.event = g_waitEnds.sink;
    e.xmap.window = gone;
    XSendEvent(g_waitEnds.sender, g_waitEnds.sink, False, 0, &e);
    e = XEvent{};
    e.xunmap.type = UnmapNotify;
    e.xunmap.event = g_waitEnds.sink;
    e.xunmap.window = gone;
    XSendEvent(g_waitEnds.sender, g_waitEnds.sink, False, 0, &e);
    XFlush(g_waitEnds.sender);
}

int OnDestroyWire(::Display *x, XEvent *out, xEvent *wire) {
    const int converted = g_waitEnds.wire.load()(x, out, wire);
    if (converted && out->type == DestroyNotify && out->xdestroywindow.window == g_waitEnds.waitingOn)
        EndWaitsOn(x, out->xdestroywindow.window);
    return converted;
}

// Hooks SDL's connection `x` (once for each connection SDL opens). The X
// calls are made outside the lock: the hook takes it inside Xlib's.
void HookWaitEnds(::Display *x) {
    {
        std::lock_guard hold(g_waitEnds.lock);
        if (g_waitEnds.sdl == x || g_waitEnds.hooking) return;
        g_waitEnds.hooking = true;
    }
    ::Display *sender = XOpenDisplay(DisplayString(x));
    ::Window sink = 0;
    if (sender) {
        sink = XCreateWindow(x, DefaultRootWindow(x), -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             0, nullptr);
        if (auto replaced = XESetWireToEvent(x, DestroyNotify, OnDestroyWire); replaced && replaced != OnDestroyWire)
            g_waitEnds.wire = replaced;
        XFlush(x);
    }
    std::lock_guard hold(g_waitEnds.lock);
    g_waitEnds.hooking = false;
    if (!sender) return;
    g_waitEnds.sdl = x;
    g_waitEnds.sender = sender;
    g_waitEnds.sink = sink;
}

// SDL's connection has gone (SDL_Quit closed it, with its hook and the
// window made on it): nothing more is sent for it.
void ForgetWaitEnds(::Display *x) {
    std::lock_guard hold(g_waitEnds.lock);
    if (g_waitEnds.sdl != x) return;
    g_waitEnds.sdl = nullptr;
    g_waitEnds.sink = 0;
    if (g_waitEnds.sender) XCloseDisplay(g_waitEnds.sender);
    g_waitEnds.sender = nullptr;
    g_waitEnds.wire = &_XWireToEvent;
}

// While one lives, SDL may wait on `w`'s X window and the wait ends (see
// WaitEnds): the window is marked, then looked for (a destruction after the
// look is read while it is marked); where it has gone already, the wait's
// end is sent at once.
class SdlWaitsOn {
public:
    explicit SdlWaitsOn(SDL_Window *w) {
        ::Display *x = nullptr;
        ::Window xw = 0;
        if (!XWindowOf(w, x, xw)) return;
        g_waitEnds.waitingOn = xw;
        gone_ = !XWindowExists(x, xw);
        if (gone_) EndWaitsOn(x, xw);
    }
    ~SdlWaitsOn() { g_waitEnds.waitingOn = 0; }
    // Whether the window's X window had gone when the wait began.
    bool Gone() const { return gone_; }
    SdlWaitsOn(const SdlWaitsOn &) = delete;
    SdlWaitsOn &operator=(const SdlWaitsOn &) = delete;

private:
    bool gone_ = false;
};

// Whether an EWMH window manager runs: the root names a window that names
// itself as the manager's check window.
bool ManagerRuns(::Display *x) {
    auto check = [x](::Window w) -> ::Window {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        ::Window found = 0;
        QuietX quiet(x);
        if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 1)
            found = static_cast<::Window>(*reinterpret_cast<unsigned long *>(data));
        if (data) XFree(data);
        return found;
    };
    const ::Window w = check(DefaultRootWindow(x));
    return w && check(w) == w;
}

// The window's type as the window manager reads it (_NET_WM_WINDOW_TYPE_*).
void SetWindowType(::Display *x, ::Window xw, const char *type) {
    const Atom value = XInternAtom(x, type, False);
    XChangeProperty(x, xw, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&value), 1);
}

// Adds or takes away the modal state (_NET_WM_STATE_MODAL). A window the
// manager manages asks it (EWMH: the manager keeps the property of a mapped
// window); otherwise the property is the window's own to write.
void SetModalState(::Display *x, ::Window xw, bool modal, bool askManager) {
    const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
    const Atom atom = XInternAtom(x, "_NET_WM_STATE_MODAL", False);
    if (askManager) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xw;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = modal ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
        e.xclient.data.l[1] = static_cast<long>(atom);
        e.xclient.data.l[3] = 1;  // from an application
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        return;
    }
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x, xw, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        auto *v = reinterpret_cast<unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            if (v[i] != atom) atoms.push_back(static_cast<Atom>(v[i]));
    }
    if (data) XFree(data);
    if (modal) atoms.push_back(atom);
    XChangeProperty(x, xw, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

class SdlDisplay;

class SdlWindow final : public Window {
public:
    SdlWindow(SdlDisplay *display, WindowId id, const WindowOptions &o);
    ~SdlWindow() override;

    WindowId Id() const override { return id_; }
    void Show(bool show) override;
    bool Visible() const override { return visible_; }
    void Minimize() override {
        if (window_) SDL_MinimizeWindow(window_);
        minimized_ = true;
    }
    void Restore() override;
    bool Minimized() const override { return minimized_; }
    void Raise() override;
    void Move(int x, int y) override {
        rect_.x = x;
        rect_.y = y;
        if (window_) SDL_SetWindowPosition(window_, x, y);
    }
    void Resize(int width, int height) override {
        rect_.width = std::max(1, width);
        rect_.height = std::max(1, height);
        if (window_) SDL_SetWindowSize(window_, rect_.width, rect_.height);
    }
    gfx::Point Position() const override {
        if (window_) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(window_, &x, &y);
            return {x, y};
        }
        return {rect_.x, rect_.y};
    }
    gfx::Size Dimensions() const override { return {rect_.width, rect_.height}; }
    void SetTitle(const std::string &title) override {
        title_ = title;
        if (window_) SDL_SetWindowTitle(window_, title.c_str());
    }
    void SetIcon(const gfx::Surface &icon) override {
        icon_ = icon.Clone();
        ApplyIcon();
    }
    void SetShape(std::optional<gfx::Surface> mask) override;
    void Present(const gfx::Surface &surface, const gfx::Rect &dirty) override;
    void SetCursor(Cursor cursor) override;
    void CaptureMouse(bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }
    void SetOpacity(double opacity) override {
        Window::SetOpacity(opacity);
        // Without a compositor the window stays opaque.
        if (window_) SDL_SetWindowOpacity(window_, static_cast<float>(Window::Opacity()));
    }
    void SetOwner(WindowId owner, bool modal) override;

    Uint32 SdlId() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    SDL_Window *Native() const { return window_; }
    WindowId Owner() const { return owner_; }
    bool Modal() const { return modal_; }
    // The window manager (or the person) put the window's content there.
    void MovedTo(int x, int y) {
        rect_.x = x;
        rect_.y = y;
    }
    // The manager changed its frame around the window (_NET_FRAME_EXTENTS):
    // read again; the last one read stays where the window has gone or the
    // frame was taken away.
    void FrameChanged() {
        if (const auto frame = FrameExtents()) frame_ = *frame;
    }
    // Another client destroyed the X window: it is made again, where it
    // was and as it was, if the program shows it; otherwise at its next Show.
    void Lost();
    // Tells the window manager again whom the window belongs to (its owner's
    // X window was made anew).
    void OwnerRemade() { ApplyOwner(); }

    // The person or the window manager minimised or restored it.
    void Iconified(bool minimized) { minimized_ = minimized; }
    // Whether the manager keeps the window iconic now (WM_STATE); none where
    // its X window has gone.
    std::optional<bool> IconicNow() const;

private:
    // Makes the SDL window where it has none.
    void Realize();
    // Shows the SDL window as the program has it; `fresh`: the program has
    // just shown it (not made again where it was).
    void Map(bool fresh);
    // SDL has mapped the window for the program (a show, a restore) and
    // taken its MapNotify off the queue: the window is shown again.
    void MappedByProgram();
    // Lets go of the SDL window.
    void DropNative();
    // Whether the SDL window's X window has gone (another client destroyed it).
    bool NativeGone() const;
    // The manager's frame at the window's left and top (_NET_FRAME_EXTENTS);
    // none where its X window has gone or carries none (a manager that let
    // go of it took it away).
    std::optional<gfx::Point> FrameExtents() const;
    void ApplyShape();
    void ApplyIcon() {
        if (!window_ || !icon_.Valid()) return;
        SDL_Surface *s = Wrap(icon_);
        if (s) {
            SDL_SetWindowIcon(window_, s);
            SDL_FreeSurface(s);
        }
    }

    // Where the X input focus goes when this window stops holding it.
    void GiveFocusBack(::Display *x);
    // Tells the window manager whom the window belongs to and what it is.
    void ApplyOwner();

    SdlDisplay *display_;
    WindowId id_;
    SDL_Window *window_ = nullptr;
    ::Window focusBefore_ = 0;  // the X focus when the window was last shown
    gfx::Rect rect_;
    std::string title_;
    bool borderless_;
    WindowKind kind_;
    WindowId owner_;
    bool modal_;
    bool visible_ = false;
    bool minimized_ = false;
    gfx::Point frame_;  // the manager's frame at the content's left and top, as last read while it existed
    std::optional<gfx::Surface> shape_;
    gfx::Surface icon_;
};

class SdlDisplay final : public Display {
public:
    SdlDisplay()
        : wakeEvent_(SDL_RegisterEvents(3)), fenceEvent_(wakeEvent_ + 1), sessionEndEvent_(wakeEvent_ + 2),
          wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        for (int i = 0; i < 4; ++i) cursors_[i] = nullptr;
        // The X events themselves reach SeeX (the input's time stamps, a
        // window another client destroyed), never the queue.
        SDL_SetEventFilter(&SdlDisplay::Filter, this);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    ~SdlDisplay() override {
        SDL_SetEventFilter(nullptr, nullptr);
        if (wakeFd_ >= 0) close(wakeFd_);
        // An X error is ending the process: SDL's end would wait on the X
        // server for a window that has gone. The process ends without it.
        if (g_xEnding) return;
        // The answers still on their way (errors about windows that have
        // gone among them) reach this display's handler before SDL puts back
        // the one it found.
        if (sdlX_) XSync(sdlX_, False);
        for (SDL_Cursor *c : cursors_)
            if (c) SDL_FreeCursor(c);
        if (query_) XCloseDisplay(query_);
        {
            auto waits = OneAtATime();
            SDL_Quit();
        }
        if (sdlX_) {
            ForgetWaitEnds(sdlX_);
            ForgetFreeTraps(sdlX_);
        }
    }
    std::string Name() const override { return "sdl"; }
    std::unique_ptr<Window> CreateWindow(const WindowOptions &options) override {
        return std::make_unique<SdlWindow>(this, nextId_++, options);
    }

    // The wait is the display's own: SDL's would wake itself by sending an
    // X message to one of the windows, which may have gone by the time it
    // is sent (an X error). Here SDL only pumps; the wait is on the X
    // connection and on an event counter that Wake() and the other
    // queueing calls count up.
    bool WaitEvent(Event &event, int timeoutMs) override {
        const Uint32 deadline = SDL_GetTicks() + static_cast<Uint32>(std::max(0, timeoutMs));
        for (;;) {
            if (TakeLost(event)) return true;
            SDL_Event e;
            int polled = 0;
            {
                std::lock_guard pumping(pump_);
                polled = SDL_PollEvent(&e);
            }
            ReadChangedFrames();
            if (!polled) {
                if (TakeLost(event)) return true;
                int left = -1;
                if (timeoutMs >= 0) {
                    const Sint32 l = static_cast<Sint32>(deadline - SDL_GetTicks());
                    if (l <= 0) return false;
                    left = l;
                }
                Block(left);
                continue;
            }
            if (e.type == wakeEvent_) return false;
            if (e.type == fenceEvent_) {
                event = Event{};
                event.type = EventType::Fence;
                event.fence = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(e.user.data1));
                return true;
            }
            if (e.type == sessionEndEvent_) {
                event = Event{};
                event.type = EventType::SessionEnd;
                return true;
            }
            if (Translate(e, event)) return true;
        }
    }

    void Wake() override {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
        Ring();
    }

    bool InjectFence(std::uint64_t token) override {
        static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t), "the token rides in a pointer");
        SDL_Event e{};
        e.type = fenceEvent_;
        e.user.data1 = reinterpret_cast<void *>(static_cast<std::uintptr_t>(token));
        const bool queued = SDL_PushEvent(&e) == 1;
        Ring();
        return queued;
    }

    bool PostSessionEnd() override {
        SDL_Event e{};
        e.type = sessionEndEvent_;
        const bool queued = SDL_PushEvent(&e) == 1;
        Ring();
        return queued;
    }

    gfx::Size ScreenSize() const override {
        gfx::Rect r = UsableBounds();
        return {r.width, r.height};
    }
    gfx::Rect ScreenBounds() const override {
        SDL_Rect r{0, 0, 1024, 768};
        SDL_GetDisplayBounds(0, &r);
        return {r.x, r.y, r.w, r.h};
    }
    gfx::Rect UsableBounds() const override {
        SDL_Rect r{0, 0, 1024, 768};
        if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
        return {r.x, r.y, r.w, r.h};
    }

    // Asked of the X server: SDL's global mouse state is kept from raw device
    // input and misses a pointer that moved otherwise (warped, or moved
    // while another program held it).
    gfx::Point CursorPosition() const override {
        if (::Display *x = XConnection()) {
            ::Window root = 0, child = 0;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            if (XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rx, &ry, &wx, &wy, &mask)) return {rx, ry};
        }
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }

    // The desktop's clipboard. SDL answers on the video system's
    // connection and, while it waits for another program's answer, pumps
    // the X events on the calling thread: one pump at a time, the loop's
    // among them. The events it pumped, and those it read off the socket,
    // are the loop's to take: the loop is made to look again.
    std::string ClipboardText() const override {
        std::lock_guard hold(pump_);
        char *text = SDL_GetClipboardText();  // "" when empty or on failure
        std::string copy = text ? text : "";
        SDL_free(text);
        Ring();
        return copy;
    }
    void SetClipboardText(const std::string &text) override {
        std::lock_guard hold(pump_);
        SDL_SetClipboardText(text.c_str());
        Ring();
    }

    SDL_Cursor *CursorFor(Cursor c) {
        int i = static_cast<int>(c);
        if (!cursors_[i]) {
            SDL_SystemCursor sc = c == Cursor::Hand    ? SDL_SYSTEM_CURSOR_HAND
                                  : c == Cursor::IBeam ? SDL_SYSTEM_CURSOR_IBEAM
                                  : c == Cursor::Wait  ? SDL_SYSTEM_CURSOR_WAIT
                                                       : SDL_SYSTEM_CURSOR_ARROW;
            cursors_[i] = SDL_CreateSystemCursor(sc);
        }
        return cursors_[i];
    }

    void Register(Uint32 sdlId, WindowId id, SdlWindow *window, WindowKind kind) {
        ids_[sdlId] = id;
        natives_[id] = window->Native();
        windows_[id] = window;
        if (kind == WindowKind::Tooltip || kind == WindowKind::Popup) unfocused_.insert(sdlId);
        ::Display *x = nullptr;
        ::Window xw = 0;
        if (XWindowOf(window->Native(), x, xw)) {
            {
                std::lock_guard hold(seen_);
                byX_[xw] = id;
                if (sdlX_ != x) frameExtents_ = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
                sdlX_ = x;  // SDL's connection: one for all its windows, until SDL_Quit
            }
            HookWaitEnds(x);
        }
    }
    // Whether the X window was unmapped (by another client) since it was
    // last mapped.
    bool Unmapped(::Window xw) const {
        std::lock_guard hold(seen_);
        return unmappedX_.count(xw) > 0;
    }
    // The program's own map of the X window has completed: its moves are
    // reported again from now on. Whether it had been unmapped.
    bool MappedAgain(::Window xw) {
        std::lock_guard hold(seen_);
        return unmappedX_.erase(xw) > 0;
    }
    void Unregister(Uint32 sdlId) {
        unfocused_.erase(sdlId);
        auto it = ids_.find(sdlId);
        if (it == ids_.end()) return;
        {
            std::lock_guard hold(seen_);
            std::erase_if(byX_, [&](const auto &entry) {
                if (entry.second != it->second) return false;
                unmappedX_.erase(entry.first);
                return true;
            });
            framesChanged_.erase(it->second);
        }
        natives_.erase(it->second);
        windows_.erase(it->second);
        ids_.erase(it);
    }
    // Raises the window and asks the window manager to activate it
    // (_NET_ACTIVE_WINDOW), with the time of the person's latest input to
    // the program: managers that prevent focus stealing weigh it, and
    // refuse (or complain of) a request without one.
    // `managed`: whether a manager runs, where the caller has asked already.
    void Activate(SDL_Window *w, std::optional<bool> managed = std::nullopt) {
        ::Display *x = nullptr;
        ::Window xw = 0;
        if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) || !XWindowOf(w, x, xw)) return;
        XRaiseWindow(x, xw);
        if (managed ? *managed : ManagerRuns(x)) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = xw;
            e.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = 1;  // from an application
            e.xclient.data.l[1] = static_cast<long>(ActivationTime());
            XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
        XFlush(x);
    }
    // The X server's time of the person's latest key or button event in
    // the program's windows; before the first, the latest server time an
    // event carried (the program has just been started); 0 before any.
    ::Time UserTime() const {
        std::lock_guard hold(seen_);
        return lastInputTime_ ? lastInputTime_ : lastServerTime_;
    }
    // The time an activation request carries: the person's latest input
    // (UserTime), else, before any event carried a time (at the start),
    // the server's time now. Never 0, which managers call a buggy client's.
    ::Time ActivationTime() {
        if (const ::Time t = UserTime()) return t;
        const ::Time now = ServerTimeNow();
        std::lock_guard hold(seen_);
        if (!lastServerTime_) lastServerTime_ = now;
        return now;
    }
    // The X server's time now, as toolkits take it: a zero-length append to
    // a property of a window of the display's own connection, and the time
    // of the PropertyNotify it brings. 0 without a server.
    ::Time ServerTimeNow() {
        if (!query_) query_ = XOpenDisplay(nullptr);
        if (!query_) return 0;
        if (!clock_) {
            XSetWindowAttributes a{};
            a.event_mask = PropertyChangeMask;
            clock_ = XCreateWindow(query_, DefaultRootWindow(query_), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, CWEventMask, &a);
        }
        const Atom stamp = XInternAtom(query_, "_CORVEX_TIME_STAMP", False);
        XChangeProperty(query_, clock_, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        XEvent e{};
        XIfEvent(
            query_, &e,
            [](::Display *, XEvent *ev, XPointer w) -> int {
                return ev->type == PropertyNotify && ev->xproperty.window == *reinterpret_cast<::Window *>(w);
            },
            reinterpret_cast<XPointer>(&clock_));
        return e.xproperty.time;
    }

    // Asked of the X server each time: a manager may start or end while the
    // program runs.
    bool ManagesWindows() const override {
        ::Display *x = XConnection();
        return x && ManagerRuns(x);
    }
    // Asked on SDL's connection, behind the focus changes the display made
    // there (a popup's focus handed back): a FocusIn that is still on its
    // way does not read as a loss.
    std::optional<bool> KeyboardFocusHere() const override {
        ::Display *x = nullptr;
        {
            std::lock_guard hold(seen_);
            x = sdlX_;
        }
        if (!x) return std::nullopt;
        const ::Window focus = FocusNow(x);
        if (focus == kNoWindow || focus == PointerRoot) return false;
        std::lock_guard hold(seen_);
        return byX_.count(focus) > 0;
    }
    // An X connection to ask the server on: a window's, else one of our own
    // for questions asked before any window exists.
    ::Display *XConnection() const {
        ::Display *x = nullptr;
        ::Window xw = 0;
        for (auto &[id, native] : natives_)
            if (XWindowOf(native, x, xw)) return x;
        if (!query_) query_ = XOpenDisplay(nullptr);
        return query_;
    }
    // Held around each SDL call that waits in XIfEvent for a window's event
    // (a window shown, hidden or destroyed): SDL's pumps, the loop's and a
    // clipboard call's on any thread, take every event they read off the
    // connection, the one that wait is for among them, and would leave it
    // waiting for ever.
    std::unique_lock<std::mutex> OneAtATime() const { return std::unique_lock(pump_); }
    SDL_Window *NativeOf(WindowId id) const {
        auto it = natives_.find(id);
        return it == natives_.end() ? nullptr : it->second;
    }

private:
    static int SDLCALL Filter(void *self, SDL_Event *e) {
        auto *display = static_cast<SdlDisplay *>(self);
        // Also called on the threads that queue events: only SDL's own
        // pump (on the thread that pumps) brings X events, and the window
        // events SDL makes of them, each right after its X event.
        if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_MOVED)
            return display->MovedWhileShown(e->window.windowID) ? 1 : 0;
        if (e->type != SDL_SYSWMEVENT) return 1;
        if (e->syswm.msg && e->syswm.msg->subsystem == SDL_SYSWM_X11) display->SeeX(e->syswm.msg->msg.x11.event);
        return 0;
    }
    // Whether a move SDL reports is one of a window as it is shown: a
    // window that was unmapped (hidden, or by another client) keeps the
    // place where it was last shown, wherever its manager parks it
    // meanwhile (some put an unmapped window where its frame was). Its
    // X window is known until it is mapped again.
    bool MovedWhileShown(Uint32 sdlId) const {
        ::Display *x = nullptr;
        ::Window xw = 0;
        if (!XWindowOf(SDL_GetWindowFromID(sdlId), x, xw)) return true;
        std::lock_guard hold(seen_);
        return !unmappedX_.count(xw);
    }
    // On the thread that pumps: the loop's, or a clipboard call's.
    void SeeX(const XEvent &x) {
        std::lock_guard hold(seen_);
        switch (x.type) {
        case MapNotify:
            if (!x.xmap.send_event && x.xmap.event == x.xmap.window) unmappedX_.erase(x.xmap.window);
            break;
        case UnmapNotify:
            if (!x.xunmap.send_event && x.xunmap.event == x.xunmap.window && byX_.count(x.xunmap.window))
                unmappedX_.insert(x.xunmap.window);
            break;
        case KeyPress:
        case KeyRelease: lastInputTime_ = lastServerTime_ = x.xkey.time; break;
        case ButtonPress:
        case ButtonRelease: lastInputTime_ = lastServerTime_ = x.xbutton.time; break;
        case MotionNotify: lastServerTime_ = x.xmotion.time; break;
        case EnterNotify:
        case LeaveNotify: lastServerTime_ = x.xcrossing.time; break;
        case PropertyNotify:
            lastServerTime_ = x.xproperty.time;
            if (x.xproperty.atom == frameExtents_) {
                auto it = byX_.find(x.xproperty.window);
                if (it != byX_.end()) framesChanged_.insert(it->second);
            }
            break;
        case DestroyNotify:
            // Ours are unregistered before they are destroyed: one still
            // known was destroyed by another client.
            if (byX_.count(x.xdestroywindow.window)) lostX_.push_back(x.xdestroywindow.window);
            unmappedX_.erase(x.xdestroywindow.window);
            break;
        default: break;
        }
    }
    // Makes again the windows whose X windows another client destroyed
    // (not inside SDL's pump, which told of them); a shown one comes back
    // and is to be painted: an Exposed event for it.
    bool TakeLost(Event &event) {
        for (;;) {
            WindowId id = 0;
            {
                std::lock_guard hold(seen_);
                if (lostX_.empty()) return false;
                const ::Window xw = lostX_.front();
                lostX_.pop_front();
                auto it = byX_.find(xw);
                if (it == byX_.end()) continue;
                id = it->second;
            }
            SdlWindow *w = windows_.at(id);
            w->Lost();
            for (auto &[other, window] : windows_)
                if (window->Owner() == id) window->OwnerRemade();
            if (!w->Visible()) continue;
            event = Event{};
            event.type = EventType::Exposed;
            event.window = id;
            return true;
        }
    }
    // Reads the frames the manager changed since the last look: once per
    // change, not at each move.
    void ReadChangedFrames() {
        std::set<WindowId> changed;
        {
            std::lock_guard hold(seen_);
            if (framesChanged_.empty()) return;
            changed.swap(framesChanged_);
            // The frame of a window as it is shown: a manager that lets go
            // of an unmapped window takes its frame away.
            for (const auto &[xw, id] : byX_)
                if (unmappedX_.count(xw)) changed.erase(id);
        }
        for (WindowId id : changed)
            if (auto it = windows_.find(id); it != windows_.end()) it->second->FrameChanged();
    }
    // Whether the window's X window was destroyed by another client and it
    // has not been made again yet.
    bool LostNotRemade(WindowId id) const {
        std::lock_guard hold(seen_);
        for (::Window xw : lostX_) {
            auto it = byX_.find(xw);
            if (it != byX_.end() && it->second == id) return true;
        }
        return false;
    }
    // Waits up to `ms` (negative: without limit) for X events or Ring().
    void Block(int ms) {
        // Events that SDL queued outside the loop's poll (a pump in a
        // clipboard call, SDL's own events of a window shown, hidden or
        // destroyed) sit behind the poll's end marker, where that poll
        // stopped: they are taken before any wait.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
        if (sdlX_) {
            // Sends what is still buffered; events already read off the
            // socket (by a request's wait for its answer) are not waited for.
            if (XEventsQueued(sdlX_, QueuedAfterFlush) > 0) return;
            fds[1].fd = ConnectionNumber(sdlX_);
        } else if (ms < 0 || ms > 10) {
            ms = 10;  // no window yet, so no connection to wait on: SDL is pumped again shortly
        }
        if (::poll(fds, 2, ms) > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t r = read(wakeFd_, &count, sizeof count);
        }
    }
    // Ends the loop's wait; safe from any thread.
    void Ring() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = write(wakeFd_, &one, sizeof one);
    }

    // SDL's event pump runs on one thread at a time: the loop's, or a
    // clipboard call's (SDL waits for a selection's answer by pumping); so
    // do SDL's waits for a window's own events (see OneAtATime).
    mutable std::mutex pump_;
    bool Translate(const SDL_Event &e, Event &out) {
        auto ours = [this](Uint32 sdlId) -> WindowId {
            auto it = ids_.find(sdlId);
            return it == ids_.end() ? 0 : it->second;
        };
        auto place = [&](Uint32 sdlId, int x, int y) {
            out.window = ours(sdlId);
            out.x = x;
            out.y = y;
            int wx = 0, wy = 0;
            if (SDL_Window *w = SDL_GetWindowFromID(sdlId)) SDL_GetWindowPosition(w, &wx, &wy);
            out.screenX = wx + x;
            out.screenY = wy + y;
        };
        out = Event{};
        Uint16 keys = static_cast<Uint16>(SDL_GetModState());
        switch (e.type) {
        case SDL_KEYMAPCHANGED:
            altGrKnown_ = false;  // another layout: asked again at the next key
            return false;
        case SDL_MOUSEMOTION:
            out.type = EventType::MouseMove;
            place(e.motion.windowID, e.motion.x, e.motion.y);
            buttons_ = e.motion.state;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
            place(e.button.windowID, e.button.x, e.button.y);
            out.button = MapButton(e.button.button);
            out.clicks = e.button.clicks;
            // The buttons held after the press, or after the release.
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                buttons_ |= SDL_BUTTON(e.button.button);
                TakeLostFocus(e.button.windowID);
                KeepModalAbove(out.window);
            }
            else {
                buttons_ &= ~SDL_BUTTON(e.button.button);
            }
            if (out.button == MouseButton::None) return false;
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            out.type = EventType::MouseWheel;
            place(e.wheel.windowID, x, y);
            out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            out.window = ours(e.key.windowID);
            out.key = MapKey(e.key.keysym);
            out.repeat = e.key.repeat != 0;
            keys = e.key.keysym.mod;
            break;
        case SDL_TEXTINPUT:
            out.type = EventType::Text;
            out.window = ours(e.text.windowID);
            out.text = e.text.text;
            break;
        case SDL_WINDOWEVENT:
            out.window = ours(e.window.windowID);
            // What SDL made of the X events of a window that another client
            // destroyed, pumped with its end, tells nothing of the window
            // made again (SDL reads a gone window's state as shown).
            if (LostNotRemade(out.window)) return false;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: out.type = EventType::CloseRequest; break;
            case SDL_WINDOWEVENT_EXPOSED: out.type = EventType::Exposed; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // A tooltip or popup that held the focus for a moment (SDL
                // gives it to each window it shows) hands it straight back.
                if (unfocused_.count(e.window.windowID)) return false;
                out.type = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? EventType::FocusIn : EventType::FocusOut;
                if (out.type == EventType::FocusIn) KeepModalAbove(out.window);
                break;
            case SDL_WINDOWEVENT_MOVED: {
                // The content's origin on the screen (SDL reads it off the
                // X server after the manager placed, framed or moved it).
                out.type = EventType::Moved;
                out.x = out.screenX = e.window.data1;
                out.y = out.screenY = e.window.data2;
                auto it = windows_.find(out.window);
                if (it != windows_.end()) it->second->MovedTo(out.x, out.y);
                break;
            }
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_RESTORED: {
                // SDL says "minimised" for every unmap it dispatches, the
                // unmap of a window another client destroyed among them, and
                // "restored" where it reads a gone window's state: the
                // window's own WM_STATE, as the manager keeps it, tells.
                out.type = e.window.event == SDL_WINDOWEVENT_MINIMIZED ? EventType::Minimized : EventType::Restored;
                auto it = windows_.find(out.window);
                if (it == windows_.end()) break;
                const std::optional<bool> iconic = it->second->IconicNow();
                if (!iconic) return false;  // its X window has gone
                // Only what is: a window another client unmapped is not
                // minimised (and so nothing restores it).
                if (*iconic != (out.type == EventType::Minimized)) return false;
                it->second->Iconified(*iconic);
                break;
            }
            case SDL_WINDOWEVENT_ENTER: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                out.type = EventType::MouseEnter;
                place(e.window.windowID, x, y);
                break;
            }
            case SDL_WINDOWEVENT_LEAVE: out.type = EventType::MouseLeave; break;
            default: return false;
            }
            break;
        default: return false;
        }
        if (out.window == 0) return false;
        out.modifiers = Modifiers(keys, buttons_, (keys & KMOD_RALT) && RightAltIsAltGr(out.window));
        return true;
    }

    // Whether the right Alt key is AltGr: in the layout in force it is no
    // Alt_R key but the third-level (or mode) switch. X11 tells; SDL calls
    // both "Right Alt". Asked at the first key after each layout change.
    bool RightAltIsAltGr(WindowId id) {
        if (altGrKnown_) return altGr_;
        SDL_Window *w = NativeOf(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
        ::Display *x = info.info.x11.display;
        int first = 0, last = 0;
        XDisplayKeycodes(x, &first, &last);
        bool altR = false, level3 = false;
        for (int code = first; code <= last; ++code) {
            const KeySym sym = XkbKeycodeToKeysym(x, static_cast<KeyCode>(code), 0, 0);
            altR = altR || sym == XK_Alt_R;
            level3 = level3 || sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
        }
        altGr_ = !altR && level3;
        altGrKnown_ = true;
        return altGr_;
    }

    // A click in a window while the X focus is on no window (nothing has
    // given it back) gives it to that window, as a window manager would.
    void TakeLostFocus(Uint32 sdlId) {
        if (unfocused_.count(sdlId)) return;
        ::Display *x = nullptr;
        ::Window xw = 0;
        if (!XWindowOf(SDL_GetWindowFromID(sdlId), x, xw)) return;
        if (FocusNow(x) == kNoWindow) FocusIfViewable(x, xw);
    }

    // Where a window manager brought forward a window whose modal window is
    // shown (a click on it, the task bar), the modal window comes back above
    // it and takes the focus, as the desktop's own dialogs do. Without a
    // manager nothing raises the owner over it.
    void KeepModalAbove(WindowId owner) {
        if (!owner) return;
        for (auto &[id, w] : windows_) {
            if (w->Owner() != owner || !w->Modal() || !w->Visible() || !w->Native()) continue;
            if (!ManagesWindows()) return;
            Activate(w->Native(), true);
            return;
        }
    }

    bool altGrKnown_ = false;
    bool altGr_ = false;
    mutable ::Display *query_ = nullptr;  // for questions asked before any window exists
    ::Window clock_ = 0;                  // on query_: its property changes tell the server's time
    std::map<WindowId, SdlWindow *> windows_;
    Uint32 wakeEvent_;
    Uint32 fenceEvent_;
    Uint32 sessionEndEvent_;
    Uint32 buttons_ = 0;
    std::map<WindowId, SDL_Window *> natives_;
    WindowId nextId_ = 1;
    std::map<Uint32, WindowId> ids_;
    std::set<Uint32> unfocused_;  // tooltips and popups: they never hold the focus
    SDL_Cursor *cursors_[4];
    int wakeFd_;
    ::Display *sdlX_ = nullptr;  // SDL's X connection, once a window showed which
    // What the X events tell (SeeX), on whichever thread pumps them.
    mutable std::mutex seen_;
    std::map<::Window, WindowId> byX_;
    std::deque<::Window> lostX_;  // destroyed by another client, not yet made again
    std::set<::Window> unmappedX_;      // ours, unmapped since they were last mapped
    Atom frameExtents_ = 0;             // _NET_FRAME_EXTENTS on SDL's connection
    std::set<WindowId> framesChanged_;  // whose frame the manager changed, not read yet
    ::Time lastInputTime_ = 0;
    ::Time lastServerTime_ = 0;
};

SdlWindow::SdlWindow(SdlDisplay *display, WindowId id, const WindowOptions &o)
    : display_(display), id_(id), rect_{o.x, o.y, std::max(1, o.width), std::max(1, o.height)}, title_(o.title),
      borderless_(o.borderless), kind_(o.kind), owner_(o.owner), modal_(o.owner != 0 && o.modal) {
    Window::SetOpacity(o.opacity);
}

SdlWindow::~SdlWindow() {
    if (g_xEnding) return;  // the X server is left alone (see OnXError)
    if (window_) {
        ::Display *x = nullptr;
        ::Window xw = 0;
        const bool focused = visible_ && XWindowOf(window_, x, xw) && FocusNow(x) == xw;
        DropNative();
        if (focused) GiveFocusBack(x);
    }
}

void SdlWindow::Raise() {
    if (window_) display_->Activate(window_);
}

void SdlWindow::DropNative() {
    if (!window_) return;
    display_->Unregister(SDL_GetWindowID(window_));
    {
        auto oneAtATime = display_->OneAtATime();
        SdlWaitsOn waits(window_);
        ::Display *x = nullptr;
        ::Window xw = 0;
        // SDL frees the context of the window's picture, which it asked
        // for on the window: where that had gone, it never was.
        FreesForGoneWindowsLetBe frees(waits.Gone() && XWindowOf(window_, x, xw) ? x : nullptr);
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
}

bool SdlWindow::NativeGone() const {
    ::Display *x = nullptr;
    ::Window xw = 0;
    return window_ && XWindowOf(window_, x, xw) && !XWindowExists(x, xw);
}

std::optional<gfx::Point> SdlWindow::FrameExtents() const {
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(window_, x, xw)) return std::nullopt;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<gfx::Point> frame;
    QuietX quiet(x);
    if (XGetWindowProperty(x, xw, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const auto *v = reinterpret_cast<const long *>(data);  // left, right, top, bottom
        frame = gfx::Point{static_cast<int>(v[0]), static_cast<int>(v[2])};
    }
    if (data) XFree(data);
    return frame;
}

std::optional<bool> SdlWindow::IconicNow() const {
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(window_, x, xw)) return std::nullopt;
    const Atom wmState = XInternAtom(x, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QuietX quiet(x);
    if (XGetWindowProperty(x, xw, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) != Success)
        return std::nullopt;
    const bool iconic = data && format == 32 && count >= 1 && *reinterpret_cast<const long *>(data) == IconicState;
    if (data) XFree(data);
    return iconic;
}

void SdlWindow::Lost() {
    DropNative();
    if (!visible_) return;
    Realize();
    Map(false);
}

void SdlWindow::Map(bool fresh) {
    ::Display *x = nullptr;
    ::Window xw = 0;
    const bool onX = XWindowOf(window_, x, xw);
    if (onX && fresh) {
        const ::Window focus = FocusNow(x);
        if (focus != xw) focusBefore_ = focus;
    }
    {
        // A window gone before it mapped is taken as gone: its destruction,
        // on its way to the loop, makes it again.
        auto oneAtATime = display_->OneAtATime();
        SdlWaitsOn waits(window_);
        if (waits.Gone()) return;
        SDL_ShowWindow(window_);
    }
    MappedByProgram();
    ApplyShape();
    // A tooltip or popup never keeps the focus: the window that had it
    // still takes the keys (SDL focuses what it shows where no window
    // manager does the focusing).
    if (onX && (kind_ == WindowKind::Tooltip || kind_ == WindowKind::Popup) && FocusNow(x) == xw)
        FocusIfViewable(x, focusBefore_);
    if (minimized_) SDL_MinimizeWindow(window_);
}

// SDL's wait for the map (SDL_ShowWindow's, SDL_RestoreWindow's) takes its
// MapNotify, which so never reaches SeeX. Where another client had unmapped
// the window, its moves have been dropped since and its frame not read: it
// is read now (the manager that let go of it has framed it again).
void SdlWindow::MappedByProgram() {
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(window_, x, xw) || !display_->Unmapped(xw)) return;
    XWindowAttributes a{};
    {
        QuietX quiet(x);
        if (!XGetWindowAttributes(x, xw, &a) || a.map_state == IsUnmapped) return;  // SDL counted it shown already
    }
    if (display_->MappedAgain(xw)) FrameChanged();
}

// Restoring a minimised window maps it again, and SDL waits for its
// MapNotify as a show does (see Map): one at a time, and ended where the
// window has gone.
void SdlWindow::Restore() {
    minimized_ = false;
    if (!window_) return;
    {
        auto oneAtATime = display_->OneAtATime();
        SdlWaitsOn waits(window_);
        // Its destruction, on its way to the loop, makes it again, shown.
        if (waits.Gone()) return;
        SDL_RestoreWindow(window_);
    }
    MappedByProgram();
}

void SdlWindow::GiveFocusBack(::Display *x) {
    const ::Window now = FocusNow(x);
    if (now != kNoWindow && now != PointerRoot) return;  // someone (a window manager) has placed it
    if (FocusIfViewable(x, focusBefore_)) return;
    ::Window owner = 0;
    ::Display *ox = nullptr;
    if (owner_ && XWindowOf(display_->NativeOf(owner_), ox, owner) && ox == x) FocusIfViewable(x, owner);
}

void SdlWindow::Realize() {
    if (window_) return;
    // Where a manager framed the window before (it is made again), the new
    // window's frame goes where the old one's was, so that its content
    // lands where the old content was: SDL places a new window's outer
    // corner, and knows no frame yet.
    const gfx::Point frame = frame_;
    Uint32 flags = SDL_WINDOW_HIDDEN | (borderless_ ? SDL_WINDOW_BORDERLESS : 0);
    switch (kind_) {
    case WindowKind::Normal:
    case WindowKind::Dialog: break;  // a dialog is a normal window kept above its owner
    case WindowKind::Popup: flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR; break;
    case WindowKind::Tooltip: flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR; break;
    }
    window_ = SDL_CreateWindow(title_.c_str(), rect_.x - frame.x, rect_.y - frame.y, rect_.width, rect_.height, flags);
    if (!window_) return;
    display_->Register(SDL_GetWindowID(window_), id_, this, kind_);
    ApplyOwner();
    if (Window::Opacity() < 1.0) SDL_SetWindowOpacity(window_, static_cast<float>(Window::Opacity()));
    ApplyShape();
    SDL_SetWindowPosition(window_, rect_.x - frame.x, rect_.y - frame.y);
    ApplyIcon();
}

void SdlWindow::SetOwner(WindowId owner, bool modal) {
    owner_ = owner;
    modal_ = owner != 0 && modal;
    ApplyOwner();
}

// Kept above its owner: the transient-for hint. A dialog, and a modal
// window, is typed as a dialog; a modal one carries the modal state, so the
// manager keeps it above its owner and gives it the focus meant for that.
void SdlWindow::ApplyOwner() {
    if (!window_) return;
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(window_, x, xw)) return;
    SDL_Window *owner = owner_ ? display_->NativeOf(owner_) : nullptr;
    if (owner)
        SDL_SetWindowModalFor(window_, owner);
    else
        XDeleteProperty(x, xw, XA_WM_TRANSIENT_FOR);
    if (kind_ == WindowKind::Normal || kind_ == WindowKind::Dialog)
        SetWindowType(x, xw, kind_ == WindowKind::Dialog || modal_ ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                                                  : "_NET_WM_WINDOW_TYPE_NORMAL");
    XWindowAttributes a{};
    const bool mapped = XGetWindowAttributes(x, xw, &a) && a.map_state != IsUnmapped;
    SetModalState(x, xw, modal_ && owner, mapped && ManagerRuns(x));
    XFlush(x);
}

// Window shapes go straight to the X server's shape extension: SDL's own
// shaped windows cannot be moved or drawn on reliably.
void SdlWindow::ApplyShape() {
    if (!window_) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display *x = info.info.x11.display;
    ::Window xw = info.info.x11.window;
    if (!shape_ || !shape_->Valid()) {
        XShapeCombineMask(x, xw, ShapeBounding, 0, 0, kNoPixmap, ShapeSet);
        XFlush(x);
        return;
    }
    const gfx::Surface &mask = *shape_;
    int w = rect_.width, h = rect_.height;
    int stride = (w + 7) / 8;
    std::vector<char> bits(static_cast<std::size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int xx = 0; xx < w; ++xx) {
            bool in = xx >= mask.Width() || y >= mask.Height() || (mask.Pixel(xx, y) >> 24) != 0;
            if (in) bits[static_cast<std::size_t>(y) * stride + xx / 8] |= static_cast<char>(1 << (xx % 8));
        }
    {
        // Where the window has gone, the mask is never made, nor freed.
        FreesForGoneWindowsLetBe frees(x);
        Pixmap pixmap =
            XCreateBitmapFromData(x, xw, bits.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        XShapeCombineMask(x, xw, ShapeBounding, 0, 0, pixmap, ShapeSet);
        XFreePixmap(x, pixmap);
    }
    XFlush(x);
}

void SdlWindow::SetShape(std::optional<gfx::Surface> mask) {
    shape_ = std::move(mask);
    ApplyShape();
}

void SdlWindow::Show(bool show) {
    const bool was = visible_;
    visible_ = show;
    if (show) {
        // SDL maps a window it does not count shown (whatever the program
        // last asked: SDL has dispatched the unmap of a destruction) and
        // waits for its MapNotify: for a window that another client has
        // just destroyed, for ever. Made anew first.
        if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) && NativeGone()) DropNative();
        Realize();
        if (!window_) return;
        Map(!was);
    } else if (window_) {
        ::Display *x = nullptr;
        ::Window xw = 0;
        const bool focused = was && XWindowOf(window_, x, xw) && FocusNow(x) == xw;
        // A window whose X window has gone is let go of at once (made anew
        // at its next Show) rather than hidden.
        bool gone = false;
        {
            auto oneAtATime = display_->OneAtATime();
            SdlWaitsOn waits(window_);
            gone = waits.Gone();
            if (!gone) SDL_HideWindow(window_);
        }
        if (gone) DropNative();
        if (focused) GiveFocusBack(x);
    }
}

void SdlWindow::Present(const gfx::Surface &surface, const gfx::Rect &dirty) {
    if (!window_ || !visible_) return;
    SDL_Surface *target = nullptr;
    {
        // A picture made again (the window's size changed) frees the old
        // one's context, asked for on a window that may have gone by then.
        ::Display *x = nullptr;
        ::Window xw = 0;
        FreesForGoneWindowsLetBe frees(XWindowOf(window_, x, xw) ? x : nullptr);
        target = SDL_GetWindowSurface(window_);
    }
    SDL_Surface *src = Wrap(surface);
    if (!target || !src) {
        if (src) SDL_FreeSurface(src);
        return;
    }
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    gfx::Rect d = (dirty.Empty() ? surface.Bounds() : dirty).Intersect(surface.Bounds());
    SDL_Rect r{d.x, d.y, d.width, d.height};
    SDL_Rect to = r;
    SDL_BlitSurface(src, &r, target, &to);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
}

void SdlWindow::SetCursor(Cursor cursor) {
    if (SDL_Cursor *c = display_->CursorFor(cursor)) SDL_SetCursor(c);
}

// Xlib calls this when a connection to the X server breaks (the server
// ended, as at a log-out, or the link to it went): on whichever thread made
// the call, maybe on several at once, maybe inside Xlib's locks, and it must
// not return (Xlib would then end the process with exit(), whose handlers
// and destructors call into the broken connection again). Nothing of the
// process can be shown any more: it says so in one line, written at once
// without stdio, and ends the process with status 1 without running
// anything more of it; the kernel frees its locks and descriptors.
int OnConnectionLost(::Display *x) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) pause();  // another thread is writing the line and ending the process
    }
    const char *program = ProgramName();
    const char *name = x ? DisplayString(x) : nullptr;
    if (!name) name = "";
    char line[512];
    std::size_t n = 0;
    auto add = [&](const char *text) {
        for (; *text && n < sizeof line - 1; ++text) line[n++] = *text;
    };
    add(program);
    add(": the connection to the X display \"");
    add(name);
    add("\" was lost");
    line[n++] = '\n';
    // Where stderr is a pipe whose reader has gone (the terminal of a
    // `| tee` closed with the session), the write fails instead of ending
    // the process by SIGPIPE: the status stays 1.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = write(STDERR_FILENO, line + done, n - done);
        if (w > 0) done += static_cast<std::size_t>(w);
        else if (w < 0 && errno == EINTR) continue;
        else break;
    }
    _exit(1);
}

} // namespace

const char *ProgramName() { return g_program[0] ? g_program : program_invocation_short_name; }

void SetProgramName(const char *program) {
    std::strncpy(g_program, program, sizeof g_program - 1);
    g_program[sizeof g_program - 1] = '\0';
}

std::unique_ptr<Display> MakeSdlDisplay() {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // An X11 display (shapes, the clipboard and the screen grabs are X's),
    // whatever SDL_VIDEODRIVER says.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    // SIGINT and SIGTERM keep their own handling (session.h), the same in
    // every display, instead of turning into SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A window's surface is X11's own framebuffer (shared-memory images, or
    // plain XPutImage where the server has no MIT-SHM, as over a network),
    // not a texture of a GL renderer: no GL driver is loaded into the
    // process, with its threads and its memory.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    // For every X connection of the process: SDL's, and any other opened
    // later (the screen grabs).
    XSetIOErrorHandler(OnConnectionLost);
    // The X server may go between libxcb's look at the connection (poll)
    // and its write: that write raises SIGPIPE, whose default would end the
    // process before Xlib sees the loss. Ignored where it is at its default,
    // the write fails and the loss reaches the handler above. Programs
    // started from here get every signal at its default (platform/shell).
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL && !(pipe.sa_flags & SA_SIGINFO)) {
        pipe.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &pipe, nullptr);
    }
    // SDL puts back the handler it found when it ends: installed at each start.
    if (XErrorHandler previous = XSetErrorHandler(OnXError); previous != OnXError) g_previousXError = previous;
    return std::make_unique<SdlDisplay>();
}

} // namespace corvex::display
