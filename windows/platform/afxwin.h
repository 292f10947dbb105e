// The class library: command targets with message maps, CWnd (a C++ object
// bound to one HWND), dialogs from templates with modal loops, the standard
// controls, dialog data exchange, the application object.
//
// Message maps are tables of entries made by the ON_ macros; each entry holds
// a small function that unpacks the message and calls the member handler, so
// handlers keep their usual signatures. A window's messages go, in order, to
// its map and its base classes' maps, then to the window's previous procedure
// (Default()). WM_COMMAND from a control is first offered to the control
// itself (ON_CONTROL_REFLECT), WM_DRAWITEM and WM_CTLCOLOR* fall back to the
// control (CButton::DrawItem). Before a message is dispatched, the loop offers
// it to PreTranslateMessage of the target window and each parent up to the
// main window; CDialog's answers Enter and Escape as IDOK and IDCANCEL.
//
// Not here: windows made by CreateEx with a system class see their messages
// only from after creation (WM_CREATE goes by); document/view, OLE, menus.
#pragma once

#include <cstdint>

#include "windows/platform/afx_gdi.h"
#include "windows/platform/afx_types.h"
#include "windows/platform/atlstr.h"
#include "windows/platform/resources.h"
#include "windows/platform/winuser.h"
#include "windows/platform/winuser_controls.h"
#include "windows/platform/winuser_ui.h"

// The classes keep the platform's shape: a control's Create hides CWnd's.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

#define afx_msg

class CCmdTarget;
class CWnd;
class CDC;
class CScrollBar;
// The header at the start of every WM_NOTIFY lParam; ON_NOTIFY handlers receive lParam cast to it.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR *;
using LPCREATESTRUCT = CREATESTRUCTW *;

inline constexpr UINT WM_CTLCOLOR = 0x0019;  // stands for every WM_CTLCOLOR* message in maps
// Reflected messages are keyed in maps as this base plus the original message, so a control's
// reflected WM_COMMAND entry never matches a plain WM_COMMAND entry.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;
// The nCtlColor kinds given to OnCtlColor and CtlColor. ON_WM_CTLCOLOR computes them as message -
// WM_CTLCOLOREDIT + 1, so they follow the WM_CTLCOLOR* order, from MSGBOX 0 to STATIC 6.
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;
inline constexpr UINT ID_HELP = 0xE146;
// Listbox notification codes as they arrive in the high word of WM_COMMAND's wParam.
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

using AFX_PMSG = bool (*)(CCmdTarget *target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

// One map row. nMessage is the key, nCode the notification code, nID to nLastID the inclusive id
// range, and pfn the adapter that unpacks the parameters and calls the handler. ON_COMMAND rows
// carry code 0. A row of zeros with a null pfn ends each table.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    AFX_PMSG pfn;
};

