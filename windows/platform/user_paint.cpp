// Painting: top-level surfaces and their display windows, update
// rectangles, WM_PAINT when idle, paint and window device contexts, window
// regions, presenting (see winuser_ui.h).
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/gfx/paint.h"
#include "platform/loop/loop.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/ui_internal.h"
#include "windows/platform/winuser_controls.h"

namespace corvex::win::ui {

namespace {

struct TopLevel {
    std::unique_ptr<display::Window> window;
    gfx::Surface surface;
    gfx::Rect dirty;
    HRGN region = nullptr;
    // With a display that keeps the pictures it is given: the picture shown
    // now (never written to while shown), and the part of the surface that
    // is behind it (the surface is an older picture taken back).
    std::shared_ptr<gfx::Surface> shown;
    gfx::Rect behind;
    // Where the display window is, as the layer placed it or the display
    // said it went (a window manager's move): the window's own rectangle
    // moves the display window only when it differs.
    gfx::Point at;
};

struct PaintState {
    gfx::Rect update;  // client coordinates
    bool erase = false;
    gfx::Rect lastRect;  // in the parent's client coordinates
};

std::recursive_mutex &g_ui = UiMutex();
std::map<HWND, TopLevel> g_tops;
std::map<HWND, PaintState> g_paint;

gfx::Rect ToRect(const RECT &r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

bool IsTop(HWND hwnd) { return hwnd && GetAncestor(hwnd, GA_ROOT) == hwnd; }

gfx::Rect ClientRect(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return ToRect(r);
}

gfx::Rect RectInParent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    POINT p{r.left, r.top};
    if (parent) ScreenToClient(parent, &p);
    return {p.x, p.y, r.right - r.left, r.bottom - r.top};
}

void InvalidateTree(HWND hwnd, gfx::Rect rect, bool erase) {
    if (!IsWindowVisible(hwnd)) return;
    rect = rect.Intersect(ClientRect(hwnd));
    if (rect.Empty()) return;
    {
        std::lock_guard lock(g_ui);
        auto &ps = g_paint[hwnd];
        ps.update = ps.update.Union(rect);
        ps.erase = ps.erase || erase;
    }
    for (HWND child : corvex::win::ChildWindows(hwnd)) {
        gfx::Rect cr = RectInParent(child);
        gfx::Rect part = rect.Intersect(cr);
        if (!part.Empty()) InvalidateTree(child, part.Offset(-cr.x, -cr.y), erase);
    }
}

void WakeOwner(HWND hwnd) {
    if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId()) PostMessageW(hwnd, WM_NULL, 0, 0);
}

// The next window of this thread to paint: parents before children, lower
// siblings before upper ones.
HWND NextToPaint(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return nullptr;
    {
        std::lock_guard lock(g_ui);
        auto it = g_paint.find(hwnd);
        if (it != g_paint.end() && !it->second.update.Empty()) return hwnd;
    }
    auto children = corvex::win::ChildWindows(hwnd);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (HWND h = NextToPaint(*it)) return h;
    return nullptr;
}

// What is left of `r` beyond `cut`, as one rectangle (all of `r` unless
// `cut` covers it, or a whole band across one of its ends).
gfx::Rect Beyond(const gfx::Rect &r, const gfx::Rect &cut) {
    const gfx::Rect both = r.Intersect(cut);
    if (both.Empty()) return r;
    if (both == r) return {};
    if (both.x == r.x && both.width == r.width) {
        if (both.y == r.y) return {r.x, both.Bottom(), r.width, r.Bottom() - both.Bottom()};
        if (both.Bottom() == r.Bottom()) return {r.x, r.y, r.width, both.y - r.y};
    }
    if (both.y == r.y && both.height == r.height) {
        if (both.x == r.x) return {both.Right(), r.y, r.Right() - both.Right(), r.height};
        if (both.Right() == r.Right()) return {r.x, r.y, both.x - r.x, r.height};
    }
    return r;
}

// Brings the surface up to the picture shown, except where the caller is
// about to paint every pixel anew (`over`). Lock held.
void CatchUp(TopLevel &t, const gfx::Rect &over) {
    t.behind = Beyond(t.behind, over);
    if (t.behind.Empty()) return;
    const gfx::Rect r = t.behind.Intersect(t.surface.Bounds());
    t.behind = {};
    if (r.Empty() || !t.shown || t.shown->Dimensions() != t.surface.Dimensions()) return;
    // The shown picture's rows are read as they are: others may be reading
    // it too, and nothing draws on it.
    t.surface.Flush();
    for (int y = r.y; y < r.Bottom(); ++y)
        std::memcpy(t.surface.Row(y) + r.x, t.shown->Row(y) + r.x, static_cast<std::size_t>(r.width) * 4);
    t.surface.MarkDirty();
}

void Present(HWND top) {
    std::lock_guard lock(g_ui);
    auto it = g_tops.find(top);
    if (it == g_tops.end() || it->second.dirty.Empty() || !it->second.window) return;
    TopLevel &t = it->second;
    CatchUp(t, {});
    // The display keeps the surface as the picture shown, when it can;
    // painting goes on in the picture shown before, once the display has
    // let go of it, which lags behind the new one where this present
    // changed it.
    auto next = std::make_shared<gfx::Surface>(std::move(t.surface));
    if (!t.window->PresentKept(next, t.dirty)) {
        t.surface = std::move(*next);
        t.window->Present(t.surface, t.dirty);
        t.dirty = {};
        return;
    }
    std::shared_ptr<gfx::Surface> old = std::exchange(t.shown, next);
    if (old && old.use_count() == 1 && old->Dimensions() == next->Dimensions()) {
        t.surface = std::move(*old);
        t.behind = t.dirty;
    } else {
        t.surface = gfx::Surface(next->Width(), next->Height());
        t.behind = t.surface.Bounds();
    }
    t.dirty = {};
}

// Whether the thread has a top-level window with a display window.
bool ShowsWindows(DWORD thread) {
    std::vector<HWND> tops;
    {
        std::lock_guard lock(g_ui);
        for (auto &[top, t] : g_tops)
            if (t.window) tops.push_back(top);
    }
    return std::any_of(tops.begin(), tops.end(), [&](HWND top) { return GetWindowThreadProcessId(top, nullptr) == thread; });
}

bool PaintSource(MSG &msg, HWND filter) {
    DWORD me = GetCurrentThreadId();
    for (HWND top : corvex::win::TopLevelWindows()) {
        if (GetWindowThreadProcessId(top, nullptr) != me) continue;
        if (filter && top != filter && !IsChild(top, filter) && !IsChild(filter, top)) continue;
        if (HWND h = NextToPaint(filter && IsChild(top, filter) ? filter : top)) {
            msg = MSG{h, WM_PAINT, 0, 0, 0, {}};
            return true;
        }
    }
    for (HWND top : corvex::win::TopLevelWindows())
        if (GetWindowThreadProcessId(top, nullptr) == me) Present(top);
    return false;
}

void ApplyShape(HWND, TopLevel &t) {
    if (!t.window) return;
    if (!t.region) {
        t.window->SetShape(std::nullopt);
        return;
    }
    t.window->SetShape(RegionMask(t.region, t.surface.Dimensions()));
}

// The top-level window that owns a top-level window (a window owned by a
// child belongs to the child's top-level window); null when none.
HWND OwnerOf(HWND hwnd) {
    HWND owner = GetWindow(hwnd, GW_OWNER);
    return owner ? GetAncestor(owner, GA_ROOT) : nullptr;
}

// What the desktop is to make of a top-level window: a tooltip and a popup
// menu never take the keyboard from the window that has it; an owned dialog
// (a message box, a modal or modeless dialog) is the desktop's dialog.
display::WindowKind KindOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (std::wcscmp(name, TOOLTIPS_CLASSW) == 0) return display::WindowKind::Tooltip;
    if (std::wcscmp(name, L"#32768") == 0) return display::WindowKind::Popup;  // a menu
    if (std::wcscmp(name, L"#32770") == 0 && OwnerOf(hwnd)) return display::WindowKind::Dialog;
    return display::WindowKind::Normal;
}

