// Input: display events turned into messages on a UI thread, mouse and keyboard routing, focus,
// activation, capture, cursors, moving a window by its caption, system
// metrics and colours, and the default handling of these messages.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>

#include "platform/display/display.h"
#include "platform/loop/loop.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/resources.h"
#include "windows/platform/ui_internal.h"

namespace corvex::win::ui {

namespace {

struct InputState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND mouseTop = nullptr;  // the top-level window the mouse was last over
    // Where the pointer was at the last mouse event over (or captured by)
    // one of the windows, until it leaves them: GetCursorPos answers this
    // rather than the display's own query, which can lag behind the events
    // (a scripted pointer, a pointer state cached until raw device input).
    bool pointerSeen = false;
    POINT pointer{};
    HCURSOR cursor = nullptr;
    unsigned buttons = 0;  // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    bool shift = false, ctrl = false, alt = false;
    // Moving a top-level window by its caption: the move follows the
    // pointer from where the left button went down (pressAt), also when the
    // window starts it only on a later drag.
    HWND moving = nullptr;
    POINT pressAt{};
    POINT moveStart{};
    RECT moveRect{};
    // Typed text waiting for the key press that made it (TranslateMessage).
    BYTE serial = 0;
    bool awaitingText = false;
    HWND textTarget = nullptr;
    std::map<BYTE, std::wstring> textBySerial;
    std::set<HWND> minimized;
    std::map<HWND, HICON> icons;
    std::map<HWND, HFONT> fonts;
    // The owned pop-up activated last, for each owner up its chain.
    std::map<HWND, HWND> lastPopup;
};

std::recursive_mutex g_input;
InputState g_state;

// The loops of the user-interface threads, by thread.
std::mutex g_uiLoopsLock;
std::map<DWORD, std::weak_ptr<loop::Loop>> g_uiLoops;

constexpr std::uintptr_t kCursorBase = 0x7F00;

HWND Root(HWND h) { return h ? GetAncestor(h, GA_ROOT) : nullptr; }

// Remembers an activated top-level window as the last active pop-up of each
// of its owners. Called with g_input held.
void NoteActivated(HWND top) {
    for (HWND o = top ? GetWindow(top, GW_OWNER) : nullptr; o; o = GetWindow(o, GW_OWNER)) g_state.lastPopup[o] = top;
}

HWND TopOfDisplayWindow(std::uint32_t id) {
    for (HWND top : corvex::win::TopLevelWindows())
        if (corvex::win::DisplayWindowOf(top) == id) return top;
    return nullptr;
}

// The deepest visible, enabled window under the screen point, within parent.
HWND DeepestAt(HWND parent, POINT screen) {
    for (HWND child : corvex::win::ChildWindows(parent)) {  // topmost first
        LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
        if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) continue;
        RECT r{};
        GetWindowRect(child, &r);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) {
            LPARAM at = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
            if (SendMessageW(child, WM_NCHITTEST, 0, at) == HTTRANSPARENT) continue;
            return DeepestAt(child, screen);
        }
    }
    return parent;
}

UINT ClassStyle(HWND hwnd) {
    wchar_t name[128];
    if (!GetClassNameW(hwnd, name, 128)) return 0;
    WNDCLASSEXW wc{};
    return GetClassInfoExW(nullptr, name, &wc) ? wc.style : 0;
}

// Shift, Ctrl and Alt as the keyboard holds them by an event's state (AltGr
// is no Alt). The caller holds g_input.
void SettleModifiers(unsigned modifiers) {
    g_state.shift = (modifiers & display::kShift) != 0;
    g_state.ctrl = (modifiers & display::kCtrl) != 0;
    g_state.alt = (modifiers & display::kAlt) != 0 && !(modifiers & display::kAltGr);
}

WPARAM KeyState() {
    std::lock_guard lock(g_input);
    WPARAM mk = g_state.buttons;
    if (g_state.shift) mk |= MK_SHIFT;
    if (g_state.ctrl) mk |= MK_CONTROL;
    return mk;
}