// A class's map: its entry table, plus a function answering its base class's map. END_MESSAGE_MAP
// sets that function to TheBaseClass::GetThisMessageMap, which is how the base maps are reached.
struct AFX_MSGMAP {
    const AFX_MSGMAP *(*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY *lpEntries;
};

// A per-class descriptor chained to its base through m_pBaseClass. IsDerivedFrom walks the chain
// starting at the class itself, so a class counts as derived from itself.
struct CRuntimeClass {
    const char *m_lpszClassName;
    const CRuntimeClass *m_pBaseClass;
    bool IsDerivedFrom(const CRuntimeClass *base) const {
        for (const CRuntimeClass *c = this; c; c = c->m_pBaseClass)
            if (c == base) return true;
        return false;
    }
};
// Names the static descriptor that DECLARE_DYNAMIC declares: RUNTIME_CLASS(CWnd) is
// &CWnd::classCWnd.
#define RUNTIME_CLASS(name) (&name::class##name)
// Adds the descriptor and a GetRuntimeClass override. The override requires a CCmdTarget base, and
// the class's access is public after the macro.
#define DECLARE_DYNAMIC(name)                                                 \
public:                                                                       \
    static const CRuntimeClass class##name;                                   \
    const CRuntimeClass *GetRuntimeClass() const override { return &class##name; }
// Same as DECLARE_DYNAMIC; no creation function is added.
#define DECLARE_DYNCREATE(name) DECLARE_DYNAMIC(name)
// Defines the descriptor with the class name as a string and a pointer to the base's descriptor,
// the link IsDerivedFrom follows.
#define IMPLEMENT_DYNAMIC(name, base) const CRuntimeClass name::class##name = {#name, RUNTIME_CLASS(base)};
#define IMPLEMENT_DYNCREATE(name, base) IMPLEMENT_DYNAMIC(name, base)

// Declares the pair BEGIN_MESSAGE_MAP defines; the class's access is protected after the macro.
#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP *GetThisMessageMap();      \
    const AFX_MSGMAP *GetMessageMap() const override;

// Opens the body of GetThisMessageMap and its static entry array. The ON_ macros and
// END_MESSAGE_MAP use the ThisClass and TheBaseClass aliases, so entries only compile between the
// two macros.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP *theClass::GetThisMessageMap() {                               \
        using ThisClass = theClass;                                                 \
        using TheBaseClass = baseClass;                                             \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Adds the all-zero closing row, builds the static map linked to the base class's map, and closes
// the function; both statics are made once, on the first call.
#define END_MESSAGE_MAP()                                                               \
    {0, 0, 0, 0, nullptr}};                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                 \
    }

// The handler adapters. T is the class of the map; w, l the message parameters.
#define CORVEX_AFX_ENTRY(msg, code, id, lastId, body)                                                  \
    {msg, code, id, lastId,                                                                            \
     [](CCmdTarget *_t, UINT _m, WPARAM w, LPARAM l, LRESULT *r) -> bool {                             \
         (void)_m;                                                                                     \
         (void)w;                                                                                      \
         (void)l;                                                                                      \
         auto *self = static_cast<ThisClass *>(_t);                                                    \
         (void)self;                                                                                   \
         *r = 0;                                                                                       \
         body;                                                                                         \
         return true;                                                                                  \
     }},
// CORVEX_AFX_ENTRY's lambda casts the target to the map's class, sets *r to 0, runs body and
// answers true for handled. A body can answer false through an early return, so the message counts
// as not handled, as ON_WM_CTLCOLOR_REFLECT and ON_CONTROL_REFLECT_EX do. CORVEX_AFX_MSG is the
// form for plain messages, with code and ids zero.
#define CORVEX_AFX_MSG(msg, body) CORVEX_AFX_ENTRY(msg, 0, 0, 0, body)

#define ON_WM_PAINT() CORVEX_AFX_MSG(WM_PAINT, self->OnPaint())
#define ON_WM_NCPAINT() CORVEX_AFX_MSG(WM_NCPAINT, self->OnNcPaint())
// wParam is the DC handle, wrapped by CDC::FromHandle; the handler's BOOL becomes the result.
#define ON_WM_ERASEBKGND() CORVEX_AFX_MSG(WM_ERASEBKGND, *r = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(w))))
// CPoint(l) reads both words signed, so a captured mouse left of or above the client area gives
// negative coordinates, not values near 65535.
#define ON_WM_MOUSEMOVE() CORVEX_AFX_MSG(WM_MOUSEMOVE, self->OnMouseMove(static_cast<UINT>(w), CPoint(l)))
#define ON_WM_LBUTTONDOWN() CORVEX_AFX_MSG(WM_LBUTTONDOWN, self->OnLButtonDown(static_cast<UINT>(w), CPoint(l)))
#define ON_WM_LBUTTONUP() CORVEX_AFX_MSG(WM_LBUTTONUP, self->OnLButtonUp(static_cast<UINT>(w), CPoint(l)))
#define ON_WM_LBUTTONDBLCLK() CORVEX_AFX_MSG(WM_LBUTTONDBLCLK, self->OnLButtonDblClk(static_cast<UINT>(w), CPoint(l)))
#define ON_WM_RBUTTONDOWN() CORVEX_AFX_MSG(WM_RBUTTONDOWN, self->OnRButtonDown(static_cast<UINT>(w), CPoint(l)))
#define ON_WM_RBUTTONUP() CORVEX_AFX_MSG(WM_RBUTTONUP, self->OnRButtonUp(static_cast<UINT>(w), CPoint(l)))
#define ON_WM_MBUTTONDOWN() CORVEX_AFX_MSG(WM_MBUTTONDOWN, self->OnMButtonDown(static_cast<UINT>(w), CPoint(l)))
// The low word of wParam holds the key state and the high word the signed delta, one notch being
// 120; this message's lParam holds screen coordinates.
#define ON_WM_MOUSEWHEEL() \
    CORVEX_AFX_MSG(WM_MOUSEWHEEL, *r = self->OnMouseWheel(LOWORD(w), GET_WHEEL_DELTA_WPARAM(w), CPoint(l)))
