// The dialog manager: dialogs from template resources, the dialog procedure,
// modal dialog boxes, keyboard handling of dialogs, and message boxes.
//
// Template text (resource type "DIALOG"), one item a line, numbers in dialog
// units of the template font, styles in hexadecimal:
//   DIALOG <style> <exstyle> <x> <y> <cx> <cy>
//   FONT <points> <face>
//   CAPTION <text>
//   CONTROL <id> <class> <style> <exstyle> <x> <y> <cx> <cy> <text>
// Controls are made in template order; the first is on top.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "windows/platform/resources.h"
#include "windows/platform/ui_internal.h"

namespace {

// One CONTROL line of a template; its position and size stay in dialog units until
// CreateDialogFromText converts them to pixels.
struct ControlItem {
    int id = 0;
    std::wstring cls;
    DWORD style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::wstring text;
};

// A parsed template; without a FONT line, the 8-point MS Shell Dlg defaults apply.
struct Template {
    DWORD style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int points = 8;
    std::wstring face = L"MS Shell Dlg";
    std::wstring caption;
    std::vector<ControlItem> items;
};

// The per-dialog record in g_dialogs, created by CreateDialogFromText and erased on WM_NCDESTROY;
// its presence is what IsDialogWindow tests. EndDialog sets ended and result, which the modal loop
// in DialogBoxFromText polls.
struct DialogInfo {
    DLGPROC proc = nullptr;
    LPARAM user = 0;
    LRESULT msgResult = 0;
    bool ended = false;
    INT_PTR result = 0;
    HFONT font = nullptr;
    HWND focus = nullptr;  // the control that had the focus when the dialog was last deactivated
};

std::recursive_mutex g_lock;
std::map<HWND, DialogInfo> g_dialogs;
// Called for each new dialog after its record exists and before its controls are created.
void (*g_createHook)(HWND) = nullptr;

// Returns the rest of the line after the words already read, dropping only the one separating
// space: after CAPTION, the text "  Hi" becomes " Hi".
std::string RestOf(std::istringstream &in) {
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

// Succeeds only if a complete DIALOG header was read. A CONTROL line with a missing or malformed
// field fails the whole parse, while blank lines and unknown words are skipped.
bool Parse(const std::string &text, Template &t) {
    std::istringstream lines(text);
    std::string line;
    bool header = false;
    while (std::getline(lines, line)) {
        // Strips the carriage return so that templates with CRLF line ends parse the same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "DIALOG") {
            in >> std::hex >> t.style >> t.exStyle >> std::dec >> t.x >> t.y >> t.cx >> t.cy;
            header = static_cast<bool>(in);
        } else if (word == "FONT") {
            in >> t.points;
            t.face = corvex::win::ui::Wide(RestOf(in));
        } else if (word == "CAPTION") {
            t.caption = corvex::win::ui::Wide(RestOf(in));
        } else if (word == "CONTROL") {
            ControlItem c;
            std::string cls;
            in >> c.id >> cls >> std::hex >> c.style >> c.exStyle >> std::dec >> c.x >> c.y >> c.cx >> c.cy;
            if (!in) return false;
            c.cls = corvex::win::ui::Wide(cls);
            c.text = corvex::win::ui::Wide(RestOf(in));
            t.items.push_back(std::move(c));
        }
    }
    return header;
}

// Registers the #32770 class once, with DefDlgProcW as its window procedure, so every dialog's
// messages pass through DefDlgProcW on their way to the caller's DLGPROC.
void EnsureDialogClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DefDlgProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"#32770";
        RegisterClassExW(&wc);
    });
}

// Converts dialog units to pixels, rounding to nearest: 50 units across at base 6 gives (300 + 2)
// / 4 = 75, and 14 units down at base 13 gives (182 + 4) / 8 = 23.
int Px(int dlu, int base, int div) { return (dlu * base + div / 2) / div; }

// Callers hold g_lock, and the returned pointer is valid only until the entry is erased.
DialogInfo *Info(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    return it == g_dialogs.end() ? nullptr : &it->second;
}

// The tab stops under parent in tab order (topmost first): visible, enabled
// children with WS_TABSTOP; a visible, enabled control parent (a dialog
// within the dialog) stands for its own tab stops.
void CollectTabStops(HWND parent, std::vector<HWND> &stops) {
    for (HWND c : corvex::win::ChildWindows(parent)) {
        LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
        if (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) CollectTabStops(c, stops);
        else if (style & WS_TABSTOP) stops.push_back(c);
    }
}

// Whether control, inside dialog, can take the focus: it and every window
// between it and the dialog shown and enabled.
bool Usable(HWND dialog, HWND control) {
    if (!control || control == dialog || !IsWindow(control) || !IsChild(dialog, control)) return false;
    for (HWND h = control; h && h != dialog; h = GetAncestor(h, GA_PARENT)) {
        LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
    }
    return true;
}