int VirtualKey(int key) {
    namespace k = corvex::display::key;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
    if (key >= k::kF1 && key < k::kF1 + 12) return VK_F1 + (key - k::kF1);
    if (key >= k::kKeypad0 && key <= k::kKeypad0 + 9) return VK_NUMPAD0 + (key - k::kKeypad0);
    switch (key) {
    case k::kBackspace: return VK_BACK;
    case k::kTab: return VK_TAB;
    case k::kReturn:
    case k::kKeypadEnter: return VK_RETURN;  // Windows tells them apart by the extended-key flag only
    case k::kEscape: return VK_ESCAPE;
    case k::kSpace: return VK_SPACE;
    case k::kLeft: return VK_LEFT;
    case k::kUp: return VK_UP;
    case k::kRight: return VK_RIGHT;
    case k::kDown: return VK_DOWN;
    case k::kHome: return VK_HOME;
    case k::kEnd: return VK_END;
    case k::kPageUp: return VK_PRIOR;
    case k::kPageDown: return VK_NEXT;
    case k::kInsert: return VK_INSERT;
    case k::kDelete: return VK_DELETE;
    case k::kShift: return VK_SHIFT;
    case k::kControl: return VK_CONTROL;
    case k::kAlt: return VK_MENU;
    case k::kKeypadMultiply: return VK_MULTIPLY;
    case k::kKeypadAdd: return VK_ADD;
    case k::kKeypadSubtract: return VK_SUBTRACT;
    case k::kKeypadDecimal: return VK_DECIMAL;
    case k::kKeypadDivide: return VK_DIVIDE;
    case k::kMinus: return VK_OEM_MINUS;
    case k::kEquals: return VK_OEM_PLUS;
    case k::kComma: return VK_OEM_COMMA;
    case k::kPeriod: return VK_OEM_PERIOD;
    case k::kSemicolon: return VK_OEM_1;
    case k::kSlash: return VK_OEM_2;
    case k::kGrave: return VK_OEM_3;
    case k::kLeftBracket: return VK_OEM_4;
    case k::kBackslash: return VK_OEM_5;
    case k::kRightBracket: return VK_OEM_6;
    case k::kApostrophe: return VK_OEM_7;
    case k::kNonUsBackslash: return VK_OEM_102;
    default: return 0;
    }
}

// A press on a window that its modal popup has disabled brings that popup
// (the one of its owned windows activated last) forward and activates it.
// Raised even when it is the active window already: a window manager may
// have put the owner over it.
void BringPopupForward(HWND top) {
    HWND popup = GetLastActivePopup(top);
    if (!popup || popup == top || !IsWindowVisible(popup) || !IsWindowEnabled(popup)) return;
    if (auto *w = DisplayWindow(popup)) w->Raise();
    SetActiveWindow(popup);
}

