/*
 * Answers the desktop-folder query from the configured desktopDir, converted from UTF-8 to wide
 * text.
 */
#include "windows/platform/shlobj.h"

#include <cwchar>
#include <string>

#include "platform/shell/desktop.h"
#include "windows/platform/shellapi.h"
#include "windows/platform/stringapiset.h"

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (!path || folder != CSIDL_DESKTOPDIRECTORY) return E_FAIL;
    std::string dir = corvex::win::ShellConfiguration().desktopDir;
    if (dir.empty()) return E_FAIL;
    std::wstring wide = AnsiToWide(dir, CP_UTF8);
    // A path of exactly MAX_PATH characters is refused too, since the copied NUL needs one more
    // slot.
    if (wide.size() >= MAX_PATH) return E_FAIL;
    // Size is checked first, so no folder is made for an unusable path.
    if (corvex::shell::PrepareDesktopFolder(dir) == corvex::shell::DesktopFolder::Missing) return E_FAIL;
    std::wmemcpy(path, wide.c_str(), wide.size() + 1);
    return S_OK;
}
