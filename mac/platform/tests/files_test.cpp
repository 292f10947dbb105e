// Bundles and their tables, addresses, the file manager, and the system
// configuration answers made from a given network state.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSFileManager.h"
#include "mac/platform/NSURL.h"
#include "mac/platform/SystemConfiguration.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed afterwards.
struct TempDir {
    // mkdtemp fills in the XXXXXX part of the pattern in place and creates the folder.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "macfiles-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Owner permissions are restored before removal, because tests make folders read-only (for
        // example "locked" at 0500) and remove_all must be able to descend into them. The
        // error_code overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
    std::string path;
};

// The file is written as raw bytes and truncated first.
void Write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// S builds an NSString from UTF-8 bytes.
NSString S(const std::string &s) { return NSString::stringWithUTF8(s); }

} // namespace

// ---- NSBundle ---------------------------------------------------------------

TEST(NSBundleTest, ParsesStringsWithEscapesAndCommentsAndStopsAtAFault) {
    auto t = corvex::macplat::ParseStrings(
        "\xEF\xBB\xBF/* header */\n"
        "\"Shortcut Name\" = \"Merivane\";\n"
        "// a comment line\n"
        "\"quote\" = \"say \\\"hi\\\"\\\\ \\n next\";  /* trailing */\n"
        "\"uni\"=\"\\U00e9t\\u00E9\";\n"
        "\"dup\" = \"first\"; \"dup\" = \"second\";\n"
        "\"broken\" = \"no end;\n"
        "\"after\" = \"never read\";\n");
    EXPECT_EQ(t["Shortcut Name"], "Merivane");
    EXPECT_EQ(t["quote"], "say \"hi\"\\ \n next");
    // Both escapes decode to U+00E9, whose UTF-8 bytes are C3 A9.
    EXPECT_EQ(t["uni"], "\xC3\xA9t\xC3\xA9");
    // When a key is repeated, the later assignment wins.
    EXPECT_EQ(t["dup"], "second");
    EXPECT_EQ(t.count("broken"), 0u);
    // Parsing stops at the unterminated value, keeping the entries before it and dropping
    // everything after.
    EXPECT_EQ(t.count("after"), 0u);
    // Hostile shapes give what came before them and never read past the end.
    for (const char *bad : {"\"a\" = \"b\"", "\"a\" \"b\";", "\"a\" = b;", "/* open", "\"a\" = \"\\", "\"\\U12\"",
                            "\"\\UD800\" = \"x\";", "=", ";;;"})
        EXPECT_TRUE(corvex::macplat::ParseStrings(bad).empty()) << bad;
}