void RouteMouse(const display::Event &e, HWND top) {
    POINT screen{e.screenX, e.screenY};
    HWND target = nullptr;
    bool captured = false;
    {
        std::lock_guard lock(g_input);
        if (e.type == display::EventType::MouseDown) {
            if (e.button == display::MouseButton::Left) {
                g_state.buttons |= MK_LBUTTON;
                g_state.pressAt = screen;
            }
            if (e.button == display::MouseButton::Right) g_state.buttons |= MK_RBUTTON;
            if (e.button == display::MouseButton::Middle) g_state.buttons |= MK_MBUTTON;
        }
        SettleModifiers(e.modifiers);
        g_state.mouseTop = top;
        g_state.pointerSeen = true;
        g_state.pointer = screen;
        if (g_state.moving) {
            HWND moving = g_state.moving;
            if (e.type == display::EventType::MouseMove) {
                int x = g_state.moveRect.left + (screen.x - g_state.moveStart.x);
                int y = g_state.moveRect.top + (screen.y - g_state.moveStart.y);
                SetWindowPos(moving, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return;
            }
            if (e.type == display::EventType::MouseUp && e.button == display::MouseButton::Left) {
                g_state.moving = nullptr;
                g_state.buttons &= ~MK_LBUTTON;
                if (auto *w = DisplayWindow(moving)) w->CaptureMouse(false);
                return;
            }
        }
        if (g_state.capture && IsWindow(g_state.capture)) {
            target = g_state.capture;
            captured = true;
        }
    }
    if (!target) {
        if (!top) return;
        if (!IsWindowEnabled(top)) {  // a window behind a modal one takes no input
            if (e.type == display::EventType::MouseDown) BringPopupForward(top);
            return;
        }
        target = DeepestAt(top, screen);
    }
    UINT message = WM_MOUSEMOVE;
    switch (e.type) {
    case display::EventType::MouseMove: message = WM_MOUSEMOVE; break;
    case display::EventType::MouseDown: {
        bool dbl = e.clicks >= 2 && (ClassStyle(target) & CS_DBLCLKS);
        message = e.button == display::MouseButton::Right    ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN)
                  : e.button == display::MouseButton::Middle ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN)
                                                             : (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
        if (top && GetActiveWindow() != top && IsWindowEnabled(top)) SetActiveWindow(top);
        break;
    }
    case display::EventType::MouseUp:
        message = e.button == display::MouseButton::Right    ? WM_RBUTTONUP
                  : e.button == display::MouseButton::Middle ? WM_MBUTTONUP
                                                             : WM_LBUTTONUP;
        break;
    case display::EventType::MouseWheel: {
        HWND focus = GetFocus();
        HWND to = focus && Root(focus) == top ? focus : target;
        PostMessageW(to, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(KeyState()), static_cast<WORD>(e.wheel * WHEEL_DELTA)),
                     MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
        return;
    }
    default: return;
    }
    if (!captured && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                      message == WM_LBUTTONDBLCLK))
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, static_cast<WORD>(message)));
    if (e.type == display::EventType::MouseUp) {
        std::lock_guard lock(g_input);
        if (e.button == display::MouseButton::Left) g_state.buttons &= ~MK_LBUTTON;
        if (e.button == display::MouseButton::Right) g_state.buttons &= ~MK_RBUTTON;
        if (e.button == display::MouseButton::Middle) g_state.buttons &= ~MK_MBUTTON;
    }
    if (!IsWindow(target)) return;
    POINT client = screen;
    ScreenToClient(target, &client);
    PostMessageW(target, message, KeyState(), MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
}

HWND KeyTarget() {
    HWND focus = GetFocus();
    HWND target = focus ? focus : GetActiveWindow();
    if (!target || !IsWindow(target) || !IsWindowEnabled(Root(target))) return nullptr;
    return target;
}

void RouteKey(const display::Event &e) {
    int vk = VirtualKey(e.key);
    bool down = e.type == display::EventType::KeyDown;
    bool alt;
    BYTE serial;
    {
        std::lock_guard lock(g_input);
        // Shift, Ctrl and Alt as the event says the keyboard held them (a
        // scripted Ctrl+V comes as one key with its modifiers), or as their
        // own key leaves them. A modifier's release that reached no window
        // of ours (the window that saw the press went first, as a box that
        // the window manager's Alt+F4 closes) never leaves it down. AltGr
        // chooses a key's third character: its keys are plain key presses,
        // never Alt chords (menu keys).
        const bool altGr = (e.modifiers & display::kAltGr) != 0;
        SettleModifiers(e.modifiers);
        if (vk == VK_SHIFT) g_state.shift = down;
        if (vk == VK_CONTROL) g_state.ctrl = down;
        if (vk == VK_MENU) g_state.alt = down && !altGr;
        alt = g_state.alt && !altGr;
        serial = ++g_state.serial;
        // The text a key types waits for its key message; a key without a
        // virtual key has none, and its text goes out on its own.
        g_state.awaitingText = down && vk != 0;
        g_state.textBySerial.erase(serial);
    }
    if (!vk) return;
    HWND target = KeyTarget();
    if (!target) return;
    {
        std::lock_guard lock(g_input);
        g_state.textTarget = target;
    }
    UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    LPARAM lParam = 1 | (static_cast<LPARAM>(serial) << 16);
    if (!down) lParam |= 0xC0000000L;
    else if (e.repeat) lParam |= 0x40000000L;
    PostMessageW(target, message, static_cast<WPARAM>(vk), lParam);
}

void RouteText(const display::Event &e) {
    std::wstring text = Wide(e.text);
    if (text.empty()) return;
    HWND target = nullptr;
    {
        std::lock_guard lock(g_input);
        if (g_state.awaitingText) {
            g_state.textBySerial[g_state.serial] += text;
            g_state.awaitingText = false;
            return;
        }
    }
    target = KeyTarget();
    if (!target) return;
    // Text of an Alt chord (a menu key) is a system character, AltGr's is typed.
    const bool chord = (e.modifiers & display::kAlt) && !(e.modifiers & display::kAltGr);
    for (wchar_t c : text) PostMessageW(target, chord ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), 1);
}

