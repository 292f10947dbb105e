// The class library (see afxwin.h).
#include "windows/platform/afxwin.h"
#include "windows/platform/afx_menu.h"
#include "windows/platform/winuser_listbox.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace corvex::win {
// Declared here because EnsureDialogHook passes AfxHookDialogCreate to it, so that each dialog
// created afterwards can be bound to the object waiting in t_pWndInit.
void SetDialogCreateHook(void (*hook)(HWND));
namespace ui {
// Called at the start of every CreateEx, before any window is created.
void EnsureGlobal();
}
} // namespace corvex::win

namespace {

// Guards g_permanent, which every thread shares. The temporaries are thread_local and take no
// lock.
std::mutex g_mapLock;
// Maps each attached HWND to the one CWnd that owns it. Attach refuses a handle that is already
// present, and Detach erases an entry only when it points at the detaching object.
std::map<HWND, CWnd *> g_permanent;

// Temporary wrappers made by FromHandle; dropped when the outermost message
// handled on this thread is done.
struct Temporaries {
    // Temporary CWnd wrappers made by CWnd::FromHandle. They are never entered in g_permanent, so
    // ~CWnd will not destroy their windows.
    std::map<HWND, std::unique_ptr<CWnd>> windows;
    std::map<HDC, std::unique_ptr<CDC>> dcs;
    std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> objects;
    // Handles are dropped before the wrappers are destroyed. This matters most for GDI objects,
    // because ~CGdiObject deletes any handle still attached, which would delete a font or brush
    // that belongs to someone else.
    void Clear() {
        for (auto &[h, w] : windows) w->m_hWnd = nullptr;
        for (auto &[h, d] : dcs) d->Detach();
        for (auto &[h, o] : objects) o->Detach();
        windows.clear();
        dcs.clear();
        objects.clear();
    }
    // Runs at thread exit, so temporaries still alive then give up their handles in the same way.
    ~Temporaries() { Clear(); }
};
// One set per thread. Pointers returned by FromHandle and SelectObject are good only on the thread
// that got them.
thread_local Temporaries t_temps;
// A stack of the messages AfxWndProc is handling on this thread. It grows when a handler sends
// another message, and Default and GetCurrentMessage read its top.
thread_local std::vector<MSG> t_messages;
// The object waiting for its HWND during a creation call. The first of AfxWndProc or
// AfxHookDialogCreate to see the new window takes it and sets it back to null.
thread_local CWnd *t_pWndInit = nullptr;

// Set by the CWinApp constructor and cleared by its destructor.
CWinApp *g_app = nullptr;
// While null, AfxGetResourceHandle falls back to the module handle from GetModuleHandleW(nullptr).
HINSTANCE g_resource = nullptr;

// Returns the per-thread wrapper for a GDI handle, creating and attaching it on first request, and
// returns null for a null handle. Every GDI kind shares the one objects map, keyed by the raw
// handle.
template <typename T, typename H> T *TempObject(H handle) {
    if (!handle) return nullptr;
    HGDIOBJ key = handle;
    auto &slot = t_temps.objects[key];
    if (!slot) {
        auto obj = std::make_unique<T>();
        obj->Attach(key);
        slot = std::move(obj);
    }
    return static_cast<T *>(slot.get());
}

// The same address is used to install the procedure and to compare against it in SubclassWindow.
WNDPROC AfxProc() { return &AfxWndProc; }

// Registers the "AfxWnd" class once per process. CS_DBLCLKS makes the class receive double-click
// messages. The result of RegisterClassExW is not checked.
void EnsureAfxClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxProc();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"AfxWnd";
        RegisterClassExW(&wc);
    });
}

} // namespace

