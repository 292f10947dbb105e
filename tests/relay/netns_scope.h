// Runs the calling thread inside another network namespace for a while:
// sockets made meanwhile stay in that namespace for their whole life.
#pragma once

#include <string>

namespace corvex::relaytest {

// The rig's camera namespace (CORVEX_RIG_CAM_NS); empty outside the rig.
std::string CameraNamespace();

class NetnsScope {
public:
    // An empty name changes nothing. Throws when the namespace cannot be entered.
    explicit NetnsScope(const std::string &name);
    ~NetnsScope();
    NetnsScope(const NetnsScope &) = delete;
    NetnsScope &operator=(const NetnsScope &) = delete;

private:
    int home_ = -1;
};

} // namespace corvex::relaytest
