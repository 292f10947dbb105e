// The desktop folder, where the wizards leave their shortcuts.
//
// On the systems the platform layers stand in for, the desktop folder is
// always there; on a Linux desktop that runs only a window manager it may
// not be. Whoever answers "where is the desktop" calls this first, so that
// the folder is there before anything is written into it.
#pragma once

#include <string>

namespace corvex::shell {

enum class DesktopFolder {
    Ready,        // a folder this process can write into
    NotWritable,  // a folder, but a write into it fails (a read-only file system, no permission)
    Missing,      // not there, and it cannot be made (a file in the way, a read-only parent)
};

// Makes the folder dir where it is missing, as xdg-user-dirs-update does:
// mode 0755 (less the umask), the missing folders above it included. Where
// it cannot be made or written, writes one line on stderr that names it:
// "<program>: the desktop folder <dir> cannot be made: <reason>" or
// "... cannot be written: <reason>". An empty dir is Missing, without a line.
DesktopFolder PrepareDesktopFolder(const std::string &dir);

} // namespace corvex::shell
