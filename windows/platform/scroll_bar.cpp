// The SCROLLBAR control and the SB_CTL scroll bar functions (see
// winuser_controls.h).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "windows/platform/ui_internal.h"
#include "windows/platform/winuser_controls.h"

namespace {

// The part of the bar under the cursor or held by the left button. None is a press that landed on
// no active part.
enum class Part { None, LineUp, LineDown, PageUp, PageDown, Thumb };

// Per-window state, made with these defaults on the bar's first message. trackPos is the position
// shown while the thumb is dragged; pos changes only through the SBM_ messages.
struct BarState {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    Part pressed = Part::None;
    int dragOffset = 0;  // cursor offset into the thumb while dragging
};

constexpr UINT_PTR kRepeatTimer = 0xB0;
// Milliseconds: the first repeat comes 400 ms after the press, and later ones every 50 ms.
constexpr UINT kFirstRepeat = 400, kNextRepeat = 50;

std::mutex g_lock;
// The states are held by shared_ptr so that the handler's copy stays alive even after WM_NCDESTROY
// erases the map entry during the same call.
std::map<HWND, std::shared_ptr<BarState>> g_bars;

std::shared_ptr<BarState> State(HWND h) {
    std::lock_guard lock(g_lock);
    auto &s = g_bars[h];
    if (!s) s = std::make_shared<BarState>();
    return s;
}

bool IsScrollBar(HWND h) {
    wchar_t name[32] = {};
    GetClassNameW(h, name, 32);
    // Both spellings count, matching the two class names RegisterScrollBarClass registers.
    return std::wstring(name) == L"SCROLLBAR" || std::wstring(name) == L"ScrollBar";
}

bool Vertical(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & SBS_VERT) != 0; }

// The highest position at which the page still fits in the range. For example, min 0, max 99 and
// page 10 give 90. Page 0 or 1 gives max, and the result never falls below min.
int MaxPos(const BarState &s) {
    int top = s.max - std::max(static_cast<int>(s.page) - 1, 0);
    return std::max(s.min, top);
}

void Clamp(BarState &s) { s.pos = std::clamp(s.pos, s.min, MaxPos(s)); }

// The bar's geometry along its axis.
struct Geometry {
    int length = 0, thickness = 0, arrow = 0;
    int trackStart = 0, trackLength = 0;
    int thumbStart = 0, thumbLength = 0;
};

Geometry Measure(HWND h, const BarState &s, int pos) {
    RECT r{};
    GetClientRect(h, &r);
    Geometry g;
    bool v = Vertical(h);
    g.length = v ? r.bottom : r.right;
    g.thickness = v ? r.right : r.bottom;
    // The arrow boxes are square at the bar's thickness, but each takes at most half the length. A
    // bar shorter than two thicknesses therefore has no track.
    g.arrow = std::min(g.thickness, g.length / 2);
    g.trackStart = g.arrow;
    g.trackLength = std::max(0, g.length - 2 * g.arrow);
    int range = s.max - s.min + 1;
    // An empty or inverted range leaves thumbLength 0 and thumbStart 0, so only the arrows are
    // drawn and hit.
    if (range <= 0 || s.max <= s.min) {
        g.thumbLength = 0;
        return g;
    }
    // The thumb is as long as the page's share of the range; with page 0 it is a square of the
    // thickness. Example: a 16 by 100 vertical bar has a track of 68 at 16. Range 0..99 with page
    // 10 gives 6, which is raised to 8.
    g.thumbLength = s.page ? static_cast<int>(static_cast<long long>(g.trackLength) * s.page / range) : g.thickness;
    g.thumbLength = std::clamp(g.thumbLength, std::min(8, g.trackLength), g.trackLength);
    int span = MaxPos(s) - s.min;
    int free = g.trackLength - g.thumbLength;
    // Continuing the example: span 90, free 60 and pos 45 give thumbStart = 16 + 60 * 45 / 90 =
    // 46. The 64-bit product keeps large ranges from overflowing.
    g.thumbStart = g.trackStart + (span > 0 ? static_cast<int>(static_cast<long long>(free) * (pos - s.min) / span) : 0);
    return g;
}