// Returns a copy, so the lock is released before the caller's SetFocus sends messages to other
// windows.
HWND SavedFocus(HWND dialog) {
    std::lock_guard lock(g_lock);
    DialogInfo *info = Info(dialog);
    return info ? info->focus : nullptr;
}

// A dialog that gets the focus passes it on: to the control it saved when
// it was last deactivated, else to its first tab stop; without any, it
// keeps the focus itself.
void PassFocus(HWND dialog) {
    HWND saved = SavedFocus(dialog);
    // With a null control, GetNextDlgTabItem returns the first tab stop.
    HWND to = Usable(dialog, saved) ? saved : GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (to && to != dialog) SetFocus(to);
}

// A dialog deactivated saves the control that has the focus; activated, it
// gives that control the focus again. A top-level dialog without a usable
// saved control takes the focus itself (and so passes it to a tab stop),
// unless the focus is already inside it.
void Activated(HWND dialog, bool active) {
    HWND focus = GetFocus();
    if (!active) {
        if (focus && IsChild(dialog, focus)) {
            std::lock_guard lock(g_lock);
            if (DialogInfo *info = Info(dialog)) info->focus = focus;
        }
        return;
    }
    HWND saved = SavedFocus(dialog);
    if (Usable(dialog, saved)) {
        SetFocus(saved);
        return;
    }
    // A dialog that is a child window does not take the focus itself here.
    if (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD) return;
    if (focus != dialog && !(focus && IsChild(dialog, focus))) SetFocus(dialog);
}

} // namespace

namespace corvex::win {
void SetDialogCreateHook(void (*hook)(HWND)) {
    std::lock_guard lock(g_lock);
    g_createHook = hook;
}
} // namespace corvex::win

namespace corvex::win::ui {
// The base units are fixed at 6 by 13 pixels for 4 by 8 dialog units, whatever the template font;
// Px, MapDialogRect and the message box layout all use them.
gfx::Size DialogBaseUnits() { return {6, 13}; }
} // namespace corvex::win::ui

namespace corvex::win {
HWND CreateDialogFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc, LPARAM param);
} // namespace corvex::win

// The DIALOG resource holds template text, which is copied with its exact resource size.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    HRSRC res = FindResourceW(instance, templateName, L"DIALOG");
    if (!res) return nullptr;
    const char *data = static_cast<const char *>(LockResource(LoadResource(instance, res)));
    if (!data) return nullptr;
    return corvex::win::CreateDialogFromText(instance, std::string(data, SizeofResource(instance, res)), parent, proc,
                                             param);
}

