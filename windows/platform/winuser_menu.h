// Menus: menu handles with their items, menus from "MENU" resources, and the
// modal pop-up that TrackPopupMenu shows (window class "#32768").
//
// Owner-drawn items (MF_OWNERDRAW) are measured and drawn by the owner window
// given to TrackPopupMenu: WM_MEASUREITEM and WM_DRAWITEM with CtlType
// ODT_MENU, itemID the command, itemData the item's data, and (drawing)
// hwndItem the menu handle. Other items are drawn by the pop-up itself.
//
// While the pop-up is up, the mouse belongs to it and key presses drive it:
// Up and Down move the highlight, Enter chooses, Escape cancels; a press
// outside the pop-up cancels. Sent and posted messages of other windows are
// still delivered; WM_QUIT ends the pop-up and stays in the queue.
//
// "MENU" resource text (see resources.h), one entry a line:
//   POPUP <text>          opens a pop-up; its items follow until END
//   MENUITEM <id> <text>  a command
//   MENUITEM SEPARATOR
//   END
#pragma once

#include "windows/platform/winuser_ui.h"

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_CHECKED = 0x0008;

inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its pop-ups.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// item: the text; with MF_OWNERDRAW the item's data; with MF_POPUP, id is the
// pop-up's handle, which the menu then owns.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR item);
int GetMenuItemCount(HMENU menu);  // -1 for a bad handle
// The command of the item at a position: 0 for a separator, -1 for a pop-up
// or no item.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int max, UINT flags);
// The item's MF_ flags; -1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
// Shows the pop-up with its top-left corner (by the alignment flags) at the
// screen point and waits until an item is chosen or the pop-up is cancelled.
// TPM_RETURNCMD: returns the chosen command (0 when cancelled); otherwise the
// command goes to the owner as a posted WM_COMMAND and the result is TRUE.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT *rect);

inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCWSTR i) { return AppendMenuW(m, f, id, i); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCWSTR i) { return ModifyMenuW(m, p, f, id, i); }
inline HMENU LoadMenu(HINSTANCE h, LPCWSTR n) { return LoadMenuW(h, n); }

namespace corvex::win {
// The pop-up menu that TrackPopupMenu shows on this thread now (null: none);
// its owner learns from it which menu an ODT_MENU WM_MEASUREITEM is about.
HMENU TrackedMenu();
// The pop-up window of that menu, while it is shown (tests drive it).
HWND TrackedMenuWindow();
} // namespace corvex::win