// Binds the pending t_pWndInit object to a newly created dialog and routes the dialog through
// AfxWndProc. It does nothing when no object is pending or when the handle already has a permanent
// owner. t_pWndInit is cleared before attaching, so a window created inside PreSubclassWindow
// cannot take the same object.
void AfxHookDialogCreate(HWND hwnd) {
    CWnd *wnd = t_pWndInit;
    if (!wnd || CWnd::FromHandlePermanent(hwnd)) return;
    t_pWndInit = nullptr;
    wnd->Attach(hwnd);
    wnd->PreSubclassWindow();
    // The dialog's previous procedure is kept in m_pfnSuper, so DefWindowProc forwards messages
    // the maps do not handle to it.
    wnd->m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxProc())));
}

namespace {
// Installs the dialog hook once per process. Both CDialog::Create and DoModal call it before
// creating a dialog.
void EnsureDialogHook() {
    static std::once_flag once;
    std::call_once(once, [] { corvex::win::SetDialogCreateHook(&AfxHookDialogCreate); });
}
} // namespace

// ---- CCmdTarget ----------------------------------------------------------

const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", nullptr};

// The root map: it has no entries and no base, so the chain walk in DispatchMap ends here.
const AFX_MSGMAP *CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Walks the maps from the most derived class to the root, scanning each until an entry with a null
// pfn. For WM_COMMAND and WM_NOTIFY, an entry must also match the code, with id inside [nID,
// nLastID]. For example, an entry for IDs 100 to 105 with code 0 matches id 103 but not 106.
// Reflected commands match on the code alone, and every other key matches on the message alone.
bool CCmdTarget::DispatchMap(UINT key, UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam,
                             LRESULT *result) {
    bool command = key == WM_COMMAND || key == WM_NOTIFY;
    bool reflected = key == WM_REFLECT_BASE + WM_COMMAND;
    for (const AFX_MSGMAP *map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY *e = map->lpEntries; e && e->pfn; ++e) {
            if (e->nMessage != key) continue;
            if (command && (e->nCode != code || id < e->nID || id > e->nLastID)) continue;
            if (reflected && e->nCode != code) continue;
            LRESULT r = 0;
            // A handler that returns false lets the search continue, including into the base maps.
            // Only the first handler that accepts the message writes its result.
            if (e->pfn(this, message, wParam, lParam, &r)) {
                if (result) *result = r;
                return true;
            }
        }
        if (!map->pfnGetBaseMap) break;
    }
    return false;
}

// Rebuilds a WM_COMMAND-style wParam from id and code, with lParam 0, so map handlers see the same
// arguments as for a real menu command.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, LRESULT *result) {
    return DispatchMap(WM_COMMAND, WM_COMMAND, static_cast<UINT>(code), id,
                       MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0, result)
               ? TRUE
               : FALSE;
}

// ---- CWnd ------------------------------------------------------------------

const CRuntimeClass CWnd::classCWnd = {"CWnd", &CCmdTarget::classCCmdTarget};

// CWnd adds no entries of its own and chains to CCmdTarget.
const AFX_MSGMAP *CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}
const AFX_MSGMAP *CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Destroys the window only when this object is its registered owner, so temporaries and detached
// objects leave it alone. The later Detach removes the map entry if handling WM_NCDESTROY has not
// already done so.
CWnd::~CWnd() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
        Detach();
    }
}

// Returns null for a null or unknown handle.
CWnd *CWnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard lock(g_mapLock);
    auto it = g_permanent.find(hwnd);
    return it == g_permanent.end() ? nullptr : it->second;
}

// Prefers the permanent owner. Otherwise it returns a per-thread temporary that lasts until the
// outermost message being handled on this thread returns.
CWnd *CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (CWnd *p = FromHandlePermanent(hwnd)) return p;
    auto &slot = t_temps.windows[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

// Fails on a null handle, on an object that is already attached, or on a handle owned by another
// object.
BOOL CWnd::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd) return FALSE;
    std::lock_guard lock(g_mapLock);
    if (g_permanent.count(hwnd)) return FALSE;
    g_permanent[hwnd] = this;
    m_hWnd = hwnd;
    return TRUE;
}

