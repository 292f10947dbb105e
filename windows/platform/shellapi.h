// The shell's "open": hands a folder or web address to the desktop's opener.
#pragma once

#include "windows/platform/windef.h"

// Runs the opener (the web.opener setting, xdg-open unless set) with the
// file as its one argument, directly (never through a shell), and does not
// wait for it. Verbs other than "open" (or none) fail. Returns a value above
// 32 on success, as the original does; 2 (file not found) when the opener
// cannot be started.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
