// The HTML view window: a platform/html layout, scrolled, and its scroll bar.
#include "windows/platform/html_view.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "windows/platform/ui_internal.h"

namespace corvex::win {

// ---------------------------------------------------------------- the view

namespace {

// These are the scroll bar parts a press or hover can land on; TrackAbove and TrackBelow are the
// track on either side of the dragger.
enum class Part { None, Up, Down, Dragger, TrackAbove, TrackBelow };

// Each view window has one ViewState, held by shared_ptr, so a handler that found it keeps it
// alive even after the map entry is erased.
struct ViewState {
    std::optional<HtmlDocument> doc;
    HtmlViewStyle style;
    // The offset is the number of pixels scrolled. ScrollTo and the clamps in WM_SIZE and
    // HtmlViewSetStyle keep it within [0, MaxOffset].
    int offset = 0;
    // The document laid out at the cached width.
    int cachedWidth = -1;
    // TextWidth is never below 1, so a cachedWidth of -1 forces the next Relayout to rebuild.
    html::Layout layout;
    // pressed is the part under the current left-button press, or None; the repeat timer and
    // dragging act only while it is set.
    Part pressed = Part::None;
    Part hover = Part::None;
    int dragGrab = 0;  // cursor offset into the dragger while dragging
};

// This is the auto-repeat timer for held buttons and track presses; WM_TIMER ignores any other id.
constexpr UINT_PTR kRepeatTimer = 0xC1;

// The mutex guards only the map. Entries are added on WM_NCCREATE and erased on WM_NCDESTROY.
std::mutex g_viewsLock;
std::map<HWND, std::shared_ptr<ViewState>> g_views;

// The result is null for a window with no state, that is, before WM_NCCREATE or after
// WM_NCDESTROY.
std::shared_ptr<ViewState> Find(HWND h) {
    std::lock_guard lock(g_viewsLock);
    auto it = g_views.find(h);
    return it == g_views.end() ? nullptr : it->second;
}

// Rectangles are in client coordinates; up, down, track and dragger are filled in only when bar is
// true.
struct Geometry {
    RECT text{};   // the text column (clip)
    RECT area{};   // the text area: the scroll bar sits at its right
    RECT up{}, down{}, track{};
    RECT dragger{};
    bool bar = false;
};

// This is the client height below the top padding, capped by areaHeight when that is positive. For
// example, a client 300 high with paddingTop 8 gives 292, or 200 if areaHeight is 200.
int AreaHeight(HWND h, const ViewState &s) {
    RECT r{};
    GetClientRect(h, &r);
    int avail = std::max(0, static_cast<int>(r.bottom) - s.style.paddingTop);
    return s.style.areaHeight > 0 ? std::min(s.style.areaHeight, avail) : avail;
}

// The client width loses both paddings, the bar and an 8-pixel gap. With the default style, a
// client 300 wide gives 300 - 8 - 8 - 14 - 8 = 262.
int TextWidth(HWND h, const ViewState &s) {
    RECT r{};
    GetClientRect(h, &r);
    return std::max(1, static_cast<int>(r.right) - s.style.paddingLeft - s.style.paddingRight - s.style.barWidth - 8);
}

html::Style TextStyle(const HtmlViewStyle &st) {
    html::Style t;
    t.fontFamily = st.fontFamily;
    t.fontPx = st.fontPx;
    t.textColor = ui::ToColor(st.textColor);
    t.headingColor = ui::ToColor(st.headingColor);
    t.lineHeight = st.lineHeight;
    t.blockGap = st.blockGap;
    t.listIndent = st.listIndent;
    return t;
}

// Layout depends only on width, so a change of height alone does not rebuild it; a view without a
// document gets an empty Layout.
void Relayout(HWND h, ViewState &s) {
    int width = TextWidth(h, s);
    if (width == s.cachedWidth) return;
    s.cachedWidth = width;
    s.layout = s.doc ? html::Layout(*s.doc, TextStyle(s.style), width) : html::Layout();
}

// The layout is rebuilt first, so ContentHeight matches the current width. Content 500 high in a
// 292-pixel area gives 208; content that fits gives 0.
int MaxOffset(HWND h, ViewState &s) {
    Relayout(h, s);
    return std::max(0, s.layout.ContentHeight() - AreaHeight(h, s));
}

// The text column is narrower than the area by barWidth + 8, matching TextWidth. With a client 300
// high, paddingTop 8 and barWidth 14, the track runs from 22 to 286 (264 pixels). A draggerLength
// of 40 leaves 224 to travel, so offset 104 of max 208 puts the dragger top at 22 + 112 = 134.
Geometry Measure(HWND h, ViewState &s) {
    RECT r{};
    GetClientRect(h, &r);
    Geometry g;
    const HtmlViewStyle &st = s.style;
    int top = st.paddingTop, height = AreaHeight(h, s);
    g.area = {st.paddingLeft, top, r.right - st.paddingRight, top + height};
    g.text = {st.paddingLeft, top, r.right - st.paddingRight - st.barWidth - 8, top + height};
    int max = MaxOffset(h, s);
    g.bar = max > 0;
    if (!g.bar) return g;
    int x = g.area.right - st.barWidth;
    g.up = {x, top, x + st.barWidth, top + st.barWidth};
    g.down = {x, top + height - st.barWidth, x + st.barWidth, top + height};
    g.track = {x, g.up.bottom, x + st.barWidth, g.down.top};
    // max is positive here because the bar is shown; the product is widened to long long before
    // dividing.
    int free = std::max(0, static_cast<int>(g.track.bottom - g.track.top) - st.draggerLength);
    int y = g.track.top + static_cast<int>(static_cast<long long>(free) * s.offset / max);
    // The dragger is never longer than the track.
    g.dragger = {x, y, x + st.barWidth, y + std::min(st.draggerLength, static_cast<int>(g.track.bottom - g.track.top))};
    return g;
}

bool Inside(const RECT &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The dragger is tested before the track because it lies inside the track. A press on the track
// reports the side of the dragger it fell on.
Part HitPart(HWND h, ViewState &s, int x, int y) {
    Geometry g = Measure(h, s);
    if (!g.bar) return Part::None;
    if (Inside(g.up, x, y)) return Part::Up;
    if (Inside(g.down, x, y)) return Part::Down;
    if (Inside(g.dragger, x, y)) return Part::Dragger;
    if (Inside(g.track, x, y)) return y < g.dragger.top ? Part::TrackAbove : Part::TrackBelow;
    return Part::None;
}

// The target is clamped, and the view repaints only when the offset actually changes.
void ScrollTo(HWND h, ViewState &s, int offset) {
    int clamped = std::clamp(offset, 0, MaxOffset(h, s));
    if (clamped == s.offset) return;
    s.offset = clamped;
    InvalidateRect(h, nullptr, FALSE);
}

int LineStep(const ViewState &s) { return s.style.lineStep > 0 ? s.style.lineStep : s.style.lineHeight; }
// A page is the area height less one line, keeping a line of context, but never less than a line
// step. For example, 292 - 18 = 274.
int PageStep(HWND h, const ViewState &s) { return std::max(LineStep(s), AreaHeight(h, s) - s.style.lineHeight); }

// Dragger and None do nothing here; dragging is handled in WM_MOUSEMOVE.
void Act(HWND h, ViewState &s, Part part) {
    switch (part) {
    case Part::Up: ScrollTo(h, s, s.offset - LineStep(s)); break;
    case Part::Down: ScrollTo(h, s, s.offset + LineStep(s)); break;
    case Part::TrackAbove: ScrollTo(h, s, s.offset - PageStep(h, s)); break;
    case Part::TrackBelow: ScrollTo(h, s, s.offset + PageStep(h, s)); break;
    default: break;
    }
}

void FillColor(HDC hdc, const RECT &r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

// The image is drawn at its own size; a null image draws nothing.
void Picture(HDC hdc, Gdiplus::Image *img, int x, int y) {
    if (!img) return;
    Gdiplus::Graphics g(hdc);
    g.DrawImage(img, x, y, static_cast<INT>(img->GetWidth()), static_cast<INT>(img->GetHeight()));
}

// The pressed picture wins over the hover picture, and either falls back to the normal one when
// null. A null normal picture leaves the plain barFace cell.
void PaintBar(HDC hdc, const ViewState &s, const Geometry &g) {
    const HtmlViewStyle &st = s.style;
    // The rail: a thin line down the middle of the track.
    int mid = (g.track.left + g.track.right) / 2;
    FillColor(hdc, RECT{mid - 1, g.track.top, mid + 1, g.track.bottom}, st.railColor);
    auto button = [&](const RECT &r, Part part, Gdiplus::Image *normal, Gdiplus::Image *pressed, Gdiplus::Image *hover) {
        FillColor(hdc, r, st.barFace);
        Gdiplus::Image *img = s.pressed == part ? pressed : s.hover == part ? hover : normal;
        Picture(hdc, img ? img : normal, r.left + 1, r.top + 1);
    };
    button(g.up, Part::Up, st.upNormal, st.upPressed, st.upHover);
    button(g.down, Part::Down, st.downNormal, st.downPressed, st.downHover);
    // The pressed dragger picture is used only while dragging and only if set. With no picture at
    // all, the dragger is a plain barFace block.
    Gdiplus::Image *d = s.pressed == Part::Dragger && st.draggerPressed ? st.draggerPressed : st.dragger;
    if (!d) {
        FillColor(hdc, g.dragger, st.barFace);
        return;
    }
    // The dragger picture is tiled downward at its own height. The step is at least 1, so a
    // picture measuring 0 high cannot stall the loop. The clip region cuts the last tile at the
    // dragger's bottom and is removed afterwards.
    int step = std::max(1, static_cast<int>(d->GetHeight()));
    HRGN clip = CreateRectRgn(g.dragger.left, g.dragger.top, g.dragger.right, g.dragger.bottom);
    SelectClipRgn(hdc, clip);
    for (int y = g.dragger.top; y < g.dragger.bottom; y += step) Picture(hdc, d, g.dragger.left + 1, y);
    SelectClipRgn(hdc, nullptr);
    DeleteObject(clip);
}

// The whole client area is filled here, which is why WM_ERASEBKGND does nothing. Measure also
// relays out, so the layout is drawn at the current width inside the text column, shifted up by
// offset.
void Paint(HWND h, ViewState &s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    RECT r{};
    GetClientRect(h, &r);
    FillColor(hdc, r, s.style.background);
    Geometry g = Measure(h, s);
    if (s.doc) {
        ui::Draw(hdc, [&](const gfx::Canvas &canvas) {
            s.layout.Draw(canvas.Sub({g.text.left, g.text.top, g.text.right - g.text.left, g.text.bottom - g.text.top}),
                          s.offset);
        });
    }
    if (g.bar) PaintBar(hdc, s, g);
    EndPaint(h, &ps);
}

// A repaint happens only when the shown hover part changes.
void SetHover(HWND h, ViewState &s, Part part) {
    // Only the buttons show a hover picture.
    if (part != Part::Up && part != Part::Down) part = Part::None;
    if (part == s.hover) return;
    s.hover = part;
    InvalidateRect(h, nullptr, FALSE);
}

LRESULT HtmlViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ViewState> sp = Find(h);
    // Messages that arrive before the state exists, other than the two creation messages, go
    // straight to the default procedure.
    if (!sp && message != WM_NCCREATE && message != WM_CREATE) return DefWindowProcW(h, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        std::lock_guard lock(g_viewsLock);
        g_views[h] = std::make_shared<ViewState>();
        return TRUE;
    }
    // sp still holds the state here, so erasing the entry does not free it during this call.
    case WM_NCDESTROY: {
        std::lock_guard lock(g_viewsLock);
        g_views.erase(h);
        return 0;
    }
    default: break;
    }
    if (!sp) return DefWindowProcW(h, message, wParam, lParam);
    ViewState &s = *sp;
    switch (message) {
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    // Resetting cachedWidth makes MaxOffset relay out at the new width. The offset is clamped
    // again because the maximum may have shrunk.
    case WM_SIZE:
        s.cachedWidth = -1;
        s.offset = std::clamp(s.offset, 0, MaxOffset(h, s));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    // Asking for the arrow keys and all other keys stops dialog navigation from taking the
    // scrolling keys.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_MOUSEWHEEL: {
        // Integer division drops partial notches, so a delta of 60 scrolls nothing. A delta of
        // -240 gives -2 notches, scrolling down by two steps.
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        int step = s.style.wheelStep > 0 ? s.style.wheelStep : 3 * s.style.lineHeight;
        ScrollTo(h, s, s.offset - notches * step);
        return 0;
    }
    case WM_KEYDOWN:
        switch (static_cast<int>(wParam)) {
        case VK_UP: ScrollTo(h, s, s.offset - LineStep(s)); break;
        case VK_DOWN: ScrollTo(h, s, s.offset + LineStep(s)); break;
        case VK_PRIOR: ScrollTo(h, s, s.offset - PageStep(h, s)); break;
        case VK_NEXT: ScrollTo(h, s, s.offset + PageStep(h, s)); break;
        case VK_HOME: ScrollTo(h, s, 0); break;
        case VK_END: ScrollTo(h, s, MaxOffset(h, s)); break;
        default: break;
        }
        return 0;
    // Capture keeps moves and the release coming when the cursor leaves the window. dragGrab keeps
    // the dragger from jumping to the cursor. Buttons and track act once at once, then start
    // repeating after 400 ms.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        s.pressed = HitPart(h, s, x, y);
        if (s.pressed == Part::None) return 0;
        SetCapture(h);
        if (s.pressed == Part::Dragger) {
            s.dragGrab = y - Measure(h, s).dragger.top;
        } else {
            Act(h, s, s.pressed);
            SetTimer(h, kRepeatTimer, 400, nullptr);
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    // After the first 400 ms tick, the timer is re-armed at 50 ms. Repeating stops once the press
    // ends or capture is lost. It acts only while the cursor is still over the pressed part, so
    // track paging halts when the dragger reaches the cursor.
    case WM_TIMER:
        if (wParam != kRepeatTimer) return 0;
        if (s.pressed == Part::None || s.pressed == Part::Dragger || GetCapture() != h) {
            KillTimer(h, kRepeatTimer);
            return 0;
        }
        SetTimer(h, kRepeatTimer, 50, nullptr);
        {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(h, &p);
            if (HitPart(h, s, p.x, p.y) == s.pressed) Act(h, s, s.pressed);
        }
        return 0;
    // While dragging, the dragger top is mapped back to an offset, the inverse of Measure, rounded
    // to nearest. With free 224, max 208 and at 112, (112 * 208 + 112) / 224 = 104.
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (s.pressed == Part::Dragger && GetCapture() == h) {
            Geometry g = Measure(h, s);
            int free = static_cast<int>(g.track.bottom - g.track.top) - (g.dragger.bottom - g.dragger.top);
            int max = MaxOffset(h, s);
            int at = std::clamp(y - s.dragGrab - static_cast<int>(g.track.top), 0, std::max(0, free));
            ScrollTo(h, s, free > 0 ? static_cast<int>((static_cast<long long>(at) * max + free / 2) / free) : 0);
            return 0;
        }
        // Hover is tracked only when no press is in progress.
        if (s.pressed == Part::None) SetHover(h, s, HitPart(h, s, x, y));
        return 0;
    }
    case WM_MOUSELEAVE: SetHover(h, s, Part::None); return 0;
    // A lost capture ends a press just as a release does. Only a button-up needs ReleaseCapture,
    // because on WM_CAPTURECHANGED the capture is already gone.
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (s.pressed != Part::None) {
            KillTimer(h, kRepeatTimer);
            s.pressed = Part::None;
            s.hover = Part::None;  // the normal picture after mouse-up
            if (message == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

} // namespace

// The class is registered once per process. CS_DBLCLKS makes fast second clicks arrive as
// WM_LBUTTONDBLCLK, which is handled as another press.
void RegisterHtmlViewClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = HtmlViewProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kHtmlViewClass;
        RegisterClassExW(&wc);
    });
}

// A window without view state is ignored. The offset returns to 0 and the next measure relays out.
void HtmlViewSetDocument(HWND view, std::optional<HtmlDocument> document) {
    std::shared_ptr<ViewState> s = Find(view);
    if (!s) return;
    s->doc = std::move(document);
    s->offset = 0;
    s->cachedWidth = -1;
    InvalidateRect(view, nullptr, FALSE);
}

// The style can change widths, so the layout is rebuilt; the offset is kept, but clamped to the
// new maximum.
void HtmlViewSetStyle(HWND view, const HtmlViewStyle &style) {
    std::shared_ptr<ViewState> s = Find(view);
    if (!s) return;
    s->style = style;
    s->cachedWidth = -1;
    s->offset = std::clamp(s->offset, 0, MaxOffset(view, *s));
    InvalidateRect(view, nullptr, FALSE);
}

// The pointer points into the view's own state, not a copy.
const HtmlDocument *HtmlViewDocument(HWND view) {
    std::shared_ptr<ViewState> s = Find(view);
    return s && s->doc ? &*s->doc : nullptr;
}

// MaxOffset runs first so ContentHeight is read from an up-to-date layout; a window without state
// gives all zeros.
HtmlViewScroll HtmlViewGetScroll(HWND view) {
    std::shared_ptr<ViewState> s = Find(view);
    if (!s) return {};
    int max = MaxOffset(view, *s);
    return {s->offset, max, s->layout.ContentHeight()};
}

} // namespace corvex::win