#define ON_WM_TIMER() CORVEX_AFX_MSG(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(w)))
// lParam's low word is the hit-test code and its high word the mouse message; it is cast to
// uintptr_t before the word macros split it.
#define ON_WM_SETCURSOR()                                                                                       \
    CORVEX_AFX_MSG(WM_SETCURSOR, *r = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w)),           \
                                                        LOWORD(static_cast<std::uintptr_t>(l)),                 \
                                                        HIWORD(static_cast<std::uintptr_t>(l))))
#define ON_WM_SETFOCUS() CORVEX_AFX_MSG(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w))))
#define ON_WM_KILLFOCUS() CORVEX_AFX_MSG(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w))))
// The low word of wParam is the activation state, the high word the minimized flag, and lParam the
// other window.
#define ON_WM_ACTIVATE()                                                                                 \
    CORVEX_AFX_MSG(WM_ACTIVATE, self->OnActivate(LOWORD(w), CWnd::FromHandle(reinterpret_cast<HWND>(l)), \
                                                 static_cast<BOOL>(HIWORD(w))))
#define ON_WM_CLOSE() CORVEX_AFX_MSG(WM_CLOSE, self->OnClose())
#define ON_WM_DESTROY() CORVEX_AFX_MSG(WM_DESTROY, self->OnDestroy())
// The new client width and height come from lParam's two words.
#define ON_WM_SIZE() CORVEX_AFX_MSG(WM_SIZE, self->OnSize(static_cast<UINT>(w), GET_X_LPARAM(l), GET_Y_LPARAM(l)))
#define ON_WM_MOVE() CORVEX_AFX_MSG(WM_MOVE, self->OnMove(GET_X_LPARAM(l), GET_Y_LPARAM(l)))
#define ON_WM_SHOWWINDOW() CORVEX_AFX_MSG(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(w), static_cast<UINT>(l)))
#define ON_WM_ENABLE() CORVEX_AFX_MSG(WM_ENABLE, self->OnEnable(static_cast<BOOL>(w)))
// One entry, under the WM_CTLCOLOR key, stands for each WM_CTLCOLOR* message. The kind is
// recovered from the real message _m: WM_CTLCOLORSTATIC gives 0x138 - 0x133 + 1 = 6,
// CTLCOLOR_STATIC. The returned brush is the result.
#define ON_WM_CTLCOLOR()                                                                                 \
    CORVEX_AFX_MSG(WM_CTLCOLOR, *r = reinterpret_cast<LRESULT>(self->OnCtlColor(                        \
                                    CDC::FromHandle(reinterpret_cast<HDC>(w)),                          \
                                    CWnd::FromHandle(reinterpret_cast<HWND>(l)), _m - WM_CTLCOLOREDIT + 1)))
// The reflected form calls the control's CtlColor. A null brush makes the adapter answer false, so
// the control's map does not count the message as handled.
#define ON_WM_CTLCOLOR_REFLECT()                                                                         \
    CORVEX_AFX_MSG(WM_REFLECT_BASE + WM_CTLCOLOR,                                                        \
                   *r = reinterpret_cast<LRESULT>(                                                      \
                       self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(w)), _m - WM_CTLCOLOREDIT + 1)); \
                   if (!*r) return false)
