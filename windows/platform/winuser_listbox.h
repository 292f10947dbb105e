// The LISTBOX control: single selection, plain or owner-drawn items (fixed or
// variable heights), a vertical scroll bar of its own (WS_VSCROLL) shown when
// the items do not all fit, a top index, the wheel, and the keyboard's Up,
// Down, Home and End.
//
// Owner-drawn lists ask their parent for item heights with WM_MEASUREITEM
// (variable: once per item as it is added; fixed: once) and paint every item
// with WM_DRAWITEM (ODT_LISTBOX); an empty list with the focus sends one
// WM_DRAWITEM for item -1 (ODA_FOCUS). The background is the brush the parent
// answers to WM_CTLCOLORLISTBOX, else white. WS_BORDER draws a one-pixel frame
// inside the window; items lie inside it.
//
// With LBS_NOTIFY the list sends LBN_SELCHANGE to its parent when the user
// picks an item with the mouse (also the one already selected) or moves the
// selection with the keys; LB_SETCURSEL never notifies. WM_VSCROLL (from its
// bar, or sent to the list itself) moves the top index; the default wheel
// handling moves it three lines per notch of 120.
#pragma once

#include "windows/platform/winuser_ui.h"

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT *;

inline constexpr UINT ODT_LISTBOX = 2;



inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOREDRAW = 0x0004;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

inline constexpr int LB_OKAY = 0;
inline constexpr int LB_ERR = -1;
inline constexpr int LB_ERRSPACE = -2;

inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_INITSTORAGE = 0x01A8;
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;

// LBN_SELCHANGE and LBN_DBLCLK: afxwin.h.
inline constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;