Part HitPart(HWND h, const BarState &s, int along) {
    Geometry g = Measure(h, s, s.pos);
    // The arrows are tested first, so they stay active even when there is no thumb.
    if (along < g.arrow) return Part::LineUp;
    if (along >= g.length - g.arrow) return Part::LineDown;
    if (g.thumbLength == 0) return Part::None;
    if (along < g.thumbStart) return Part::PageUp;
    if (along >= g.thumbStart + g.thumbLength) return Part::PageDown;
    return Part::Thumb;
}

void Send(HWND h, WORD code, int pos = 0) {
    HWND parent = GetAncestor(h, GA_PARENT);
    if (!parent) return;
    UINT msg = Vertical(h) ? WM_VSCROLL : WM_HSCROLL;
    // The code goes in the low word and the position in the high word, which carries only the low
    // 16 bits of pos. lParam is the bar's handle, as for control scroll bars.
    SendMessageW(parent, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(h));
}

// Thumb and None send nothing here; the thumb reports itself through SB_THUMBTRACK and
// SB_THUMBPOSITION.
void Act(HWND h, Part part) {
    switch (part) {
    case Part::LineUp: Send(h, SB_LINEUP); break;
    case Part::LineDown: Send(h, SB_LINEDOWN); break;
    case Part::PageUp: Send(h, SB_PAGEUP); break;
    case Part::PageDown: Send(h, SB_PAGEDOWN); break;
    default: break;
    }
}

int Along(HWND h, LPARAM l) { return Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l); }