// The low word of wParam is the scroll request and the high word the position; lParam is the
// scroll bar control's window, cast to CScrollBar*.
#define ON_WM_VSCROLL()                                                                                  \
    CORVEX_AFX_MSG(WM_VSCROLL, self->OnVScroll(LOWORD(w), HIWORD(w),                                     \
                                               reinterpret_cast<CScrollBar *>(CWnd::FromHandle(reinterpret_cast<HWND>(l)))))
#define ON_WM_HSCROLL()                                                                                  \
    CORVEX_AFX_MSG(WM_HSCROLL, self->OnHScroll(LOWORD(w), HIWORD(w),                                     \
                                               reinterpret_cast<CScrollBar *>(CWnd::FromHandle(reinterpret_cast<HWND>(l)))))
#define ON_WM_SYSCOMMAND() CORVEX_AFX_MSG(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(w), l))
#define ON_WM_NCLBUTTONDOWN() CORVEX_AFX_MSG(WM_NCLBUTTONDOWN, self->OnNcLButtonDown(static_cast<UINT>(w), CPoint(l)))
// lParam's low word is the repeat count and its high word the scan code and state flags.
#define ON_WM_CHAR() \
    CORVEX_AFX_MSG(WM_CHAR, self->OnChar(static_cast<UINT>(w), LOWORD(static_cast<std::uintptr_t>(l)), HIWORD(static_cast<std::uintptr_t>(l))))
#define ON_WM_KEYDOWN() \
    CORVEX_AFX_MSG(WM_KEYDOWN, self->OnKeyDown(static_cast<UINT>(w), LOWORD(static_cast<std::uintptr_t>(l)), HIWORD(static_cast<std::uintptr_t>(l))))
#define ON_WM_KEYUP() \
    CORVEX_AFX_MSG(WM_KEYUP, self->OnKeyUp(static_cast<UINT>(w), LOWORD(static_cast<std::uintptr_t>(l)), HIWORD(static_cast<std::uintptr_t>(l))))
// After OnDrawItem the result is set to TRUE, the answer WM_DRAWITEM expects once the item is
// drawn.
#define ON_WM_DRAWITEM() \
    CORVEX_AFX_MSG(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(w), reinterpret_cast<LPDRAWITEMSTRUCT>(l)); *r = TRUE)
#define ON_WM_QUERYDRAGICON() CORVEX_AFX_MSG(WM_QUERYDRAGICON, *r = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))
// OnCreate's int is the result; -1 from WM_CREATE stops the window from being created.
#define ON_WM_CREATE() CORVEX_AFX_MSG(WM_CREATE, *r = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(l)))
#define ON_WM_CAPTURECHANGED() CORVEX_AFX_MSG(WM_CAPTURECHANGED, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(l))))
#define ON_WM_SYSCOLORCHANGE() CORVEX_AFX_MSG(WM_SYSCOLORCHANGE, self->OnSysColorChange())
#define ON_WM_MOUSELEAVE() CORVEX_AFX_MSG(WM_MOUSELEAVE, self->OnMouseLeave())
// The result tells the dialog manager which keys and messages the control wants for itself.
#define ON_WM_GETDLGCODE() CORVEX_AFX_MSG(WM_GETDLGCODE, *r = self->OnGetDlgCode())
// fn takes the raw wParam and lParam, and its LRESULT is the message's result.
#define ON_MESSAGE(msg, fn) CORVEX_AFX_MSG(msg, *r = self->fn(w, l))
// A WM_COMMAND row with code 0 and a range of one id; the handler takes no arguments.
#define ON_COMMAND(id, fn) CORVEX_AFX_ENTRY(WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), self->fn())
#define ON_CONTROL(code, id, fn) \
    CORVEX_AFX_ENTRY(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), self->fn())
