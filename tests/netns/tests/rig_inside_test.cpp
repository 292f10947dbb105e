// Inside rig run: the computer namespace has the rig's links and nothing
// else, and the guard accepts it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/netns/netns_guard.h"
#include "tests/netns/tests/rig_probe.h"

using corvex::rig::ConnectUdp;

TEST(RigInside, OnlyTheLinksAndTheLimitedBroadcastAreReachable)
{
    ASSERT_STREQ(std::getenv("CORVEX_RIG"), "1");
    ASSERT_STREQ(std::getenv("CORVEX_RIG_LINKS"), "2");
    EXPECT_EQ(corvex::rig::NamespaceRefusal(), "");

    std::set<std::string> names;
    struct if_nameindex *list = if_nameindex();
    ASSERT_TRUE(list);
    for (auto *i = list; i->if_index; ++i) names.insert(i->if_name);
    if_freenameindex(list);
    EXPECT_EQ(names, (std::set<std::string>{"lo", "pc0", "pc1"}));

    EXPECT_EQ(ConnectUdp("198.18.0.2"), 0);
    EXPECT_EQ(ConnectUdp("198.18.1.2"), 0);
    EXPECT_EQ(ConnectUdp("255.255.255.255"), 0);
    // No default route: every other address is unreachable from here.
    for (const char *outside : {"192.0.2.1", "10.0.0.1", "198.18.2.2", "8.8.8.8"})
        EXPECT_EQ(ConnectUdp(outside), ENETUNREACH) << outside;
}
