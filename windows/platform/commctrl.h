// Common controls start-up (the layer's controls need none).
#pragma once

#include "windows/platform/windef.h"

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
inline constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
inline BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX *) { return TRUE; }