BOOL Translate(const MSG *msg) {
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    BYTE serial = static_cast<BYTE>((static_cast<std::uintptr_t>(msg->lParam) >> 16) & 0xff);
    std::wstring text;
    {
        std::lock_guard lock(g_input);
        auto it = g_state.textBySerial.find(serial);
        if (it != g_state.textBySerial.end()) {
            text = it->second;
            g_state.textBySerial.erase(it);
        }
        if (g_state.serial == serial) g_state.awaitingText = false;
    }
    if (text.empty() && msg->message == WM_KEYDOWN && msg->wParam >= 'A' && msg->wParam <= 'Z' &&
        GetKeyState(VK_CONTROL) < 0) {
        text = std::wstring(1, static_cast<wchar_t>(msg->wParam - 'A' + 1));  // Ctrl+letter: its control code
    }
    if (text.empty()) {
        switch (msg->wParam) {
        case VK_RETURN: text = L"\r"; break;
        case VK_ESCAPE: text = L"\x1b"; break;
        case VK_BACK: text = L"\b"; break;
        case VK_TAB: text = L"\t"; break;
        default: return FALSE;
        }
    }
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    for (wchar_t c : text) PostMessageW(msg->hwnd, charMsg, static_cast<WPARAM>(c), msg->lParam);
    return TRUE;
}

// The end of the desktop session (display::EventType::SessionEnd: SIGTERM or
// SIGINT here): every top-level window is asked (WM_QUERYENDSESSION), then
// told (WM_ENDSESSION), then the process ends as ExitProcess ends it. The end
// is forced (ENDSESSION_CRITICAL): a window that answers FALSE does not keep
// the process.
[[noreturn]] void EndSession() {
    const std::vector<HWND> tops = corvex::win::TopLevelWindows();
    for (HWND hwnd : tops)
        if (IsWindow(hwnd)) SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_CRITICAL);
    for (HWND hwnd : tops)
        if (IsWindow(hwnd)) SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
    std::fflush(nullptr);
    std::_Exit(0);
}

void HandleEvent(const display::Event &e) {
    if (e.type == display::EventType::SessionEnd) EndSession();
    HWND top = TopOfDisplayWindow(e.window);
    switch (e.type) {
    case display::EventType::MouseMove:
    case display::EventType::MouseDown:
    case display::EventType::MouseUp:
    case display::EventType::MouseWheel: RouteMouse(e, top); break;
    case display::EventType::KeyDown:
    case display::EventType::KeyUp: RouteKey(e); break;
    case display::EventType::Text: RouteText(e); break;
    case display::EventType::CloseRequest:
        if (top) PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case display::EventType::Exposed:
        if (top) {
            RECT r{};
            GetClientRect(top, &r);
            MarkDirty(top, {0, 0, r.right, r.bottom});
            PresentNow(top);
        }
        break;
    case display::EventType::Minimized:
        if (top) {
            std::lock_guard lock(g_input);
            g_state.minimized.insert(top);
        }
        break;
    case display::EventType::Restored:
        if (top) {
            std::lock_guard lock(g_input);
            g_state.minimized.erase(top);
        }
        break;
    case display::EventType::FocusIn: {
        // The keyboard comes back: its modifiers are as it holds them now,
        // whatever went to other programs (or to no window) meanwhile.
        {
            std::lock_guard lock(g_input);
            SettleModifiers(e.modifiers);
        }
        if (top && IsWindowEnabled(top) && GetActiveWindow() != top) SetActiveWindow(top);
        break;
    }
    case display::EventType::FocusOut: break;
    case display::EventType::MouseEnter:
    case display::EventType::MouseLeave: {
        // Where the pointer is comes with its next move; until then the display tells.
        std::lock_guard lock(g_input);
        g_state.pointerSeen = false;
        break;
    }
    case display::EventType::Moved:
        if (top) DisplayMoved(top, {e.x, e.y});
        break;
    default: break;  // crossing events and the like: nothing to do here
    }
}

