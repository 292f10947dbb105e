// The camera tools' plain parts: which addresses a camera may have, which
// texts may go out, credentials, MAC comparison, and what a tool without a
// client does.
#include <gtest/gtest.h>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/cloud/QVIpcCameraNameConfig.h"

namespace {

// Packs four octets into one 32-bit value with the first octet in the top byte, so Ip(192, 168, 1,
// 20) is 0xC0A80114; each subnet below is such an address paired with its mask.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

TEST(CameraTools, UnicastInALocalSubnet)
{
    const std::vector<qvipc::LocalSubnet> subnets = {
        {Ip(192, 168, 1, 20), Ip(255, 255, 255, 0)},
        {Ip(10, 0, 0, 1), Ip(255, 0, 0, 0)},
        {Ip(172, 16, 5, 5), Ip(255, 255, 255, 255)}, // a host route: no neighbours
    };
    struct {
        const char *ip;
        bool ok;
    } const cases[] = {
        {"192.168.1.10", true},
        {"192.168.1.254", true},
        {"10.200.3.4", true},
        {"192.168.1.20", false},  // the computer itself
        {"192.168.1.0", false},   // the subnet's network address
        {"192.168.1.255", false}, // its broadcast address
        {"192.168.2.10", false},  // another subnet
        {"172.16.5.6", false},
        {"172.16.5.5", false},
        {"255.255.255.255", false},
        {"224.0.0.1", false},
        {"127.0.0.1", false},
        {"0.0.0.0", false},
        {"Unknown", false},
        {"", false},
        {"192.168.1", false},
        {"192.168.1.10 ", false},
        {"192.168.1.300", false},
    };
    for (const auto &c : cases) {
        // The trace tags any failing expectation with the address under test, since every case
        // shares the one check below.
        SCOPED_TRACE(c.ip);
        EXPECT_EQ(qvipc::IsUnicastInSubnets(c.ip, subnets), c.ok);
    }
    // A nil text and an empty subnet list both give false rather than a match.
    EXPECT_FALSE(qvipc::IsUnicastInSubnets(NSString(), subnets));
    EXPECT_FALSE(qvipc::IsUnicastInSubnets("192.168.1.10", {}));
    // A /31 link has two usable addresses.
    EXPECT_TRUE(qvipc::IsUnicastInSubnets("10.9.9.1", {{Ip(10, 9, 9, 0), Ip(255, 255, 255, 254)}}));
}

TEST(CameraTools, LineBreaksAndNulNeverGoOut)
{
    EXPECT_FALSE(qvipc::HasLineBreakOrNul("Front door"));
    EXPECT_FALSE(qvipc::HasLineBreakOrNul(""));
    EXPECT_FALSE(qvipc::HasLineBreakOrNul(NSString()));
    EXPECT_TRUE(qvipc::HasLineBreakOrNul("a\rb"));
    EXPECT_TRUE(qvipc::HasLineBreakOrNul("a\nb"));
    // The u16string is built with an explicit length of 3 so the NUL between 'a' and 'b' stays in
    // the text; a bare literal would end there.
    EXPECT_TRUE(qvipc::HasLineBreakOrNul(NSString(std::u16string(u"a\0b", 3))));
}

// The limit is counted in UTF-8 bytes, not characters: 2048 two-byte characters make exactly 4096
// bytes and fit, while 4095 plus 2 makes 4097 and does not; empty fits but nil does not.
TEST(CameraTools, TextsFitThePayloadOfFourKilobytes)
{
    const std::string twoByte = "\xC3\xBC"; // one character, two UTF-8 bytes
    struct {
        const char *what;
        NSString text;
        bool fits;
    } const cases[] = {
        {"empty", "", true},
        {"4096 bytes", NSString(std::string(4096, 'p').c_str()), true},
        {"4097 bytes", NSString(std::string(4097, 'p').c_str()), false},
        {"2048 characters of two bytes", NSString::stringWithUTF8([&] {
             std::string s;
             for (int i = 0; i < 2048; ++i) s += twoByte;
             return s;
         }()),
         true},
        {"4095 bytes and one character of two", NSString::stringWithUTF8(std::string(4095, 'p') + twoByte), false},
        {"nil", NSString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // FitsPayload answers YES or NO, so the expected bool is mapped to the same form before
        // comparing.
        EXPECT_EQ(qvipc::FitsPayload(c.text), c.fits ? YES : NO);
    }
}

TEST(CameraFinder, MacComparisonForm)
{
    // Colons become dashes and hex letters upper case; text already in that form comes back equal,
    // and nil stays nil.
    EXPECT_TRUE(QVIpcCameraExistanceTool::comparisonFormOfMac("02:c0:0a:1b:ff:00").isEqualToString("02-C0-0A-1B-FF-00"));
    EXPECT_TRUE(QVIpcCameraExistanceTool::comparisonFormOfMac("02-C0-0A-1B-FF-00").isEqualToString("02-C0-0A-1B-FF-00"));
    EXPECT_TRUE(QVIpcCameraExistanceTool::comparisonFormOfMac(NSString()).isNil());
}

TEST(CameraFinder, Credentials)
{
    QVIpcCameraExistanceTool tool;
    EXPECT_TRUE(tool.username().isNil());
    EXPECT_TRUE(tool.password().isNil());
    struct {
        NSString user, password;
        bool hasUser;
        const char *storedPassword;
    } const cases[] = {
        {"admin", "pw", true, "pw"},
        {"admin", "", true, ""},
        {"admin", NSString(), true, ""},
        {"admin", "\rpw", true, ""}, // not a valid text
        {"", "pw", false, "pw"},
        {NSString(), "pw", false, "pw"},
        {"\nadmin", "pw", false, "pw"},
    };
    // One tool serves every case, so each check reads what the latest setUsernamePassword left: an
    // empty, nil or line-broken user clears the username yet the password is still stored, and a
    // nil or line-broken password is stored as empty, never nil.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.UTF8String() + "/" + c.password.UTF8String());
        tool.setUsernamePassword(c.user, c.password);
        EXPECT_EQ(!tool.username().isNil(), c.hasUser);
        if (c.hasUser) {
            EXPECT_TRUE(tool.username().isEqualToString(c.user));
        }
        ASSERT_FALSE(tool.password().isNil());
        EXPECT_TRUE(tool.password().isEqualToString(c.storedPassword));
    }
}

TEST(CameraFinder, WithoutAClientFindsNothingAndKeepsItsClientOnNil)
{
    QVIpcCameraExistanceTool tool;
    EXPECT_EQ(tool.kesl(), nullptr);
    // With no client, a lookup by MAC returns null.
    EXPECT_EQ(tool.deviceInfoWithMacAddress("02:C0:00:00:00:0A"), nullptr);
    auto kesl = std::make_shared<QVKesl>();
    tool.setKesl(kesl);
    // Setting a null client is ignored, so the earlier client stays.
    tool.setKesl(nullptr);
    EXPECT_EQ(tool.kesl(), kesl);
    EXPECT_EQ(QVIpcCameraExistanceTool::initWithKesl(nullptr)->kesl(), nullptr);
}

TEST(CameraRename, WithoutAClientOrRecordRefusesAndChangesNothing)
{
    auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Hall", "198.18.0.10", "02:C0:00:00:00:0A");
    QVIpcCameraNameConfig noClient(nullptr, record);
    // Without a client the rename is refused and the record keeps "Hall".
    EXPECT_FALSE(noClient.setCameraName("Porch"));
    EXPECT_TRUE(record->deviceName().isEqualToString("Hall"));
    // A default-built config has no record and no username, and refuses a rename too.
    QVIpcCameraNameConfig nothing;
    EXPECT_EQ(nothing.deviceInfo(), nullptr);
    EXPECT_TRUE(nothing.username().isNil());
    EXPECT_FALSE(nothing.setCameraName("Porch"));
}

} // namespace