// Erases the map entry only when it belongs to this object, so detaching a temporary wrapper
// cannot unregister the real owner.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) {
        std::lock_guard lock(g_mapLock);
        auto it = g_permanent.find(h);
        if (it != g_permanent.end() && it->second == this) g_permanent.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

// Attaches before swapping the procedure, so the first message through AfxWndProc finds this
// object. PreSubclassWindow runs while the old procedure is still installed.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxProc())));
    // When the window already used AfxWndProc, keeping it as the super procedure would make
    // DefWindowProc call back into itself. A null value sends unhandled messages to DefWindowProcW
    // instead.
    if (m_pfnSuper == AfxProc()) m_pfnSuper = nullptr;
    return TRUE;
}

// A null parent fails. A missing control makes GetDlgItem return null, which IsWindow then
// rejects.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd *parent) {
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : FALSE;
}

// Puts the saved procedure back before detaching. When none was saved, the window keeps
// AfxWndProc.
HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// For the "AfxWnd" class, t_pWndInit lets AfxWndProc attach this object on the first message sent
// from inside CreateWindowExW, so the creation messages reach its handlers. Windows of other
// classes are attached and subclassed only after creation returns, so their creation messages go
// only to the class procedure.
BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    corvex::win::ui::EnsureGlobal();
    if (!className || std::wstring_view(className) == L"AfxWnd") {
        EnsureAfxClass();
        t_pWndInit = this;
        HWND h = ::CreateWindowExW(exStyle, L"AfxWnd", windowName, style, x, y, width, height, parent, idOrMenu,
                                   AfxGetInstanceHandle(), param);
        // Cleared even on failure, so a stale pointer is not picked up by the next window that is
        // created.
        t_pWndInit = nullptr;
        return h != nullptr;
    }
    HWND h = ::CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu,
                               AfxGetInstanceHandle(), param);
    if (!h) return FALSE;
    return SubclassWindow(h);
}

// Always adds WS_CHILD and turns the rectangle into a position and size: {10,20,110,50} gives x
// 10, y 20, width 100, height 30. The id travels in the HMENU argument, as the child-window id.
BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT &rect, CWnd *parent, UINT id,
                  LPVOID param) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), param);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// The procedure for every window routed through this library. An unknown handle with no pending
// object gets default handling. A pending object is attached here, and its super procedure is
// cleared because the class procedure is AfxWndProc itself.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd *wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd) {
        if (!t_pWndInit) return ::DefWindowProcW(hwnd, message, wParam, lParam);
        wnd = t_pWndInit;
        t_pWndInit = nullptr;
        wnd->Attach(hwnd);
        wnd->m_pfnSuper = nullptr;
    }
    t_messages.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
    LRESULT r = wnd->WindowProc(message, wParam, lParam);
    // Detaching happens only after the handler has run, so WM_NCDESTROY handlers still see m_hWnd.
    // PostNcDestroy comes last because it may delete the object, and wnd is not used after it.
    if (message == WM_NCDESTROY) {
        wnd->Detach();
        wnd->m_pfnSuper = nullptr;
        wnd->PostNcDestroy();  // may delete the object
    }
    t_messages.pop_back();
    // Temporaries are freed only when the outermost message finishes, so FromHandle pointers stay
    // valid through nested sends.
    if (t_messages.empty()) t_temps.Clear();
    return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
    return r;
}