HWND corvex::win::CreateDialogFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    corvex::win::ui::EnsureGlobal();
    EnsureDialogClass();
    Template t;
    if (!Parse(text, t)) return nullptr;

    gfx::Size base = corvex::win::ui::DialogBaseUnits();
    int x = Px(t.x, base.width, 4), y = Px(t.y, base.height, 8);
    int w = Px(t.cx, base.width, 4), h = Px(t.cy, base.height, 8);
    // A top-level dialog with a parent is placed relative to the parent's client origin, converted
    // here to screen coordinates.
    if (!(t.style & WS_CHILD) && parent) {
        POINT o{0, 0};
        ClientToScreen(parent, &o);
        x += o.x;
        y += o.y;
    }
    // DS_CENTER overrides the template position and centres the dialog on the screen, never
    // placing it above or left of 0: a 376-pixel-wide dialog on a 1920-pixel screen gets x 772.
    if (t.style & DS_CENTER) {
        x = std::max(0, (GetSystemMetrics(SM_CXFULLSCREEN) - w) / 2);
        y = std::max(0, (GetSystemMetrics(SM_CYFULLSCREEN) - h) / 2);
    }
    // The dialog is created hidden, so its controls and WM_INITDIALOG are done before anything
    // shows.
    HWND dlg = CreateWindowExW(t.exStyle, L"#32770", t.caption.c_str(), t.style & ~WS_VISIBLE, x, y, w, h, parent,
                               nullptr, instance, nullptr);
    if (!dlg) return nullptr;
    // A negative height asks for the character height: 8 points at 96 per 72 gives 11 pixels.
    HFONT font = CreateFontW(-Px(t.points, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             t.face.c_str());
    void (*hook)(HWND) = nullptr;
    {
        std::lock_guard lock(g_lock);
        // Messages sent during CreateWindowExW arrive before this record exists, so DefDlgProcW
        // handles them without the caller's procedure.
        DialogInfo &info = g_dialogs[dlg];
        info.proc = proc;
        info.user = param;
        info.font = font;
        hook = g_createHook;
    }
    // The hook runs outside the lock.
    if (hook) hook(dlg);
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const ControlItem &c : t.items) {
        // Controls are always made child windows and start hidden; the ID travels in the HMENU
        // argument.
        HWND ctl = CreateWindowExW(c.exStyle, c.cls.c_str(), c.text.c_str(), (c.style | WS_CHILD) & ~WS_VISIBLE,
                                   Px(c.x, base.width, 4), Px(c.y, base.height, 8), Px(c.cx, base.width, 4),
                                   Px(c.cy, base.height, 8), dlg,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(c.id)), instance, nullptr);
        // A control that cannot be created is logged and skipped, and the dialog is still
        // returned.
        if (!ctl) {
            std::fprintf(stderr, "dialog: cannot create control %d of class %s\n", c.id,
                         corvex::win::ui::Utf8(c.cls.c_str()).c_str());
            continue;
        }
        // Each new control goes under the earlier ones, so the first template control stays
        // topmost and comes first in tab order.
        SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.style & WS_VISIBLE) ShowWindow(ctl, SW_SHOWNA);
    }
    // The first tab stop goes to WM_INITDIALOG as wParam; a nonzero return asks for the focus to
    // be put there.
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    LRESULT focusDefault = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // If the procedure destroyed the dialog during WM_INITDIALOG, nullptr is returned.
    if (!IsWindow(dlg)) return nullptr;
    if (focusDefault && !(t.style & WS_CHILD) && first && IsWindow(first)) SetFocus(first);
    // The dialog is shown here only if the template has WS_VISIBLE; DialogBoxFromText shows it in
    // any case.
    if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
    HRSRC res = FindResourceW(instance, templateName, L"DIALOG");
    if (!res) return -1;
    const char *data = static_cast<const char *>(LockResource(LoadResource(instance, res)));
    if (!data) return -1;
    return corvex::win::DialogBoxFromText(instance, std::string(data, SizeofResource(instance, res)), parent, proc,
                                          param);
}

INT_PTR corvex::win::DialogBoxFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc,
                                       LPARAM param) {
    // The owner is the top-level ancestor of parent, so a child-window parent still has its whole
    // top-level window disabled.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND dlg = CreateDialogFromText(instance, text, owner, proc, param);
    if (!dlg) return -1;
    // The owner is re-enabled later only if this call disabled it, so a box shown over an owner
    // that was already disabled leaves it disabled.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(dlg, SW_SHOW);
    INT_PTR result = 0;
    MSG msg;
    for (;;) {
        {
            std::lock_guard lock(g_lock);
            DialogInfo *info = Info(dlg);
            // The loop checks for ended before each wait; a dialog destroyed without EndDialog
            // loses its record and ends the loop with 0.
            if (!info || info->ended) {
                result = info ? info->result : 0;
                break;
            }
        }
        // On WM_QUIT the quit message is posted again, so the caller's own loop also ends.
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessageW(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The owner is enabled again before the dialog is destroyed and is then made active.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dlg)) {
        ShowWindow(dlg, SW_HIDE);
        DestroyWindow(dlg);
    }
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

// Only marks the dialog as ended and stores the result; it does not destroy the window. The posted
// WM_NULL wakes a GetMessageW that is waiting in the modal loop, so the loop sees the flag.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    std::lock_guard lock(g_lock);
    DialogInfo *info = Info(dialog);
    if (!info) return FALSE;
    info->ended = true;
    info->result = result;
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// The caller's procedure sees each message first, and a nonzero return means it handled the
// message. For WM_INITDIALOG, the WM_CTLCOLOR messages and WM_QUERYDRAGICON, its return value is
// the result; for other messages the result is msgResult, which is reset to 0 here and set through
// SetDialogResult.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = nullptr;
    {
        std::lock_guard lock(g_lock);
        if (DialogInfo *info = Info(dialog)) {
            proc = info->proc;
            info->msgResult = 0;
        }
    }
    if (proc) {
        INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (handled) {
            if (message == WM_INITDIALOG || (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC) ||
                message == WM_QUERYDRAGICON)
                return handled;
            std::lock_guard lock(g_lock);
            DialogInfo *info = Info(dialog);
            return info ? info->msgResult : 0;
        }
    }
    switch (message) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(dialog, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_3DFACE));
        return 1;
    }
    // Closing turns into an IDCANCEL command, whose lParam is the Cancel button, or null when
    // there is none.
    case WM_CLOSE:
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    // Finds the first child with the BS_DEFPUSHBUTTON style whose WM_GETDLGCODE also reports
    // DLGC_DEFPUSHBUTTON; it falls back to IDOK and always reports DC_HASDEFID.
    case DM_GETDEFID: {
        for (HWND c : corvex::win::ChildWindows(dialog))
            if ((GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
                SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                return MAKELPARAM(static_cast<WORD>(GetDlgCtrlID(c)), DC_HASDEFID);
        return MAKELPARAM(IDOK, DC_HASDEFID);
    }
    case WM_INITDIALOG: return TRUE;
    case WM_GETDLGCODE: return 0;
    case WM_SETFOCUS: PassFocus(dialog); return 0;
    case WM_ACTIVATE: Activated(dialog, LOWORD(wParam) != WA_INACTIVE); return 0;
    // The font was created for this dialog and passed to its controls through WM_SETFONT, and it
    // is deleted here together with the record.
    case WM_NCDESTROY: {
        std::lock_guard lock(g_lock);
        if (DialogInfo *info = Info(dialog)) {
            if (info->font) DeleteObject(info->font);
            g_dialogs.erase(dialog);
        }
        return 0;
    }
    default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

namespace corvex::win {
// The dialog's private data: DWLP_MSGRESULT and DWLP_USER.
void SetDialogResult(HWND dialog, LRESULT result) {
    std::lock_guard lock(g_lock);
    if (DialogInfo *info = Info(dialog)) info->msgResult = result;
}
// A window counts as a dialog only while it has a record, from CreateDialogFromText until
// WM_NCDESTROY.
bool IsDialogWindow(HWND hwnd) {
    std::lock_guard lock(g_lock);
    return Info(hwnd) != nullptr;
}
} // namespace corvex::win

// Wraps around in both directions. A control that is not a tab stop, null included, gives the
// first stop, or the last one when moving backwards. For example, index 0 of 3 moving backwards
// gives ((-1) % 3 + 3) % 3 = 2.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    CollectTabStops(dialog, stops);
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end()) return previous ? stops.back() : stops.front();
    std::ptrdiff_t i = it - stops.begin();
    std::ptrdiff_t n = static_cast<std::ptrdiff_t>(stops.size());
    return stops[static_cast<std::size_t>(((previous ? i - 1 : i + 1) % n + n) % n)];
}