// Builds a bundle in a temporary folder, with a resource whose name has a space, a nested
// resource, a file outside the bundle, a Localizable table with a value that is not UTF-8, and a
// second table.
TEST(NSBundleTest, MainBundleResourcesAndLocalisedTexts) {
    TempDir dir;
    std::string app = dir / "Corvexmac.app";
    fs::create_directories(app + "/Contents/MacOS");
    fs::create_directories(app + "/Contents/Resources/sub");
    Write(app + "/Contents/Resources/Edit Out.png", "png");
    Write(app + "/Contents/Resources/sub/x.nib", "nib");
    // This file is reachable from Resources as ../../../outside, which the lookups below must
    // refuse.
    Write(dir / "outside.txt", "secret");
    Write(app + "/Contents/Resources/Localizable.strings", "\"Shortcut Name\" = \"Merivane\";\n\"bad\" = \"\xFF\";\n");
    Write(app + "/Contents/Resources/Other.strings", "\"k\" = \"from other\";\n");

    // A path given to the setter takes precedence over the environment and over the executable's
    // folder.
    NSBundle::setMainBundlePath(S(app));
    auto b = NSBundle::mainBundle();
    EXPECT_EQ(b->bundlePath().UTF8String(), app);
    EXPECT_EQ(b->resourcePath().UTF8String(), app + "/Contents/Resources");
    struct Find {
        const char *name, *ext;
        bool found;
    } finds[] = {
        {"Edit Out", "png", true}, {"Edit Out.png", nullptr, true}, {"Edit Out.png", "", true},
        {"sub/x", "nib", true},    {"Edit Out", "gif", false},      {"../../../outside", "txt", false},
        {"sub/../Edit Out", "png", false}, {"/etc/passwd", nullptr, false}, {"", "png", false},
    };
    for (const Find &f : finds) {
        // A nil type and an empty type are looked up alike, with the name taken as already
        // carrying its extension.
        NSString p = b->pathForResourceOfType(NSString(f.name), f.ext ? NSString(f.ext) : NSString());
        // The found cases show that any ".." component is refused, even one that resolves back
        // inside Resources, and so are absolute paths and an empty name.
        EXPECT_EQ(!p.isNil(), f.found) << f.name;
    }

    // The value is the fallback for a missing key, and a nil or empty value falls back to the key
    // itself. A nil or empty table means Localizable. An absent table, or one named with "..",
    // yields the key.
    struct Text {
        const char *key, *value, *table, *want;
    } texts[] = {
        {"Shortcut Name", nullptr, nullptr, "Merivane"},
        {"Shortcut Name", "ignored", "", "Merivane"},
        {"missing", nullptr, nullptr, "missing"},   // the key itself
        {"missing", "", nullptr, "missing"},
        {"missing", "fallback", nullptr, "fallback"},
        {"k", nullptr, "Other", "from other"},
        {"k", nullptr, "Absent", "k"},
        {"bad", nullptr, nullptr, "bad"},           // a value that is not UTF-8 counts as missing
        {"k", nullptr, "../Other", "k"},
    };
    for (const Text &t : texts) {
        NSString got = b->localizedStringForKeyValueTable(NSString(t.key), t.value ? NSString(t.value) : NSString(),
                                                          t.table ? NSString(t.table) : NSString());
        EXPECT_EQ(got.UTF8String(), t.want) << t.key;
    }
    // A nil key with a value returns the value.
    EXPECT_EQ(b->localizedStringForKeyValueTable(NSString(), NSString("v"), NSString()).UTF8String(), "v");
    // Even with key, value and table all nil, the result is a non-nil string.
    EXPECT_FALSE(b->localizedStringForKeyValueTable(NSString(), NSString(), NSString()).isNil());

    // The environment comes after the setter; the program's folder last.
    NSBundle::setMainBundlePath(NSString());
    ::setenv("CORVEX_BUNDLE", (dir / "Merivane.app").c_str(), 1);
    // CORVEX_BUNDLE is used once the setter is cleared, and its folder need not exist.
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath().UTF8String(), dir / "Merivane.app");
    ::unsetenv("CORVEX_BUNDLE");
    char exe[4096] = {};
    // The last fallback is read from /proc/self/exe, so this part assumes procfs.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath().UTF8String(), fs::path(exe).parent_path().string());
    // bundleWithPath gives nil for a missing folder and a bundle for an existing one.
    EXPECT_FALSE(NSBundle::bundleWithPath(S(dir / "none")));
    EXPECT_TRUE(NSBundle::bundleWithPath(S(app)));
}

// ---- NSURL --------------------------------------------------------------