// The handler receives the command id from wParam's low word, to tell which id in id..last fired.
#define ON_COMMAND_RANGE(id, last, fn) \
    CORVEX_AFX_ENTRY(WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(last), self->fn(LOWORD(w)))
#define ON_CONTROL_RANGE(code, id, last, fn)                                                     \
    CORVEX_AFX_ENTRY(WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), \
                     self->fn(LOWORD(w)))
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// Keyed as WM_REFLECT_BASE + WM_COMMAND in the control's own map, with the notification code and
// zero ids.
#define ON_CONTROL_REFLECT(code, fn) \
    CORVEX_AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, self->fn())
// The handler can decline: false from fn makes the entry answer false, so the message counts as
// not handled.
#define ON_CONTROL_REFLECT_EX(code, fn) \
    CORVEX_AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, if (!self->fn()) return false)
// The handler gets the NMHDR from lParam and writes the result through r, which the adapter has
// already set to 0.
#define ON_NOTIFY(code, id, fn)                                                                          \
    CORVEX_AFX_ENTRY(WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), \
                     self->fn(reinterpret_cast<NMHDR *>(l), r))

// The root every mapped class derives from; it holds the descriptor chain and the map search, and
// its objects cannot be copied.
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget &) = delete;
    CCmdTarget &operator=(const CCmdTarget &) = delete;

    static const CRuntimeClass classCCmdTarget;
    virtual const CRuntimeClass *GetRuntimeClass() const { return &classCCmdTarget; }
    // True for the object's own class and each base reached through m_pBaseClass.
    bool IsKindOf(const CRuntimeClass *c) const { return GetRuntimeClass()->IsDerivedFrom(c); }

    // Looks the command up in the maps; true when a handler took it.
    virtual BOOL OnCmdMsg(UINT id, int code, LRESULT *result);
    // Looks the message up in the maps (nCode and id matched for WM_COMMAND).
    // key: the message as the maps name it; message: the message itself.
    bool DispatchMap(UINT key, UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT *result);