// Handles Enter, Escape and Tab for the dialog and its descendants. Any other message belonging to
// the dialog is translated and dispatched here, and TRUE is returned, so the caller must not
// dispatch it again.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    HWND focus = GetFocus();
    auto wants = [&](UINT code) {
        return msg->hwnd && (SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & code);
    };
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_RETURN: {
            if (wants(DLGC_WANTALLKEYS)) break;
            int id = IDOK;
            HWND ctl = nullptr;
            // A focused push button that is enabled is clicked itself; otherwise Enter goes to the
            // default ID from DM_GETDEFID.
            if (focus && (focus == dialog || IsChild(dialog, focus)) &&
                (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) &&
                IsWindowEnabled(focus)) {
                id = GetDlgCtrlID(focus);
                ctl = focus;
            } else {
                LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID) id = LOWORD(static_cast<std::uintptr_t>(def));
                ctl = GetDlgItem(dialog, id);
                // A disabled default button swallows Enter without a command.
                if (ctl && !IsWindowEnabled(ctl)) return TRUE;
            }
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
            return TRUE;
        }
        case VK_ESCAPE: {
            if (wants(DLGC_WANTALLKEYS)) break;
            HWND ctl = GetDlgItem(dialog, IDCANCEL);
            if (ctl && !IsWindowEnabled(ctl)) return TRUE;
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
            return TRUE;
        }
        case VK_TAB: {
            // Tab moves backwards while Shift is down, unless the control that received the key
            // wants tabs or all keys.
            if (wants(DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
            HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0);
            if (next) SetFocus(next);
            return TRUE;
        }
        default: break;
        }
    } else if (msg->message == WM_CHAR && (msg->wParam == L'\r' || msg->wParam == 0x1b || msg->wParam == L'\t')) {
        if (!wants(DLGC_WANTALLKEYS | DLGC_WANTCHARS)) return TRUE;  // already acted on as a key press
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// The window is ignored and the fixed base units are used: {0, 0, 50, 14} becomes {0, 0, 75, 23}.
BOOL MapDialogRect(HWND, LPRECT rect) {
    if (!rect) return FALSE;
    corvex::gfx::Size b = corvex::win::ui::DialogBaseUnits();
    rect->left = Px(rect->left, b.width, 4);
    rect->right = Px(rect->right, b.width, 4);
    rect->top = Px(rect->top, b.height, 8);
    rect->bottom = Px(rect->bottom, b.height, 8);
    return TRUE;
}

// A missing item gives 0 without any message being sent.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int max) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(GetWindowTextW(c, text, max)) : 0;
}
