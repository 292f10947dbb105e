// The shell's special folders.
#pragma once

#include "windows/platform/objidl.h"
#include "windows/platform/windef.h"

inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// The folder's path (the desktop folder: the configured one, see
// corvex::win::ShellConfig) into path (MAX_PATH characters). On Windows the
// desktop folder is always there; here it may not be, so a missing one is
// made first (corvex::shell::PrepareDesktopFolder: mode 0755, its parents
// too), and one that cannot be made or written is named in one line on
// stderr. S_OK, also for a folder that cannot be written (the write into it
// then fails); E_FAIL when none is configured, it cannot be made, its path
// does not fit, or for any other folder.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
