// The cloud-connecting page's reader of "APP.conf": which line of the file
// names the host to test, and what a missing, odd or hostile file leaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "mac/flow/QVIpcMerivaneConnectingViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"

namespace {

// One text given to hostNameInAppConf, paired with the host it should give; the label in what
// names the case in the trace.
struct ConfCase {
    const char *what;
    std::string text;
    std::optional<std::string> host; // none: the text names no host
};

// Each case is parsed on its own through the static reader, with no file and no page, so the cases
// do not affect one another.
TEST(AppConf, WhichLineNamesTheHost) {
    // The table shows 253 characters as the longest accepted value: the 254-character case adds
    // one more 'h' to this string and must give nil.
    const std::string longName(253, 'h');
    const ConfCase cases[] = {
        {"plain line", "Merivane URL = 198.51.100.7\n", "198.51.100.7"},
        {"no blanks, no final line break", "Merivane URL=cloud.example.net", "cloud.example.net"},
        {"tabs, blanks and CRLF", "\t Merivane URL\t=\t cloud.example.net  \r\n", "cloud.example.net"},
        {"key in upper case", "MERIVANE URL = a.example\n", "a.example"},
        {"key in lower case", "merivane url = b.example\n", "b.example"},
        {"among other lines", "Title = Home\n\nVersion=2\nMerivane URL = c.example\nMore = x\n", "c.example"},
        {"the last line wins", "Merivane URL = first.example\nMerivane URL = second.example\n", "second.example"},
        {"a bad later value keeps the good one", "Merivane URL = good.example\nMerivane URL =\n", "good.example"},
        {"only the first = splits", "Merivane URL = a=b\n", "a=b"},
        {"byte-order mark", "\xEF\xBB\xBFMerivane URL = bom.example\n", "bom.example"},
        {"253 characters", "Merivane URL = " + longName + "\n", longName},
        {"bad bytes in another key", "\xFF\xFE = x\nMerivane URL = ok.example\n", "ok.example"},
        // Comments.
        {"comment", "# Merivane URL = 203.0.113.1\n", std::nullopt},
        {"comment after blanks", "   # Merivane URL = 203.0.113.1\n", std::nullopt},
        {"comment does not end the file", "#Merivane URL = x.example\nMerivane URL = y.example", "y.example"},
        // No such key.
        {"empty text", "", std::nullopt},
        {"other keys", "Other = 1\nURL = 198.51.100.7\nMerivane = 198.51.100.8\n", std::nullopt},
        {"key without its blank", "MerivaneURL = 198.51.100.7\n", std::nullopt},
        {"key with two blanks", "Merivane  URL = 198.51.100.7\n", std::nullopt},
        {"key with a look-alike letter", "Mer\xC4\xB1vane URL = 198.51.100.7\n", std::nullopt},
        {"no equals sign", "Merivane URL 198.51.100.7\n", std::nullopt},
        {"equals signs alone", "=\n = x\n", std::nullopt},
        // Values that name no host.
        {"empty value", "Merivane URL =\n", std::nullopt},
        {"blank value", "Merivane URL =   \t\r\n", std::nullopt},
        {"blank inside the value", "Merivane URL = bad host\n", std::nullopt},
        {"NUL inside the value", std::string("Merivane URL = a\0b\n", 19), std::nullopt},
        {"control character", "Merivane URL = a\x01" "b\n", std::nullopt},
        {"letters outside ASCII", "Merivane URL = caf\xC3\xA9.example\n", std::nullopt},
        {"254 characters", "Merivane URL = " + longName + "h\n", std::nullopt},
    };
    NSLogCapture log; // the skipped values' diagnostics
    for (const ConfCase &c : cases) {
        SCOPED_TRACE(c.what);
        // hostNameInAppConf takes the whole text at once, so the tests for line order and for the
        // last line winning depend on it scanning every line.
        const NSString host = QVIpcMerivaneConnectingViewController::hostNameInAppConf(c.text);
        // A case with no host expects nil, not an empty string, so an empty result would still
        // fail here.
        if (!c.host) {
            EXPECT_TRUE(host.isNil()) << host.UTF8String();
        } else {
            // ASSERT stops this case before UTF8String is compared on a nil host.
            ASSERT_FALSE(host.isNil());
            EXPECT_EQ(host.UTF8String(), *c.host);
        }
    }
    // Only one of the rejected values has to have logged this line; the test does not check which
    // case produced it.
    EXPECT_TRUE(log.contains("APP.conf: the value of \"Merivane URL\" is no host name"));
}

// A folder that stands in for the bundle's resources.
struct ConfFolder {
    std::filesystem::path dir;
    ConfFolder() {
        // The folder name carries the process id under the test temp directory, so two test
        // processes running at once do not share a folder.
        dir = std::filesystem::path(::testing::TempDir()) / ("app-conf-" + std::to_string(getpid()));
        // Clearing first removes anything left by an earlier run that had the same process id.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ConfFolder() {
        // The error_code overload keeps the destructor from throwing if the removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void Write(const std::string &text) const {
        // remove_all works on a directory as well as a file, so a directory in the file's place
        // would also be removed.
        std::filesystem::remove_all(dir / "APP.conf");
        // Binary mode writes the bytes unchanged; the temporary stream closes at the end of this
        // statement, so the file is complete before the next read.
        std::ofstream(dir / "APP.conf", std::ios::binary) << text;
    }
    std::shared_ptr<NSBundle> Bundle() const { return NSBundle::bundleWithPath(NSString(dir.string().c_str())); }
};

TEST(AppConf, TheFileSetsTheHostOrLeavesItAsItWas) {
    // A fresh page has no host yet; each false read below must leave it that way.
    auto page = QVIpcMerivaneConnectingViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    ASSERT_TRUE(page);
    // The wizard's bundle carries no APP.conf: nothing is read.
    auto shipped = NSBundle::bundleWithPath(CORVEXMAC_BUNDLE);
    ASSERT_TRUE(shipped);
    EXPECT_TRUE(shipped->pathForResourceOfType("APP", "conf").isNil());
    // A bundle without the resource, or a null bundle, makes the read return false.
    EXPECT_FALSE(page->readAppConfOfBundle(shipped));
    EXPECT_FALSE(page->readAppConfOfBundle(nullptr));
    EXPECT_TRUE(page->hostName().isNil());

    ConfFolder folder;
    EXPECT_FALSE(page->readAppConfOfBundle(folder.Bundle())); // no file there
    EXPECT_TRUE(page->hostName().isNil());

    // The comment line is skipped and the key line sets the host.
    folder.Write("# the cloud host\nMerivane URL = 198.51.100.7\n");
    EXPECT_TRUE(page->readAppConfOfBundle(folder.Bundle()));
    EXPECT_EQ(page->hostName().UTF8String(), "198.51.100.7");

    // A file without the key, with only bad values, or too large to read,
    // and a folder in the file's place: the host stays.
    NSLogCapture log;
    // The key line is 27 bytes, so this text is kAppConfMaxBytes plus 27 and goes over the limit
    // even though it starts with a good host.
    const std::string tooLarge =
        "Merivane URL = 203.0.113.9\n" +
        std::string(QVIpcMerivaneConnectingViewController::kAppConfMaxBytes, '#');
    // A missing key, a value with a blank and an oversized file must each return false and leave
    // the host from the last good read.
    for (const std::string &text : {std::string("Other = 203.0.113.9\n"), std::string("Merivane URL = a b\n"), tooLarge}) {
        folder.Write(text);
        EXPECT_FALSE(page->readAppConfOfBundle(folder.Bundle())) << text.size();
        EXPECT_EQ(page->hostName().UTF8String(), "198.51.100.7") << text.size();
    }
    EXPECT_TRUE(log.contains("APP.conf is larger than"));
    std::filesystem::remove_all(folder.dir / "APP.conf");
    // A directory named APP.conf must also give false and leave the host.
    std::filesystem::create_directory(folder.dir / "APP.conf");
    EXPECT_FALSE(page->readAppConfOfBundle(folder.Bundle()));
    EXPECT_EQ(page->hostName().UTF8String(), "198.51.100.7");

    // Exactly the largest size is read.
    std::string largest = "Merivane URL = 203.0.113.9\n";
    // The 27-byte line plus kAppConfMaxBytes minus 27 '#' bytes makes the size exactly the limit;
    // that padding forms a single comment line.
    largest += std::string(QVIpcMerivaneConnectingViewController::kAppConfMaxBytes - largest.size(), '#');
    folder.Write(largest);
    EXPECT_TRUE(page->readAppConfOfBundle(folder.Bundle()));
    EXPECT_EQ(page->hostName().UTF8String(), "203.0.113.9");
}

} // namespace