bool DefaultHandling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND: {
        wchar_t name[128];
        WNDCLASSEXW wc{};
        result = 0;
        if (GetClassNameW(hwnd, name, 128) && GetClassInfoExW(nullptr, name, &wc) && wc.hbrBackground) {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, wc.hbrBackground);
            result = 1;
        }
        return true;
    }
    case WM_SETCURSOR: {
        HWND parent = GetAncestor(hwnd, GA_PARENT);
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) {
            result = TRUE;
            return true;
        }
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
            wchar_t name[128];
            WNDCLASSEXW wc{};
            HCURSOR c = nullptr;
            if (GetClassNameW(hwnd, name, 128) && GetClassInfoExW(nullptr, name, &wc)) c = wc.hCursor;
            SetCursor(c ? c : LoadCursorW(nullptr, IDC_ARROW));
        }
        result = FALSE;
        return true;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) {
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
            result = 0;
            return true;
        }
        return false;
    case WM_SYSCOMMAND: {
        HWND top = Root(hwnd);
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(top, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(top, SW_RESTORE); break;
        case SC_MOVE: {
            POINT to{};
            {
                std::lock_guard lock(g_input);
                if (!(g_state.buttons & MK_LBUTTON)) break;  // the move follows the held button
                // From the press on: a window that starts the move on its
                // first drag (WM_NCLBUTTONDOWN from WM_MOUSEMOVE) catches up
                // at once with the pointer's way since the press.
                g_state.moving = top;
                g_state.moveStart = g_state.pressAt;
                GetWindowRect(top, &g_state.moveRect);
                if (auto *w = DisplayWindow(top)) w->CaptureMouse(true);
                POINT now{};
                GetCursorPos(&now);
                to = {g_state.moveRect.left + (now.x - g_state.moveStart.x),
                      g_state.moveRect.top + (now.y - g_state.moveStart.y)};
                if (to.x == g_state.moveRect.left && to.y == g_state.moveRect.top) break;
            }
            SetWindowPos(top, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        default: break;
        }
        result = 0;
        return true;
    }
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) PostMessageW(Root(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        result = 0;
        return true;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && Root(hwnd) == hwnd) {
            HWND focus = GetFocus();
            if (!focus || Root(focus) != hwnd) SetFocus(hwnd);
        }
        result = 0;
        return true;
    case WM_SETICON: {
        HICON icon = reinterpret_cast<HICON>(lParam);
        HICON old = nullptr;
        {
            std::lock_guard lock(g_input);
            old = g_state.icons[hwnd];
            if (wParam == 1 || !old) g_state.icons[hwnd] = icon;  // ICON_BIG wins
        }
        if (auto *w = DisplayWindow(hwnd)) WithIcon(icon, [&](const gfx::Surface *s) { if (s) w->SetIcon(*s); });
        result = reinterpret_cast<LRESULT>(old);
        return true;
    }
    case WM_SETFONT: {
        std::lock_guard lock(g_input);
        g_state.fonts[hwnd] = reinterpret_cast<HFONT>(wParam);
        result = 0;
        return true;
    }
    case WM_GETFONT: {
        std::lock_guard lock(g_input);
        auto it = g_state.fonts.find(hwnd);
        result = it == g_state.fonts.end() ? 0 : reinterpret_cast<LRESULT>(it->second);
        return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_3DFACE));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
        return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return true;
    case WM_MOUSEACTIVATE: result = 1; return true;  // MA_ACTIVATE
    case WM_MOUSEWHEEL: {
        // Unhandled, the wheel goes on to the parent.
        HWND parent = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetAncestor(hwnd, GA_PARENT) : nullptr;
        result = parent ? SendMessageW(parent, message, wParam, lParam) : 0;
        return true;
    }
    default: return false;
    }
}