// Subclassed windows forward to their saved procedure. All others get the system default.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the innermost message now being handled. Outside any message it returns 0 without doing
// anything.
LRESULT CWnd::Default() {
    if (t_messages.empty()) return 0;
    MSG m = t_messages.back();
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The pointer goes stale once that message's handling returns.
const MSG *CWnd::GetCurrentMessage() const { return t_messages.empty() ? nullptr : &t_messages.back(); }

// Order: WM_COMMAND goes to OnCommand. WM_NOTIFY goes first to the notifying child's
// OnChildNotify, then to this window's map. Every other message tries the map, then owner-drawn
// menus, then session end, then reflection to the child control the message concerns.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto *nm = reinterpret_cast<NMHDR *>(lParam);
        if (nm && nm->hwndFrom) {
            CWnd *child = FromHandlePermanent(nm->hwndFrom);
            if (child && child != this && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
        }
        return OnNotify(wParam, lParam, result);
    }
    // Every message from 0x0132 through WM_CTLCOLORSTATIC shares the single map key WM_CTLCOLOR,
    // while the handler still receives the real message.
    bool ctlColor = message >= 0x0132 && message <= WM_CTLCOLORSTATIC;
    UINT key = ctlColor ? WM_CTLCOLOR : message;
    if (DispatchMap(key, message, 0, 0, wParam, lParam, result)) return TRUE;
    // Owner-drawn menu items go to the menu's permanent object.
    if (message == WM_DRAWITEM && lParam && reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->CtlType == ODT_MENU) {
        auto *dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        // For ODT_MENU, hwndItem carries the menu handle. A menu without a permanent object leaves
        // the message unhandled.
        CMenu *menu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(dis->hwndItem));
        if (!menu) return FALSE;
        menu->DrawItem(dis);
        *result = TRUE;
        return TRUE;
    }
    if (message == WM_MEASUREITEM && lParam && reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlType == ODT_MENU) {
        // WM_MEASUREITEM carries no menu handle, so the menu is taken from
        // corvex::win::TrackedMenu() instead.
        CMenu *menu = CMenu::FromHandlePermanent(corvex::win::TrackedMenu());
        if (!menu) return FALSE;
        menu->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    }
    // The end of the desktop session ends the application through its main
    // window (ExitInstance); the process ends after the message.
    if (message == WM_ENDSESSION && wParam) {
        CWinApp *app = AfxGetApp();
        if (app && app->m_pMainWnd == this) app->ExitInstance();
        // Returns FALSE so default processing still runs after ExitInstance.
        return FALSE;
    }
    // The child that the message concerns: hwndItem for drawing, the control found by CtlID for
    // measuring, and lParam for the colour messages. A window is never reflected to itself.
    HWND child = nullptr;
    if (message == WM_DRAWITEM && lParam) child = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
    if (message == WM_MEASUREITEM && lParam)
        child = ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID));
    if (ctlColor) child = reinterpret_cast<HWND>(lParam);
    if (child && child != m_hWnd) {
        if (CWnd *c = FromHandlePermanent(child); c && c->OnChildNotify(message, wParam, lParam, result)) return TRUE;
    }
    return FALSE;
}

// A control notification has a non-null lParam and is offered first to the control's own object.
// Menu and accelerator commands, and notifications the control declines, go to the command map.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    HWND ctl = reinterpret_cast<HWND>(lParam);
    if (ctl && ctl != m_hWnd) {
        LRESULT r = 0;
        if (CWnd *c = FromHandlePermanent(ctl); c && c->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    LRESULT r = 0;
    return OnCmdMsg(id, code, &r);
}

// Matches NMHDR's code and idFrom against the map. A null header is not handled.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
    auto *nm = reinterpret_cast<NMHDR *>(lParam);
    if (!nm) return FALSE;
    return DispatchMap(WM_NOTIFY, WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom), wParam, lParam, result) ? TRUE
                                                                                                              : FALSE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

// Reflected messages use the key WM_REFLECT_BASE plus the message. Commands match on the
// notification code in HIWORD(wParam), and the colour range collapses to one key as in OnWndMsg.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
    if (message == WM_COMMAND)
        return DispatchMap(WM_REFLECT_BASE + WM_COMMAND, message, HIWORD(wParam), 0, wParam, lParam, result);
    if (message >= 0x0132 && message <= WM_CTLCOLORSTATIC)
        return DispatchMap(WM_REFLECT_BASE + WM_CTLCOLOR, message, 0, 0, wParam, lParam, result);
    return DispatchMap(WM_REFLECT_BASE + message, message, 0, 0, wParam, lParam, result);
}

