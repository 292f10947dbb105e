// What the SDL display makes of the events: the X events that SDL's pump
// reads (the input's times, windows unmapped, destroyed or reframed by
// others), the windows made again, and SDL's events as the display's own.
#include "platform/display/sdl_internal.h"

namespace corvex::display::sdl_detail {

int SDLCALL SdlDisplay::Filter(void *self, SDL_Event *e) {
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

bool SdlDisplay::MovedWhileShown(Uint32 sdlId) const {
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(SDL_GetWindowFromID(sdlId), x, xw)) return true;
    std::lock_guard hold(seen_);
    return !unmappedX_.count(xw);
}

void SdlDisplay::SeeX(const XEvent &x) {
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

bool SdlDisplay::TakeLost(Event &event) {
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

void SdlDisplay::ReadChangedFrames() {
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

bool SdlDisplay::LostNotRemade(WindowId id) const {
    std::lock_guard hold(seen_);
    for (::Window xw : lostX_) {
        auto it = byX_.find(xw);
        if (it != byX_.end() && it->second == id) return true;
    }
    return false;
}

bool SdlDisplay::Translate(const SDL_Event &e, Event &out) {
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

bool SdlDisplay::RightAltIsAltGr(WindowId id) {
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

void SdlDisplay::TakeLostFocus(Uint32 sdlId) {
    if (unfocused_.count(sdlId)) return;
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(SDL_GetWindowFromID(sdlId), x, xw)) return;
    if (FocusNow(x) == kNoWindow) FocusIfViewable(x, xw);
}

void SdlDisplay::KeepModalAbove(WindowId owner) {
    if (!owner) return;
    for (auto &[id, w] : windows_) {
        if (w->Owner() != owner || !w->Modal() || !w->Visible() || !w->Native()) continue;
        if (!ManagesWindows()) return;
        Activate(w->Native(), true);
        return;
    }
}

} // namespace corvex::display::sdl_detail