// The display window of a top-level window's owner, and whether the window
// is modal: a window (not a tooltip or menu) shown while its owner is
// disabled, as a modal dialog's loop and a message box disable it.
struct Ownership {
    display::WindowId owner = 0;
    bool modal = false;
};
Ownership OwnershipOf(HWND hwnd, display::WindowKind kind) {
    Ownership o;
    HWND owner = OwnerOf(hwnd);
    if (!owner) return o;
    o.owner = corvex::win::DisplayWindowOf(owner);
    o.modal = o.owner != 0 && !IsWindowEnabled(owner) &&
              (kind == display::WindowKind::Normal || kind == display::WindowKind::Dialog);
    return o;
}

// Tells the display again whom the shown top-level windows owned by `owner`
// belong to, and whether they are modal: the owner got its display window,
// or was disabled or enabled.
void RetellOwned(HWND owner) {
    for (HWND top : corvex::win::TopLevelWindows()) {
        if (top == owner || OwnerOf(top) != owner) continue;
        const Ownership o = OwnershipOf(top, KindOf(top));
        std::lock_guard lock(g_ui);
        auto it = g_tops.find(top);
        if (it != g_tops.end() && it->second.window) it->second.window->SetOwner(o.owner, o.modal);
    }
}

void OnShown(HWND hwnd) {
    if (IsTop(hwnd)) {
        corvex::win::EnsureUiThread();  // the thread that shows a window draws and takes input
        RECT r{};
        GetWindowRect(hwnd, &r);
        wchar_t title[256] = {};
        GetWindowTextW(hwnd, title, 256);
        // A tool tip shows without activating: it takes neither the
        // display's focus nor the keyboard focus from the window under it.
        const display::WindowKind kind = KindOf(hwnd);
        const bool tip = kind == display::WindowKind::Tooltip;
        const Ownership owned = OwnershipOf(hwnd, kind);
        bool made = false;
        {
            std::lock_guard lock(g_ui);
            TopLevel &t = g_tops[hwnd];
            if (t.window) {
                t.window->SetOwner(owned.owner, owned.modal);  // modal or not, as its owner is now
            } else {
                made = true;
                display::WindowOptions o;
                o.x = r.left;
                o.y = r.top;
                o.width = std::max<int>(1, r.right - r.left);
                o.height = std::max<int>(1, r.bottom - r.top);
                o.title = Utf8(title);
                o.borderless = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION;
                o.kind = kind;
                o.owner = owned.owner;
                o.modal = owned.modal;
                t.window = display::Display::Get().CreateWindow(o);
                t.at = {o.x, o.y};
                // Its input comes to this thread; while the thread shows
                // windows it drives the display unless another thread does.
                loop::Loop::SetWindowOwner(t.window->Id(), loop::Loop::CurrentShared());
                loop::Loop::Current().WantDisplay(true);
                t.surface = gfx::Surface(o.width, o.height);
                gfx::Fill(gfx::Canvas::Of(t.surface), t.surface.Bounds(), {0, 0, 0, 255});
                ApplyShape(hwnd, t);
            }
            t.window->Show(true);
            t.window->Raise();
        }
        if (made) RetellOwned(hwnd);  // windows shown before their owner had a display window
        InvalidateRect(hwnd, nullptr, TRUE);
        if (!tip) SetActiveWindow(hwnd);
    } else {
        {
            std::lock_guard lock(g_ui);
            g_paint[hwnd].lastRect = RectInParent(hwnd);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void InvalidateInParent(HWND hwnd, const gfx::Rect &rect) {
    HWND parent = GetAncestor(hwnd, GA_PARENT);
    if (!parent || rect.Empty()) return;
    InvalidateTree(parent, rect, true);
    WakeOwner(parent);
}

void Observe(HWND hwnd, corvex::win::WindowEvent event) {
    using corvex::win::WindowEvent;
    switch (event) {
    case WindowEvent::Created:
        if (!IsTop(hwnd)) {
            std::lock_guard lock(g_ui);
            g_paint[hwnd].lastRect = RectInParent(hwnd);
        }
        break;
    case WindowEvent::Shown: OnShown(hwnd); break;
    case WindowEvent::Enabled:
    case WindowEvent::Disabled:
        if (IsTop(hwnd)) RetellOwned(hwnd);
        break;
    case WindowEvent::Hidden:
        if (IsTop(hwnd)) {
            std::lock_guard lock(g_ui);
            auto it = g_tops.find(hwnd);
            if (it != g_tops.end() && it->second.window) it->second.window->Show(false);
        } else {
            gfx::Rect last;
            {
                std::lock_guard lock(g_ui);
                last = g_paint[hwnd].lastRect;
            }
            InvalidateInParent(hwnd, last);
        }
        break;
    case WindowEvent::Moved:
    case WindowEvent::Resized:
        if (IsTop(hwnd)) {
            RECT r{};
            GetWindowRect(hwnd, &r);
            bool resized = false;
            {
                std::lock_guard lock(g_ui);
                auto it = g_tops.find(hwnd);
                if (it == g_tops.end() || !it->second.window) break;
                TopLevel &t = it->second;
                if (t.at != gfx::Point{r.left, r.top}) {
                    t.window->Move(r.left, r.top);
                    t.at = {r.left, r.top};
                }
                gfx::Size size{std::max<int>(1, r.right - r.left), std::max<int>(1, r.bottom - r.top)};
                if (size != t.surface.Dimensions()) {
                    CatchUp(t, {});
                    gfx::Surface next(size.width, size.height);
                    gfx::Fill(gfx::Canvas::Of(next), next.Bounds(), {0, 0, 0, 255});
                    gfx::Copy(gfx::Canvas::Of(next), 0, 0, t.surface, t.surface.Bounds());
                    t.surface = std::move(next);
                    t.window->Resize(size.width, size.height);
                    ApplyShape(hwnd, t);
                    resized = true;
                }
            }
            if (resized) InvalidateRect(hwnd, nullptr, TRUE);
        } else {
            gfx::Rect last, now = RectInParent(hwnd);
            {
                std::lock_guard lock(g_ui);
                auto &ps = g_paint[hwnd];
                last = ps.lastRect;
                ps.lastRect = now;
            }
            if (IsWindowVisible(hwnd)) {
                InvalidateInParent(hwnd, last);
                InvalidateInParent(hwnd, now);
            }
        }
        break;
    case WindowEvent::Destroyed: {
        HRGN region = nullptr;
        std::unique_ptr<display::Window> gone;
        gfx::Rect last;
        bool top = false;
        {
            std::lock_guard lock(g_ui);
            if (auto it = g_tops.find(hwnd); it != g_tops.end()) {
                top = true;
                region = it->second.region;
                gone = std::move(it->second.window);
                g_tops.erase(it);
            }
            if (auto it = g_paint.find(hwnd); it != g_paint.end()) {
                last = it->second.lastRect;
                g_paint.erase(it);
            }
        }
        if (gone) {
            loop::Loop::SetWindowOwner(gone->Id(), nullptr);
            gone.reset();
            if (!ShowsWindows(GetCurrentThreadId())) loop::Loop::Current().WantDisplay(false);
        }
        if (region) DeleteObject(region);
        if (!top && IsWindowVisible(hwnd)) InvalidateInParent(hwnd, last);
        break;
    }
    default: break;
    }
}

} // namespace

void WithTopSurface(HWND top, const std::function<void(gfx::Surface *)> &fn) { WithTopSurface(top, {}, fn); }

void WithTopSurface(HWND top, const gfx::Rect &over, const std::function<void(gfx::Surface *)> &fn) {
    std::lock_guard lock(g_ui);
    auto it = g_tops.find(top);
    if (it != g_tops.end()) CatchUp(it->second, over);
    fn(it != g_tops.end() && it->second.surface.Valid() ? &it->second.surface : nullptr);
}

void MarkDirty(HWND top, const gfx::Rect &rect) {
    std::lock_guard lock(g_ui);
    auto it = g_tops.find(top);
    if (it == g_tops.end()) return;
    it->second.dirty = it->second.dirty.Union(rect.Intersect(it->second.surface.Bounds()));
}

void PresentNow(HWND top) { Present(top); }

void DisplayMoved(HWND top, gfx::Point at) {
    {
        std::lock_guard lock(g_ui);
        auto it = g_tops.find(top);
        if (it == g_tops.end() || !it->second.window) return;
        it->second.at = at;  // already there: the rectangle follows, the display window stays
    }
    SetWindowPos(top, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Placement PlacementOf(HWND hwnd) {
    Placement p;
    if (!IsWindow(hwnd)) return p;
    p.top = GetAncestor(hwnd, GA_ROOT);
    if (!IsWindowVisible(hwnd)) {
        p.visible = {};
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        RECT tr{};
        GetWindowRect(p.top, &tr);
        p.origin = {o.x - tr.left, o.y - tr.top};
        return p;
    }
    RECT tr{};
    GetWindowRect(p.top, &tr);
    gfx::Rect visible{0, 0, tr.right - tr.left, tr.bottom - tr.top};
    for (HWND w = hwnd; w && w != p.top; w = GetAncestor(w, GA_PARENT)) {
        RECT r{};
        GetWindowRect(w, &r);
        visible = visible.Intersect({r.left - tr.left, r.top - tr.top, r.right - r.left, r.bottom - r.top});
    }
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    p.origin = {o.x - tr.left, o.y - tr.top};
    p.visible = visible;
    return p;
}

gfx::Surface RegionMask(HRGN region, gfx::Size size) {
    gfx::Surface mask(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (RegionContains(region, x, y)) mask.SetPixel(x, y, 0xff000000u);
    mask.MarkDirty();
    return mask;
}

void EnsureGlobal() {
    static std::once_flag once;
    std::call_once(once, [] {
        corvex::win::AddWindowObserver(Observe);
        InstallInputGlobals();
        RegisterControlClasses();
    });
}

void InstallPaintSource() { corvex::win::AddThreadIdleSource(PaintSource); }

} // namespace corvex::win::ui

using namespace corvex;
using namespace corvex::win::ui;

BOOL InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase) {
    if (!IsWindow(hwnd)) return FALSE;
    InvalidateTree(hwnd, rect ? ToRect(*rect) : ClientRect(hwnd), erase != FALSE);
    WakeOwner(hwnd);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT *rect) {
    std::lock_guard lock(g_ui);
    auto it = g_paint.find(hwnd);
    if (it == g_paint.end()) return IsWindow(hwnd);
    if (!rect || ToRect(*rect).Intersect(it->second.update) == it->second.update) {
        it->second.update = {};
        it->second.erase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    std::lock_guard lock(g_ui);
    auto it = g_paint.find(hwnd);
    gfx::Rect u = it == g_paint.end() ? gfx::Rect{} : it->second.update;
    if (rect) *rect = RECT{u.x, u.y, u.Right(), u.Bottom()};
    return u.Empty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    if (GetUpdateRect(hwnd, nullptr, FALSE) && IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

namespace {
void PaintNow(HWND hwnd, bool children) {
    UpdateWindow(hwnd);
    if (!children) return;
    auto list = corvex::win::ChildWindows(hwnd);
    for (auto it = list.rbegin(); it != list.rend(); ++it) PaintNow(*it, true);
}
} // namespace

BOOL RedrawWindow(HWND hwnd, const RECT *rect, HRGN region, UINT flags) {
    if (!IsWindow(hwnd)) return FALSE;
    gfx::Rect r = rect ? ToRect(*rect) : ClientRect(hwnd);
    if (region) {
        RECT box;
        GetRgnBox(region, &box);
        r = ToRect(box);
    }
    if (flags & RDW_INVALIDATE) {
        if (flags & RDW_NOCHILDREN) {
            std::lock_guard lock(g_ui);
            auto &ps = g_paint[hwnd];
            ps.update = ps.update.Union(r.Intersect(ClientRect(hwnd)));
            ps.erase = ps.erase || (flags & RDW_ERASE);
        } else {
            InvalidateTree(hwnd, r, (flags & RDW_ERASE) != 0);
        }
        WakeOwner(hwnd);
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & RDW_UPDATENOW) PaintNow(hwnd, (flags & RDW_ALLCHILDREN) || !(flags & RDW_NOCHILDREN));
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps || !IsWindow(hwnd)) return nullptr;
    EnsureGlobal();
    gfx::Rect update;
    bool erase = false;
    {
        std::lock_guard lock(g_ui);
        auto &st = g_paint[hwnd];
        update = st.update;
        erase = st.erase;
        st.update = {};
        st.erase = false;
    }
    *ps = PAINTSTRUCT{};
    ps->rcPaint = RECT{update.x, update.y, update.Right(), update.Bottom()};
    HDC hdc = NewWindowDc(hwnd, &ps->rcPaint, true);
    ps->hdc = hdc;
    ps->fErase = TRUE;
    if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    else ps->fErase = FALSE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *ps) {
    if (ps && ps->hdc) DeleteDC(ps->hdc);
    // The parent painted over its children there: those painted before it
    // (UpdateWindow on a child first) paint again, after it.
    if (ps && IsWindow(hwnd)) {
        gfx::Rect painted{ps->rcPaint.left, ps->rcPaint.top, ps->rcPaint.right - ps->rcPaint.left,
                          ps->rcPaint.bottom - ps->rcPaint.top};
        for (HWND child : corvex::win::ChildWindows(hwnd)) {
            gfx::Rect cr = RectInParent(child);
            gfx::Rect part = painted.Intersect(cr);
            if (!part.Empty()) InvalidateTree(child, part.Offset(-cr.x, -cr.y), false);
        }
    }
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    EnsureGlobal();
    if (!hwnd) return CreateCompatibleDC(nullptr);
    if (!IsWindow(hwnd)) return nullptr;
    return NewWindowDc(hwnd, nullptr, false);
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND, HDC hdc) { return DeleteDC(hdc) ? 1 : 0; }

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    if (!IsWindow(hwnd)) return 0;
    HRGN old = nullptr;
    {
        std::lock_guard lock(g_ui);
        if (IsTop(hwnd)) {
            TopLevel &t = g_tops[hwnd];
            old = t.region;
            t.region = region;
            if (!t.surface.Valid()) {
                RECT r{};
                GetWindowRect(hwnd, &r);
                t.surface = gfx::Surface(std::max<int>(1, r.right - r.left), std::max<int>(1, r.bottom - r.top));
                gfx::Fill(gfx::Canvas::Of(t.surface), t.surface.Bounds(), {0, 0, 0, 255});
            }
            ApplyShape(hwnd, t);
        } else {
            old = region;  // child regions are not kept: the layer does not clip children
        }
    }
    if (old && old != region) DeleteObject(old);
    if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
    std::lock_guard lock(g_ui);
    auto it = g_tops.find(hwnd);
    if (it == g_tops.end() || !it->second.region || !region) return ERROR;
    return CombineRgn(region, it->second.region, nullptr, RGN_COPY);
}

namespace corvex::win {
std::uint32_t DisplayWindowOf(HWND top) {
    std::lock_guard lock(g_ui);
    auto it = g_tops.find(top);
    return it != g_tops.end() && it->second.window ? it->second.window->Id() : 0;
}

gfx::Surface PictureOf(HWND top) {
    std::lock_guard lock(g_ui);
    auto it = g_tops.find(top);
    if (it == g_tops.end()) return {};
    CatchUp(it->second, {});
    return it->second.surface.Valid() ? it->second.surface.Clone() : gfx::Surface();
}
} // namespace corvex::win

namespace corvex::win::ui {
display::Window *DisplayWindow(HWND top) {
    std::lock_guard lock(g_ui);
    auto it = g_tops.find(top);
    return it != g_tops.end() ? it->second.window.get() : nullptr;
}
} // namespace corvex::win::ui