protected:
    static const AFX_MSGMAP *GetThisMessageMap();
    virtual const AFX_MSGMAP *GetMessageMap() const;
};

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;

    // Null until a window is bound; the inline wrappers pass it to their Win32 call without
    // checking it.
    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object bound to the window, or a temporary one that lives until the
    // current message is handled.
    static CWnd *FromHandle(HWND hwnd);
    static CWnd *FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Binds the object to an existing window and routes its messages here.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd *parent);
    HWND UnsubclassWindow();
    virtual void PreSubclassWindow() {}

    // As in CreateWindowEx, idOrMenu is a child's control id or a top-level window's menu handle.
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT &rect, CWnd *parent, UINT id,
                        LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual void PostNcDestroy() {}

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result);
    // A control's chance to handle what it sent its parent (reflection).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
    virtual BOOL PreTranslateMessage(MSG *msg);
    // Offers the message to PreTranslateMessage of its window and each parent
    // up to stop (included).
    static BOOL WalkPreTranslateTree(HWND stop, MSG *msg);
    // The default handling of the message being handled now.
    LRESULT Default();
    const MSG *GetCurrentMessage() const;

    // Modal loops.
    int RunModalLoop(DWORD flags = 0);
    // Answers m_bContinueModal, the flag that keeps RunModalLoop going.
    virtual BOOL ContinueModal() { return m_bContinueModal; }
    virtual void EndModalLoop(int result);

    // Window operations.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        // Synchronous: the target's procedure runs before this returns. The control classes build
        // their typed calls on it.
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        // Queues the message and returns at once; the message's result is not available here.
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
    // Turns right and bottom into width and height: 10,20,110,70 becomes x 10, y 20, width 100,
    // height 50.
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    BOOL SetWindowPos(const CWnd *after, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const;
    // Maps both corners, read as the RECT's two POINTs in a row; a null target means screen
    // coordinates.
    void MapWindowPoints(CWnd *to, LPRECT r) const { ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(r), 2); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // By default the whole window is invalidated and its background erased; a CRgn is passed as
    // its HRGN.
    BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn *rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, rect, rgn ? static_cast<HRGN>(*rgn) : nullptr, flags);
    }
    void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    int GetWindowText(LPWSTR text, int max) const { return ::GetWindowTextW(m_hWnd, text, max); }
    void GetWindowText(CString &text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    CWnd *GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    // Writes the id stored at GWLP_ID and answers the previous one.
    int SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id)); }
    void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    int GetDlgItemText(int id, CString &text) const;
    // Answers an object from FromHandle, which may be a temporary, so the pointer should not be
    // kept past the current message.
    CWnd *GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd *GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
    // False for a null wnd; otherwise whether wnd is a descendant of this window.
    BOOL IsChild(const CWnd *wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }
    CWnd *SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd *GetFocus() { return FromHandle(::GetFocus()); }
    CWnd *SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd *GetCapture() { return FromHandle(::GetCapture()); }
    CWnd *SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    // With a null proc the timer posts WM_TIMER to this window, which ON_WM_TIMER routes to
    // OnTimer.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CDC *GetDC();
    int ReleaseDC(CDC *dc);
    // WM_SETICON's wParam 1 sets the big icon and 0 the small one; the previous icon is answered.
    HICON SetIcon(HICON icon, BOOL big) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
    }
    int SetWindowRgn(HRGN region, BOOL redraw) { return ::SetWindowRgn(m_hWnd, region, redraw); }
    // GWL_STYLE is read through the pointer-sized call, then narrowed to the 32-bit style.
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    // A null font sends a null handle, which returns the control to the system font.
    void SetFont(CFont *font, BOOL redraw = TRUE) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
    }
    // A control drawing with the system font answers a null handle from WM_GETFONT.
    CFont *GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw); }
    void CenterWindow(CWnd *alternateOwner = nullptr);
    static CWnd *WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    CWnd *ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }
    CWnd *GetNextDlgTabItem(CWnd *ctl, BOOL previous = FALSE) const {
        return FromHandle(::GetNextDlgTabItem(m_hWnd, ctl ? ctl->m_hWnd : nullptr, previous));
    }
    // Tool tips of the class library's own are not kept: windows that want
    // tips make a CToolTipCtrl (afxcmn.h).
    BOOL EnableToolTips(BOOL = TRUE) { return TRUE; }
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK) {
        return ::MessageBoxW(m_hWnd, text, caption, type);
    }

    // The Win32 forms under the same names, so that code inside a CWnd
    // subclass that calls them unqualified still reaches them.
    static BOOL DestroyWindow(HWND hwnd) { return ::DestroyWindow(hwnd); }
    // These statics overload the member forms, so both SetTimer(hwnd, ...) and SetTimer(id, ...)
    // resolve inside CWnd code.
    static UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(hwnd, id, elapse, proc); }
    static BOOL KillTimer(HWND hwnd, UINT_PTR id) { return ::KillTimer(hwnd, id); }
    static BOOL ShowWindow(HWND hwnd, int command) { return ::ShowWindow(hwnd, command); }

    // Default handlers: each does the default handling of its message.
    afx_msg void OnPaint() { Default(); }
    afx_msg void OnNcPaint() { Default(); }
    // Handlers that answer a value pass Default()'s LRESULT through, narrowed to their return
    // type; the map adapters turn it back into the result.
    afx_msg BOOL OnEraseBkgnd(CDC *) { return static_cast<BOOL>(Default()); }
    afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
    afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
    afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    afx_msg void OnTimer(UINT_PTR) { Default(); }
    afx_msg BOOL OnSetCursor(CWnd *, UINT, UINT) { return static_cast<BOOL>(Default()); }
    afx_msg void OnSetFocus(CWnd *) { Default(); }
    afx_msg void OnKillFocus(CWnd *) { Default(); }
    afx_msg void OnActivate(UINT, CWnd *, BOOL) { Default(); }
    afx_msg void OnClose() { Default(); }
    afx_msg void OnDestroy() { Default(); }
    afx_msg void OnSize(UINT, int, int) { Default(); }
    afx_msg void OnMove(int, int) { Default(); }
    afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
    afx_msg void OnEnable(BOOL) { Default(); }
    afx_msg HBRUSH OnCtlColor(CDC *, CWnd *, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
    afx_msg void OnVScroll(UINT, UINT, CScrollBar *) { Default(); }
    afx_msg void OnHScroll(UINT, UINT, CScrollBar *) { Default(); }
    afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
    afx_msg void OnNcLButtonDown(UINT, CPoint) { Default(); }
    afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
    afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
    afx_msg HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
    afx_msg int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
    afx_msg void OnCaptureChanged(CWnd *) { Default(); }
    afx_msg void OnSysColorChange() { Default(); }
    afx_msg void OnMouseLeave() { Default(); }
    afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }

    static const AFX_MSGMAP *GetThisMessageMap();

