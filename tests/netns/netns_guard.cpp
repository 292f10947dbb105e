/*
 * Decides whether the process may use the network by checking its network namespace in three
 * steps, each returning a message for the user on failure. The namespace must not be that of
 * process 1, it must match a corvex-* entry under /run/netns by device and inode, and every
 * interface in it must be lo, pc<digits> or cam<digits>. An empty string means every check passed.
 */
#include "tests/netns/netns_guard.h"

#include <dirent.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace corvex::rig {

namespace {

// Namespace files are compared by device and inode, which is how two paths are known to name the
// same namespace.
bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rig names its links pc<k> (computer side) and cam<k> (camera side).
bool IsRigInterface(const char *name)
{
    std::size_t prefix = 0;
    if (std::strncmp(name, "pc", 2) == 0)
        prefix = 2;
    else if (std::strncmp(name, "cam", 3) == 0)
        prefix = 3;
    else
        return std::strcmp(name, "lo") == 0;
    // A bare prefix is refused, so pc12 and cam3 pass while pc, cam and cam1a do not.
    if (name[prefix] == '\0') return false;
    for (const char *p = name + prefix; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

} // namespace

std::string NamespaceRefusal()
{
    struct stat self{};
    if (stat("/proc/self/ns/net", &self) != 0)
        return "cannot tell which network namespace this process is in (/proc/self/ns/net)";

    // The host's namespace, where we can see it.
    struct stat host{};
    // If /proc/1 cannot be read, this check is skipped and the named-namespace check must still
    // pass.
    if (stat("/proc/1/ns/net", &host) == 0 && SameFile(self, host))
        return "this is the host's network namespace; run inside the rig (tests/netns/rig run -- ...)";

    // The namespace must be one the rig made: a named namespace corvex-*.
    bool named = false;
    if (DIR *dir = opendir("/run/netns")) {
        while (dirent *e = readdir(dir)) {
            if (std::strncmp(e->d_name, "corvex-", 7) != 0) continue;
            struct stat ns{};
            std::string path = std::string("/run/netns/") + e->d_name;
            if (stat(path.c_str(), &ns) == 0 && SameFile(self, ns)) {
                named = true;
                break;
            }
        }
        closedir(dir);
    }
    if (!named)
        return "this network namespace was not made by the rig; run inside it (tests/netns/rig run -- ...)";

    // And it holds only the rig's links.
    std::unique_ptr<struct if_nameindex, decltype(&if_freenameindex)> list(if_nameindex(), if_freenameindex);
    if (!list) return "cannot list the network interfaces";
    // The list ends at an entry whose index is 0.
    for (const struct if_nameindex *i = list.get(); i->if_index != 0; ++i)
        if (!IsRigInterface(i->if_name))
            return std::string("the network namespace holds the interface ") + i->if_name +
                   ", which the rig does not make";
    return {};
}

} // namespace corvex::rig
