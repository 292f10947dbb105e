// The standard controls the dialogs are made of: BUTTON (push, check and
// owner-drawn buttons) and STATIC (text, owner-drawn), and message boxes.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"
#include "windows/platform/ui_internal.h"

namespace corvex::win {
HWND CreateDialogFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc, LPARAM param);
} // namespace corvex::win

namespace {

// Per-button state kept outside the window: the BST_ bits that BM_GETSTATE, BM_GETCHECK and
// painting read, plus whether a mouse press is in progress.
struct ButtonState {
    UINT state = 0;  // BST_CHECKED, BST_PUSHED, BST_FOCUS
    // True from a left-button press until its release or the loss of capture; mouse moves and the
    // release change the pushed bit only while it is set.
    bool tracking = false;
};
// Guards g_buttons. Get and Put copy a whole ButtonState under the lock, so each handler changes
// its own copy and then writes it back.
std::mutex g_lock;
std::map<HWND, ButtonState> g_buttons;

// operator[] inserts a zeroed entry for a window not yet in the map, so a new button reads as
// unchecked, unpushed and not tracking.
ButtonState Get(HWND h) {
    std::lock_guard lock(g_lock);
    return g_buttons[h];
}
void Put(HWND h, const ButtonState &s) {
    std::lock_guard lock(g_lock);
    g_buttons[h] = s;
}

DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }
// The buffer has one extra character for the terminator GetWindowTextW writes, then is cut back to
// the n characters of text; an empty title gives an empty string.
std::wstring Text(HWND h) {
    int n = GetWindowTextLengthW(h);
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(h, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// Sends WM_COMMAND to the parent synchronously, with the control ID in the low word and the code
// in the high word of wParam and the control handle in lParam; a window without a parent notifies
// nobody.
void Notify(HWND h, WORD code) {
    HWND parent = GetAncestor(h, GA_PARENT);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Draws buttons that are not owner-drawn from their state bits: check boxes and radio buttons as a
// square box followed by the label, every other type as a framed push button with centred text.
void PaintPlainButton(HWND h, HDC hdc, const ButtonState &st) {
    RECT r;
    GetClientRect(h, &r);
    DWORD type = Style(h) & BS_TYPEMASK;
    bool enabled = IsWindowEnabled(h);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
    if (font) SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    std::wstring text = Text(h);
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        // The parent chooses the background through WM_CTLCOLORBTN; if it returns no brush, the
        // area is left unpainted.
        HBRUSH bg = reinterpret_cast<HBRUSH>(SendMessageW(GetAncestor(h, GA_PARENT), WM_CTLCOLORBTN,
                                                          reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(h)));
        if (bg) FillRect(hdc, &r, bg);
        // The 13-pixel box is centred vertically: for a client area 23 pixels high, top is 5 and
        // the box covers rows 5 to 18.
        int box = 13, top = (r.bottom - box) / 2;
        RECT b{0, top, box, top + box};
        FillRect(hdc, &b, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(hdc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
        // A checked box gets a solid square inset 3 pixels on each side, which is 7 by 7 pixels
        // for the 13-pixel box.
        if (st.state & BST_CHECKED) {
            RECT m{3, top + 3, box - 3, top + box - 3};
            FillRect(hdc, &m, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        RECT t{box + 4, 0, r.right, r.bottom};
        DrawTextW(hdc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    bool pushed = st.state & BST_PUSHED;
    FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    // The frame is drawn darker while the button is pushed and for a default push button.
    FrameRect(hdc, &r, GetSysColorBrush(pushed || type == BS_DEFPUSHBUTTON ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
    // Moving the text rectangle one pixel right and down shifts the label while the button is
    // held.
    if (pushed) OffsetRect(&r, 1, 1);
    DrawTextW(hdc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Window procedure of the BUTTON class. Every state change goes through Get and Put and repaints,
// and clicks reach the parent as WM_COMMAND through Notify.
LRESULT CALLBACK_Button(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD type = Style(h) & BS_TYPEMASK;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        ButtonState st = Get(h);
        // Owner-drawn buttons leave all drawing to the parent through WM_DRAWITEM, with the ODS_
        // flags taken from the pushed bit, the focus and the enabled state.
        if (type == BS_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_BUTTON;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            dis.itemAction = ODA_DRAWENTIRE;
            if (st.state & BST_PUSHED) dis.itemState |= ODS_SELECTED;
            if (GetFocus() == h) dis.itemState |= ODS_FOCUS;
            if (!IsWindowEnabled(h)) dis.itemState |= ODS_DISABLED;
            dis.hwndItem = h;
            dis.hDC = hdc;
            GetClientRect(h, &dis.rcItem);
            HWND parent = GetAncestor(h, GA_PARENT);
            if (parent) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else {
            PaintPlainButton(h, hdc, st);
        }
        EndPaint(h, &ps);
        return 0;
    }
    // Reports the background as erased; WM_PAINT itself fills the whole client area of a plain
    // button.
    case WM_ERASEBKGND: return 1;
    // CS_DBLCLKS on the class turns a quick second press into WM_LBUTTONDBLCLK, so that message is
    // treated as a press too; otherwise the second click would not push the button.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        ButtonState st = Get(h);
        st.state |= BST_PUSHED;
        st.tracking = true;
        Put(h, st);
        // The capture keeps WM_MOUSEMOVE and WM_LBUTTONUP coming here after the pointer leaves the
        // button.
        SetCapture(h);
        if (GetFocus() != h) SetFocus(h);
        InvalidateRect(h, nullptr, FALSE);
        // BN_DOUBLECLICKED goes to the parent only for buttons with BS_NOTIFY.
        if (message == WM_LBUTTONDBLCLK && (Style(h) & BS_NOTIFY)) Notify(h, BN_DOUBLECLICKED);
        return 0;
    }
    case WM_MOUSEMOVE: {
        ButtonState st = Get(h);
        if (!st.tracking || GetCapture() != h) return 0;
        RECT r;
        GetClientRect(h, &r);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool inside = PtInRect(&r, p);
        // While a press is tracked, the pushed look follows the pointer: leaving the client area
        // releases it and coming back pushes it again. The button repaints only when that changes.
        if (inside != ((st.state & BST_PUSHED) != 0)) {
            st.state = inside ? (st.state | BST_PUSHED) : (st.state & ~BST_PUSHED);
            Put(h, st);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    // A click counts only when the release is inside the client area; a release outside just
    // cancels the press.
    case WM_LBUTTONUP: {
        ButtonState st = Get(h);
        if (!st.tracking) return 0;
        RECT r;
        GetClientRect(h, &r);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool inside = PtInRect(&r, p);
        st.tracking = false;
        st.state &= ~BST_PUSHED;
        // The cleared state is stored before BM_SETCHECK runs, because that handler reads and
        // writes the map itself; storing st afterwards would overwrite the new check bit.
        Put(h, st);
        if (GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        if (inside) {
            // An auto check box flips its checked bit, and an auto radio button is only set to
            // checked. The parent is told after the change, so BM_GETCHECK in its handler sees the
            // new state.
            if (type == BS_AUTOCHECKBOX) SendMessageW(h, BM_SETCHECK, (Get(h).state & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0);
            if (type == BS_AUTORADIOBUTTON) SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
            Notify(h, BN_CLICKED);
        }
        return 0;
    }
    // Losing the capture during a press, for example to another window, ends the press without a
    // click.
    case WM_CAPTURECHANGED: {
        ButtonState st = Get(h);
        if (st.tracking) {
            st.tracking = false;
            st.state &= ~BST_PUSHED;
            Put(h, st);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    // Space pushes the button while it is held; WM_KEYUP clicks only if the button is still
    // pushed, so a release without a matching press does nothing.
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            ButtonState st = Get(h);
            st.state |= BST_PUSHED;
            Put(h, st);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && (Get(h).state & BST_PUSHED)) {
            ButtonState st = Get(h);
            st.state &= ~BST_PUSHED;
            Put(h, st);
            InvalidateRect(h, nullptr, FALSE);
            Notify(h, BN_CLICKED);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        ButtonState st = Get(h);
        st.state = message == WM_SETFOCUS ? (st.state | BST_FOCUS) : (st.state & ~BST_FOCUS);
        Put(h, st);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(h, message, wParam, lParam);
        InvalidateRect(h, nullptr, FALSE);
        return r;
    }
    // The dialog code tells the dialog manager which buttons are push buttons; IsDialogMessageW
    // and DM_GETDEFID use it to choose the button that Enter clicks.
    case WM_GETDLGCODE:
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case BM_SETSTYLE: {
        // Keeps the high word of the window style and replaces the low word, which holds the
        // button type: a style of 0x50010000 with wParam BS_DEFPUSHBUTTON becomes 0x50010001. A
        // nonzero lParam repaints the button.
        DWORD style = (Style(h) & 0xFFFF0000u) | LOWORD(wParam);
        SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(style));
        if (lParam) InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    // Returns all the stored bits together: checked, pushed and focus.
    case BM_GETSTATE: return Get(h).state;
    case BM_SETSTATE: {
        ButtonState st = Get(h);
        // Sets or clears only the pushed look; no notification is sent.
        st.state = wParam ? (st.state | BST_PUSHED) : (st.state & ~BST_PUSHED);
        Put(h, st);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case BM_GETCHECK: return Get(h).state & BST_CHECKED;
    case BM_SETCHECK: {
        ButtonState st = Get(h);
        // Only BST_CHECKED sets the bit; any other wParam, BST_INDETERMINATE included, clears it.
        st.state = (st.state & ~BST_CHECKED) | (wParam == BST_CHECKED ? BST_CHECKED : 0);
        Put(h, st);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    // Sends BN_CLICKED without changing the pushed or checked bits.
    case BM_CLICK: Notify(h, BN_CLICKED); return 0;
    // This is the last message a window gets; dropping its entry here keeps the map from holding
    // destroyed handles.
    case WM_NCDESTROY: {
        std::lock_guard lock(g_lock);
        g_buttons.erase(h);
        return 0;
    }
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

// Window procedure of the STATIC class. It draws the text or hands drawing to the parent, and it
// reacts to the mouse only with SS_NOTIFY.
LRESULT CALLBACK_Static(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD style = Style(h);
    // The low five bits, SS_TYPEMASK, hold the static type, such as SS_LEFT, SS_CENTER, SS_RIGHT
    // or SS_OWNERDRAW.
    DWORD kind = style & 0x1F;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        HWND parent = GetAncestor(h, GA_PARENT);
        if (kind == SS_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_STATIC;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = h;
            dis.hDC = hdc;
            GetClientRect(h, &dis.rcItem);
            if (parent) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else {
            RECT r;
            GetClientRect(h, &r);
            HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
            if (font) SelectObject(hdc, font);
            // The parent's WM_CTLCOLORSTATIC handler chooses the background brush and may set the
            // text colour in hdc; without a parent or a brush, the background is not filled.
            HBRUSH bg = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC,
                                                                       reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(h)))
                               : nullptr;
            if (bg) FillRect(hdc, &r, bg);
            SetBkMode(hdc, TRANSPARENT);
            // A disabled control is drawn grey, overriding whatever colour the parent set.
            if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
            // Every type other than SS_CENTER and SS_RIGHT is drawn left-aligned, and long text
            // wraps at word breaks within the client area.
            UINT fmt = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
            std::wstring text = Text(h);
            DrawTextW(hdc, text.c_str(), -1, &r, fmt | DT_WORDBREAK | DT_EXPANDTABS);
        }
        EndPaint(h, &ps);
        return 0;
    }
    // Without SS_NOTIFY the control is transparent to hit testing, so clicks go to the window
    // beneath it and the button handlers below are not reached.
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY) Notify(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY) Notify(h, STN_DBLCLK);
        return 0;
    // Changes to the text or to the enabled state repaint the control with erasing.
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcW(h, message, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

// Message boxes: an owner-drawn icon, the text and the buttons.
struct BoxData {
    // Holds the MB_ flags of the box, which BoxProc reads through GWLP_USERDATA; the instance
    // lives on MessageBoxW's stack for the whole modal loop.
    UINT type;
};

// Dialog procedure of the message box. Each command ends the dialog with the command's ID as the
// result, and the owner-drawn icon control is painted here.
LRESULT BoxProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // lParam is the BoxData pointer given to DialogBoxFromText; storing it makes the flags
    // available to later messages.
    case WM_INITDIALOG: SetWindowLongPtrW(h, GWLP_USERDATA, lParam); return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        auto *data = reinterpret_cast<BoxData *>(GetWindowLongPtrW(h, GWLP_USERDATA));
        // Escape and the close box both arrive as IDCANCEL, so a Yes/No box can be closed only
        // with one of its buttons.
        if (id == IDCANCEL && data && (data->type & 0xF) == MB_YESNO) return TRUE;  // no Cancel to stand for
        EndDialog(h, id);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(lParam);
        auto *data = reinterpret_cast<BoxData *>(GetWindowLongPtrW(h, GWLP_USERDATA));
        // Only the owner-drawn static icon is painted here; any other item, or a message that
        // arrives before WM_INITDIALOG stored the data, is left unhandled.
        if (!dis || !data || dis->CtlType != ODT_STATIC) return FALSE;
        // The icon bits of the MB_ flags pick the colour and the mark: error and warning each have
        // their own colour, and every other value shares the third. Error, warning and question
        // each have their own mark, and every other value shows i.
        UINT icon = data->type & 0xF0;
        corvex::win::ui::Draw(dis->hDC, [&](const corvex::gfx::Canvas &c) {
            namespace gfx = corvex::gfx;
            gfx::Color color = icon == MB_ICONERROR ? gfx::Color{200, 40, 40, 255}
                               : icon == MB_ICONWARNING ? gfx::Color{230, 170, 20, 255}
                                                        : gfx::Color{40, 110, 200, 255};
            const char *mark = icon == MB_ICONERROR ? "×" : icon == MB_ICONWARNING ? "!" : icon == MB_ICONQUESTION ? "?" : "i";
            gfx::Rect box{0, 0, dis->rcItem.right, dis->rcItem.bottom};
            // Fills the whole control, with corner radii equal to its width and height.
            gfx::FillRoundRect(c, box, box.width, box.height, color);
            gfx::Font f;
            // The mark is bold at 70% of the control height: the 21-unit icon is Px(21, 13, 8) =
            // 34 pixels high, so the mark is about 24 pixels.
            f.pixelSize = box.height * 0.7;
            f.weight = 700;
            gfx::TextStyle st;
            st.hAlign = gfx::HAlign::Center;
            st.vAlign = gfx::VAlign::Center;
            st.singleLine = true;
            gfx::DrawText(c, box, mark, f, {255, 255, 255, 255}, st);
        });
        return TRUE;
    }
    default: return FALSE;
    }
}

} // namespace

namespace corvex::win::ui {

// Registers BUTTON and STATIC under both spellings of their names, then registers the remaining
// control classes.
void RegisterControlClasses() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS lets buttons receive WM_LBUTTONDBLCLK; the class style is reset to 0 before the
    // STATIC classes are registered.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CALLBACK_Button;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"BUTTON";
    RegisterClassExW(&wc);
    wc.lpszClassName = L"Button";
    RegisterClassExW(&wc);
    wc.style = 0;
    wc.lpfnWndProc = CALLBACK_Static;
    wc.lpszClassName = L"STATIC";
    RegisterClassExW(&wc);
    wc.lpszClassName = L"Static";
    RegisterClassExW(&wc);
    RegisterEditClass();
    RegisterScrollBarClass();
    RegisterToolTipClass();
    RegisterListBoxClass();
}

} // namespace corvex::win::ui

// Shows a modal message box built from dialog template text and run by DialogBoxFromText. The
// message is first written to stderr, preceded by the caption, or by Error when no caption is
// given.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    using corvex::win::ui::Utf8;
    std::string body = Utf8(text ? text : L"");
    std::string title = Utf8(caption ? caption : L"Error");
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    std::fflush(stderr);

    // Lay the box out in dialog units (6 x 13 pixels per 4 x 8 units).
    corvex::gfx::Font font;
    font.pixelSize = 11;
    corvex::gfx::Size size = corvex::gfx::MeasureText(body, font, 360);
    // Pixel sizes are padded by 4, raised to minimums of 120 by 20, converted to dialog units,
    // rounded down and increased by one: text measured at 300 by 26 pixels gives textW 203 and
    // textH 19.
    int textW = std::max(120, size.width + 4) * 4 / 6 + 1;
    int textH = std::max(20, size.height + 4) * 8 / 13 + 1;
    bool icon = (type & 0xF0) != 0;
    int left = icon ? 40 : 8;
    // MB_OK gets one button; every other button type gets two.
    int buttons = (type & 0xF) == MB_OK ? 1 : 2;
    int width = std::max(left + textW + 8, buttons * 56 + 16);
    // Margins of 8 go above the text, below the text and below the buttons, with 14 for the button
    // row; with an icon, the text row is at least 22 high. With the numbers above and an icon,
    // width is max(40 + 203 + 8, 72) = 251 and height is 8 + 22 + 8 + 14 + 8 = 60.
    int height = 8 + std::max(textH, icon ? 22 : 0) + 8 + 14 + 8;
    char line[512];
    std::string tpl;
    // The lines follow the format that Parse reads; the position is 0 0 because DS_CENTER centres
    // the box anyway.
    std::snprintf(line, sizeof line, "DIALOG %x 0 0 0 %d %d\nFONT 8 MS Shell Dlg\nCAPTION %s\n",
                  static_cast<unsigned>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER), width,
                  height, title.c_str());
    tpl += line;
    if (icon) {
        // The icon is owner-drawn static ID 20, placed at 8,8 and 21 units square, and BoxProc
        // paints it on WM_DRAWITEM.
        std::snprintf(line, sizeof line, "CONTROL 20 STATIC %x 0 8 8 21 21 \n",
                      static_cast<unsigned>(WS_CHILD | WS_VISIBLE | SS_OWNERDRAW));
        tpl += line;
    }
    // Template items are one to a line and a CONTROL's text is the rest of its line, so line
    // breaks in the message become spaces.
    std::string oneLine = body;
    for (char &c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
    std::snprintf(line, sizeof line, "CONTROL 65535 STATIC %x 0 %d 8 %d %d %s\n",
                  static_cast<unsigned>(WS_CHILD | WS_VISIBLE | SS_LEFT), left, textW, textH, oneLine.c_str());
    tpl += line;
    struct B {
        int id;
        const char *label;
    };
    // OK alone is the default; MB_OKCANCEL adds Cancel, and MB_YESNO replaces both entries with
    // Yes and No.
    B list[2] = {{IDOK, "OK"}, {0, nullptr}};
    if ((type & 0xF) == MB_OKCANCEL) list[1] = {IDCANCEL, "Cancel"};
    if ((type & 0xF) == MB_YESNO) list[0] = {IDYES, "Yes"}, list[1] = {IDNO, "No"};
    // Buttons are 50 units wide on a 56-unit pitch, right-aligned so the last ends 8 units from
    // the edge: width 251 with two buttons gives x 137, so the buttons sit at 137 and 193 and the
    // second ends at 243.
    int x = width - 8 - buttons * 56 + 6;
    for (int i = 0; i < buttons; ++i) {
        // The first button is the default push button, so Enter picks it; the button row sits 22
        // units above the bottom.
        std::snprintf(line, sizeof line, "CONTROL %d BUTTON %x 0 %d %d 50 14 %s\n", list[i].id,
                      static_cast<unsigned>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)),
                      x + i * 56, height - 22, list[i].label);
        tpl += line;
    }
    BoxData data{type};
    INT_PTR r = corvex::win::DialogBoxFromText(nullptr, tpl, owner, BoxProc,
                                               reinterpret_cast<LPARAM>(&data));
    // DialogBoxFromText reports failure as -1, which becomes 0 here; otherwise the result is the
    // ID of the button that ended the box.
    return r < 0 ? 0 : static_cast<int>(r);
}
