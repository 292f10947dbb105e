// The LISTBOX control (see winuser_listbox.h) and CListBox.
#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "windows/platform/afx_listbox.h"
#include "windows/platform/ui_internal.h"
#include "windows/platform/winuser_controls.h"
#include "windows/platform/winuser_listbox.h"

namespace {

// Subtracted from the item area while the scroll bar is visible.
constexpr int kBarWidth = 15;
// Lines scrolled per wheel notch.
constexpr int kWheelLines = 3;

// text is kept for string lists. data holds the application value, or the pointer passed as the
// string in owner-drawn lists without LBS_HASSTRINGS. height is used only by LBS_OWNERDRAWVARIABLE
// lists.
struct Item {
    std::wstring text;
    ULONG_PTR data = 0;
    int height = 0;
};

// sel is -1 when nothing is selected. top is the index of the first item drawn. fixedHeight is the
// one height shared by every item of plain and fixed owner-drawn lists.
struct ListState {
    std::vector<Item> items;
    int sel = -1;
    int top = 0;
    int fixedHeight = 0;  // 0 until known
    HFONT font = nullptr;
    HWND bar = nullptr;
    int wheelRest = 0;  // wheel delta short of a notch
};

std::mutex g_lock;
// State is created on the first message to a window and erased on WM_NCDESTROY. g_lock guards only
// this map, not the states themselves.
std::map<HWND, std::shared_ptr<ListState>> g_lists;

// The returned shared_ptr keeps the state alive for the whole message, even if WM_NCDESTROY erases
// the map entry meanwhile.
std::shared_ptr<ListState> State(HWND h) {
    std::lock_guard lock(g_lock);
    auto &s = g_lists[h];
    if (!s) s = std::make_shared<ListState>();
    return s;
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }
bool OwnerDraw(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND h) { return (Style(h) & LBS_OWNERDRAWVARIABLE) != 0; }
int Border(HWND h) { return (Style(h) & WS_BORDER) ? 1 : 0; }

// Sends nothing without LBS_NOTIFY. The parent receives WM_COMMAND with the control id in the low
// word and the code in the high word.
void Notify(HWND h, WORD code) {
    if (!(Style(h) & LBS_NOTIFY)) return;
    HWND parent = GetAncestor(h, GA_PARENT);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Asks the parent for an item's height (owner-drawn lists), or measures the
// list's font (plain lists).
int Measure(HWND h, ListState &s, int index, ULONG_PTR data) {
    // Plain lists use the font's text height plus 2 (tmHeight 16 gives 18). The result is cached
    // until WM_SETFONT clears it.
    if (!OwnerDraw(h)) {
        if (!s.fixedHeight) {
            HDC hdc = GetDC(h);
            if (s.font) SelectObject(hdc, s.font);
            TEXTMETRICW tm{};
            GetTextMetricsW(hdc, &tm);
            ReleaseDC(h, hdc);
            s.fixedHeight = std::max(1, static_cast<int>(tm.tmHeight) + 2);
        }
        return s.fixedHeight;
    }
    // A fixed owner-drawn list asks its parent once and reuses the answer.
    if (!Variable(h) && s.fixedHeight) return s.fixedHeight;
    RECT r{};
    GetClientRect(h, &r);
    // itemID is the index only for variable lists. The width is the client width. If the parent
    // leaves itemHeight alone, the default of 16 is used.
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(Variable(h) ? index : 0),
                          static_cast<UINT>(r.right), 16, data};
    if (HWND parent = GetAncestor(h, GA_PARENT))
        SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    // A reply of 0 becomes 1, and 300 becomes 255.
    int height = std::clamp(static_cast<int>(mis.itemHeight), 1, 255);
    if (!Variable(h)) s.fixedHeight = height;
    return height;
}

// Uses the stored per-item height for a valid index in a variable list. Otherwise it uses the
// shared height, measuring it if needed.
int ItemHeight(HWND h, ListState &s, int index) {
    if (index >= 0 && index < static_cast<int>(s.items.size()) && Variable(h)) return s.items[index].height;
    return Measure(h, s, 0, 0);
}

// The client rectangle, inset by the border and narrowed by the scroll bar while the bar is
// visible.
RECT ItemArea(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    int b = Border(h);
    InflateRect(&r, -b, -b);
    auto s = State(h);
    if (s->bar && IsWindowVisible(s->bar)) r.right -= kBarWidth;
    return r;
}

// How many items from first on fit the area, at least one when any remain.
int FitFrom(HWND h, ListState &s, int first, int areaHeight) {
    int n = static_cast<int>(s.items.size()), y = 0, count = 0;
    for (int i = first; i < n; ++i) {
        y += ItemHeight(h, s, i);
        // A partly hidden bottom item counts only when it is the first one. With 18-pixel items
        // and a 40-pixel area: 18 and 36 count, 54 stops, giving 2.
        if (y > areaHeight && count > 0) break;
        ++count;
        // An item that ends exactly at the bottom counts, and the loop stops there.
        if (y >= areaHeight) break;
    }
    return count;
}

// The largest top index that still fills the area.
int MaxTop(HWND h, ListState &s, int areaHeight) {
    int n = static_cast<int>(s.items.size()), y = 0, top = n;
    while (top > 0) {
        // Adds heights backwards from the last item while they fit. With 10 items of 18 pixels and
        // a 40-pixel area, it adds 18 and 36, then 54 overflows, so top is 8.
        y += ItemHeight(h, s, top - 1);
        if (y > areaHeight) break;
        --top;
    }
    // An empty list gives 0.
    return std::min(top, std::max(n - 1, 0));
}

// Shows the scroll bar when the items do not all fit, and sets its range.
void Layout(HWND h, ListState &s) {
    // Only WS_VSCROLL lists get a bar, created as a child window the first time it is needed.
    if (!(Style(h) & WS_VSCROLL)) return;
    RECT r{};
    GetClientRect(h, &r);
    int b = Border(h);
    // The height ignores the bar, which only narrows the area.
    int areaHeight = r.bottom - 2 * b;
    int n = static_cast<int>(s.items.size());
    bool need = n > 0 && FitFrom(h, s, 0, areaHeight) < n;
    if (!need) {
        int y = 0;
        for (int i = 0; i < n; ++i) y += ItemHeight(h, s, i);
        // This sum catches a single item taller than the area, which FitFrom counts as fitting.
        need = y > areaHeight;
    }
    if (need && !s.bar) {
        s.bar = CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | SBS_VERT, r.right - b - kBarWidth, b, kBarWidth,
                                areaHeight, h, nullptr, nullptr, nullptr);
    }
    if (!s.bar) return;
    if (need) {
        int page = std::max(1, FitFrom(h, s, s.top, areaHeight));
        // Range, page and position are all in item indexes, so the thumb position maps directly to
        // a top index.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, n - 1, static_cast<UINT>(page), s.top, 0};
        SetScrollInfo(s.bar, SB_CTL, &si, TRUE);
        MoveWindow(s.bar, r.right - b - kBarWidth, b, kBarWidth, areaHeight, TRUE);
    }
    // Shows the bar without activating it, and only when its visibility must change.
    if (static_cast<bool>(IsWindowVisible(s.bar)) != need) ShowWindow(s.bar, need ? SW_SHOWNA : SW_HIDE);
}

