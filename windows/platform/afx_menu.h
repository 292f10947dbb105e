// CMenu: a C++ object bound to one menu handle (see winuser_menu.h). A menu
// object made by CreateMenu, CreatePopupMenu, LoadMenu or Attach is permanent:
// CMenu::FromHandlePermanent finds it, and owner-drawn items of its menu are
// measured and drawn by its MeasureItem and DrawItem when its owner window's
// message map leaves WM_MEASUREITEM and WM_DRAWITEM (ODT_MENU) unhandled.
// The destructor destroys the menu.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/winuser_listbox.h"
#include "windows/platform/winuser_menu.h"

class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu();
    CMenu(const CMenu &) = delete;
    CMenu &operator=(const CMenu &) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    // From the "MENU" resource of the application's resource module.
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR item = nullptr) { return ::AppendMenuW(m_hMenu, flags, id, item); }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCWSTR item = nullptr) {
        return ::ModifyMenuW(m_hMenu, position, flags, id, item);
    }
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    int GetMenuString(UINT item, CString &text, UINT flags) const;
    // The pop-up at the position: its permanent object, or a temporary one.
    CMenu *GetSubMenu(int position) const;
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd *owner, LPCRECT rect = nullptr) const {
        return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
    }

    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}

    static CMenu *FromHandle(HMENU menu);
    static CMenu *FromHandlePermanent(HMENU menu);
};
