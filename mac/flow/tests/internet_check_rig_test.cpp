// The cloud-connecting page's internet check, inside the rig's computer
// namespace (pc0 198.18.0.1/24, no default route): the host is looked up by
// name, and it is reachable when a route reaches an address of it.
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
    UsePrivateNames(dir, "127.0.0.1 localhost\n"
                         "198.18.0.2 cloud.corvex.test\n"
                         "203.0.113.5 far.corvex.test\n");

    const CheckCase cases[] = {
        {"a name on the link's network", "\"Merivane Check\" = \"yes\";\n\"Merivane URL\" = \"cloud.corvex.test\";\n",
         YES},
        {"a name with no route to it", "\"Merivane Check\" = \"YES\";\n\"Merivane URL\" = \"far.corvex.test\";\n", NO},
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