protected:
    const AFX_MSGMAP *GetMessageMap() const override;
    // Searches this object's maps for a reflected message.
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

    WNDPROC m_pfnSuper = nullptr;
    // The flag ContinueModal answers and the result of the modal loop. m_nModalResult starts at
    // -1, the value DoModal answers when the dialog could not be made.
    bool m_bContinueModal = false;
    int m_nModalResult = -1;

    // The shared window procedure and the dialog-creation hook reach the protected members.
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void AfxHookDialogCreate(HWND);
};

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Carries the dialog and the direction through DoDataExchange. m_bSaveAndValidate is the save flag
// given to the constructor, and m_bFailed records a failed exchange.
class CDataExchange {
public:
    CDataExchange(CWnd *dialog, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd *m_pDlgWnd;
    // The control's window in the dialog, or null when the dialog has no child with that id.
    HWND PrepareCtrl(int id) { return ::GetDlgItem(m_pDlgWnd->m_hWnd, id); }
    // Only sets m_bFailed; nothing is thrown, so callers check the flag.
    void Fail() { m_bFailed = true; }
    bool m_bFailed = false;
};

// Binds the control object to the dialog's control id (once).
void DDX_Control(CDataExchange *dx, int id, CWnd &control);
void DDX_Text(CDataExchange *dx, int id, CString &value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    // The template id serves as the help id too, and becomes the template name through
    // MAKEINTRESOURCEW. Ids above 65535 are cut to their low word: 70000 gives 4464.
    explicit CDialog(UINT templateId, CWnd *parent = nullptr) : m_nIDHelp(templateId), m_pParentWnd(parent) {
        m_lpszTemplateName = MAKEINTRESOURCEW(static_cast<WORD>(templateId));
    }

    // Makes the dialog from its template as a modeless window.
    virtual BOOL Create(UINT templateId, CWnd *parent = nullptr);
    // Runs the dialog until EndDialog; answers its result (-1 when it could
    // not be made).
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    BOOL UpdateData(BOOL save = TRUE);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange *) {}
    BOOL PreTranslateMessage(MSG *msg) override;

    UINT m_nIDHelp = 0;
    LPCWSTR m_lpszTemplateName = nullptr;
    CWnd *m_pParentWnd = nullptr;

    static const AFX_MSGMAP *GetThisMessageMap();

protected:
    const AFX_MSGMAP *GetMessageMap() const override;
    LRESULT HandleInitDialog(WPARAM, LPARAM);
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCWSTR caption, DWORD style, const RECT &rect, CWnd *parent, UINT id);
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, pushed); }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    // The low 16 bits of the style hold the button type and BS_ flags: a style of 0x5001000B gives
    // 0x000B.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Owner-drawn buttons draw themselves here (WM_DRAWITEM comes back from
    // the parent).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // The default id 0xFFFF is the low word of -1.
    BOOL Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id = 0xFFFF);
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;
};