BOOL CWnd::PreTranslateMessage(MSG *) { return FALSE; }

// Offers the message to each permanent owner from the target window up through its parents. It
// stops after the stop window or when GetParent returns null, and a null stop walks to the top.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG *msg) {
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd *w = FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
        if (h == stop) break;
    }
    return FALSE;
}

// Runs until EndModalLoop clears m_bContinueModal or the window is destroyed. On WM_QUIT it posts
// the quit again, so an outer loop such as CWinThread::Run also ends.
int CWnd::RunModalLoop(DWORD) {
    MSG msg;
    while (m_bContinueModal && ::IsWindow(m_hWnd)) {
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    m_bContinueModal = false;
    return m_nModalResult;
}

// Stores the result even when no loop is running. The posted WM_NULL wakes GetMessageW, so the
// loop sees the cleared flag at once.
void CWnd::EndModalLoop(int result) {
    m_nModalResult = result;
    if (m_bContinueModal) {
        m_bContinueModal = false;
        if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

// A RECT is passed as two POINTs, so a count of 2 maps both corners.
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }

void CWnd::GetWindowText(CString &text) const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    // One extra slot for the terminator. The resize then trims the string to the reported length,
    // and a length of 0 gives empty text.
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
    buf.resize(static_cast<std::size_t>(n));
    text = CString(buf);
}

// A missing control empties text and returns 0.
int CWnd::GetDlgItemText(int id, CString &text) const {
    HWND c = ::GetDlgItem(m_hWnd, id);
    if (!c) {
        text.Empty();
        return 0;
    }
    FromHandle(c)->GetWindowText(text);
    return text.GetLength();
}

// The CDC is a per-thread temporary. Pair it with ReleaseDC, which releases the DC and drops the
// wrapper.
CDC *CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC *dc) {
    if (!dc) return 0;
    int r = ::ReleaseDC(m_hWnd, dc->m_hDC);
    // Detach comes first so the erased wrapper's destructor no longer holds the handle.
    t_temps.dcs.erase(dc->Detach());
    return r;
}

// Returns FALSE when nothing changes. For example, WS_VISIBLE|WS_BORDER with remove WS_BORDER and
// add 0 becomes WS_VISIBLE. Non-zero flags trigger a SetWindowPos that neither moves, sizes,
// reorders nor activates the window.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    DWORD style = GetStyle();
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

// The flags argument is ignored, and no SetWindowPos follows.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    DWORD style = GetExStyle();
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(next));
    return TRUE;
}

