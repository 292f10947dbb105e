#include "platform/shell/desktop.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

namespace corvex::shell {

namespace {

bool IsFolder(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes path and the missing folders above it; 0, or the errno that stopped it.
int MakeFolders(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;  // a file above it (ENOTDIR), no search permission, ...
    const std::string::size_type end = path.find_last_not_of('/');
    const std::string::size_type slash = end == std::string::npos ? end : path.rfind('/', end);
    if (slash != std::string::npos && slash > 0)
        if (int e = MakeFolders(path.substr(0, slash))) return e;
    if (::mkdir(path.c_str(), 0755) == 0) return 0;
    const int e = errno;
    if (e != EEXIST) return e;
    return IsFolder(path) ? 0 : ENOTDIR;  // made meanwhile, or a file or a dangling link took the name
}

void Say(const std::string &dir, const char *what, int error) {
    std::fprintf(stderr, "%s: the desktop folder %s cannot be %s: %s\n", program_invocation_short_name, dir.c_str(),
                 what, std::generic_category().message(error).c_str());
}

} // namespace

DesktopFolder PrepareDesktopFolder(const std::string &dir) {
    if (dir.empty()) return DesktopFolder::Missing;
    if (int e = MakeFolders(dir)) {
        Say(dir, "made", e);
        return DesktopFolder::Missing;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        Say(dir, "written", errno);
        return DesktopFolder::NotWritable;
    }
    return DesktopFolder::Ready;
}

} // namespace corvex::shell