void ObserveInput(HWND hwnd, corvex::win::WindowEvent event) {
    using corvex::win::WindowEvent;
    if (event == WindowEvent::Minimized || event == WindowEvent::Restored) {
        {
            std::lock_guard lock(g_input);
            if (event == WindowEvent::Minimized) g_state.minimized.insert(hwnd);
            else g_state.minimized.erase(hwnd);
        }
        if (auto *w = DisplayWindow(hwnd)) {
            if (event == WindowEvent::Minimized) w->Minimize();
            else w->Restore();
        }
        return;
    }
    if (event == WindowEvent::Shown && Root(hwnd) == hwnd) {
        HICON icon = nullptr;
        {
            std::lock_guard lock(g_input);
            if (auto it = g_state.icons.find(hwnd); it != g_state.icons.end()) icon = it->second;
        }
        if (auto *w = DisplayWindow(hwnd); w && icon)
            WithIcon(icon, [&](const gfx::Surface *s) { if (s) w->SetIcon(*s); });
        return;
    }
    if (event != WindowEvent::Destroyed && event != WindowEvent::Hidden && event != WindowEvent::Disabled) return;
    auto inside = [&](HWND h) { return h && (h == hwnd || IsChild(hwnd, h)); };
    if (event != WindowEvent::Destroyed) {
        // A child window hidden (also on its way to being destroyed) or
        // disabled while it or a window inside it has the focus gives the
        // focus to its parent; a dialog passes it on to a control.
        if (inside(GetFocus()) && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))
            if (HWND parent = GetAncestor(hwnd, GA_PARENT)) SetFocus(parent);
        return;
    }
    std::lock_guard lock(g_input);
    if (event == WindowEvent::Destroyed) {
        if (inside(g_state.focus)) g_state.focus = nullptr;
        if (g_state.active == hwnd) g_state.active = nullptr;
        if (g_state.capture == hwnd) g_state.capture = nullptr;
        if (g_state.moving == hwnd) g_state.moving = nullptr;
        if (g_state.mouseTop == hwnd) g_state.mouseTop = nullptr;
        if (g_state.textTarget == hwnd) g_state.textTarget = nullptr;
        g_state.minimized.erase(hwnd);
        g_state.icons.erase(hwnd);
        g_state.fonts.erase(hwnd);
        g_state.lastPopup.erase(hwnd);
        std::erase_if(g_state.lastPopup, [&](const auto &kv) { return kv.second == hwnd; });
    }
}

} // namespace

void InstallInputGlobals() {
    corvex::win::AddWindowObserver(ObserveInput);
    corvex::win::AddDefaultHandler(DefaultHandling);
    corvex::win::SetTranslateHook(Translate);
}

int CursorShapeOf(HCURSOR cursor) {
    auto v = reinterpret_cast<std::uintptr_t>(cursor);
    if (v >= kCursorBase && v < kCursorBase + 4) return static_cast<int>(v - kCursorBase);
    return static_cast<int>(display::Cursor::Arrow);
}

} // namespace corvex::win::ui

using namespace corvex;
using namespace corvex::win::ui;

namespace corvex::win {

void EnsureUiThread() {
    thread_local bool done = false;
    if (done) return;
    done = true;
    ui::EnsureGlobal();
    static std::once_flag handler;
    std::call_once(handler, [] { loop::Loop::SetEventHandler(HandleEvent); });
    // One input event per turn: the messages it posts are handled, and the
    // windows painted and presented, before the next event is routed, so
    // capture, focus and moves made by a handler apply to what follows.
    loop::Loop::Current().SetMaxEventsPerTurn(1);
    {
        std::lock_guard lock(g_uiLoopsLock);
        std::erase_if(g_uiLoops, [](auto &kv) { return kv.second.expired(); });
        g_uiLoops[GetCurrentThreadId()] = loop::Loop::CurrentShared();
    }
    ui::InstallPaintSource();
}

bool SettleInput(std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(g_uiLoopsLock);
        if (g_uiLoops.count(GetCurrentThreadId())) return false;  // this thread would wait on itself
    }
    // Each loop handles one input event per turn and its queue waits only
    // once its messages are handled and its windows presented, so a fence
    // answered at the end of its own turn follows all of that.
    return loop::Loop::Settle(deadline);
}

