// Menus and the pop-up menu loop (see winuser_menu.h).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "windows/platform/errhandlingapi.h"
#include "windows/platform/resources.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_listbox.h"
#include "windows/platform/winuser_menu.h"

namespace {

// One menu entry: id for command items, sub for pop-up items, data for owner-drawn items and text
// otherwise, as MakeItem fills them.
struct Item {
    UINT flags = 0;
    UINT_PTR id = 0;
    HMENU sub = nullptr;
    std::wstring text;
    ULONG_PTR data = 0;
};

struct Menu {
    std::vector<Item> items;
};

// Guards g_menus and g_next; Find, Locate and DestroyLocked take no lock and expect the caller to
// hold it.
std::mutex g_lock;
// Keyed by handle value; std::map keeps other entries in place on insert, so a pointer from Find
// stays valid until that entry is erased.
std::map<std::uintptr_t, Menu> g_menus;
// Only incremented, so a destroyed handle's value is not handed out again.
std::uintptr_t g_next = 0x30000;

// Per-thread menu being tracked; while it is set, TrackPopupMenu on the same thread refuses to
// start another.
thread_local HMENU t_tracked = nullptr;
thread_local HWND t_trackedWindow = nullptr;

Menu *Find(HMENU menu) {
    auto it = g_menus.find(reinterpret_cast<std::uintptr_t>(menu));
    return it == g_menus.end() ? nullptr : &it->second;
}

// operator[] default-constructs an empty Menu under the new key.
HMENU NewMenu() {
    std::lock_guard lock(g_lock);
    HMENU h = reinterpret_cast<HMENU>(g_next++);
    g_menus[reinterpret_cast<std::uintptr_t>(h)];
    return h;
}

// The item by command (searched through the pop-ups too) or by position.
Item *Locate(HMENU menu, UINT item, UINT flags) {
    Menu *m = Find(menu);
    if (!m) return nullptr;
    // By position an out-of-range index gives null; by command the search is depth-first, so a
    // pop-up's items are matched before its parent's later items, and pop-up entries never match
    // since their id stays 0.
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (Item &i : m->items) {
        if (!(i.flags & MF_POPUP) && i.id == item) return &i;
        if (i.flags & MF_POPUP)
            if (Item *inner = Locate(i.sub, item, flags)) return inner;
    }
    return nullptr;
}

// MF_BYPOSITION only says how an item was addressed, so it is dropped before the flags are stored.
Item MakeItem(UINT flags, UINT_PTR id, LPCWSTR item) {
    Item i;
    i.flags = flags & ~MF_BYPOSITION;
    // For MF_POPUP the id argument carries the submenu handle; separators keep id 0.
    if (flags & MF_POPUP) i.sub = reinterpret_cast<HMENU>(id);
    else if (!(flags & MF_SEPARATOR)) i.id = id;
    // Owner-drawn items keep the caller's pointer as data and store no text.
    if (flags & MF_OWNERDRAW) i.data = reinterpret_cast<ULONG_PTR>(item);
    else if (item && !(flags & MF_SEPARATOR)) i.text = item;
    return i;
}

// Collects submenu handles before erasing, because erase invalidates m; the recursion then removes
// the whole tree, and a handle already gone stops at Find.
void DestroyLocked(HMENU menu) {
    Menu *m = Find(menu);
    if (!m) return;
    std::vector<HMENU> subs;
    for (const Item &i : m->items)
        if (i.flags & MF_POPUP) subs.push_back(i.sub);
    g_menus.erase(reinterpret_cast<std::uintptr_t>(menu));
    for (HMENU s : subs) DestroyLocked(s);
}

// ---- the pop-up window ------------------------------------------------------

constexpr int kBorder = 2;

// State of one tracking call: items is a copy of the menu, rects matches it index for index, hot
// and chosen are indices or -1, and done ends the loop.
struct Popup {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    std::vector<Item> items;
    std::vector<RECT> rects;  // client coordinates
    int hot = -1;
    int chosen = -1;
    bool done = false;
};

// Pop-up entries are excluded too, so a submenu can neither be highlighted nor chosen here.
bool Selectable(const Item &i) { return !(i.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP)); }

// First rectangle holding pt; borders fall in no rectangle and give -1.
int ItemAt(const Popup &p, POINT pt) {
    for (std::size_t i = 0; i < p.rects.size(); ++i)
        if (PtInRect(&p.rects[i], pt)) return static_cast<int>(i);
    return -1;
}

