// The class library's common controls: the tool tip control.
#pragma once

#include "windows/platform/afxwin.h"

// The classes keep the platform's shape: a control's Create hides CWnd's.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CToolTipCtrl : public CWnd {
public:
    // A popup owned by the top-level window of parent.
    BOOL Create(CWnd *parent, DWORD style = 0) {
        // The tip is made with zero position and size and WS_EX_TOPMOST, with the parent's handle
        // passed as its owner.
        return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, 0, 0, 0, 0,
                        parent ? parent->m_hWnd : nullptr, nullptr);
    }
    // By default the text is LPSTR_TEXTCALLBACKW, so the control asks for the text when it shows
    // the tip instead of storing it.
    BOOL AddTool(CWnd *wnd, LPCWSTR text = LPSTR_TEXTCALLBACKW, LPCRECT rect = nullptr, UINT_PTR id = 0) {
        TOOLINFOW ti = Info(wnd, id, text);
        // With a rectangle, the tool is that area of wnd under the caller's id. Without one, the
        // whole window is the tool, keyed by its own handle under its parent, the same key Lookup
        // builds.
        if (rect) {
            ti.rect = *rect;
        } else {
            ti.uFlags |= TTF_IDISHWND;
            ti.hwnd = wnd && wnd->GetParent() ? wnd->GetParent()->m_hWnd : nullptr;
            ti.uId = reinterpret_cast<UINT_PTR>(wnd ? wnd->m_hWnd : nullptr);
        }
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    void UpdateTipText(LPCWSTR text, CWnd *wnd, UINT_PTR id = 0) {
        TOOLINFOW ti = Lookup(wnd, id, text);
        SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    void GetText(CString &text, CWnd *wnd, UINT_PTR id = 0) const {
        // Holds up to 1023 characters plus the terminator; TTM_GETTEXTW is given the buffer size
        // in characters as wParam.
        wchar_t buffer[1024] = {};
        TOOLINFOW ti = Lookup(wnd, id, buffer);
        SendMessage(TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
        text = buffer;
    }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
    void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // TTDT_AUTOMATIC derives the initial, reshow and pop delays from this one value.
    void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay)); }
    void Pop() { SendMessage(TTM_POP); }

private:
    // The fields every TOOLINFOW sent here shares: size, window, id and text.
    static TOOLINFOW Info(CWnd *wnd, UINT_PTR id, LPCWSTR text) {
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
        ti.uId = id;
        ti.lpszText = const_cast<LPWSTR>(text);
        return ti;
    }
    // A tool added for a window without rectangle is known by the window.
    static TOOLINFOW Lookup(CWnd *wnd, UINT_PTR id, LPCWSTR text) {
        TOOLINFOW ti = Info(wnd, id, text);
        // With a nonzero id, the tool keeps wnd and that id as the key, which is how AddTool
        // stored a tool given a rectangle.
        if (id == 0 && wnd) {
            ti.hwnd = wnd->GetParent() ? wnd->GetParent()->m_hWnd : nullptr;
            ti.uId = reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
        }
        return ti;
    }
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