void RunOnWindowThread(HWND hwnd, const std::function<void()> &fn) {
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (!thread || thread == GetCurrentThreadId()) {
        fn();
        return;
    }
    std::shared_ptr<loop::Loop> owner;
    {
        std::lock_guard lock(g_uiLoopsLock);
        auto it = g_uiLoops.find(thread);
        if (it != g_uiLoops.end()) owner = it->second.lock();
    }
    if (!owner) {
        // The thread shows no window yet: its message queue runs the closure.
        SendMessageW(hwnd, kRunClosureMessage, 0, reinterpret_cast<LPARAM>(&fn));
        return;
    }
    // The closure runs when the thread's loop next takes its posts. A thread
    // whose window goes away may never loop again: then a closure that has not
    // started is cancelled rather than waited for.
    struct Run {
        std::mutex lock;
        bool started = false, cancelled = false;
        std::promise<void> done;
    };
    auto run = std::make_shared<Run>();
    auto future = run->done.get_future();
    bool posted = owner->Post([&fn, run] {
        {
            std::lock_guard lock(run->lock);
            if (run->cancelled) return;
            run->started = true;
        }
        fn();
        run->done.set_value();
    });
    if (!posted) return;  // the thread has ended
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (IsWindow(hwnd)) continue;
        std::lock_guard lock(run->lock);
        if (!run->started) {
            run->cancelled = true;
            return;
        }
    }
}

} // namespace corvex::win