void SetTop(HWND h, ListState &s, int top) {
    RECT area = ItemArea(h);
    // Clamped to 0 through MaxTop. An unchanged top returns early with no relayout or repaint.
    top = std::clamp(top, 0, MaxTop(h, s, area.bottom - area.top));
    if (top == s.top) return;
    s.top = top;
    Layout(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

void EnsureVisible(HWND h, ListState &s, int index) {
    if (index < 0) return;
    if (index < s.top) return SetTop(h, s, index);
    RECT area = ItemArea(h);
    int areaHeight = area.bottom - area.top;
    while (s.top < index && s.top + FitFrom(h, s, s.top, areaHeight) <= index) SetTop(h, s, s.top + 1);
}

// The item rectangle in client coordinates; false when the item is above the
// top index.
bool ItemRect(HWND h, ListState &s, int index, RECT &out) {
    if (index < s.top || index >= static_cast<int>(s.items.size())) return false;
    RECT area = ItemArea(h);
    int y = area.top;
    // Sums heights from top. The result may lie below the area when the item is out of view.
    for (int i = s.top; i < index; ++i) y += ItemHeight(h, s, i);
    out = {area.left, y, area.right, y + ItemHeight(h, s, index)};
    return true;
}

// The item under a client point: index, and whether the point lies outside
// every item (below the last, or outside the area).
std::pair<int, bool> HitTest(HWND h, ListState &s, POINT p) {
    RECT area = ItemArea(h);
    int n = static_cast<int>(s.items.size());
    // An empty list reports index 0, outside.
    if (n == 0) return {0, true};
    if (p.y < area.top) return {s.top, true};
    int y = area.top;
    for (int i = s.top; i < n; ++i) {
        int next = y + ItemHeight(h, s, i);
        // A point beside the area, or below its bottom edge, still returns the row's index but is
        // flagged outside.
        if (p.y < next) return {i, p.x < area.left || p.x >= area.right || p.y >= area.bottom};
        y = next;
    }
    // A point below the last item returns the last index, outside.
    return {n - 1, true};
}

void Paint(HWND h, ListState &s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    RECT client{};
    GetClientRect(h, &client);
    HWND parent = GetAncestor(h, GA_PARENT);
    // The parent may return a brush from WM_CTLCOLORLISTBOX; without one, COLOR_WINDOW is used.
    HBRUSH bg = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(hdc),
                                                             reinterpret_cast<LPARAM>(h)))
                       : nullptr;
    FillRect(hdc, &client, bg ? bg : GetSysColorBrush(COLOR_WINDOW));
    if (Border(h)) FrameRect(hdc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    if (s.font) SelectObject(hdc, s.font);
    RECT area = ItemArea(h);
    int n = static_cast<int>(s.items.size());
    bool focus = GetFocus() == h;
    // An empty, focused owner-drawn list sends the parent a focus-only draw with itemID -1.
    if (n == 0 && focus && OwnerDraw(h) && parent) {
        DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(-1), ODA_FOCUS, ODS_FOCUS,
                           h, hdc, {area.left, area.top, area.right, area.top + ItemHeight(h, s, 0)}, 0};
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
    int y = area.top;
    // Stops at the first item that starts below the area.
    for (int i = s.top; i < n && y < area.bottom; ++i) {
        RECT r{area.left, y, area.right, y + ItemHeight(h, s, i)};
        y = r.bottom;
        UINT state = (i == s.sel ? ODS_SELECTED : 0) | (focus && i == s.sel ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
        int saved = SaveDC(hdc);
        // Clipping to the area keeps a partial last item off the border and the bar. SaveDC and
        // RestoreDC undo the clip for each item.
        IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
        if (OwnerDraw(h)) {
            DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                               state, h, hdc, r, s.items[i].data};
            if (parent) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else {
            bool selected = i == s.sel;
            FillRect(hdc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT t = r;
            t.left += 2;
            DrawTextW(hdc, s.items[i].text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        RestoreDC(hdc, saved);
    }
    EndPaint(h, &ps);
}

// Compares character by character after towlower. A prefix sorts before a longer string.
bool Less(const std::wstring &a, const std::wstring &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
    });
}

LRESULT Insert(HWND h, ListState &s, int index, LPCWSTR text) {
    int n = static_cast<int>(s.items.size());
    // Any out-of-range index, such as -1, appends.
    if (index < 0 || index > n) index = n;
    Item item;
    // Text is stored unless the list is owner-drawn without LBS_HASSTRINGS; then the pointer value
    // itself is kept as the item data.
    bool strings = !OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS);
    if (strings) {
        item.text = text ? text : L"";
    } else {
        item.data = reinterpret_cast<ULONG_PTR>(text);
    }
    // Variable lists measure the item once, at insertion; only LB_SETITEMHEIGHT changes it
    // afterwards.
    item.height = Variable(h) ? Measure(h, s, index, item.data) : 0;
    s.items.insert(s.items.begin() + index, std::move(item));
    // Keeps the selection on the same item when inserting at or before it.
    if (s.sel >= index) ++s.sel;
    Layout(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

LRESULT CALLBACK_ListBox(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    auto sp = State(h);
    ListState &s = *sp;
    // The count before this message changes anything. valid checks indexes against it.
    int n = static_cast<int>(s.items.size());
    // The cast to int makes a WPARAM of -1 invalid.
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < n; };
    switch (message) {
    case WM_NCDESTROY: {
        std::lock_guard lock(g_lock);
        g_lists.erase(h);
        return 0;
    }
    case WM_PAINT: Paint(h, s); return 0;
    // Returns 1 without erasing, because Paint fills the whole background itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // Plain lists re-measure with the new font; owner-drawn lists keep the height their parent
        // gave.
        if (!OwnerDraw(h)) s.fixedHeight = 0;
        if (lParam) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_SIZE: Layout(h, s); return 0;

    case LB_ADDSTRING: {
        int index = n;
        // Sorted insertion applies only when text is stored. upper_bound places the item after
        // equal ones, so "b" inserted into ["a","B","c"] goes to index 2.
        if ((Style(h) & LBS_SORT) && (!OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS))) {
            std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            index = static_cast<int>(std::upper_bound(s.items.begin(), s.items.end(), text,
                                                      [](const std::wstring &t, const Item &it) { return Less(t, it.text); }) -
                                     s.items.begin());
        }
        return Insert(h, s, index, reinterpret_cast<LPCWSTR>(lParam));
    }
    case LB_INSERTSTRING:
        // -1 passes this check and Insert then appends; indexes beyond n are rejected.
        if (static_cast<int>(wParam) > n) return LB_ERR;
        return Insert(h, s, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
    case LB_DELETESTRING: {
        if (!valid(wParam)) return LB_ERR;
        int i = static_cast<int>(wParam);
        s.items.erase(s.items.begin() + i);
        // Deleting the selected item clears the selection, and selections after it shift down.
        if (s.sel == i) s.sel = -1;
        else if (s.sel > i) --s.sel;
        // n - 2 is the new last index.
        s.top = std::min(s.top, std::max(n - 2, 0));
        Layout(h, s);
        InvalidateRect(h, nullptr, TRUE);
        // Returns the number of items left.
        return n - 1;
    }
    case LB_RESETCONTENT:
        s.items.clear();
        s.sel = -1;
        s.top = 0;
        Layout(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return n;
    case LB_GETCURSEL: return s.sel;
    case LB_SETCURSEL: {
        int i = static_cast<int>(wParam);
        // -1 clears the selection and returns LB_ERR, as an invalid index also does.
        if (i == -1 || !valid(wParam)) {
            s.sel = -1;
            InvalidateRect(h, nullptr, TRUE);
            return LB_ERR;
        }
        s.sel = i;
        EnsureVisible(h, s, i);
        InvalidateRect(h, nullptr, TRUE);
        return i;
    }
    // Owner-drawn lists without strings report length 0.
    case LB_GETTEXTLEN: return valid(wParam) ? static_cast<LRESULT>(s.items[wParam].text.size()) : LB_ERR;
    case LB_GETTEXT: {
        if (!valid(wParam) || !lParam) return LB_ERR;
        const std::wstring &t = s.items[wParam].text;
        auto *out = reinterpret_cast<LPWSTR>(lParam);
        // Writes the text length plus a terminator into lParam, so the buffer must hold
        // LB_GETTEXTLEN + 1 characters.
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = L'\0';
        return static_cast<LRESULT>(t.size());
    }
    case LB_FINDSTRING: {
        if (!lParam || n == 0) return LB_ERR;
        std::wstring prefix = reinterpret_cast<LPCWSTR>(lParam);
        // The search starts after wParam and wraps around. With n = 5 and wParam 3 the order is 4,
        // 0, 1, 2, 3; an invalid start begins at 0.
        int start = valid(wParam) ? static_cast<int>(wParam) + 1 : 0;
        for (int k = 0; k < n; ++k) {
            const std::wstring &t = s.items[(start + k) % n].text;
            // The prefix matches when neither side is Less than the other, which is
            // case-insensitive equality.
            if (t.size() >= prefix.size() && !Less(t.substr(0, prefix.size()), prefix) &&
                !Less(prefix, t.substr(0, prefix.size())))
                return (start + k) % n;
        }
        return LB_ERR;
    }
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
        // An empty list accepts any index, which SetTop then clamps to 0.
        if (n > 0 && !valid(wParam)) return LB_ERR;
        SetTop(h, s, static_cast<int>(wParam));
        return 0;
    case LB_GETITEMDATA: return valid(wParam) ? static_cast<LRESULT>(s.items[wParam].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(wParam)) return LB_ERR;
        s.items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return 0;
    case LB_GETITEMHEIGHT: return ItemHeight(h, s, static_cast<int>(wParam));
    case LB_SETITEMHEIGHT: {
        // Only the low word of lParam is used, clamped to 1 through 255.
        int height = std::clamp(static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lParam))), 1, 255);
        if (Variable(h)) {
            if (!valid(wParam)) return LB_ERR;
            s.items[wParam].height = height;
        } else {
            s.fixedHeight = height;
        }
        Layout(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETITEMRECT: {
        if (!lParam || (n > 0 && !valid(wParam))) return LB_ERR;
        RECT r{};
        if (!ItemRect(h, s, static_cast<int>(wParam), r)) {
            // Above the top: lies over the area's top edge.
            RECT area = ItemArea(h);
            int y = area.top;
            // An item above top is placed above the area's top edge by subtracting the heights of
            // the items from it up to top.
            for (int i = static_cast<int>(wParam); i < s.top; ++i) y -= ItemHeight(h, s, i);
            r = {area.left, y, area.right, y + ItemHeight(h, s, static_cast<int>(wParam))};
        }
        *reinterpret_cast<LPRECT>(lParam) = r;
        return 1;
    }
    case LB_INITSTORAGE:
        s.items.reserve(s.items.size() + wParam);
        // Returns the item count plus the reserved amount.
        return static_cast<LRESULT>(s.items.size() + wParam);
    case LB_ITEMFROMPOINT: {
        auto [i, outside] = HitTest(h, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The low word holds the index, and the high word is 1 when the point is outside every
        // item.
        return MAKELPARAM(static_cast<WORD>(i), static_cast<WORD>(outside ? 1 : 0));
    }

    case WM_VSCROLL: {
        RECT area = ItemArea(h);
        // A page is the number of items that fit from the current top.
        int page = std::max(1, FitFrom(h, s, s.top, area.bottom - area.top));
        switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(h, s, s.top - 1); break;
        case SB_LINEDOWN: SetTop(h, s, s.top + 1); break;
        case SB_PAGEUP: SetTop(h, s, s.top - page); break;
        case SB_PAGEDOWN: SetTop(h, s, s.top + page); break;
        case SB_THUMBTRACK:
        // The thumb position is an item index because the bar's range counts items.
        case SB_THUMBPOSITION: SetTop(h, s, HIWORD(wParam)); break;
        case SB_TOP: SetTop(h, s, 0); break;
        // SetTop clamps n down to MaxTop.
        case SB_BOTTOM: SetTop(h, s, n); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Partial deltas accumulate: two deltas of 60, with a WHEEL_DELTA of 120, make one notch
        // on the second. A positive notch scrolls up by kWheelLines items.
        s.wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
        int notches = s.wheelRest / WHEEL_DELTA;
        s.wheelRest -= notches * WHEEL_DELTA;
        if (notches) SetTop(h, s, s.top - notches * kWheelLines);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        auto [i, outside] = HitTest(h, s, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Clicks below the last item, or outside the area, leave the selection unchanged.
        if (outside || n == 0) return 0;
        s.sel = i;
        EnsureVisible(h, s, i);
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, LBN_SELCHANGE);
        // A double click sends LBN_SELCHANGE first, then LBN_DBLCLK.
        if (message == WM_LBUTTONDBLCLK) Notify(h, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN: {
        if (n == 0) return 0;
        int i = s.sel;
        switch (static_cast<int>(wParam)) {
        // With no selection, both Up and Down select item 0.
        case VK_UP: i = i < 0 ? 0 : std::max(i - 1, 0); break;
        case VK_DOWN: i = std::min(i + 1, n - 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        default: return 0;
        }
        // No change, such as Up on item 0, sends no notification.
        if (i == s.sel) return 0;
        s.sel = i;
        EnsureVisible(h, s, i);
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, LBN_SELCHANGE);
        return 0;
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

} // namespace

namespace corvex::win::ui {

void RegisterListBoxClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to reach the window procedure.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CALLBACK_ListBox;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"LISTBOX";
    RegisterClassExW(&wc);
    // The same procedure is registered a second time under this spelling.
    wc.lpszClassName = L"ListBox";
    RegisterClassExW(&wc);
}

} // namespace corvex::win::ui

const CRuntimeClass CListBox::classCListBox = {"CListBox", &CWnd::classCWnd};

void CListBox::GetText(int index, CString &text) const {
    // LB_ERR clears text. The buffer is one longer for the terminator, which resize then drops.
    int length = GetTextLen(index);
    if (length < 0) {
        text.Empty();
        return;
    }
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    GetText(index, buffer.data());
    buffer.resize(static_cast<std::size_t>(length));
    text = buffer.c_str();
}

// WM_DRAWITEM and WM_MEASUREITEM are handled by the list's own DrawItem and MeasureItem and report
// TRUE; other messages go to CWnd.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result) *result = TRUE;
        return TRUE;
    }
    if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        if (result) *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}
