// The cloud-connecting page's internet check, inside the rig's computer
// namespace (pc0 198.18.0.1/24, no default route, and routes of the test's
// own): the host is looked up by name, and it is reachable when the route the
// kernel takes to one of its addresses delivers there.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "mac/cloud/tests/cloud_rig.h"
#include "mac/flow/QVIpcMerivaneConnectingViewController.h"
#include "mac/platform/NSBundle.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path &file, const std::string &text) { std::ofstream(file, std::ios::binary) << text; }

// Names of the test's own, in a mount namespace of this process: our hosts
// file, then a name server on loopback, where nothing answers; no other
// source of names (nothing is asked outside the rig).
void UsePrivateNames(const fs::path &dir, const std::string &hosts) {
    ASSERT_NE(std::getenv("CORVEX_RIG"), nullptr) << "runs in the rig only";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    Write(dir / "hosts", hosts);
    Write(dir / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    Write(dir / "nsswitch.conf", "hosts: files dns\n");
    for (const char *name : {"hosts", "resolv.conf", "nsswitch.conf"}) {
        const fs::path target = fs::path("/etc") / name;
        if (!fs::exists(target) && target != "/etc/hosts") continue;  // the resolver's default then
        ASSERT_EQ(::mount((dir / name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr), 0)
            << name << ": " << std::strerror(errno);
    }
}

struct CheckCase {
    const char *what;
    const char *strings;  // the bundle's Localizable.strings
    BOOL reachable;
};

TEST(CloudHostCheckRig, TheHostNameIsLookedUpAndItsRouteDecides) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("internet-check-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A network behind a gateway on pc0, with parts of it that refuse, and
    // a host route.
    for (const char *route : {"192.0.2.0/24 via 198.18.0.2", "unreachable 192.0.2.128/25", "blackhole 192.0.2.64/26",
                              "prohibit 192.0.2.32/27", "198.51.100.7/32 dev pc0"})
        ASSERT_NO_FATAL_FAILURE(cloudrig::RigRoute(std::string("add ") + route));
    UsePrivateNames(dir, "127.0.0.1 localhost\n"
                         "198.18.0.2 cloud.corvex.test\n"
                         "203.0.113.5 far.corvex.test\n"
                         "192.0.2.7 gateway.corvex.test\n"
                         "198.51.100.7 host.corvex.test\n"
                         "192.0.2.200 unreachable.corvex.test\n"
                         "192.0.2.70 blackhole.corvex.test\n"
                         "192.0.2.40 prohibit.corvex.test\n"
                         "203.0.113.5 two.corvex.test\n"
                         "192.0.2.8 two.corvex.test\n");

    const CheckCase cases[] = {
        {"a name on the link's network", "\"Merivane Check\" = \"yes\";\n\"Merivane URL\" = \"cloud.corvex.test\";\n",
         YES},
        {"a name with no route to it", "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"far.corvex.test\";\n", NO},
        {"a name reached through a gateway route to its network",
         "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"gateway.corvex.test\";\n", YES},
        {"a name reached through a host route",
         "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"host.corvex.test\";\n", YES},
        {"a name under a more specific unreachable route",
         "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"unreachable.corvex.test\";\n", NO},
        {"a name under a blackhole route",
         "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"blackhole.corvex.test\";\n", NO},
        {"a name under a prohibit route",
         "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"prohibit.corvex.test\";\n", NO},
        // (The resolver itself puts the address it has a route to first.)
        {"a name whose first address in the hosts file has no route and whose second has",
         "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"two.corvex.test\";\n", YES},
        {"a name that does not resolve",
         "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"nowhere.corvex.test\";\n", NO},
        {"an address as text", "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"198.18.0.9\";\n", YES},
        {"no check asked for", "\"Merivane URL\" = \"nowhere.corvex.test\";\n", YES},
    };
    int n = 0;
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path app = dir / ("Corvexmac" + std::to_string(n++) + ".app");
        fs::create_directories(app / "Contents/Resources");
        Write(app / "Contents/Resources/Localizable.strings", c.strings);
        NSBundle::setMainBundlePath(NSString(app.c_str()));
        auto page = QVIpcMerivaneConnectingViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->isInternetLinkable(), c.reachable);
    }
    NSBundle::setMainBundlePath(NSString());
    fs::remove_all(dir);
}

} // namespace