// Centres the window on the owner or parent, or else on the rectangle from 0,0 with the
// SM_CXFULLSCREEN by SM_CYFULLSCREEN size. A 200x100 window over a 1000x800 area goes to 400,350.
// Child windows convert that screen point to parent client coordinates.
void CWnd::CenterWindow(CWnd *alternateOwner) {
    CRect r;
    GetWindowRect(&r);
    CRect area(0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (owner) ::GetWindowRect(owner, &area);
    int x = area.left + (area.Width() - r.Width()) / 2, y = area.top + (area.Height() - r.Height()) / 2;
    if (GetStyle() & WS_CHILD) {
        POINT p{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- dialogs -----------------------------------------------------------------

const CRuntimeClass CDialog::classCDialog = {"CDialog", &CWnd::classCWnd};

const AFX_MSGMAP *CDialog::GetMessageMap() const { return GetThisMessageMap(); }
// Routes IDOK, IDCANCEL and WM_INITDIALOG to the virtual handlers, then chains to CWnd.
const AFX_MSGMAP *CDialog::GetThisMessageMap() {
    using ThisClass = CDialog;
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_COMMAND(IDOK, OnOK)
        ON_COMMAND(IDCANCEL, OnCancel)
        ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
        {0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CWnd::GetThisMessageMap, entries};
    return &map;
}

// Modeless creation. The hook binds this object while CreateDialogParamW runs, and success
// requires that this object actually got the new handle. The id is cut to a WORD by
// MAKEINTRESOURCEW.
BOOL CDialog::Create(UINT templateId, CWnd *parent) {
    EnsureDialogHook();
    m_lpszTemplateName = MAKEINTRESOURCEW(static_cast<WORD>(templateId));
    m_nIDHelp = templateId;
    m_pParentWnd = parent;
    t_pWndInit = this;
    HWND h = ::CreateDialogParamW(AfxGetResourceHandle(), m_lpszTemplateName, parent ? parent->m_hWnd : nullptr,
                                  nullptr, 0);
    t_pWndInit = nullptr;
    return h != nullptr && m_hWnd == h;
}

// The parent defaults to the main window, and the owner is its root ancestor. The owner is
// disabled only if it was enabled, and re-enabled on the same condition. m_bContinueModal is set
// before creation, so an EndDialog made in OnInitDialog skips the loop.
INT_PTR CDialog::DoModal() {
    EnsureDialogHook();
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent) {
        CWnd *main = AfxGetMainWnd();
        if (main && main != this && main->m_hWnd) parent = main->m_hWnd;
    }
    HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
    bool reenable = owner && ::IsWindowEnabled(owner);
    if (reenable) ::EnableWindow(owner, FALSE);
    m_nModalResult = -1;
    m_bContinueModal = true;
    t_pWndInit = this;
    HWND h = ::CreateDialogParamW(AfxGetResourceHandle(), m_lpszTemplateName, owner, nullptr, 0);
    t_pWndInit = nullptr;
    if (h && m_bContinueModal) {
        if (!::IsWindowVisible(h)) ::ShowWindow(h, SW_SHOWNORMAL);
        RunModalLoop();
    }
    // The dialog is hidden, the owner re-enabled and activated, and only then is the dialog
    // destroyed, so activation passes back to the owner.
    if (m_hWnd) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (reenable && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
    if (m_hWnd) DestroyWindow();
    m_bContinueModal = false;
    // Returns -1 when creation failed, and also when the loop ended without EndModalLoop setting a
    // result.
    return h ? m_nModalResult : -1;
}

// Ends the modal loop when one is running, and calls ::EndDialog on any attached handle.
void CDialog::EndDialog(int result) {
    if (m_bContinueModal) EndModalLoop(result);
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

// TRUE reads the controls into members and FALSE writes the members to the controls. Any DDX call
// can make it return FALSE through Fail.
BOOL CDialog::UpdateData(BOOL save) {
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

// Fills the controls from the members. Returning TRUE is passed back as WM_INITDIALOG's result
// through HandleInitDialog.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// The dialog closes only when validation succeeds.
void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// Hands only keyboard and mouse input aimed at this dialog or its descendants to IsDialogMessageW.
// A true result means the message was consumed and is not dispatched.
BOOL CDialog::PreTranslateMessage(MSG *msg) {
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    if (input && m_hWnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) return ::IsDialogMessageW(m_hWnd, msg);
    return FALSE;
}

// Binds a control once, and later exchanges skip it. A missing control or a failed subclass is
// reported on stderr and marks the exchange as failed.
void DDX_Control(CDataExchange *dx, int id, CWnd &control) {
    if (control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (!h || !control.SubclassWindow(h)) {
        std::fprintf(stderr, "DDX_Control: no control %d to bind\n", id);
        dx->Fail();
    }
}

// A missing control is skipped without failing the exchange.
void DDX_Text(CDataExchange *dx, int id, CString &value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) CWnd::FromHandle(h)->GetWindowText(value);
    else ::SetWindowTextW(h, value.GetString());
}

// ---- controls ------------------------------------------------------------------

const CRuntimeClass CButton::classCButton = {"CButton", &CWnd::classCWnd};
const CRuntimeClass CStatic::classCStatic = {"CStatic", &CWnd::classCWnd};
const CRuntimeClass CScrollBar::classCScrollBar = {"CScrollBar", &CWnd::classCWnd};
const CRuntimeClass CEdit::classCEdit = {"CEdit", &CWnd::classCWnd};

// Goes through CWnd::Create, so WS_CHILD is added and the button is subclassed after creation.
BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
    return CWnd::Create(L"BUTTON", caption, style, rect, parent, id);
}

// WM_DRAWITEM reflected from the parent goes to DrawItem. Everything else follows the usual
// reflection maps.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result) *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
    return CWnd::Create(L"STATIC", text, style, rect, parent, id);
}

// Handles reflected WM_DRAWITEM the same way as CButton.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result) *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- drawing classes -------------------------------------------------------------

CDC *CDC::FromHandle(HDC hdc) {
    // Attach marks the temporary DC as not owned, so destroying the wrapper never deletes the DC.
    if (!hdc) return nullptr;
    auto &slot = t_temps.dcs[hdc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->Attach(hdc);
    }
    return slot.get();
}

CFont *CFont::FromHandle(HFONT font) { return TempObject<CFont>(font); }
CBrush *CBrush::FromHandle(HBRUSH brush) { return TempObject<CBrush>(brush); }
CBitmap *CBitmap::FromHandle(HBITMAP bitmap) { return TempObject<CBitmap>(bitmap); }

// The face name is copied at most LF_FACESIZE-1 characters into a zeroed LOGFONTW, so it stays
// terminated. A null face leaves it empty. dc is passed on but not used.
BOOL CFont::CreatePointFont(int pointSize, LPCWSTR face, CDC *dc) {
    LOGFONTW lf{};
    lf.lfHeight = pointSize;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (face) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW *lf, CDC *) {
    LOGFONTW copy = *lf;
    // Adding 360, half of 720, rounds to nearest: 90 gives -((8640+360)/720) = -12, and 100 gives
    // -13.
    copy.lfHeight = -((std::abs(lf->lfHeight) * 96 + 360) / 720);  // tenths of a point at 96 dpi
    return CreateFontIndirect(&copy);
}

// A null dc passes a null HDC to the API.
BOOL CBitmap::CreateCompatibleBitmap(CDC *dc, int width, int height) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

// The previously selected object comes back as a per-thread temporary. A null argument selects
// nothing and returns null.
CGdiObject *CDC::SelectObject(CGdiObject *object) {
    if (!object) return nullptr;
    return TempObject<CGdiObject>(::SelectObject(m_hDC, object->m_hObject));
}
CBitmap *CDC::SelectObject(CBitmap *bitmap) {
    return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject))) : nullptr;
}
CFont *CDC::SelectObject(CFont *font) {
    return font ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject))) : nullptr;
}
CBrush *CDC::SelectObject(CBrush *brush) {
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject))) : nullptr;
}
// Returns the previously selected object as a temporary, in the same way as SelectObject.
CGdiObject *CDC::SelectStockObject(int index) {
    return TempObject<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index)));
}