HWND SetFocus(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) return nullptr;
    HWND top = Root(hwnd);
    if (hwnd && GetFocus() != hwnd && GetActiveWindow() != top && IsWindowEnabled(top)) {
        // Taking the focus activates its window first: the window that was
        // active hears of it while its control still has the focus (a
        // dialog saves it, to give it back when it is activated again).
        SetActiveWindow(top);
        if (!IsWindow(hwnd)) return nullptr;
    }
    HWND old;
    {
        std::lock_guard lock(g_input);
        old = g_state.focus;
        if (old == hwnd) return old;
        g_state.focus = hwnd;
    }
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) {
        if (GetActiveWindow() != top) {
            std::lock_guard lock(g_input);
            g_state.active = top;  // a disabled window is activated quietly
            NoteActivated(top);
        }
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    std::lock_guard lock(g_input);
    return g_state.focus && IsWindow(g_state.focus) ? g_state.focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    hwnd = Root(hwnd);
    HWND old;
    {
        std::lock_guard lock(g_input);
        old = g_state.active;
        if (old == hwnd) return old;
        g_state.active = hwnd;
        NoteActivated(hwnd);
    }
    if (old && IsWindow(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    if (hwnd) {
        if (auto *w = DisplayWindow(hwnd)) w->Raise();
        SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    return old;
}

HWND GetActiveWindow() {
    std::lock_guard lock(g_input);
    return g_state.active && IsWindow(g_state.active) ? g_state.active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND GetLastActivePopup(HWND hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    std::lock_guard lock(g_input);
    auto it = g_state.lastPopup.find(hwnd);
    if (it == g_state.lastPopup.end() || !IsWindow(it->second) || !IsWindowVisible(it->second)) return hwnd;
    return it->second;
}

BOOL BringWindowToTop(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (auto *w = DisplayWindow(Root(hwnd))) w->Raise();
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        std::lock_guard lock(g_input);
        old = g_state.capture;
        g_state.capture = hwnd;
    }
    if (old && old != hwnd && IsWindow(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    if (auto *w = DisplayWindow(Root(hwnd))) w->CaptureMouse(true);
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        std::lock_guard lock(g_input);
        old = g_state.capture;
        g_state.capture = nullptr;
    }
    if (old && IsWindow(old)) {
        if (auto *w = DisplayWindow(Root(old))) w->CaptureMouse(false);
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard lock(g_input);
    return g_state.capture && IsWindow(g_state.capture) ? g_state.capture : nullptr;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    {
        std::lock_guard lock(g_input);
        if (g_state.pointerSeen) {
            *point = g_state.pointer;
            return TRUE;
        }
    }
    gfx::Point p = display::Display::Get().CursorPosition();
    *point = POINT{p.x, p.y};
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    auto tops = corvex::win::TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        LONG_PTR style = GetWindowLongPtrW(*it, GWL_STYLE);
        if (!(style & WS_VISIBLE)) continue;
        RECT r{};
        GetWindowRect(*it, &r);
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return DeepestAt(*it, point);
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    if (!IsWindow(parent)) return nullptr;
    POINT screen = point;
    ClientToScreen(parent, &screen);
    for (HWND child : corvex::win::ChildWindows(parent)) {
        RECT r{};
        GetWindowRect(child, &r);
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return child;
    }
    RECT c{};
    GetClientRect(parent, &c);
    return PtInRect(&c, point) ? parent : nullptr;
}

SHORT GetKeyState(int vk) {
    std::lock_guard lock(g_input);
    bool down = false;
    switch (vk) {
    case VK_LBUTTON: down = g_state.buttons & MK_LBUTTON; break;
    case VK_RBUTTON: down = g_state.buttons & MK_RBUTTON; break;
    case VK_MBUTTON: down = g_state.buttons & MK_MBUTTON; break;
    case VK_SHIFT: down = g_state.shift; break;
    case VK_CONTROL: down = g_state.ctrl; break;
    case VK_MENU: down = g_state.alt; break;
    default: break;
    }
    return down ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old;
    HWND top;
    {
        std::lock_guard lock(g_input);
        old = g_state.cursor;
        g_state.cursor = cursor;
        top = g_state.mouseTop;
    }
    if (auto *w = top ? DisplayWindow(top) : nullptr)
        w->SetCursor(cursor ? static_cast<display::Cursor>(CursorShapeOf(cursor)) : display::Cursor::Arrow);
    return old;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    display::Cursor shape = display::Cursor::Arrow;
    if (!instance) {
        if (name == IDC_HAND) shape = display::Cursor::Hand;
        else if (name == IDC_IBEAM) shape = display::Cursor::IBeam;
        else if (name == IDC_WAIT) shape = display::Cursor::Wait;
        else if (name != IDC_ARROW) return nullptr;
    } else {
        // A cursor resource names the system shape that shows it.
        HRSRC res = FindResourceW(instance, name, L"CURSOR");
        if (!res) return nullptr;
        const char *data = static_cast<const char *>(LockResource(LoadResource(instance, res)));
        std::string text(data ? data : "", data ? SizeofResource(instance, res) : 0);
        if (text.rfind("hand", 0) == 0) shape = display::Cursor::Hand;
        else if (text.rfind("ibeam", 0) == 0) shape = display::Cursor::IBeam;
        else if (text.rfind("wait", 0) == 0) shape = display::Cursor::Wait;
    }
    return reinterpret_cast<HCURSOR>(kCursorBase + static_cast<std::uintptr_t>(shape));
}

BOOL DestroyCursor(HCURSOR) { return TRUE; }

BOOL IsIconic(HWND hwnd) {
    std::lock_guard lock(g_input);
    return g_state.minimized.count(hwnd) ? TRUE : FALSE;
}

BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE), TRUE; }

UINT GetDoubleClickTime() { return 500; }

BOOL SetRect(LPRECT r, int l, int t, int rt, int b) {
    if (!r) return FALSE;
    *r = RECT{l, t, rt, b};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL IsRectEmpty(const RECT *r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL PtInRect(const RECT *r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
BOOL IntersectRect(LPRECT out, const RECT *a, const RECT *b) {
    if (!out || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL UnionRect(LPRECT out, const RECT *a, const RECT *b) {
    if (!out || !a || !b) return FALSE;
    if (IsRectEmpty(a)) *out = *b;
    else if (IsRectEmpty(b)) *out = *a;
    else *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT *a, const RECT *b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL CopyRect(LPRECT out, const RECT *in) {
    if (!out || !in) return FALSE;
    *out = *in;
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return display::Display::Get().ScreenSize().width;
    case SM_CYSCREEN: return display::Display::Get().ScreenSize().height;
    case SM_CXFULLSCREEN: return display::Display::Get().ScreenSize().width;
    case SM_CYFULLSCREEN: return std::max(0, display::Display::Get().ScreenSize().height - 23);
    case SM_CYCAPTION: return 23;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
    }
}

DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(240, 240, 240);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_3DFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_HOTLIGHT: return RGB(0, 102, 204);
    default: return RGB(0, 0, 0);
    }
}

HBRUSH GetSysColorBrush(int index) {
    static std::mutex m;
    static std::map<int, HBRUSH> brushes;
    std::lock_guard lock(m);
    HBRUSH &b = brushes[index];
    if (!b) b = CreateSolidBrush(GetSysColor(index));
    return b;
}

BOOL MessageBeep(UINT) { return TRUE; }
