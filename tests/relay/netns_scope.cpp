/*
 * Lets a thread enter a namespace named under /run/netns and come back. The constructor keeps a
 * handle to the thread's own namespace and switches; the destructor switches back with that
 * handle. CameraNamespace reads the rig's name.
 */
#include "tests/relay/netns_scope.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace corvex::relaytest {

std::string CameraNamespace()
{
    const char *ns = std::getenv("CORVEX_RIG_CAM_NS");
    return ns ? ns : "";
}

NetnsScope::NetnsScope(const std::string &name)
{
    if (name.empty()) return;
    if (name.find('/') != std::string::npos) throw std::runtime_error("netns: bad name " + name);
    // Opened before switching, so that the destructor can return to it. It uses thread-self
    // because setns moves only the calling thread.
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = home_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) close(target);
    if (!ok) {
        if (home_ >= 0) close(home_);
        home_ = -1;
        throw std::runtime_error("netns: cannot enter " + name);
    }
}

NetnsScope::~NetnsScope()
{
    if (home_ < 0) return;
    if (setns(home_, CLONE_NEWNET) != 0) std::abort(); // a thread left in the wrong network is worse
    close(home_);
}

} // namespace corvex::relaytest
