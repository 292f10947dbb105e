// The shell's "open": hands a folder or web address to the desktop's opener.
#pragma once

#include <string>

#include "platform/shell/shell.h"
#include "windows/platform/windef.h"

namespace corvex::win {

// What the shell calls work with. The programs fill it at start from their
// settings (web.opener, desktop.dir); tests fill it with a recorder. Safe
// from any thread.
struct ShellConfig {
    corvex::shell::OpenerConfig opener;  // ShellExecute's opener (xdg-open unless set)
    std::string desktopDir;              // CSIDL_DESKTOPDIRECTORY; empty: none
};
void ConfigureShell(ShellConfig config);
ShellConfig ShellConfiguration();

} // namespace corvex::win

// Runs the configured opener (xdg-open unless configured) with the
// file as its one argument, directly (never through a shell), and does not
// wait for it. Verbs other than "open" (or none) fail. Returns a value above
// 32 on success, as the original does; 2 (file not found) when the opener
// cannot be started.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show);
