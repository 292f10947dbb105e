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
// corvex::win::ShellConfig) into path (MAX_PATH characters). S_OK; E_FAIL when the
// folder does not exist (it is never created), its path does not fit, or for
// any other folder.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