// Creates and deletes a brush on every call.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    HBRUSH b = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, b);
    ::DeleteObject(b);
}

// Zero or negative sizes draw nothing. For w 4 and h 3 at 0,0, the top row x 0..2 and left column
// y 0..1 take topLeft. The right column x 3 and the bottom row y 2 take bottomRight, including
// corners 3,0 and 0,2.
void CDC::Draw3dRect(int x, int y, int w, int h, COLORREF topLeft, COLORREF bottomRight) {
    if (w <= 0 || h <= 0) return;
    FillSolidRect(x, y, w - 1, 1, topLeft);
    FillSolidRect(x, y, 1, h - 1, topLeft);
    FillSolidRect(x + w - 1, y, 1, h, bottomRight);
    FillSolidRect(x, y + h - 1, w, 1, bottomRight);
}

// Inverts pixels whose x+y is even by XOR with 0xFFFFFF. The row and column checks keep
// one-pixel-high or one-pixel-wide rectangles from inverting a pixel twice, and the vertical loops
// skip the corner pixels for the same reason.
void CDC::DrawFocusRect(LPCRECT rect) {
    const RECT r = *rect;
    if (r.right <= r.left || r.bottom <= r.top) return;
    auto invert = [&](int x, int y) {
        if ((x + y) % 2 == 0) SetPixel(x, y, GetPixel(x, y) ^ 0xFFFFFF);
    };
    for (int x = r.left; x < r.right; ++x) {
        invert(x, r.top);
        if (r.bottom - 1 != r.top) invert(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        invert(r.left, y);
        if (r.right - 1 != r.left) invert(r.right - 1, y);
    }
}

// m_bOwn false keeps ~CDC from deleting the paint DC. EndPaint needs the window handle and the
// PAINTSTRUCT kept here.
CPaintDC::CPaintDC(CWnd *wnd) : m_hWnd(wnd->m_hWnd) {
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
    m_bOwn = false;
}
// m_hDC is nulled so the base destructor does nothing with it.
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    m_hDC = nullptr;
}

