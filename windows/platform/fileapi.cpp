/*
 * Implements the disk-space query and file deletion on POSIX. Wide paths are converted to UTF-8.
 * The space query climbs toward the root until statvfs succeeds, and deletion refuses folders.
 * Each failure sets the per-thread last error.
 */
#include "windows/platform/fileapi.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "windows/platform/errhandlingapi.h"
#include "windows/platform/stringapiset.h"

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFree)
{
    // A null or empty directory asks about the current working directory.
    std::string path = directory && *directory ? WideToAnsi(directory, CP_UTF8) : std::string(".");
    struct statvfs st{};
    // Each failure drops the last path component: "/a/b/file" tries "/a/b", then "/a", then "/". A
    // relative name with no slash fails at once.
    while (statvfs(path.c_str(), &st) != 0) {
        const auto slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/") {
            SetLastError(3); // ERROR_PATH_NOT_FOUND
            return FALSE;
        }
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
    // The block counts are in units of f_frsize; f_bsize is used only when f_frsize reads zero.
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    if (freeToCaller)
        freeToCaller->QuadPart = static_cast<std::uint64_t>(st.f_bavail) * unit;
    if (totalBytes)
        totalBytes->QuadPart = static_cast<std::uint64_t>(st.f_blocks) * unit;
    if (totalFree)
        totalFree->QuadPart = static_cast<std::uint64_t>(st.f_bfree) * unit;
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(2); // ERROR_FILE_NOT_FOUND
        return FALSE;
    }
    const std::string path = WideToAnsi(fileName, CP_UTF8);
    struct stat st{};
    // lstat is used so that a symbolic link is examined, and then unlinked, itself rather than
    // through its target.
    if (::lstat(path.c_str(), &st) != 0) {
        SetLastError(2);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || ::unlink(path.c_str()) != 0) {
        SetLastError(5); // ERROR_ACCESS_DENIED
        return FALSE;
    }
    return TRUE;
}