TEST(NSURLTest, MalformedTextGivesNil) {
    // A scheme of "-" marks text that must give a nil URL. A null scheme or host means that part
    // is nil, and a port of -1 means no port.
    struct Case {
        const char *text;
        const char *scheme, *host;  // nullptr: nil; "-" for a nil URL
        NSInteger port;
    } cases[] = {
        {"http://www.example.com/en/Support/", "http", "www.example.com", -1},
        {"http://192.168.1.20:8080", "http", "192.168.1.20", 8080},
        {"https://user:pw@host.test:443/p?q=1#f", "https", "host.test", 443},
        {"http://[fe80::1]:80/", "http", "fe80::1", 80},
        {"mailto:someone@example.com", "mailto", nullptr, -1},
        {"relative/path?x=1", nullptr, nullptr, -1},
        {"http://a.test/%41%2f", "http", "a.test", -1},
        {"", "-", nullptr, 0},
        {"http://a b", "-", nullptr, 0},
        {"http://a.test/\xC3\xA9", "-", nullptr, 0},
        {"http://a.test/%4", "-", nullptr, 0},
        {"http://a.test/%zz", "-", nullptr, 0},
        {"http://a.test/#a#b", "-", nullptr, 0},
        {"http://[fe80::1/", "-", nullptr, 0},
        {"http://a.test:80x/", "-", nullptr, 0},
        {"http://a.test:99999/", "-", nullptr, 0},
        {"http://a.test/<script>", "-", nullptr, 0},
        {"1http://a", "-", nullptr, 0},
        {"http://a.test/\"", "-", nullptr, 0},
        {"http://a.test/p\\q", "-", nullptr, 0},
    };
    for (const Case &c : cases) {
        auto url = NSURL::URLWithString(S(c.text));
        // A null scheme is mapped to "" so that the comparison with "-" is safe.
        if (std::string(c.scheme ? c.scheme : "") == "-") {
            EXPECT_FALSE(url) << c.text;
            continue;
        }
        ASSERT_TRUE(url) << c.text;
        // absoluteString gives the text back unchanged, percent escapes included.
        EXPECT_EQ(url->absoluteString().UTF8String(), c.text);
        EXPECT_EQ(url->scheme().isNil(), c.scheme == nullptr) << c.text;
        if (c.scheme) {
            EXPECT_EQ(url->scheme().UTF8String(), c.scheme);
        }
        EXPECT_EQ(url->host().isNil(), c.host == nullptr) << c.text;
        if (c.host) {
            EXPECT_EQ(url->host().UTF8String(), c.host);
        }
        EXPECT_EQ(url->port(), c.port) << c.text;
    }
    EXPECT_FALSE(NSURL::URLWithString(NSString()));
    auto file = NSURL::fileURLWithPath(NSString("/home/u/Desktop/Merivane Copy.app"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isFileURL());
    // fileURLWithPath percent-encodes the space, and a relative path gives nil.
    EXPECT_EQ(file->absoluteString().UTF8String(), "file:///home/u/Desktop/Merivane%20Copy.app");
    EXPECT_FALSE(NSURL::fileURLWithPath(NSString("relative")));
}

// ---- NSFileManager --------------------------------------------------------

TEST(NSFileManagerTest, CopiesATreeWithModesAndLinksAndNeverClobbers) {
    TempDir dir;
    auto fm = NSFileManager::defaultManager();
    std::string src = dir / "Merivane.app";
    fs::create_directories(src + "/Contents/MacOS");
    Write(src + "/Contents/MacOS/Merivane", "#!/bin/sh\n");
    ::chmod((src + "/Contents/MacOS/Merivane").c_str(), 04755);  // set-user bit: not copied
    Write(src + "/Contents/Info.plist", "plist");
    ::chmod((src + "/Contents/Info.plist").c_str(), 0640);
    ::symlink("MacOS/Merivane", (src + "/Contents/link").c_str());
    ::symlink("/nonexistent/target", (src + "/Contents/dangling").c_str());
    ::chmod((src + "/Contents").c_str(), 0750);
    fs::create_directories(dir / "Desktop");

    std::string dst = dir / "Desktop/Merivane.app";
    NSErrorRef error;
    // If the copy fails, the assertion prints the error's description.
    ASSERT_TRUE(fm->copyItemAtPathToPathError(S(src), S(dst), &error)) << error->localizedDescription().UTF8String();
    struct stat st;
    ASSERT_EQ(::stat((dst + "/Contents/MacOS/Merivane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((dst + "/Contents/Info.plist").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat((dst + "/Contents").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(Read(dst + "/Contents/MacOS/Merivane"), "#!/bin/sh\n");
    // Links are copied as links with the same target text rather than followed, and a dangling
    // link is copied too.
    EXPECT_TRUE(fs::is_symlink(dst + "/Contents/link"));
    EXPECT_EQ(fs::read_symlink(dst + "/Contents/link"), "MacOS/Merivane");
    EXPECT_TRUE(fs::is_symlink(dst + "/Contents/dangling"));
    BOOL isDir = NO;
    EXPECT_TRUE(fm->fileExistsAtPathIsDirectory(S(dst), &isDir));
    EXPECT_TRUE(isDir);
    // fileExistsAtPath follows the link, so a dangling link counts as absent.
    EXPECT_FALSE(fm->fileExistsAtPath(S(dst + "/Contents/dangling")));  // follows the link

    // An item already there stays as it is, whatever it is; nothing is left behind.
    struct Existing {
        const char *name;
        std::function<void(const std::string &)> make;
    } existing[] = {
        {"file", [](const std::string &p) { Write(p, "mine"); }},
        {"folder", [](const std::string &p) { fs::create_directories(p + "/inner"); }},
        {"dangling link", [](const std::string &p) { ::symlink("/nonexistent/x", p.c_str()); }},
    };
    // For each existing target (a file, a folder or a dangling link), the copy fails with
    // NSFileWriteFileExistsError. symlink_status confirms the target's kind is unchanged, so a
    // dangling link counts as taken.
    for (const Existing &e : existing) {
        std::string target = dir / (std::string("taken-") + e.name);
        e.make(target);
        auto before = fs::symlink_status(target).type();
        error.reset();
        EXPECT_FALSE(fm->copyItemAtPathToPathError(S(src), S(target), &error)) << e.name;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
        EXPECT_EQ(fs::symlink_status(target).type(), before);
        if (std::string(e.name) == "file") {
            EXPECT_EQ(Read(target), "mine");
        }
    }
    int entries = 0;
    // Counts names starting with '.' in the test folder, and expects none, so no hidden entry such
    // as a staging copy survives a refused copy.
    for (auto &entry : fs::directory_iterator(dir.path)) entries += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0) << "a temporary copy was left behind";

    // Failures: no source, no destination folder, a folder into itself, a write refused.
    error.reset();
    EXPECT_FALSE(fm->copyItemAtPathToPathError(S(dir / "none"), S(dir / "x"), &error));
    // A missing source gives the read error code, while a missing destination folder gives
    // NSFileNoSuchFileError.
    EXPECT_EQ(error->code(), NSFileReadNoSuchFileError);
    EXPECT_FALSE(fm->copyItemAtPathToPathError(S(src), S(dir / "no/such/folder/x"), &error));
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);
    // Copying a folder into itself is refused, nothing is created, and a null error pointer is
    // accepted.
    EXPECT_FALSE(fm->copyItemAtPathToPathError(S(src), S(src + "/Contents/copy"), nullptr));
    EXPECT_FALSE(fs::exists(src + "/Contents/copy"));
    // This step is skipped for root, whose writes ignore the folder's 0500 mode.
    if (::geteuid() != 0) {
        fs::create_directories(dir / "locked");
        ::chmod((dir / "locked").c_str(), 0500);
        EXPECT_FALSE(fm->copyItemAtPathToPathError(S(src), S(dir / "locked/x"), &error));
        EXPECT_EQ(error->code(), NSFileWriteNoPermissionError);
        ::chmod((dir / "locked").c_str(), 0700);
    }
}

TEST(NSFileManagerTest, MoveNeverReplacesAndRemoveStaysOnItsSideOfLinks) {
    TempDir dir;
    auto fm = NSFileManager::defaultManager();
    Write(dir / "a", "a");
    Write(dir / "b", "b");
    NSErrorRef error;
    // The move refuses an existing destination and leaves that file's contents intact.
    EXPECT_FALSE(fm->moveItemAtPathToPathError(S(dir / "a"), S(dir / "b"), &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    EXPECT_EQ(Read(dir / "b"), "b");
    EXPECT_TRUE(fm->moveItemAtPathToPathError(S(dir / "a"), S(dir / "c"), nullptr));
    EXPECT_EQ(Read(dir / "c"), "a");
    EXPECT_FALSE(fs::exists(dir / "a"));
    ::symlink("/nonexistent", (dir / "dangling").c_str());
    // A dangling link already counts as an existing name, so RenameNoReplace fails and sets errno
    // to EEXIST.
    EXPECT_FALSE(corvex::macplat::RenameNoReplace(dir / "c", dir / "dangling"));
    EXPECT_EQ(errno, EEXIST);

    fs::create_directories(dir / "keep");
    Write(dir / "keep/precious", "p");
    fs::create_directories(dir / "tree/sub");
    ::symlink((dir / "keep").c_str(), (dir / "tree/sub/to-keep").c_str());
    // Removal deletes the link inside the tree, not the folder it points to, so keep/precious
    // survives.
    EXPECT_TRUE(fm->removeItemAtPathError(S(dir / "tree"), nullptr));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_EQ(Read(dir / "keep/precious"), "p");
    // Removing a path that no longer exists reports NSFileNoSuchFileError.
    EXPECT_FALSE(fm->removeItemAtPathError(S(dir / "tree"), &error));
    EXPECT_EQ(error->code(), NSFileNoSuchFileError);

    EXPECT_TRUE(fm->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(S(dir / "x/y/z"), YES, nullptr,
                                                                                     nullptr));
    // With intermediate folders allowed, creating an existing folder succeeds again.
    EXPECT_TRUE(fm->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(S(dir / "x/y/z"), YES, nullptr,
                                                                                     nullptr));
    // Without intermediate folders allowed, an existing folder is an error.
    EXPECT_FALSE(fm->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(S(dir / "x/y/z"), NO, nullptr,
                                                                                      &error));
    EXPECT_EQ(error->code(), NSFileWriteFileExistsError);
    // The path fails because b is a regular file, not a folder.
    EXPECT_FALSE(fm->createDirectoryAtPathWithIntermediateDirectoriesAttributesError(S(dir / "b/under-a-file"), YES,
                                                                                      nullptr, nullptr));
    EXPECT_FALSE(NSHomeDirectory().isNil());
}

// ---- SystemConfiguration --------------------------------------------------

namespace {

std::uint32_t Ip(const char *text) {
    in_addr a{};
    ::inet_pton(AF_INET, text, &a);
    return ntohl(a.s_addr);
}

corvex::macplat::Ipv4Address Addr(const char *iface, const char *ip, const char *mask, bool up = true,
                                  bool loopback = false) {
    return {iface, up, loopback, Ip(ip), Ip(mask)};
}

// The gateway is 0 unless set afterwards, and the flags default to RTF_UP alone.
corvex::macplat::Route Rt(const char *iface, const char *dest, const char *mask, int metric = 0,
                          unsigned flags = RTF_UP) {
    return {iface, Ip(dest), Ip(mask), 0, flags, metric};
}

} // namespace

TEST(SystemConfigurationTest, ReadsTheKernelsRouteTable) {
    // The input is in /proc/net/route form, with hex fields in the kernel's byte order: the
    // gateway field 0100A8C0 must come out as 192.168.0.1. The header, the garbage line and the
    // line with non-hex ZZZZ are skipped, leaving three routes.
    auto routes = corvex::macplat::ParseRoutes(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "pc0\tFFFFFFFF\t00000000\t0005\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
        "garbage line\n"
        "eth1\tZZZZ\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n");
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0].interface, "eth0");
    EXPECT_EQ(routes[0].gateway, Ip("192.168.0.1"));
    EXPECT_EQ(routes[0].metric, 100);
    EXPECT_EQ(routes[1].destination, Ip("192.168.0.0"));
    EXPECT_EQ(routes[1].mask, Ip("255.255.255.0"));
    // FFFFFFFF reads the same in either byte order.
    EXPECT_EQ(routes[2].destination, 0xFFFFFFFFu);
}

TEST(SystemConfigurationTest, PrimaryInterfaceAndItsAddresses) {
    using corvex::macplat::NetworkState;
    auto lo = Addr("lo", "127.0.0.1", "255.0.0.0", true, true);
    struct Case {
        const char *what;
        NetworkState state;
        const char *primary;
    } cases[] = {
        {"default route, lowest metric",
         {{lo, Addr("eth0", "10.0.0.5", "255.255.255.0"), Addr("wlan0", "192.168.1.9", "255.255.255.0")},
          {Rt("wlan0", "0.0.0.0", "0.0.0.0", 600), Rt("eth0", "0.0.0.0", "0.0.0.0", 100),
           Rt("pc0", "255.255.255.255", "255.255.255.255")}},
         "eth0"},
        {"a default route that is down does not count",
         {{lo, Addr("eth0", "10.0.0.5", "255.255.255.0")},
          {Rt("eth0", "0.0.0.0", "0.0.0.0", 0, 0), Rt("pc0", "255.255.255.255", "255.255.255.255")}},
         "pc0"},
        {"the route to the limited broadcast, longest match",
         {{lo, Addr("pc0", "198.18.0.1", "255.255.255.0"), Addr("pc1", "198.18.1.1", "255.255.255.0")},
          {Rt("pc1", "255.255.0.0", "255.255.0.0"), Rt("pc0", "255.255.255.255", "255.255.255.255"),
           Rt("pc1", "198.18.1.0", "255.255.255.0")}},
         "pc0"},
        {"first up interface that is not loopback",
         {{lo, Addr("down0", "10.1.1.1", "255.0.0.0", false), Addr("eth2", "10.2.2.2", "255.0.0.0")},
          {Rt("eth2", "10.0.0.0", "255.0.0.0")}},
         "eth2"},
        {"loopback only", {{lo}, {}}, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(corvex::macplat::PrimaryInterface(c.state), c.primary) << c.what;

    // eth0 carries two addresses, and its single route is an up default route through the gateway
    // 10.0.0.1.
    NetworkState s{{lo, Addr("eth0", "10.0.0.5", "255.255.255.0"), Addr("eth0", "10.0.1.5", "255.255.0.0")},
                   {{"eth0", 0, 0, Ip("10.0.0.1"), RTF_UP | RTF_GATEWAY, 0}}};
    auto global = corvex::macplat::StoreValue(s, "State:/Network/Global/IPv4");
    ASSERT_TRUE(global);
    EXPECT_EQ(std::get<NSString>(global->at(NSString("PrimaryInterface"))).UTF8String(), "eth0");
    // The Router value is the gateway of the primary interface's default route.
    EXPECT_EQ(std::get<NSString>(global->at(NSString("Router"))).UTF8String(), "10.0.0.1");
    auto eth0 = corvex::macplat::StoreValue(s, "State:/Network/Interface/eth0/IPv4");
    ASSERT_TRUE(eth0);
    // Addresses and SubnetMasks list the interface's addresses in order, with masks at matching
    // indexes.
    auto &addresses = std::get<NSArray<NSString>>(eth0->at(NSString("Addresses")));
    auto &masks = std::get<NSArray<NSString>>(eth0->at(NSString("SubnetMasks")));
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[1].UTF8String(), "10.0.1.5");
    EXPECT_EQ(masks[1].UTF8String(), "255.255.0.0");
    for (const char *none : {"State:/Network/Interface/wlan9/IPv4", "State:/Network/Interface//IPv4",
                             "State:/Network/Global/IPv6", "", "State:/Network/Interface/IPv4"})
        EXPECT_FALSE(corvex::macplat::StoreValue(s, none)) << none;
    // Without a primary interface, the global key has no value.
    EXPECT_FALSE(corvex::macplat::StoreValue({{lo}, {}}, "State:/Network/Global/IPv4"));
}

TEST(SystemConfigurationTest, ReachabilityFlags) {
    using corvex::macplat::NetworkState;
    auto lo = Addr("lo", "127.0.0.1", "255.0.0.0", true, true);
    constexpr auto R = kSCNetworkReachabilityFlagsReachable, L = kSCNetworkReachabilityFlagsIsLocalAddress,
                   D = kSCNetworkReachabilityFlagsIsDirect;
    // The three states cover a LAN with a default route, loopback only, and an interface that is
    // down.
    NetworkState lan{{lo, Addr("eth0", "192.168.1.9", "255.255.255.0")}, {Rt("eth0", "0.0.0.0", "0.0.0.0")}};
    NetworkState loopbackOnly{{lo}, {}};
    NetworkState downOnly{{lo, Addr("eth0", "192.168.1.9", "255.255.255.0", false)}, {}};
    // The kernel's answers, as RouteTo gives them.
    const std::optional<corvex::macplat::Route> none;
    // The on-link host route has no RTF_GATEWAY flag, while viaGateway sets it along with a
    // gateway.
    const auto onLink = Rt("eth0", "192.168.1.20", "255.255.255.255");
    auto viaGateway = Rt("eth0", "8.8.8.8", "255.255.255.255", 0, RTF_UP | RTF_GATEWAY);
    viaGateway.gateway = Ip("192.168.1.1");
    struct Case {
        const char *what;
        // Each case holds its state by reference to the locals above, which outlive the array.
        const NetworkState &state;
        const char *address;
        std::optional<corvex::macplat::Route> route;
        SCNetworkReachabilityFlags want;
    } cases[] = {
        {"any address on a LAN", lan, "0.0.0.0", none, R | L},
        {"any address, loopback only", loopbackOnly, "0.0.0.0", none, 0},
        {"any address, interface down", downOnly, "0.0.0.0", none, 0},
        {"our own address", lan, "192.168.1.9", none, R | L | D},
        {"a host on a link", lan, "192.168.1.20", onLink, R | D},
        {"a host through a gateway", lan, "8.8.8.8", viaGateway, R},
        {"no route", lan, "8.8.8.8", none, 0},
        {"a route that is not up", lan, "192.168.1.20", Rt("eth0", "192.168.1.20", "255.255.255.255", 0, 0), 0},
    };
    // Each route is passed in as RouteTo would report it, so the expected flags do not depend on
    // the host's kernel. The cases show that direct means the address is our own or is reached
    // without a gateway.
    for (const Case &c : cases)
        EXPECT_EQ(corvex::macplat::ReachabilityFlags(c.state, Ip(c.address), c.route), c.want) << c.what;

    // The calls themselves: nil targets and other families.
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    // An IPv6 address and a null address both give no reachability target.
    EXPECT_FALSE(SCNetworkReachabilityCreateWithAddress(kCFAllocatorDefault, reinterpret_cast<sockaddr *>(&six)));
    EXPECT_FALSE(SCNetworkReachabilityCreateWithAddress(kCFAllocatorDefault, nullptr));
    // flags is preset to 123 so the check shows that a failed GetFlags writes zero.
    SCNetworkReachabilityFlags flags = 123;
    EXPECT_FALSE(SCNetworkReachabilityGetFlags(nullptr, &flags));
    EXPECT_EQ(flags, 0u);
    auto store = SCDynamicStoreCreate(kCFAllocatorDefault, NSString("FindCurrentInterfaceIpMac"), nullptr, nullptr);
    // A key other than those StoreValue answers, such as DNS, gives no value.
    EXPECT_FALSE(SCDynamicStoreCopyValue(store, NSString("State:/Network/Global/DNS")));
    CFRelease(store);
    // The test expects CFRelease to clear the handle it is given.
    EXPECT_FALSE(store);
}