// A separator is a one-pixel line across the middle, inset 4 on each side; text starts 20 from the
// left edge and stops 8 from the right, and a grey colour wins over the highlight colour.
void DrawPlainItem(HDC hdc, const Item &item, const RECT &rc, bool hot) {
    if (item.flags & MF_SEPARATOR) {
        RECT line{rc.left + 4, (rc.top + rc.bottom) / 2, rc.right - 4, (rc.top + rc.bottom) / 2 + 1};
        FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    }
    FillRect(hdc, &rc, GetSysColorBrush(hot ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetBkMode(hdc, TRANSPARENT);
    bool grey = (item.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    SetTextColor(hdc, GetSysColor(grey ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{rc.left + 20, rc.top, rc.right - 8, rc.bottom};
    DrawTextW(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// Fills and frames the whole client area first, then draws every item; an owner-drawn item goes to
// the owner as WM_DRAWITEM, sent synchronously so dis on this stack stays valid.
void Paint(HWND hwnd, Popup &p) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, GetSysColorBrush(COLOR_MENU));
    FrameRect(hdc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        const Item &item = p.items[i];
        bool hot = static_cast<int>(i) == p.hot;
        if (item.flags & MF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_MENU;
            dis.itemID = static_cast<UINT>(item.id);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (hot ? ODS_SELECTED : 0) | ((item.flags & (MF_GRAYED | MF_DISABLED)) ? ODS_GRAYED : 0) |
                            ((item.flags & MF_CHECKED) ? ODS_CHECKED : 0);
            dis.hwndItem = reinterpret_cast<HWND>(p.menu);
            dis.hDC = hdc;
            dis.rcItem = p.rects[i];
            dis.itemData = item.data;
            SendMessageW(p.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
        } else {
            DrawPlainItem(hdc, item, p.rects[i], hot);
        }
    }
    EndPaint(hwnd, &ps);
}

// The Popup comes through GWLP_USERDATA; when it is null, WM_PAINT only validates the window so
// the paint message does not repeat.
LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *p = reinterpret_cast<Popup *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        if (p) Paint(hwnd, *p);
        else ValidateRect(hwnd, nullptr);
        return 0;
    // Paint fills the whole client area, so background erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

const wchar_t kPopupClass[] = L"#32768";

// Registers once per process; std::call_once also covers threads starting their first menu
// together.
void RegisterPopupClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PopupProc;
        wc.lpszClassName = kPopupClass;
        RegisterClassExW(&wc);
    });
}

// Repaints only when the highlight actually moves.
void SetHot(HWND hwnd, Popup &p, int hot) {
    if (hot == p.hot) return;
    p.hot = hot;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Moves to the next selectable item, wrapping. With n=4 and no highlight, +1 gives (-1+1+8)%4=0
// and -1 gives (4-1+8)%4=3; direction*k%n can be negative, and adding 2n keeps it non-negative. k
// runs to n, so each index is tried once; if none is selectable the highlight stays.
void Step(HWND hwnd, Popup &p, int direction) {
    int n = static_cast<int>(p.items.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((p.hot < 0 ? (direction > 0 ? -1 : n) : p.hot) + direction * k % n + n * 2) % n;
        if (Selectable(p.items[static_cast<std::size_t>(i)])) {
            SetHot(hwnd, p, i);
            return;
        }
    }
}

// Ignores -1 and unselectable items, so Enter with nothing highlighted or a click on a separator
// keeps the loop running.
void Choose(Popup &p, int i) {
    if (i < 0 || !Selectable(p.items[static_cast<std::size_t>(i)])) return;
    p.chosen = i;
    p.done = true;
}

// Handles one message of the menu loop; false when it is not the menu's.
bool MenuMessage(HWND popup, Popup &p, const MSG &msg, UINT flags) {
    // Every key message returns true, so none reaches the owner while the menu is up; Alt closes
    // the menu like Escape.
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        switch (msg.wParam) {
        case VK_UP: Step(popup, p, -1); break;
        case VK_DOWN: Step(popup, p, +1); break;
        case VK_RETURN: Choose(p, p.hot); break;
        case VK_ESCAPE:
        case VK_MENU: p.done = true; break;
        default: break;
        }
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR: return true;
    default: break;
    }
    // Other messages and the wheel fall through to normal dispatch.
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || msg.message == WM_MOUSEWHEEL) return false;
    POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    // Coordinates are client-relative to msg.hwnd, so those of another window are mapped into the
    // popup's.
    if (msg.hwnd != popup) MapWindowPoints(msg.hwnd, popup, &pt, 1);
    RECT client;
    GetClientRect(popup, &client);
    bool inside = PtInRect(&client, pt) != FALSE;
    int at = inside ? ItemAt(p, pt) : -1;
    switch (msg.message) {
    // Hovering over a separator, a disabled item or a gap clears the highlight.
    case WM_MOUSEMOVE: SetHot(popup, p, at >= 0 && Selectable(p.items[static_cast<std::size_t>(at)]) ? at : -1); break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // A press inside does nothing; the choice comes on release, and a press outside dismisses
        // the menu.
        if (!inside) p.done = true;
        break;
    case WM_LBUTTONUP: Choose(p, at); break;
    case WM_RBUTTONUP:
        // The right button chooses only with TPM_RIGHTBUTTON; otherwise its release is swallowed.
        if (flags & TPM_RIGHTBUTTON) Choose(p, at);
        break;
    default: break;
    }
    return true;
}

} // namespace

// Menu bars and pop-up menus are the same empty record here.
HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

// Submenus are destroyed with their parent; an unknown handle gives FALSE.
BOOL DestroyMenu(HMENU menu) {
    std::lock_guard lock(g_lock);
    if (!Find(menu)) return FALSE;
    DestroyLocked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard lock(g_lock);
    return Find(menu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item) {
    std::lock_guard lock(g_lock);
    Menu *m = Find(menu);
    // A pop-up entry's id must be a live menu handle, which then belongs to this menu's tree and
    // dies with it.
    if (!m || ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(id)))) return FALSE;
    m->items.push_back(MakeItem(flags, id, item));
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item) {
    std::lock_guard lock(g_lock);
    // position is a command id or an index, as MF_BYPOSITION in flags says.
    Item *i = Locate(menu, position, flags);
    if (!i || ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(id)))) return FALSE;
    // Saved before *i is overwritten; a submenu replaced by anything else is destroyed, and one
    // kept in place survives.
    HMENU oldSub = (i->flags & MF_POPUP) ? i->sub : nullptr;
    *i = MakeItem(flags, id, item);
    if (oldSub && oldSub != i->sub) DestroyLocked(oldSub);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard lock(g_lock);
    Menu *m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard lock(g_lock);
    Menu *m = Find(menu);
    // Returns (UINT)-1 for a bad position and for pop-up entries.
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const Item &i = m->items[static_cast<std::size_t>(position)];
    return (i.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(i.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard lock(g_lock);
    Menu *m = Find(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
    const Item &i = m->items[static_cast<std::size_t>(position)];
    return (i.flags & MF_POPUP) ? i.sub : nullptr;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags) {
    std::lock_guard lock(g_lock);
    Item *i = Locate(menu, item, flags);
    if (!i) return 0;
    // A null buffer or max <= 0 returns the full length without copying.
    if (!text || max <= 0) return static_cast<int>(i->text.size());
    // Copies at most max-1 characters and terminates: "Open" with max 3 gives "Op" and returns 2.
    std::size_t n = std::min<std::size_t>(i->text.size(), static_cast<std::size_t>(max - 1));
    std::copy_n(i->text.begin(), n, text);
    text[n] = L'\0';
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(g_lock);
    Item *i = Locate(menu, item, flags);
    // The stored flags, so MF_BYPOSITION never appears; -1 when no item matches.
    return i ? i->flags : static_cast<UINT>(-1);
}

// Reads the resource as text lines: "POPUP text" opens a nested menu, "MENUITEM SEPARATOR",
// "MENUITEM id text", and "END" closes the innermost pop-up. "POPUP File", "MENUITEM 100 Open",
// "END" gives a top menu with one pop-up holding command 100.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    HRSRC res = FindResourceW(instance, name, L"MENU");
    const char *data = res ? static_cast<const char *>(LockResource(LoadResource(instance, res))) : nullptr;
    if (!data) {
        SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    std::istringstream in(std::string(data, SizeofResource(instance, res)));
    HMENU top = CreateMenu();
    // Stack of open menus; items go to the back one, and the top must be the only one left at the
    // end.
    std::vector<HMENU> open{top};
    std::string line;
    // Destroying the top also removes every pop-up created so far, since each is appended as soon
    // as it is made.
    auto fail = [&] {
        DestroyMenu(top);
        SetLastError(1813);  // ERROR_RESOURCE_TYPE_NOT_FOUND: the resource is not a menu
        return nullptr;
    };
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        std::string rest;
        // rest is the line after the first word with leading blanks skipped, so "MENUITEM
        // SEPARATOR" must match exactly.
        std::getline(words >> std::ws, rest);
        if (word == "POPUP") {
            HMENU sub = CreatePopupMenu();
            AppendMenuW(open.back(), MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), AnsiToWide(rest, CP_UTF8).c_str());
            open.push_back(sub);
        } else if (word == "MENUITEM" && rest == "SEPARATOR") {
            AppendMenuW(open.back(), MF_SEPARATOR, 0, nullptr);
        } else if (word == "MENUITEM") {
            std::istringstream parts(rest);
            unsigned long id = 0;
            // A missing or non-numeric id fails, as does one above 0xFFFF, which would not fit the
            // WORD that WM_COMMAND carries.
            if (!(parts >> id) || id > 0xFFFF) return fail();
            std::string text;
            std::getline(parts >> std::ws, text);
            AppendMenuW(open.back(), MF_STRING, id, AnsiToWide(text, CP_UTF8).c_str());
        } else if (word == "END") {
            // END with only the top open is unbalanced.
            if (open.size() < 2) return fail();
            open.pop_back();
        } else {
            return fail();
        }
    }
    // A POPUP left without its END fails.
    if (open.size() != 1) return fail();
    return top;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT *) {
    // One tracking per thread; a nested call returns FALSE.
    if (!IsWindow(owner) || t_tracked) return FALSE;
    Popup p;
    p.menu = menu;
    p.owner = owner;
    {
        std::lock_guard lock(g_lock);
        Menu *m = Find(menu);
        // Items are copied under the lock and the lock is released before the loop: the owner's
        // handlers may call menu functions, and std::mutex would deadlock if the same thread
        // locked it again.
        if (!m || m->items.empty()) return FALSE;
        p.items = m->items;
    }
    corvex::win::EnsureUiThread();
    RegisterPopupClass();
    // Set before the notifications so the owner's handlers already see it through TrackedMenu.
    t_tracked = menu;
    if (!(flags & TPM_NONOTIFY)) {
        SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
        // Sent after the copy at 397, so changes the owner makes to the menu here do not show in
        // this popup.
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }

    // Sizes: owner-drawn items ask the owner, the others measure their text.
    HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, L"", WS_POPUP, 0, 0, 1, 1, owner, nullptr,
                                 nullptr, nullptr);
    if (!popup) {
        t_tracked = nullptr;
        return FALSE;
    }
    // Items stack downward from kBorder; two text items measuring 60x16 and 80x16 are each
    // max(24,20)=24 high, at 2..26 and 26..50, giving height 52 and width 80+40+4=124 with rects
    // ending at 122.
    HDC hdc = GetDC(popup);
    int width = 0, height = kBorder;
    for (const Item &item : p.items) {
        int w = 0, h = 0;
        if (item.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, static_cast<UINT>(item.id), 0, 0, item.data};
            SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            w = static_cast<int>(mis.itemWidth);
            h = static_cast<int>(mis.itemHeight);
        } else if (item.flags & MF_SEPARATOR) {
            h = 8;
        } else {
            SIZE s{};
            GetTextExtentPoint32W(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &s);
            w = s.cx + 40;
            h = std::max<int>(s.cy + 8, 20);
        }
        p.rects.push_back(RECT{kBorder, height, 0, height + h});
        height += h;
        width = std::max(width, w);
    }
    ReleaseDC(popup, hdc);
    width += 2 * kBorder;
    height += kBorder;
    for (RECT &r : p.rects) r.right = width - kBorder;
    // The alignment flags make x and y the right, centre, bottom or middle point rather than the
    // top-left corner.
    if (flags & TPM_RIGHTALIGN) x -= width;
    else if (flags & TPM_CENTERALIGN) x -= width / 2;
    if (flags & TPM_BOTTOMALIGN) y -= height;
    else if (flags & TPM_VCENTERALIGN) y -= height / 2;
    // Set before the window is shown so its first WM_PAINT finds p; p lives on this stack and is
    // cleared before the window is destroyed.
    SetWindowLongPtrW(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&p));
    SetWindowPos(popup, HWND_TOP, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Capture sends the mouse to the popup even outside it; the previous capture is restored
    // afterwards.
    HWND oldCapture = SetCapture(popup);
    t_trackedWindow = popup;

    MSG msg;
    // Ends on a choice or cancel, or when the popup or the owner is destroyed.
    while (!p.done && IsWindow(popup) && IsWindow(owner)) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            // GetMessageW returned 0 for WM_QUIT, so it is posted again for the application's own
            // loop, with its exit code.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Menu messages are consumed; the rest are dispatched so the owner keeps painting and
        // running timers.
        if (MenuMessage(popup, p, msg, flags)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    t_trackedWindow = nullptr;
    if (GetCapture() == popup) ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (IsWindow(popup)) {
        // Cleared first so PopupProc does not reach p while the window is being destroyed.
        SetWindowLongPtrW(popup, GWLP_USERDATA, 0);
        DestroyWindow(popup);
    }
    t_tracked = nullptr;
    if (!(flags & TPM_NONOTIFY) && IsWindow(owner)) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    // Choose never picks a pop-up entry, so this is a command id; 0 when the menu was cancelled.
    UINT command = p.chosen >= 0 ? static_cast<UINT>(p.items[static_cast<std::size_t>(p.chosen)].id) : 0;
    // With TPM_RETURNCMD the id is returned, 0 on cancel, and nothing is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
    // Otherwise WM_COMMAND goes to the owner with the id in the low word; TRUE is returned even on
    // cancel.
    if (command && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}

// Both report only the calling thread's tracking and are null outside it.
HMENU corvex::win::TrackedMenu() { return t_tracked; }
HWND corvex::win::TrackedMenuWindow() { return t_trackedWindow; }
