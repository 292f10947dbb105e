// The single-line EDIT control and the clipboard text it copies to and
// pastes from: the display's clipboard (see winuser_controls.h).
#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/display/display.h"
#include "windows/platform/ui_internal.h"
#include "windows/platform/winuser_controls.h"

namespace {

constexpr int kMargin = 2;            // pixels left and right of the text
constexpr int kDefaultLimit = 0x7FFE;  // what a single-line edit takes unless limited

// Consecutive Typing operations share one undo snapshot. Any other operation, or None set by caret
// moves, ends the run.
enum class Op { None, Typing, Other };

// Per-window edit state, created on the first message a handle receives and erased on
// WM_NCDESTROY.
struct EditState {
    std::wstring text;
    int selStart = 0;  // anchor
    int selEnd = 0;    // caret
    int limit = kDefaultLimit;
    wchar_t passwordChar = 0;
    int scroll = 0;  // pixels of the text scrolled out on the left
    // True while a left-button drag is extending the selection under mouse capture.
    bool tracking = false;
    // Set by every edit through Changed. Cleared by WM_SETTEXT and set or cleared by EM_SETMODIFY.
    bool modified = false;
    // One level of undo: the text and selection before the last change.
    bool canUndo = false;
    std::wstring undoText;
    int undoStart = 0, undoEnd = 0;
    Op lastOp = Op::None;
};

// g_lock guards only the map. Each handler holds a shared_ptr, so its EditState outlives an erase
// during WM_NCDESTROY. The state itself is used without the lock.
std::mutex g_lock;
std::map<HWND, std::shared_ptr<EditState>> g_edits;

// operator[] inserts an empty slot for an unseen handle, so the first message of any window
// creates its state.
std::shared_ptr<EditState> State(HWND h) {
    std::lock_guard lock(g_lock);
    auto &s = g_edits[h];
    if (!s) s = std::make_shared<EditState>();
    return s;
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }

void Notify(HWND h, WORD code) {
    // Notifications go to the parent as WM_COMMAND, with the control ID in the low word of wParam
    // and the code in the high word.
    HWND parent = GetAncestor(h, GA_PARENT);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

bool IsLineBreak(wchar_t c) { return c == L'\r' || c == L'\n' || c == 0x2028 || c == 0x2029 || c == 0x85; }
// Besides iswcntrl, the line and paragraph separators and the whole C1 range 0x80 to 0x9F count as
// control characters.
bool IsControl(wchar_t c) { return std::iswcntrl(static_cast<wint_t>(c)) || c == 0x2028 || c == 0x2029 || (c >= 0x80 && c < 0xA0); }

// What may be inserted of a text from outside: up to its first line break,
// without control characters.
std::wstring Clean(const std::wstring &in) {
    // Example: "ab\tc\r\nd" gives "abc". The tab is dropped and everything from the CR on is cut.
    std::wstring out;
    for (wchar_t c : in) {
        if (IsLineBreak(c)) break;
        if (!IsControl(c)) out += c;
    }
    return out;
}

std::wstring Shown(const EditState &s) {
    // The mask has one character per text character, so indices, widths and hit tests line up with
    // the real text.
    return s.passwordChar ? std::wstring(s.text.size(), s.passwordChar) : s.text;
}

// Width of the first n characters of what the edit shows, in its font.
int PrefixWidth(HWND h, const std::wstring &shown, int n) {
    // n of zero or less costs no DC. n past the end is clamped to the whole string.
    if (n <= 0) return 0;
    HDC hdc = GetDC(h);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    if (font) SelectObject(hdc, font);
    SIZE size{};
    GetTextExtentPoint32W(hdc, shown.c_str(), std::min<int>(n, static_cast<int>(shown.size())), &size);
    ReleaseDC(h, hdc);
    return size.cx;
}

int ClientWidth(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r.right - r.left;
}

// Keeps the caret in view (ES_AUTOHSCROLL) by moving the scroll offset.
void ScrollToCaret(HWND h, EditState &s) {
    // Without ES_AUTOHSCROLL the text is never scrolled.
    if (!(Style(h) & ES_AUTOHSCROLL)) {
        s.scroll = 0;
        return;
    }
    std::wstring shown = Shown(s);
    int x = PrefixWidth(h, shown, s.selEnd);
    int room = std::max(1, ClientWidth(h) - 2 * kMargin);
    // Scrolls with a quarter of the room as slack. With room 100 and the caret at 130 from scroll
    // 0, scroll becomes 55. If the text ends at 140, the last check pulls scroll back to 40 so no
    // empty space shows on the right.
    if (x - s.scroll > room) s.scroll = x - room + room / 4;
    if (x - s.scroll < 0) s.scroll = std::max(0, x - room / 4);
    int total = PrefixWidth(h, shown, static_cast<int>(shown.size()));
    if (total - s.scroll < room) s.scroll = std::max(0, total - room);
}

// The character boundary nearest to x (client coordinates).
int HitTest(HWND h, const EditState &s, int x) {
    std::wstring shown = Shown(s);
    // Converts the click to text coordinates by removing the margin and adding the scroll offset.
    int target = x - kMargin + s.scroll;
    int best = 0, bestDist = 1 << 30;
    // Measures every boundary from 0 to the length inclusive. On ties the earlier boundary wins.
    for (int i = 0; i <= static_cast<int>(shown.size()); ++i) {
        int d = std::abs(PrefixWidth(h, shown, i) - target);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// Mirrors the text into the default window text, so WM_GETTEXT and WM_GETTEXTLENGTH, which fall to
// DefWindowProcW, see it.
void Store(HWND h, const EditState &s) { DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str())); }

// Order matters here: store, scroll, invalidate, then EN_UPDATE before EN_CHANGE, so the parent
// reads the new text in either notification.
void Changed(HWND h, EditState &s) {
    s.modified = true;
    Store(h, s);
    ScrollToCaret(h, s);
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
}

bool ReadOnly(HWND h) { return (Style(h) & ES_READONLY) != 0; }

// Replaces the selection by ins (already cleaned), within the limit and, without
// ES_AUTOHSCROLL, within the width. Answers false when nothing could change.
bool Replace(HWND h, EditState &s, std::wstring ins, Op op) {
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    // The limit counts only the text that remains. With a limit of 10, 8 characters and 2
    // selected, rest is 6 and room is 4.
    int rest = static_cast<int>(s.text.size()) - (b - a);
    int room = std::max(0, s.limit - rest);
    bool cut = false;
    if (static_cast<int>(ins.size()) > room) {
        ins.resize(static_cast<std::size_t>(room));
        cut = true;
    }
    // A fixed-width line drops inserted characters from the end until the whole shown line fits
    // the client width.
    if (!(Style(h) & ES_AUTOHSCROLL) && !ins.empty()) {
        int width = ClientWidth(h) - 2 * kMargin;
        EditState trial = s;
        while (!ins.empty()) {
            trial.text = s.text.substr(0, static_cast<std::size_t>(a)) + ins + s.text.substr(static_cast<std::size_t>(b));
            std::wstring shown = Shown(trial);
            if (PrefixWidth(h, shown, static_cast<int>(shown.size())) <= width) break;
            ins.pop_back();
            cut = true;
        }
    }
    // EN_MAXTEXT fires whenever anything was cut, even if part of the insert still went in.
    if (cut) Notify(h, EN_MAXTEXT);
    // There is nothing to insert and no selection to delete, so the edit beeps and changes
    // nothing.
    if (ins.empty() && a == b) {
        MessageBeep(0);
        return false;
    }
    // The snapshot is taken before the first character of a typing run and before every other
    // change.
    if (op != Op::Typing || s.lastOp != Op::Typing) {
        s.undoText = s.text;
        s.undoStart = s.selStart;
        s.undoEnd = s.selEnd;
        s.canUndo = true;
    }
    s.lastOp = op;
    s.text = s.text.substr(0, static_cast<std::size_t>(a)) + ins + s.text.substr(static_cast<std::size_t>(b));
    // The selection collapses to a caret just after the inserted text.
    s.selStart = s.selEnd = a + static_cast<int>(ins.size());
    Changed(h, s);
    return true;
}

void Undo(HWND h, EditState &s) {
    if (!s.canUndo || ReadOnly(h)) return;
    // Swapping makes undo a toggle: a second undo restores the text the first one replaced.
    std::swap(s.text, s.undoText);
    std::swap(s.selStart, s.undoStart);
    std::swap(s.selEnd, s.undoEnd);
    s.lastOp = Op::None;
    Changed(h, s);
}

bool HasSelection(const EditState &s) { return s.selStart != s.selEnd; }

std::wstring Selected(const EditState &s) {
    int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
    // The anchor may lie after the caret, so the range is ordered first.
    return s.text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

// A password field: made with ES_PASSWORD or given a password character.
// Its text never leaves the edit.
bool Secret(HWND h, const EditState &s) { return s.passwordChar || (Style(h) & ES_PASSWORD); }

void Copy(HWND h, const EditState &s) {
    if (Secret(h, s) || !HasSelection(s)) return;
    corvex::win::SetClipboardText(Selected(s));
}

void Cut(HWND h, EditState &s) {
    // Cut copies first, then deletes the selection as one undoable change.
    if (Secret(h, s) || !HasSelection(s) || ReadOnly(h)) return;
    Copy(h, s);
    Replace(h, s, L"", Op::Other);
}

void Paste(HWND h, EditState &s) {
    if (ReadOnly(h)) return;
    std::wstring text = Clean(corvex::win::ClipboardText());
    // An empty clipboard with a selection still goes through Replace and deletes the selection.
    if (text.empty() && !HasSelection(s)) return;
    Replace(h, s, text, Op::Other);
}

void MoveCaret(HWND h, EditState &s, int to, bool extend) {
    // Clamped to 0 through length. Extending keeps the anchor, otherwise the selection collapses.
    to = std::clamp(to, 0, static_cast<int>(s.text.size()));
    s.selEnd = to;
    if (!extend) s.selStart = to;
    s.lastOp = Op::None;
    ScrollToCaret(h, s);
    InvalidateRect(h, nullptr, FALSE);
}

void SetSel(HWND h, EditState &s, int start, int end) {
    int n = static_cast<int>(s.text.size());
    // A negative end selects to the end of the text.
    if (start < 0) {  // -1: no selection, caret kept
        s.selStart = s.selEnd;
    } else {
        s.selStart = std::min(start, n);
        s.selEnd = end < 0 ? n : std::min(end, n);
    }
    s.lastOp = Op::None;
    ScrollToCaret(h, s);
    InvalidateRect(h, nullptr, FALSE);
}

void Paint(HWND h, EditState &s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    bool enabled = IsWindowEnabled(h);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    if (font) SelectObject(hdc, font);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    HWND parent = GetAncestor(h, GA_PARENT);
    UINT colorMsg = enabled && !ReadOnly(h) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    // The parent may return a brush for WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC when disabled or
    // read-only. Without one, a system brush fills the background.
    HBRUSH bg = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, colorMsg, reinterpret_cast<WPARAM>(hdc),
                                                               reinterpret_cast<LPARAM>(h)))
                       : nullptr;
    if (!bg) bg = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE);
    FillRect(hdc, &r, bg);
    if (!enabled) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);

    std::wstring shown = Shown(s);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    int lineH = tm.tmHeight > 0 ? tm.tmHeight : r.bottom;
    // Centers one line vertically in the client area.
    int top = std::max(0, (r.bottom - lineH) / 2);
    int x0 = kMargin - s.scroll;
    IntersectClipRect(hdc, 0, 0, r.right, r.bottom);
    // The rectangle is very wide and DT_NOCLIP is set, so the clip rectangle set just before
    // limits drawing to the client area.
    RECT tr{x0, top, x0 + 100000, top + lineH};
    DrawTextW(hdc, shown.c_str(), static_cast<int>(shown.size()), &tr, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);

    bool focused = GetFocus() == h;
    // The selection is shown only while focused, or at all times with ES_NOHIDESEL. Its text is
    // redrawn in highlight colors over the normal pass.
    if (HasSelection(s) && (focused || (Style(h) & ES_NOHIDESEL))) {
        int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
        int xa = x0 + PrefixWidth(h, shown, a), xb = x0 + PrefixWidth(h, shown, b);
        RECT sr{xa, top, xb, top + lineH};
        FillRect(hdc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        std::wstring part = shown.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
        RECT pr{xa, top, xa + 100000, top + lineH};
        DrawTextW(hdc, part.c_str(), static_cast<int>(part.size()), &pr, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
    if (focused && enabled) {
        // The caret is a 1-pixel bar drawn only while the edit is focused and enabled.
        int xc = x0 + PrefixWidth(h, shown, s.selEnd);
        RECT cr{xc, top, xc + 1, top + lineH};
        FillRect(hdc, &cr, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK_Edit(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<EditState> sp = State(h);
    EditState &s = *sp;
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE: {
        // Both creation messages run this line. WM_NCCREATE takes the initial text from
        // CREATESTRUCT, ignoring resource ordinals, and must return TRUE for creation to go on.
        if (Style(h) & ES_PASSWORD) s.passwordChar = 0x25CF;
        if (message == WM_NCCREATE) {
            auto *cs = reinterpret_cast<CREATESTRUCTW *>(lParam);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s.text = cs->lpszName;
            Store(h, s);
            return TRUE;
        }
        return 0;
    }
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        // Set-text is not typing: no limit, no filter, no undo.
        s.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        s.selStart = s.selEnd = 0;
        s.scroll = 0;
        s.canUndo = false;
        s.lastOp = Op::None;
        Store(h, s);
        // Clearing after Store makes set text count as unmodified.
        s.modified = false;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_UPDATE);
        Notify(h, EN_CHANGE);
        return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.tracking = false;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h) SetFocus(h);
        // A click puts the caret at the nearest boundary, and Shift extends from the anchor.
        // Capture keeps drag moves arriving outside the window.
        int at = HitTest(h, s, GET_X_LPARAM(lParam));
        MoveCaret(h, s, at, (wParam & MK_SHIFT) != 0);
        s.tracking = true;
        SetCapture(h);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != h) SetFocus(h);
        SetSel(h, s, 0, -1);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking && GetCapture() == h) MoveCaret(h, s, HitTest(h, s, GET_X_LPARAM(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
    // Losing capture ends a drag the same way a button release does.
    case WM_CAPTURECHANGED:
        if (s.tracking) {
            s.tracking = false;
            if (message == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        // GetKeyState is negative while the key is down.
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        int n = static_cast<int>(s.text.size());
        switch (wParam) {
        case VK_LEFT:
            // An existing selection collapses to its near edge first instead of moving the caret
            // by one.
            if (HasSelection(s) && !shift) MoveCaret(h, s, std::min(s.selStart, s.selEnd), false);
            else MoveCaret(h, s, s.selEnd - 1, shift);
            return 0;
        case VK_RIGHT:
            if (HasSelection(s) && !shift) MoveCaret(h, s, std::max(s.selStart, s.selEnd), false);
            else MoveCaret(h, s, s.selEnd + 1, shift);
            return 0;
        case VK_HOME: MoveCaret(h, s, 0, shift); return 0;
        case VK_END: MoveCaret(h, s, n, shift); return 0;
        case VK_DELETE:
            if (ReadOnly(h)) return 0;
            if (shift) {
                Cut(h, s);
            } else if (HasSelection(s)) {
                Replace(h, s, L"", Op::Other);
            } else if (s.selEnd < n) {
                // Selects the one character after the caret so Replace deletes it. For a caret at
                // 3, selStart becomes 4, and the swap gives 3 to 4.
                s.selStart = s.selEnd + 1;
                std::swap(s.selStart, s.selEnd);
                Replace(h, s, L"", Op::Other);
            }
            return 0;
        case VK_INSERT:
            // Ctrl+Insert copies and Shift+Insert pastes.
            if (ctrl) Copy(h, s);
            else if (shift) Paste(h, s);
            return 0;
        default: return 0;
        }
    }
    case WM_CHAR: {
        wchar_t c = static_cast<wchar_t>(wParam);
        switch (c) {
        case 0x01: SetSel(h, s, 0, -1); return 0;  // Ctrl+A
        case 0x03: Copy(h, s); return 0;           // Ctrl+C
        case 0x18: Cut(h, s); return 0;            // Ctrl+X
        case 0x16: Paste(h, s); return 0;          // Ctrl+V
        case 0x1A: Undo(h, s); return 0;           // Ctrl+Z
        case L'\b':
            if (ReadOnly(h)) return 0;
            if (HasSelection(s)) {
                Replace(h, s, L"", Op::Other);
            } else if (s.selEnd > 0) {
                s.selStart = s.selEnd - 1;
                Replace(h, s, L"", Op::Other);
            }
            return 0;
        default: break;
        }
        // Any other control character just beeps, and so does every character in a read-only edit.
        if (IsControl(c) || ReadOnly(h)) {
            MessageBeep(0);
            return 0;
        }
        // Each typed character is a Typing operation, so a run of them shares one undo step.
        Replace(h, s, std::wstring(1, c), Op::Typing);
        return 0;
    }
    case EM_GETSEL: {
        int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
        if (wParam) *reinterpret_cast<DWORD *>(wParam) = static_cast<DWORD>(a);
        if (lParam) *reinterpret_cast<DWORD *>(lParam) = static_cast<DWORD>(b);
        // The return value packs start and end into 16-bit halves, so larger positions are
        // truncated.
        return MAKELPARAM(static_cast<WORD>(a), static_cast<WORD>(b));
    }
    case EM_SETSEL: SetSel(h, s, static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
    case EM_REPLACESEL: {
        if (!lParam) return 0;
        // A nonzero wParam makes the replacement undoable. With zero, canUndo is put back as it
        // was, though Replace may still have rewritten the snapshot.
        Op op = wParam ? Op::Other : Op::None;
        std::wstring text = Clean(reinterpret_cast<LPCWSTR>(lParam));
        bool keepUndo = !wParam;
        bool couldUndo = s.canUndo;
        Replace(h, s, text, op);
        if (keepUndo) s.canUndo = couldUndo;
        return 0;
    }
    case EM_SETLIMITTEXT:
        // Zero, or anything above the default, resets the limit to the default.
        s.limit = wParam == 0 || wParam > static_cast<WPARAM>(kDefaultLimit) ? kDefaultLimit : static_cast<int>(wParam);
        return 0;
    case EM_GETLIMITTEXT: return s.limit;
    case EM_SETPASSWORDCHAR:
        s.passwordChar = static_cast<wchar_t>(wParam);
        ScrollToCaret(h, s);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case EM_GETPASSWORDCHAR: return s.passwordChar;
    case EM_CANUNDO: return s.canUndo && !ReadOnly(h);
    case EM_UNDO:
    // Reports canUndo after the undo, which the swap leaves true.
    case WM_UNDO: Undo(h, s); return s.canUndo;
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        s.lastOp = Op::None;
        return 0;
    case EM_GETMODIFY: return s.modified;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
        DWORD style = Style(h);
        style = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
        SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(style));
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case EM_SCROLLCARET: ScrollToCaret(h, s); InvalidateRect(h, nullptr, FALSE); return TRUE;
    case WM_COPY: Copy(h, s); return 0;
    case WM_CUT: Cut(h, s); return 0;
    case WM_PASTE: Paste(h, s); return 0;
    case WM_CLEAR:
        if (HasSelection(s) && !ReadOnly(h)) Replace(h, s, L"", Op::Other);
        return 0;
    case WM_NCDESTROY: {
        std::lock_guard lock(g_lock);
        // Drops the map entry, and the shared_ptr frees the state once no handler still holds it.
        g_edits.erase(h);
        return DefWindowProcW(h, message, wParam, lParam);
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

} // namespace

namespace corvex::win {

// The display keeps clipboard text as UTF-8, and these two functions convert to and from wide
// strings.
std::wstring ClipboardText() { return ui::Wide(display::Display::Get().ClipboardText()); }

void SetClipboardText(const std::wstring &text) {
    display::Display::Get().SetClipboardText(ui::Utf8(text.c_str(), static_cast<int>(text.size())));
}

} // namespace corvex::win

namespace corvex::win::ui {

void RegisterEditClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK, which selects all. The class is registered under
    // both spellings of the name.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CALLBACK_Edit;
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = L"EDIT";
    RegisterClassExW(&wc);
    wc.lpszClassName = L"Edit";
    RegisterClassExW(&wc);
}

} // namespace corvex::win::ui
