// The SDL display: SDL's video system opened, the display's own wait and
// queue, the screen, the clipboard, the windows it knows by their SDL and X
// windows, and their activation with the time of the person's latest input.
#include "platform/display/sdl_internal.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace corvex::display {

namespace sdl_detail {

SdlDisplay::SdlDisplay()
    : wakeEvent_(SDL_RegisterEvents(3)), fenceEvent_(wakeEvent_ + 1), sessionEndEvent_(wakeEvent_ + 2),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    for (int i = 0; i < 4; ++i) cursors_[i] = nullptr;
    // The X events themselves reach SeeX (the input's time stamps, a
    // window another client destroyed), never the queue.
    SDL_SetEventFilter(&SdlDisplay::Filter, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

SdlDisplay::~SdlDisplay() {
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

bool SdlDisplay::WaitEvent(Event &event, int timeoutMs) {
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

void SdlDisplay::Wake() {
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
    Ring();
}

bool SdlDisplay::InjectFence(std::uint64_t token) {
    static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t), "the token rides in a pointer");
    SDL_Event e{};
    e.type = fenceEvent_;
    e.user.data1 = reinterpret_cast<void *>(static_cast<std::uintptr_t>(token));
    const bool queued = SDL_PushEvent(&e) == 1;
    Ring();
    return queued;
}

bool SdlDisplay::PostSessionEnd() {
    SDL_Event e{};
    e.type = sessionEndEvent_;
    const bool queued = SDL_PushEvent(&e) == 1;
    Ring();
    return queued;
}

gfx::Size SdlDisplay::ScreenSize() const {
    gfx::Rect r = UsableBounds();
    return {r.width, r.height};
}

gfx::Rect SdlDisplay::ScreenBounds() const {
    SDL_Rect r{0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &r);
    return {r.x, r.y, r.w, r.h};
}

gfx::Rect SdlDisplay::UsableBounds() const {
    SDL_Rect r{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
    return {r.x, r.y, r.w, r.h};
}

gfx::Point SdlDisplay::CursorPosition() const {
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

std::string SdlDisplay::ClipboardText() const {
    std::lock_guard hold(pump_);
    char *text = SDL_GetClipboardText();  // "" when empty or on failure
    std::string copy = text ? text : "";
    SDL_free(text);
    Ring();
    return copy;
}

void SdlDisplay::SetClipboardText(const std::string &text) {
    std::lock_guard hold(pump_);
    SDL_SetClipboardText(text.c_str());
    Ring();
}

SDL_Cursor *SdlDisplay::CursorFor(Cursor c) {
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

void SdlDisplay::Register(Uint32 sdlId, WindowId id, SdlWindow *window, WindowKind kind) {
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
            if (kind == WindowKind::Tooltip || kind == WindowKind::Popup) unfocusedX_.insert(xw);
            if (sdlX_ != x) frameExtents_ = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
            sdlX_ = x;  // SDL's connection: one for all its windows, until SDL_Quit
        }
        HookWaitEnds(x);
    }
}

bool SdlDisplay::Unmapped(::Window xw) const {
    std::lock_guard hold(seen_);
    return unmappedX_.count(xw) > 0;
}

bool SdlDisplay::MappedAgain(::Window xw) {
    std::lock_guard hold(seen_);
    return unmappedX_.erase(xw) > 0;
}

void SdlDisplay::Unregister(Uint32 sdlId) {
    unfocused_.erase(sdlId);
    auto it = ids_.find(sdlId);
    if (it == ids_.end()) return;
    {
        std::lock_guard hold(seen_);
        std::erase_if(byX_, [&](const auto &entry) {
            if (entry.second != it->second) return false;
            unmappedX_.erase(entry.first);
            unfocusedX_.erase(entry.first);
            return true;
        });
        framesChanged_.erase(it->second);
    }
    natives_.erase(it->second);
    windows_.erase(it->second);
    ids_.erase(it);
}

void SdlDisplay::Activate(SDL_Window *w, std::optional<bool> managed) {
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

::Time SdlDisplay::UserTime() const {
    std::lock_guard hold(seen_);
    return lastInputTime_ ? lastInputTime_ : lastServerTime_;
}

::Time SdlDisplay::ActivationTime() {
    if (const ::Time t = UserTime()) return t;
    const ::Time now = ServerTimeNow();
    std::lock_guard hold(seen_);
    if (!lastServerTime_) lastServerTime_ = now;
    return now;
}

::Time SdlDisplay::ServerTimeNow() {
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

bool SdlDisplay::ManagesWindows() const {
    ::Display *x = XConnection();
    return x && ManagerRuns(x);
}

std::optional<bool> SdlDisplay::KeyboardFocusHere() const {
    ::Display *x = nullptr;
    {
        std::lock_guard hold(seen_);
        x = sdlX_;
    }
    if (!x) return std::nullopt;
    const ::Window focus = FocusNow(x);
    if (focus == kNoWindow || focus == PointerRoot) return false;
    // A tooltip or popup that kept the focus (its hand-back found no window
    // to take it) does not count: its focus events are dropped, so none
    // would tell when the focus then leaves for another program.
    std::lock_guard hold(seen_);
    return byX_.count(focus) > 0 && !unfocusedX_.count(focus);
}

::Display *SdlDisplay::XConnection() const {
    ::Display *x = nullptr;
    ::Window xw = 0;
    for (auto &[id, native] : natives_)
        if (XWindowOf(native, x, xw)) return x;
    if (!query_) query_ = XOpenDisplay(nullptr);
    return query_;
}

SDL_Window *SdlDisplay::NativeOf(WindowId id) const {
    auto it = natives_.find(id);
    return it == natives_.end() ? nullptr : it->second;
}

void SdlDisplay::Block(int ms) {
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

void SdlDisplay::Ring() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = write(wakeFd_, &one, sizeof one);
}

} // namespace sdl_detail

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
    XSetIOErrorHandler(sdl_detail::OnConnectionLost);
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
    if (XErrorHandler previous = XSetErrorHandler(sdl_detail::OnXError); previous != sdl_detail::OnXError)
        sdl_detail::g_previousXError = previous;
    return std::make_unique<sdl_detail::SdlDisplay>();
}

} // namespace corvex::display