class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
        return CWnd::Create(L"SCROLLBAR", nullptr, style, rect, parent, id);
    }
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void GetScrollRange(int *min, int *max) const { ::GetScrollRange(m_hWnd, SB_CTL, min, max); }
    void SetScrollRange(int min, int max, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, min, max, redraw); }
    // Answers TRUE whatever ::SetScrollInfo returns; that return is the current position, not a
    // success flag.
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) { return ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw) || TRUE; }
    // Fills cbSize and fMask before the call, so callers pass only the structure; mask chooses
    // which fields are read.
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) {
        info->cbSize = sizeof(SCROLLINFO);
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, SB_CTL, info);
    }
    // The highest position the thumb can reach, nMax - (nPage - 1) and never below nMin. Range
    // 0..99 with page 10 gives 90; with no page it gives 99.
    int GetScrollLimit() {
        SCROLLINFO si{};
        GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
        int top = si.nMax - (si.nPage > 0 ? static_cast<int>(si.nPage) - 1 : 0);
        return top > si.nMin ? top : si.nMin;
    }
    void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
        return CWnd::Create(L"EDIT", nullptr, style, rect, parent, id);
    }
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
    // A limit of 0 sets the largest limit the control allows.
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    // Start and end are character positions, so start 0 with end -1 selects all text; unless
    // noScroll is set, EM_SCROLLCARET then brings the caret into view.
    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        if (!noScroll) SendMessage(EM_SCROLLCARET);
    }
    void GetSel(int &start, int &end) const {
        DWORD a = 0, b = 0;
        // EM_GETSEL writes start and end through the two DWORD pointers; they are then narrowed to
        // int.
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        start = static_cast<int>(a);
        end = static_cast<int>(b);
    }
    // Replaces the selection, or inserts at the caret when nothing is selected; canUndo keeps the
    // change in the undo buffer.
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
    void SetPasswordChar(wchar_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
    wchar_t GetPasswordChar() const { return static_cast<wchar_t>(SendMessage(EM_GETPASSWORDCHAR)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
    void Clear() { SendMessage(WM_CLEAR); }
};

class CWinThread : public CCmdTarget {
public:
    CWnd *m_pMainWnd = nullptr;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // The message loop; ends with WM_QUIT and returns ExitInstance().
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG *msg);
};

class CWinApp : public CWinThread {
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;
    HINSTANCE m_hInstance = nullptr;
    LPCWSTR m_pszAppName = nullptr;

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override { return 0; }
    // Icons and cursors come from the application's resource module; MAKEINTRESOURCEW keeps only
    // the low 16 bits of the id.
    HICON LoadIcon(UINT id) const { return ::LoadIconW(AfxGetResourceHandleForApp(), MAKEINTRESOURCEW(static_cast<WORD>(id))); }
    HCURSOR LoadCursor(UINT id) const {
        return ::LoadCursorW(AfxGetResourceHandleForApp(), MAKEINTRESOURCEW(static_cast<WORD>(id)));
    }
    // A null instance loads one of the system's predefined cursors, such as IDC_ARROW.
    HCURSOR LoadStandardCursor(LPCWSTR name) const { return ::LoadCursorW(nullptr, name); }
    afx_msg void OnHelp() {}

    static const AFX_MSGMAP *GetThisMessageMap();

protected:
    const AFX_MSGMAP *GetMessageMap() const override;

private:
    static HINSTANCE AfxGetResourceHandleForApp();
};

class CWinAppEx : public CWinApp {
public:
    // The flag is accepted and ignored.
    explicit CWinAppEx(BOOL = FALSE) {}
};

CWinApp *AfxGetApp();
CWnd *AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
BOOL AfxOleInit();
void AfxEnableControlContainer();
// Offers a message to the application's PreTranslateMessage (the loops call it).
BOOL AfxPreTranslateMessage(MSG *msg);
// The program's start: InitInstance, then Run when it answers true;
// returns the exit code.
int AfxWinMain();
// Ends the process at once with the code (no clean-up).
[[noreturn]] void ExitProcess(UINT code);

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