// A null window passes null to GetDC, which gives a DC for the whole screen.
CClientDC::CClientDC(CWnd *wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    m_hDC = ::GetDC(m_hWnd);
    m_bOwn = false;
}
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = nullptr;
}

// ---- application ------------------------------------------------------------------

const AFX_MSGMAP *CWinApp::GetMessageMap() const { return GetThisMessageMap(); }
// Routes ID_HELP to OnHelp and chains straight to CCmdTarget, skipping CWnd.
const AFX_MSGMAP *CWinApp::GetThisMessageMap() {
    using ThisClass = CWinApp;
    static const AFX_MSGMAP_ENTRY entries[] = {ON_COMMAND(ID_HELP, OnHelp){0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

// The most recently constructed app becomes the global one. The destructor clears it only if it is
// still this object.
CWinApp::CWinApp(LPCWSTR appName) : m_hInstance(GetModuleHandleW(nullptr)), m_pszAppName(appName) { g_app = this; }
CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

HINSTANCE CWinApp::AfxGetResourceHandleForApp() { return AfxGetResourceHandle(); }

// Pumps messages until GetMessageW returns 0 for WM_QUIT, and returns ExitInstance's value as the
// exit code.
int CWinThread::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return ExitInstance();
}

// Walks up from the message's window and stops at the main window.
BOOL CWinThread::PreTranslateMessage(MSG *msg) {
    CWnd *main = m_pMainWnd;
    return CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, msg);
}

CWinApp *AfxGetApp() { return g_app; }
CWnd *AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
// Falls back to the executable's module when there is no app.
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : GetModuleHandleW(nullptr); }
HINSTANCE AfxGetResourceHandle() { return g_resource ? g_resource : GetModuleHandleW(nullptr); }
void AfxSetResourceHandle(HINSTANCE instance) { g_resource = instance; }

// The main window is the owner only while it is still valid. The caption is the app name or
// "Error", and the third argument is ignored.
int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
    CWnd *main = AfxGetMainWnd();
    LPCWSTR caption = g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"Error";
    return ::MessageBoxW(main && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr, text, caption, type);
}

// Does no work and always reports success.
BOOL AfxOleInit() { return TRUE; }
void AfxEnableControlContainer() {}

// Goes through the app when one exists. Otherwise it walks all the way up the parent chain.
BOOL AfxPreTranslateMessage(MSG *msg) {
    if (g_app) return g_app->PreTranslateMessage(msg);
    return CWnd::WalkPreTranslateTree(nullptr, msg);
}

// Returns 1 with no app. When InitInstance fails, it returns ExitInstance's value without entering
// the message loop.
int AfxWinMain() {
    CWinApp *app = AfxGetApp();
    if (!app) return 1;
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

// Flushes every C stream, then ends through std::_Exit, which runs neither atexit handlers nor
// static destructors.
void ExitProcess(UINT code) {
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(code));
}
