// SDL's waits on a window's own events, ended where the window goes (another
// client destroyed it): the events sent to SDL's connection, the hook that
// reads a destruction off it, the mark of the window waited on.
#include "platform/display/sdl_internal.h"

namespace corvex::display::sdl_detail {

namespace {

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

} // namespace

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

SdlWaitsOn::SdlWaitsOn(SDL_Window *w) {
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(w, x, xw)) return;
    g_waitEnds.waitingOn = xw;
    gone_ = !XWindowExists(x, xw);
    if (gone_) EndWaitsOn(x, xw);
}

SdlWaitsOn::~SdlWaitsOn() { g_waitEnds.waitingOn = 0; }

} // namespace corvex::display::sdl_detail
