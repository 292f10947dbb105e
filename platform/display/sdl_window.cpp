// The SDL display's window: an SDL window made, shown, hidden and made again
// as the program has it, its picture, shape, owner and focus.
#include "platform/display/sdl_internal.h"

namespace corvex::display::sdl_detail {

namespace {

// One of SDL's waits for a window's own event (a show, a restore, a hide, a
// destruction): one at a time (SdlDisplay::OneAtATime), and ended where the
// window goes (SdlWaitsOn). The lock is taken before the window is marked
// and let go of after its mark is taken away.
class SdlWaitsOneAtATime {
public:
    SdlWaitsOneAtATime(const SdlDisplay &display, SDL_Window *w) : oneAtATime_(display.OneAtATime()), waits_(w) {}
    // Whether the window's X window had gone when the wait began.
    bool Gone() const { return waits_.Gone(); }
    SdlWaitsOneAtATime(const SdlWaitsOneAtATime &) = delete;
    SdlWaitsOneAtATime &operator=(const SdlWaitsOneAtATime &) = delete;

private:
    std::unique_lock<std::mutex> oneAtATime_;
    SdlWaitsOn waits_;
};

} // namespace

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
        SdlWaitsOneAtATime waits(*display_, window_);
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
    std::optional<gfx::Point> frame;
    QuietX quiet(x);
    if (const auto p = ReadWindowProperty(x, xw, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 4, XA_CARDINAL);
        p && p->format == 32 && p->items.size() == 4) {
        const auto &v = p->items;  // left, right, top, bottom
        frame = gfx::Point{static_cast<int>(v[0]), static_cast<int>(v[2])};
    }
    return frame;
}

std::optional<bool> SdlWindow::IconicNow() const {
    ::Display *x = nullptr;
    ::Window xw = 0;
    if (!XWindowOf(window_, x, xw)) return std::nullopt;
    const Atom wmState = XInternAtom(x, "WM_STATE", False);
    QuietX quiet(x);
    const auto p = ReadWindowProperty(x, xw, wmState, 2, wmState);
    if (!p) return std::nullopt;
    return p->format == 32 && p->items.size() >= 1 && static_cast<long>(p->items[0]) == IconicState;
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
        SdlWaitsOneAtATime waits(*display_, window_);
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
        SdlWaitsOneAtATime waits(*display_, window_);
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
            SdlWaitsOneAtATime waits(*display_, window_);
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

} // namespace corvex::display::sdl_detail
