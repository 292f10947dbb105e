// What the SDL display's files share (sdl.h is its public header): the X11
// names as each of them sees them, and the parts one file makes for another
// (sdl_detail). Which file holds what: platform/README.md, display.
#pragma once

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

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace corvex::display::sdl_detail {

// ---- Keys and buttons (sdl_keys.cpp) --------------------------------------------------------------

int MapKey(const SDL_Keysym &ks);
unsigned Modifiers(Uint16 keys, Uint32 buttons, bool rightAltIsAltGr);
MouseButton MapButton(Uint8 b);

// ---- An SDL window's X window and picture (sdl_window.cpp) ----------------------------------------

SDL_Surface *Wrap(const gfx::Surface &s);
bool XWindowOf(SDL_Window *w, ::Display *&x, ::Window &xw);
::Window FocusNow(::Display *x);

// ---- X errors and the lost connection (sdl_x_errors.cpp) ------------------------------------------

// An X error is ending the process (Xlib's handler calls exit()): whatever
// runs at the exit leaves the X server alone, since a wait for a window that
// has gone would never end.
inline std::atomic<bool> g_xEnding{false};
// Requests on this thread that may fail, on purpose: a probe of a window
// that may be gone (QuietX).
inline thread_local int t_quietX = 0;
// The handler OnXError replaced (MakeSdlDisplay installs it).
inline XErrorHandler g_previousXError = nullptr;

int OnXError(::Display *x, XErrorEvent *e);
int OnConnectionLost(::Display *x);

// While one lives, the frees of what was made for a window that had gone
// are let be on `x` (see FreeTrap, sdl_x_errors.cpp); null: nothing is.
class FreesForGoneWindowsLetBe {
public:
    explicit FreesForGoneWindowsLetBe(::Display *x);
    ~FreesForGoneWindowsLetBe();
    FreesForGoneWindowsLetBe(const FreesForGoneWindowsLetBe &) = delete;
    FreesForGoneWindowsLetBe &operator=(const FreesForGoneWindowsLetBe &) = delete;

private:
    ::Display *x_;
    unsigned long first_ = 0;
};

void ForgetFreeTraps(::Display *x);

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

bool XWindowExists(::Display *x, ::Window xw);
bool FocusIfViewable(::Display *x, ::Window to);

// ---- SDL's waits that end on a destruction (sdl_waits.cpp) ----------------------------------------

void HookWaitEnds(::Display *x);
void ForgetWaitEnds(::Display *x);

// While one lives, SDL may wait on `w`'s X window and the wait ends (see
// WaitEnds, sdl_waits.cpp): the window is marked, then looked for (a
// destruction after the look is read while it is marked); where it has gone
// already, the wait's end is sent at once.
class SdlWaitsOn {
public:
    explicit SdlWaitsOn(SDL_Window *w);
    ~SdlWaitsOn();
    // Whether the window's X window had gone when the wait began.
    bool Gone() const { return gone_; }
    SdlWaitsOn(const SdlWaitsOn &) = delete;
    SdlWaitsOn &operator=(const SdlWaitsOn &) = delete;

private:
    bool gone_ = false;
};

// ---- Window properties and the window manager's hints (sdl_wm_hints.cpp) --------------------------

// A window property as read: its format and, where it is of 32-bit items,
// those items (as Xlib hands them, a long each).
struct WindowProperty {
    int format = 0;
    std::vector<unsigned long> items;
};
std::optional<WindowProperty> ReadWindowProperty(::Display *x, ::Window xw, Atom property, long length, Atom type);

bool ManagerRuns(::Display *x);
void SetWindowType(::Display *x, ::Window xw, const char *type);
void SetModalState(::Display *x, ::Window xw, bool modal, bool askManager);

// ---- The window (sdl_window.cpp) ------------------------------------------------------------------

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

// ---- The display (sdl_display.cpp; what the events tell it: sdl_display_events.cpp) ---------------

class SdlDisplay final : public Display {
public:
    SdlDisplay();
    ~SdlDisplay() override;
    std::string Name() const override { return "sdl"; }
    std::unique_ptr<Window> CreateWindow(const WindowOptions &options) override {
        return std::make_unique<SdlWindow>(this, nextId_++, options);
    }

    // The wait is the display's own: SDL's would wake itself by sending an
    // X message to one of the windows, which may have gone by the time it
    // is sent (an X error). Here SDL only pumps; the wait is on the X
    // connection and on an event counter that Wake() and the other
    // queueing calls count up.
    bool WaitEvent(Event &event, int timeoutMs) override;

    void Wake() override;

    bool InjectFence(std::uint64_t token) override;

    bool PostSessionEnd() override;

    gfx::Size ScreenSize() const override;
    gfx::Rect ScreenBounds() const override;
    gfx::Rect UsableBounds() const override;

    // Asked of the X server: SDL's global mouse state is kept from raw device
    // input and misses a pointer that moved otherwise (warped, or moved
    // while another program held it).
    gfx::Point CursorPosition() const override;

    // The desktop's clipboard. SDL answers on the video system's
    // connection and, while it waits for another program's answer, pumps
    // the X events on the calling thread: one pump at a time, the loop's
    // among them. The events it pumped, and those it read off the socket,
    // are the loop's to take: the loop is made to look again.
    std::string ClipboardText() const override;
    void SetClipboardText(const std::string &text) override;

    SDL_Cursor *CursorFor(Cursor c);

    void Register(Uint32 sdlId, WindowId id, SdlWindow *window, WindowKind kind);
    // Whether the X window was unmapped (by another client) since it was
    // last mapped.
    bool Unmapped(::Window xw) const;
    // The program's own map of the X window has completed: its moves are
    // reported again from now on. Whether it had been unmapped.
    bool MappedAgain(::Window xw);
    void Unregister(Uint32 sdlId);
    // Raises the window and asks the window manager to activate it
    // (_NET_ACTIVE_WINDOW), with the time of the person's latest input to
    // the program: managers that prevent focus stealing weigh it, and
    // refuse (or complain of) a request without one.
    // `managed`: whether a manager runs, where the caller has asked already.
    void Activate(SDL_Window *w, std::optional<bool> managed = std::nullopt);
    // The X server's time of the person's latest key or button event in
    // the program's windows; before the first, the latest server time an
    // event carried (the program has just been started); 0 before any.
    ::Time UserTime() const;
    // The time an activation request carries: the person's latest input
    // (UserTime), else, before any event carried a time (at the start),
    // the server's time now. Never 0, which managers call a buggy client's.
    ::Time ActivationTime();
    // The X server's time now, as toolkits take it: a zero-length append to
    // a property of a window of the display's own connection, and the time
    // of the PropertyNotify it brings. 0 without a server.
    ::Time ServerTimeNow();

    // Asked of the X server each time: a manager may start or end while the
    // program runs.
    bool ManagesWindows() const override;
    // Asked on SDL's connection, behind the focus changes the display made
    // there (a popup's focus handed back): a FocusIn that is still on its
    // way does not read as a loss. Only the windows that take the focus
    // count, not a tooltip or popup.
    std::optional<bool> KeyboardFocusHere() const override;
    // An X connection to ask the server on: a window's, else one of our own
    // for questions asked before any window exists.
    ::Display *XConnection() const;
    // Held around each SDL call that waits in XIfEvent for a window's event
    // (a window shown, restored, hidden or destroyed): SDL's pumps, the loop's and a
    // clipboard call's on any thread, take every event they read off the
    // connection, the one that wait is for among them, and would leave it
    // waiting for ever.
    std::unique_lock<std::mutex> OneAtATime() const { return std::unique_lock(pump_); }
    SDL_Window *NativeOf(WindowId id) const;

private:
    static int SDLCALL Filter(void *self, SDL_Event *e);
    // Whether a move SDL reports is one of a window as it is shown: a
    // window that was unmapped (hidden, or by another client) keeps the
    // place where it was last shown, wherever its manager parks it
    // meanwhile (some put an unmapped window where its frame was). Its
    // X window is known until it is mapped again.
    bool MovedWhileShown(Uint32 sdlId) const;
    // On the thread that pumps: the loop's, or a clipboard call's.
    void SeeX(const XEvent &x);
    // Makes again the windows whose X windows another client destroyed
    // (not inside SDL's pump, which told of them); a shown one comes back
    // and is to be painted: an Exposed event for it.
    bool TakeLost(Event &event);
    // Reads the frames the manager changed since the last look: once per
    // change, not at each move.
    void ReadChangedFrames();
    // Whether the window's X window was destroyed by another client and it
    // has not been made again yet.
    bool LostNotRemade(WindowId id) const;
    // Waits up to `ms` (negative: without limit) for X events or Ring().
    void Block(int ms);
    // Ends the loop's wait; safe from any thread.
    void Ring() const;

    // SDL's event pump runs on one thread at a time: the loop's, or a
    // clipboard call's (SDL waits for a selection's answer by pumping); so
    // do SDL's waits for a window's own events (see OneAtATime).
    mutable std::mutex pump_;
    bool Translate(const SDL_Event &e, Event &out);

    // Whether the right Alt key is AltGr: in the layout in force it is no
    // Alt_R key but the third-level (or mode) switch. X11 tells; SDL calls
    // both "Right Alt". Asked at the first key after each layout change.
    bool RightAltIsAltGr(WindowId id);

    // A click in a window while the X focus is on no window (nothing has
    // given it back) gives it to that window, as a window manager would.
    void TakeLostFocus(Uint32 sdlId);

    // Where a window manager brought forward a window whose modal window is
    // shown (a click on it, the task bar), the modal window comes back above
    // it and takes the focus, as the desktop's own dialogs do. Without a
    // manager nothing raises the owner over it.
    void KeepModalAbove(WindowId owner);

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
    std::set<::Window> unfocusedX_;  // the X windows of unfocused_
    std::deque<::Window> lostX_;  // destroyed by another client, not yet made again
    std::set<::Window> unmappedX_;      // ours, unmapped since they were last mapped
    Atom frameExtents_ = 0;             // _NET_FRAME_EXTENTS on SDL's connection
    std::set<WindowId> framesChanged_;  // whose frame the manager changed, not read yet
    ::Time lastInputTime_ = 0;
    ::Time lastServerTime_ = 0;
};

} // namespace corvex::display::sdl_detail
