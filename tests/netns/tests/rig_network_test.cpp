// Inside rig run with --network default-route or none: the computer
// namespace routes everything through the camera side (which forwards
// nothing), or has no usable network at all. One suite per mode: each is
// registered only under its own mode (tests/netns/CMakeLists.txt), and a
// case run in another mode fails.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/netns/netns_guard.h"
#include "tests/netns/tests/rig_probe.h"

using corvex::rig::ConnectUdp;

namespace {

std::string Mode()
{
    const char *m = std::getenv("CORVEX_RIG_NETWORK");
    return m ? m : "";
}

// Up, non-loopback interfaces that hold an IPv4 address.
int UsableInterfaces()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return -1;
    int n = 0;
    for (ifaddrs *i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK))
            ++n;
    freeifaddrs(list);
    return n;
}

bool HasDefaultRoute()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // header
    while (std::getline(routes, line)) {
        char iface[32] = {};
        unsigned dest = 1;
        if (std::sscanf(line.c_str(), "%31s %x", iface, &dest) == 2 && dest == 0) return true;
    }
    return false;
}

} // namespace

TEST(RigDefaultRoute, LeadsToTheCameraSideOnly)
{
    ASSERT_EQ(Mode(), "default-route") << "registered under another network mode";
    EXPECT_EQ(corvex::rig::NamespaceRefusal(), "");
    EXPECT_TRUE(HasDefaultRoute());
    EXPECT_EQ(UsableInterfaces(), 1);
    // Any address is routed now, through the camera side.
    for (const char *outside : {"192.0.2.1", "10.0.0.1", "8.8.8.8", "198.18.0.2", "255.255.255.255"})
        EXPECT_EQ(ConnectUdp(outside), 0) << outside;
    // ...which forwards nothing.
    std::string cmd = std::string("ip netns exec ") + std::getenv("CORVEX_RIG_CAM_NS") +
                      " sysctl -n net.ipv4.ip_forward > /tmp/corvex-rig-fwd-" + std::to_string(getpid());
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream fwd("/tmp/corvex-rig-fwd-" + std::to_string(getpid()));
    std::string value;
    fwd >> value;
    EXPECT_EQ(value, "0");
    std::remove(("/tmp/corvex-rig-fwd-" + std::to_string(getpid())).c_str());
}

TEST(RigNoNetwork, LeavesNoUsableNetwork)
{
    ASSERT_EQ(Mode(), "none") << "registered under another network mode";
    EXPECT_EQ(corvex::rig::NamespaceRefusal(), "");
    EXPECT_FALSE(HasDefaultRoute());
    EXPECT_EQ(UsableInterfaces(), 0);
    for (const char *outside : {"198.18.0.2", "255.255.255.255", "8.8.8.8"})
        EXPECT_NE(ConnectUdp(outside), 0) << outside;
}