void Arrow(HDC hdc, RECT box, bool vertical, bool forward, bool enabled) {
    FillRect(hdc, &box, GetSysColorBrush(COLOR_3DFACE));
    HBRUSH ink = GetSysColorBrush(enabled ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // The triangle has one line per row, between 2 and a quarter of the box's shorter side; a 16
    // by 16 box gives 4 rows.
    int size = std::max(2, std::min(box.right - box.left, box.bottom - box.top) / 4);
    for (int i = 0; i < size; ++i) {
        // Going back, the lines widen row by row, so the tip points up or left; going forward they
        // narrow, so it points down or right.
        int half = forward ? size - 1 - i : i;
        RECT line = vertical ? RECT{cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1}
                             : RECT{cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1};
        FillRect(hdc, &line, ink);
    }
}

void Paint(HWND h, BarState &s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    bool v = Vertical(h);
    bool enabled = IsWindowEnabled(h) && s.max > s.min;
    HWND parent = GetAncestor(h, GA_PARENT);
    // The parent may return a brush for WM_CTLCOLORSCROLLBAR; a null reply, or no parent, falls
    // back to COLOR_BTNHIGHLIGHT.
    HBRUSH bg = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(hdc),
                                                               reinterpret_cast<LPARAM>(h)))
                       : nullptr;
    if (!bg) bg = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    FillRect(hdc, &r, bg);
    // While the thumb is dragged it is drawn at trackPos, because pos changes only when the parent
    // sets it.
    Geometry g = Measure(h, s, s.pressed == Part::Thumb ? s.trackPos : s.pos);
    RECT first = v ? RECT{0, 0, r.right, g.arrow} : RECT{0, 0, g.arrow, r.bottom};
    RECT last = v ? RECT{0, g.length - g.arrow, r.right, g.length} : RECT{g.length - g.arrow, 0, g.length, r.bottom};
    Arrow(hdc, first, v, false, enabled);
    Arrow(hdc, last, v, true, enabled);
    // A disabled bar, or one with an empty range, shows grey arrows and no thumb.
    if (enabled && g.thumbLength > 0) {
        RECT thumb = v ? RECT{1, g.thumbStart, r.right - 1, g.thumbStart + g.thumbLength}
                       : RECT{g.thumbStart, 1, g.thumbStart + g.thumbLength, r.bottom - 1};
        FillRect(hdc, &thumb, GetSysColorBrush(s.pressed == Part::Thumb ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK_ScrollBar(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<BarState> sp = State(h);
    BarState &s = *sp;
    switch (message) {
    case WM_PAINT: Paint(h, s); return 0;
    // Claims the erase, since Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A double-click counts as a second press; the class has CS_DBLCLKS, so those arrive as
        // WM_LBUTTONDBLCLK.
        if (!IsWindowEnabled(h) || s.max <= s.min) return 0;
        int along = Along(h, lParam);
        s.pressed = HitPart(h, s, along);
        if (s.pressed == Part::None) return 0;
        // Capture keeps the moves and the release coming even after the cursor leaves the bar.
        SetCapture(h);
        if (s.pressed == Part::Thumb) {
            s.trackPos = s.pos;
            // dragOffset keeps the point where the thumb was grabbed under the cursor while it
            // moves.
            s.dragOffset = along - Measure(h, s, s.pos).thumbStart;
        } else {
            // Arrow and page presses act once at once, then repeat from the timer.
            Act(h, s.pressed);
            SetTimer(h, kRepeatTimer, kFirstRepeat, nullptr);
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_TIMER:
        if (wParam != kRepeatTimer) return 0;
        // The timer stops itself once the press has ended, belongs to the thumb, or capture has
        // moved elsewhere.
        if (s.pressed == Part::None || s.pressed == Part::Thumb || GetCapture() != h) {
            KillTimer(h, kRepeatTimer);
            return 0;
        }
        // The first tick switches the period from the initial delay to the faster repeat rate.
        SetTimer(h, kRepeatTimer, kNextRepeat, nullptr);
        {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(h, &p);
            // Page areas repeat only while the cursor stays in the pressed part.
            if (HitPart(h, s, Vertical(h) ? p.y : p.x) == s.pressed) Act(h, s.pressed);
        }
        return 0;
    case WM_MOUSEMOVE: {
        if (s.pressed != Part::Thumb || GetCapture() != h) return 0;
        // Track and thumb lengths do not depend on the position, so measuring at pos gives the
        // right free length.
        Geometry g = Measure(h, s, s.pos);
        int free = g.trackLength - g.thumbLength;
        int start = Along(h, lParam) - s.dragOffset - g.trackStart;
        int span = MaxPos(s) - s.min;
        // The thumb's start is mapped back to a position, rounded to the nearest. With free 60 and
        // span 90, start 31 gives (31 * 90 + 30) / 60 = 47. Starts outside the track are clamped
        // first.
        int pos = free > 0 ? s.min + static_cast<int>((static_cast<long long>(std::clamp(start, 0, free)) * span + free / 2) / free)
                           : s.min;
        // Only a change is sent, so small moves within one position send nothing.
        if (pos != s.trackPos) {
            s.trackPos = pos;
            InvalidateRect(h, nullptr, FALSE);
            Send(h, SB_THUMBTRACK, pos);
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (s.pressed == Part::None) return 0;
        Part was = s.pressed;
        // pressed is cleared before ReleaseCapture. If releasing sends WM_CAPTURECHANGED, that
        // message then finds None and returns early, so the scroll messages are not sent twice.
        s.pressed = Part::None;
        KillTimer(h, kRepeatTimer);
        if (message == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        // The parent gets the final drag position, then SB_ENDSCROLL for every kind of press.
        if (was == Part::Thumb) Send(h, SB_THUMBPOSITION, s.trackPos);
        Send(h, SB_ENDSCROLL);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case SBM_SETPOS: {
        int old = s.pos;
        // The new position is clamped to the range, and the previous position is returned.
        s.pos = static_cast<int>(wParam);
        Clamp(s);
        if (lParam) InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case SBM_GETPOS: return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = s.pos;
        s.min = static_cast<int>(wParam);
        // The position is clamped into the new range; the old position is returned either way.
        s.max = static_cast<int>(lParam);
        Clamp(s);
        if (message == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, FALSE);
        return old;
    }
    case SBM_GETRANGE:
        // Either pointer may be null, and only the non-null ones are filled.
        if (wParam) *reinterpret_cast<int *>(wParam) = s.min;
        if (lParam) *reinterpret_cast<int *>(lParam) = s.max;
        return 0;
    case SBM_SETSCROLLINFO: {
        auto *si = reinterpret_cast<const SCROLLINFO *>(lParam);
        if (!si) return s.pos;
        if (si->fMask & SIF_RANGE) {
            s.min = si->nMin;
            s.max = si->nMax;
        }
        // The range is applied before the page, so the page is cut to the new range's size. For
        // example, min 0, max 9 and page 20 give page 10.
        if (si->fMask & SIF_PAGE) s.page = std::min<UINT>(si->nPage, static_cast<UINT>(std::max(0, s.max - s.min + 1)));
        if (si->fMask & SIF_POS) s.pos = si->nPos;
        Clamp(s);
        if (wParam) InvalidateRect(h, nullptr, FALSE);
        // The position is returned after clamping, which may differ from the nPos asked for.
        return s.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto *si = reinterpret_cast<SCROLLINFO *>(lParam);
        if (!si) return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = s.min;
            si->nMax = s.max;
        }
        if (si->fMask & SIF_PAGE) si->nPage = s.page;
        if (si->fMask & SIF_POS) si->nPos = s.pos;
        // Outside a thumb drag, nTrackPos reports the current position.
        if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.pressed == Part::Thumb ? s.trackPos : s.pos;
        return TRUE;
    }
    case WM_NCDESTROY: {
        std::lock_guard lock(g_lock);
        g_bars.erase(h);
        // The state is dropped here. A later message to the same handle would create fresh default
        // state.
        return DefWindowProcW(h, message, wParam, lParam);
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

} // namespace

namespace corvex::win::ui {

void RegisterScrollBarClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS makes quick second presses arrive as WM_LBUTTONDBLCLK, which the window procedure
    // treats as a press.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CALLBACK_ScrollBar;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"SCROLLBAR";
    RegisterClassExW(&wc);
    wc.lpszClassName = L"ScrollBar";
    RegisterClassExW(&wc);
}

} // namespace corvex::win::ui

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    // Only SB_CTL on a scroll bar control is handled; window scroll bars (SB_HORZ, SB_VERT) return
    // 0 here.
    if (bar != SB_CTL || !IsScrollBar(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    if (bar != SB_CTL || !IsScrollBar(hwnd)) return FALSE;
    return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (bar != SB_CTL || !IsScrollBar(hwnd)) return 0;
    // redraw travels in lParam, where SBM_SETPOS takes it as its redraw flag; the return value is
    // the previous position.
    return static_cast<int>(SendMessageW(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
}

int GetScrollPos(HWND hwnd, int bar) {
    if (bar != SB_CTL || !IsScrollBar(hwnd)) return 0;
    return static_cast<int>(SendMessageW(hwnd, SBM_GETPOS, 0, 0));
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    if (bar != SB_CTL || !IsScrollBar(hwnd)) return FALSE;
    // The redraw flag chooses between the two range messages rather than being passed along; the
    // result is TRUE whenever the control is a scroll bar.
    SendMessageW(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(min), max);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int *min, int *max) {
    if (bar != SB_CTL || !IsScrollBar(hwnd)) return FALSE;
    SendMessageW(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(min), reinterpret_cast<LPARAM>(max));
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar != SB_CTL || !IsScrollBar(hwnd)) return FALSE;
    // Shows or hides the control window itself, since only SB_CTL bars are supported.
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
}
