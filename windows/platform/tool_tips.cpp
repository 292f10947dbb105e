// Tool tips ("tooltips_class32"; see winuser_controls.h): a popup that shows a
// tool's text after the mouse rests over the tool.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows/platform/ui_internal.h"
#include "windows/platform/winuser_controls.h"

namespace {

// One tool, keyed by the pair hwnd and id. With TTF_IDISHWND, id is the tool's own window and rect
// is unused; otherwise rect is in hwnd's client coordinates.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    std::wstring text;
};

// Per-tip state; current indexes tools or is -1, and initial and autopop are delays in
// milliseconds.
struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1;  // tool under the mouse
    bool shown = false;
    UINT initial = 500, autopop = 5000;
};

constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;

// Guards only the map. Each call holds a shared_ptr, so the state outlives its erasure on
// WM_NCDESTROY until the call returns.
std::mutex g_lock;
std::map<HWND, std::shared_ptr<TipState>> g_tips;

// Creates the state on the first message of any kind for the handle.
std::shared_ptr<TipState> State(HWND h) {
    std::lock_guard lock(g_lock);
    auto &s = g_tips[h];
    if (!s) s = std::make_shared<TipState>();
    return s;
}

// Linear search, -1 when absent; TTM_ADDTOOLW keeps each pair unique by replacing a match.
int Find(const TipState &s, HWND hwnd, UINT_PTR id) {
    for (std::size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return static_cast<int>(i);
    return -1;
}

// The tool's area in screen coordinates.
RECT ScreenRect(const Tool &t) {
    RECT r{};
    // A hidden tool window gives an empty rectangle, which PtInRect never hits.
    if (t.flags & TTF_IDISHWND) {
        HWND w = reinterpret_cast<HWND>(t.id);
        if (!IsWindowVisible(w)) return r;
        GetWindowRect(w, &r);
        return r;
    }
    r = t.rect;
    // Both corners are mapped from the owner's client area to the screen.
    MapWindowPoints(t.hwnd, nullptr, reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

void Hide(HWND h, TipState &s) {
    KillTimer(h, kShowTimer);
    KillTimer(h, kPopTimer);
    // current is kept, so a press leaves the tool current and Relay shows nothing again until the
    // pointer reaches another tool.
    if (s.shown) ShowWindow(h, SW_HIDE);
    s.shown = false;
}

void Show(HWND h, TipState &s) {
    if (s.current < 0 || s.current >= static_cast<int>(s.tools.size())) return;
    const std::wstring &text = s.tools[static_cast<std::size_t>(s.current)].text;
    // Empty text, which covers callback and resource texts, shows no tip.
    if (text.empty() || !s.active) return;
    HDC hdc = GetDC(h);
    SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(h, hdc);
    POINT p{};
    GetCursorPos(&p);
    // Sized to the text plus padding and placed 20 pixels below the pointer: a 60 by 13 extent
    // gives a 68 by 17 tip.
    SetWindowPos(h, HWND_TOP, p.x, p.y + 20, size.cx + 8, size.cy + 4, SWP_NOACTIVATE);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    InvalidateRect(h, nullptr, TRUE);
    s.shown = true;
    SetTimer(h, kPopTimer, s.autopop, nullptr);
}

void Relay(HWND h, TipState &s, const MSG *msg) {
    // Only button presses and moves matter. Tools are hit in the order they were added, the first
    // one wins, and moving within the current tool keeps its running timer.
    if (!msg || !s.active) return;
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP || msg->message == WM_RBUTTONDOWN ||
        msg->message == WM_MBUTTONDOWN) {
        Hide(h, s);
        return;
    }
    if (msg->message != WM_MOUSEMOVE) return;
    POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    ClientToScreen(msg->hwnd, &p);
    int hit = -1;
    for (std::size_t i = 0; i < s.tools.size(); ++i) {
        RECT r = ScreenRect(s.tools[i]);
        if (PtInRect(&r, p)) {
            hit = static_cast<int>(i);
            break;
        }
    }
    if (hit == s.current) return;
    Hide(h, s);
    s.current = hit;
    // Leaving every tool only hides the tip; entering one waits initial ms before Show.
    if (hit >= 0) SetTimer(h, kShowTimer, s.initial, nullptr);
}

LRESULT CALLBACK_ToolTip(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TipState> sp = State(h);
    TipState &s = *sp;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH bg = CreateSolidBrush(RGB(255, 255, 225));
        FillRect(hdc, &r, bg);
        DeleteObject(bg);
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        if (s.current >= 0 && s.current < static_cast<int>(s.tools.size())) {
            SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, RGB(0, 0, 0));
            const std::wstring &text = s.tools[static_cast<std::size_t>(s.current)].text;
            DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        EndPaint(h, &ps);
        return 0;
    }
    // WM_PAINT fills the whole client area, so erasing would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
    case WM_TIMER:
        if (wParam == kShowTimer) {
            // Killed first so the show timer fires once.
            KillTimer(h, kShowTimer);
            Show(h, s);
        } else if (wParam == kPopTimer) {
            Hide(h, s);
        }
        return 0;
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        if (!s.active) Hide(h, s);
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word is signed; a negative value restores the default, so -1 sets initial to
        // 500. Other delay kinds are ignored.
        int ms = static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))));
        if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC) s.initial = ms < 0 ? 500 : static_cast<UINT>(ms);
        if (wParam == TTDT_AUTOPOP) s.autopop = ms < 0 ? 5000 : static_cast<UINT>(ms);
        return 0;
    }
    case TTM_ADDTOOLW: {
        auto *ti = reinterpret_cast<const TOOLINFOW *>(lParam);
        if (!ti) return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText)) t.text = ti->lpszText;
        int at = Find(s, t.hwnd, t.id);
        // A re-added tool keeps its place in the list, so current still points at it.
        if (at >= 0) s.tools[static_cast<std::size_t>(at)] = t;
        else s.tools.push_back(t);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto *ti = reinterpret_cast<const TOOLINFOW *>(lParam);
        int at = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (at >= 0) {
            if (at == s.current) Hide(h, s);
            s.tools.erase(s.tools.begin() + at);
            // Erasing shifts the indices after at, so no index stays valid for current.
            s.current = -1;
        }
        return 0;
    }
    case TTM_UPDATETIPTEXTW: {
        auto *ti = reinterpret_cast<const TOOLINFOW *>(lParam);
        int at = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (at < 0) return 0;
        s.tools[static_cast<std::size_t>(at)].text =
            ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(ti->lpszText) ? ti->lpszText : L"";
        if (at == s.current && s.shown) {
            if (s.tools[static_cast<std::size_t>(at)].text.empty()) Hide(h, s);
            else Show(h, s);
        }
        return 0;
    }
    case TTM_GETTEXTW: {
        auto *ti = reinterpret_cast<TOOLINFOW *>(lParam);
        int at = ti ? Find(s, ti->hwnd, ti->uId) : -1;
        if (!ti || !ti->lpszText) return 0;
        std::wstring text = at >= 0 ? s.tools[static_cast<std::size_t>(at)].text : L"";
        // wParam counts characters including the terminator, 80 when zero. With room 4, "hello"
        // gives "hel" and 3; an unknown tool gives an empty string.
        std::size_t room = wParam ? static_cast<std::size_t>(wParam) : 80;
        std::size_t n = std::min(text.size(), room - 1);
        std::wmemcpy(ti->lpszText, text.data(), n);
        ti->lpszText[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s.tools.size());
    case TTM_RELAYEVENT: Relay(h, s, reinterpret_cast<const MSG *>(lParam)); return 0;
    case TTM_POP: Hide(h, s); return 0;
    case WM_NCDESTROY: {
        std::lock_guard lock(g_lock);
        // Erasing here only drops the map's reference; the local sp keeps the state until return.
        g_tips.erase(h);
        return DefWindowProcW(h, message, wParam, lParam);
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

} // namespace

namespace corvex::win::ui {

void RegisterToolTipClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CALLBACK_ToolTip;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = TOOLTIPS_CLASSW;
    // Its result is not checked.
    RegisterClassExW(&wc);
}

} // namespace corvex::win::ui
