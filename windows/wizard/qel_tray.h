// CQelTray: the frame's tray menu, an owner-drawn menu on menu resource 234:
// one pop-up with "Display", "About" and "EXit". The wizard never makes a
// tray icon, so nothing shows this menu or sends its commands; the frame's
// handlers for them are ready all the same.
#pragma once

#include "windows/platform/bcmenu.h"

inline constexpr UINT IDR_TRAY_MENU = 234;
inline constexpr UINT ID_TRAY_EXIT = 32774;
inline constexpr UINT ID_TRAY_DISPLAY = 32775;
inline constexpr UINT ID_TRAY_ABOUT = 32777;

class CQelTray : public BCMenu {
public:
    CQelTray() { LoadMenu(IDR_TRAY_MENU); }
};
