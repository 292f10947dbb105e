/*
 * Exercises the device record and its named extra entries, then the reply parser that reads a
 * decrypted packet from a record's "rawData" entry and writes its results back into that same
 * record. Reply builds such a packet with a chosen header and text payload. Flag, LoginReply and
 * CloudStatus read parsed results back out as a string flag, a pair of 32-bit login values or a
 * 32-bit cloud status. Each parser case makes a fresh record, runs the parser on it and checks the
 * record's fields and entries, so one record is both input and output.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "mac/protocols/QVKeslDeviceInfo.h"

namespace {

// A decrypted reply as the client leaves it in "rawData".
QVKeslDeviceInfoRef Reply(std::uint8_t type, std::uint8_t code, std::uint8_t subType, std::uint8_t replyInfo,
                          std::string_view payload)
{
    // Rounds the payload length up to a multiple of 8: 5 bytes gives 8, 8 stays 8 and 0 gives 0.
    const std::size_t padded = (payload.size() + 7) / 8 * 8;
    // The buffer is a 28-byte header, the padded payload and 9 trailing bytes, all zero unless set
    // below; a 5-byte payload gives 28 + 8 + 9 = 45 bytes.
    std::vector<std::uint8_t> d(28 + padded + 9, 0);
    // Byte 1 holds the type, byte 2 the code, byte 3 the reply info and byte 10 the subtype; bytes
    // 0 and 8 get the same fixed values in every reply built here.
    d[0] = 2, d[1] = type, d[2] = code, d[3] = replyInfo, d[8] = 7, d[10] = subType;
    // Byte 7 holds the padded payload length, not the raw text length.
    d[7] = static_cast<std::uint8_t>(padded);
    // The payload starts at offset 28, and the zero padding and trailing bytes after it mean the
    // text is always followed by a NUL.
    for (std::size_t i = 0; i < payload.size(); ++i) d[28 + i] = static_cast<std::uint8_t>(payload[i]);
    auto info = std::make_shared<QVKeslDeviceInfo>();
    // Cases whose text is rejected expect this address to survive unchanged, so it shows whether
    // the parser wrote the ip.
    info->setDeviceIp("10.77.0.2");
    // Stored under the text name "rawData" with no byte name, which is where the parser looks for
    // the packet.
    info->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        "rawData", nullptr, 0, d.data(), d.size()));
    return info;
}

// Returns an entry's data as a C string, relying on the NUL the record appends to copied data;
// "(none)" marks a missing entry.
std::string Flag(const QVKeslDeviceInfoRef &info, const char *name)
{
    auto ext = info->getExtInfoWithName(name);
    return ext ? std::string(reinterpret_cast<const char *>(ext->cInfoData())) : "(none)";
}

TEST(QVKeslDeviceInfo, NewRecordDefaults)
{
    // A default-constructed record has name "All", the all-ones address and MAC, port 80 and no
    // extra entries.
    QVKeslDeviceInfo info;
    EXPECT_TRUE(info.deviceName().isEqualToString("All"));
    EXPECT_TRUE(info.deviceIp().isEqualToString("255.255.255.255"));
    EXPECT_TRUE(info.deviceMac().isEqualToString("FF-FF-FF-FF-FF-FF"));
    EXPECT_EQ(info.deviceWebPort(), 80u);
    EXPECT_EQ(info.getExtInfoCount(), 0);
    // The factory normalises its inputs like the setters do: the leading zeros of "007" are
    // dropped, and the lower-case MAC with colons becomes upper case with dashes.
    auto c = QVKeslDeviceInfo::infoWithCNameIpMac("Cam", "10.0.0.007", "aa:bb:cc:dd:ee:ff");
    EXPECT_TRUE(c->deviceIp().isEqualToString("10.0.0.7"));
    EXPECT_TRUE(c->deviceMac().isEqualToString("AA-BB-CC-DD-EE-FF"));
}

TEST(QVKeslDeviceInfo, AddressAndMacNormalisation)
{
    // Only exactly four dot-separated parts are accepted, and each is read as a number. Leading
    // zeros drop, and a non-numeric or empty part becomes 0. A leading space is skipped, and
    // values are not range-checked, as " 7.x.-1.300" shows; three or five parts, or an empty
    // string, give "Unknown".
    struct {
        const char *in, *out;
    } const ips[] = {{"192.168.001.010", "192.168.1.10"}, {"10.0.0", "Unknown"},       {"1.2.3.4.5", "Unknown"},
                     {" 7.x.-1.300", "7.0.-1.300"},       {"", "Unknown"},             {"a.b.c.d", "0.0.0.0"},
                     {"1..2.3", "1.0.2.3"}};
    QVKeslDeviceInfo info;
    for (const auto &c : ips) {
        info.setDeviceIp(c.in);
        EXPECT_TRUE(info.deviceIp().isEqualToString(c.out)) << c.in << " -> " << info.deviceIp().UTF8String();
    }
    // A nil string also gives "Unknown", replacing the value the record held before.
    info.setDeviceIp(NSString());
    EXPECT_TRUE(info.deviceIp().isEqualToString("Unknown"));

    // A MAC needs six parts joined by one separator, either dashes or colons; parts are
    // upper-cased but not padded. Thus "a:b:c:d:e:f" keeps single digits, while no separators,
    // mixed separators or seven parts give "Unknown".
    const struct {
        const char *in, *out;
    } macs[] = {{"aa-bb-cc-dd-ee-ff", "AA-BB-CC-DD-EE-FF"}, {"02:11:22:33:44:55", "02-11-22-33-44-55"},
                {"AABBCCDDEEFF", "Unknown"},               {"a:b:c:d:e:f", "A-B-C-D-E-F"},
                {"aa:bb:cc-dd-ee-ff", "Unknown"},          {"1:2:3:4:5:6:7", "Unknown"}};
    for (const auto &c : macs) {
        info.setDeviceMac(c.in);
        EXPECT_TRUE(info.deviceMac().isEqualToString(c.out)) << c.in;
    }
    info.setDeviceMac(NSString());
    EXPECT_TRUE(info.deviceMac().isEqualToString("Unknown"));
}

TEST(QVKeslDeviceExtInfo, CopiesCountTheNulAndReplaceByName)
{
    // Three bytes with no terminating NUL, so the copy has to add one.
    const char data[] = {'Y', 'E', 'S'};
    auto a = QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen("A", nullptr, 0, data, 3);
    // The stored length counts the NUL appended after the 3 copied bytes: 3 + 1 = 4.
    EXPECT_EQ(a->cInfoDataLen(), 4u);
    EXPECT_EQ(a->cInfoData()[3], 0);
    EXPECT_EQ(a->cInfoName(), nullptr);
    // An empty name with zero data length gives a nil name, no data pointer and length 0; the data
    // argument is not used when the length is 0.
    auto none = QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen("", nullptr, 0, data, 0);
    EXPECT_TRUE(none->infoName().isNil());
    EXPECT_EQ(none->cInfoData(), nullptr);
    EXPECT_EQ(none->cInfoDataLen(), 0u);
    // The description names the entry and then dumps its data bytes.
    EXPECT_NE(a->description().UTF8String().find(", name: A\ndata:\nBytes <0x"), std::string::npos);

    QVKeslDeviceInfo info;
    info.addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        "QVIpcKeslInfo_IsWireless", nullptr, 0, "NO", 2));
    info.addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        "Other", nullptr, 0, "x", 1));
    info.addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        "QVIpcKeslInfo_IsWireless", nullptr, 0, "YES", 3));
    auto list = info.deviceExtInfo();
    ASSERT_EQ(list.size(), 2u);
    // The re-added name goes to the end: the earlier IsWireless entry is dropped and the new one
    // follows "Other".
    EXPECT_TRUE(list[1]->infoName().isEqualToString("QVIpcKeslInfo_IsWireless"));
    EXPECT_STREQ(reinterpret_cast<const char *>(list[1]->cInfoData()), "YES");

    // Records without a name go by their byte name; with neither: not added.
    info.addExtInfo(none);
    // The entry with neither a text name nor a byte name was refused, so the count stays at 2.
    EXPECT_EQ(info.getExtInfoCount(), 2);
    auto byName = [](const char *cname, const char *value) {
        return QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
            NSString(), cname, std::strlen(cname), value, std::strlen(value));
    };
    info.addExtInfo(byName("mark", "1"));
    info.addExtInfo(byName("mark", "2"));
    // Two byte-named entries with the same bytes replace each other as text names do, leaving 3
    // entries, and both count accessors agree.
    EXPECT_EQ(info.getExtInfoCount(), 3);
    EXPECT_EQ(info.extInfoCount(), 3);
    // Lookup by byte name compares only the given length: "ma" with length 2 finds the "mark"
    // entry, whose latest value is "2".
    EXPECT_STREQ(reinterpret_cast<const char *>(info.getExtInfoWithCNameCLength("ma", 2)->cInfoData()), "2");
    // Removal by byte name reports whether it removed anything: true the first time, false once
    // "mark" is gone.
    EXPECT_TRUE(info.removeExtInfoWithCNameCLength("mark", 4));
    EXPECT_FALSE(info.removeExtInfoWithCNameCLength("mark", 4));
    info.removeExtInfoWithName("Other");
    // Removal by text name returns nothing to check; an absent name leaves the list as it was.
    info.removeExtInfoWithName("Absent");
    // Only IsWireless is left after "mark" and "Other" are removed.
    EXPECT_EQ(info.getExtInfoCount(), 1);
    // Without a "rawData" entry the raw-data accessor gives null.
    EXPECT_EQ(info.getRawData(), nullptr);
}

TEST(QVKeslDeviceInfo, TextReadsStayWholeWhileAnotherThreadRenames)
{
    auto info = std::make_shared<QVKeslDeviceInfo>();
    std::atomic<bool> stop{false};
    // The writer alternates address and name while the main thread reads them; each read must
    // equal one whole written value or the initial default, never a mix of two.
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            info->setDeviceIp(i % 2 ? "192.168.100.200" : "10.0.0.1");
            info->setDeviceName(i % 2 ? "A rather long camera name for the test" : "Cam");
        }
    });
    for (int i = 0; i < 20000; ++i) {
        NSString ip = info->deviceIp();
        ASSERT_TRUE(ip.isEqualToString("192.168.100.200") || ip.isEqualToString("10.0.0.1") ||
                    ip.isEqualToString("255.255.255.255"));
        NSString name = info->deviceName();
        // "Cam" has 3 characters and the long name 38, so any other length means a torn read.
        ASSERT_TRUE(name.length() == 3 || name.length() == 38 || name.isEqualToString("All"));
    }
    // Stop is set before the join so the writer's loop can end; the join must come first because
    // the writer captures info and stop by reference.
    stop = true;
    writer.join();
}

// One search reply's text and the fields expected after parsing; wireless and bound hold a flag
// string, or "(none)" when no entry was written.
struct DeviceCase {
    const char *text;
    const char *name, *mac, *ip, *wireless, *bound;
    std::uint64_t port;
};

TEST(QVIpcameraKeslDelegate, DeviceInformationText)
{
    // Fields are separated by carriage returns: name, MAC, address, a wireless digit, a bound
    // digit and the web port. A fourth field of "1" reads as "NO" and "0" as "YES", an empty one
    // as "NO", and the fifth maps "1" to "YES". Fewer than four fields, empty text or invalid
    // UTF-8 set name and MAC to "Unknown", leave the address and write no flags. A missing or
    // out-of-range port keeps 80, a non-number gives 0, and fields after the sixth are ignored.
    const DeviceCase cases[] = {
        {"Cam\r02:11:22:33:44:55\r192.168.0.101\r1\r0\r8080", "Cam", "02-11-22-33-44-55", "192.168.0.101", "NO", "NO",
         8080},
        {"Cam\r02:11:22:33:44:55\r192.168.0.101\r0\r1\r8080", "Cam", "02-11-22-33-44-55", "192.168.0.101", "YES",
         "YES", 8080},
        {"Cam\raa-bb-cc-dd-ee-ff\r10.0.0.5\r1", "Cam", "AA-BB-CC-DD-EE-FF", "10.0.0.5", "NO", "NO", 80},
        {"Cam\raa-bb-cc-dd-ee-ff\r10.0.0.5", "Unknown", "Unknown", "10.77.0.2", "(none)", "(none)", 80},
        {"Cam\rm\r1.2.3.4\r0\r1\r70000", "Cam", "Unknown", "1.2.3.4", "YES", "YES", 80},
        {"Cam\rm\r1.2.3.4\r0\r1\r-1", "Cam", "Unknown", "1.2.3.4", "YES", "YES", 80},
        {"Cam\rm\r1.2.3.4\r0\r1\rhttp", "Cam", "Unknown", "1.2.3.4", "YES", "YES", 0},
        {"Cam\rm\r1.2.3.4\r\r\r81\rextra\rfields", "Cam", "Unknown", "1.2.3.4", "NO", "NO", 81},
        {"\xC3\xA9t\xC3\xA9\rm\r1.2.3.4\r0\r0\r80", "\xC3\xA9t\xC3\xA9", "Unknown", "1.2.3.4", "YES", "NO", 80},
        {"bad \xFF utf8\rm\r1.2.3.4\r0\r0\r80", "Unknown", "Unknown", "10.77.0.2", "(none)", "(none)", 80},
        {"", "Unknown", "Unknown", "10.77.0.2", "(none)", "(none)", 80},
    };
    QVIpcameraKeslDelegate parser;
    for (const auto &c : cases) {
        // Type 3, code 2 and subtype 0x12 is the header the dispatch test also routes to the
        // device-information parser.
        auto info = Reply(3, 2, 0x12, 0, c.text);
        parser.QVKeslParseDeviceInfoWith(info);
        // Set after the parse, the trace still tags every failed expectation below with the case
        // text.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(info->deviceName().UTF8String(), c.name);
        EXPECT_EQ(info->deviceMac().UTF8String(), c.mac);
        EXPECT_EQ(info->deviceIp().UTF8String(), c.ip);
        EXPECT_EQ(Flag(info, "QVIpcKeslInfo_IsWireless"), c.wireless);
        EXPECT_EQ(Flag(info, "QVIpcKeslInfo_IsMerivaneBinded"), c.bound);
        EXPECT_EQ(info->deviceWebPort(), c.port);
    }
    // The text ends at its first NUL, and a record without data parses to
    // the defaults.
    auto info = Reply(3, 2, 0x12, 0, std::string_view("A\rm\r1.2.3.4\r0\0\r1\r99", 19));
    parser.QVKeslParseDeviceInfoWith(info);
    EXPECT_EQ(Flag(info, "QVIpcKeslInfo_IsMerivaneBinded"), "NO");
    auto empty = std::make_shared<QVKeslDeviceInfo>();
    // A record with no "rawData" entry still gets the name "Unknown" instead of keeping "All".
    parser.QVKeslParseDeviceInfoWith(empty);
    EXPECT_TRUE(empty->deviceName().isEqualToString("Unknown"));
}

// Reads the login result as two native-order 32-bit values; the 9-byte length is 8 bytes of values
// plus the appended NUL.
std::vector<std::uint32_t> LoginReply(const QVKeslDeviceInfoRef &info)
{
    auto ext = info->getExtInfoWithName("LoginReply");
    if (!ext) return {};
    EXPECT_EQ(ext->cInfoDataLen(), 9u);
    std::uint32_t v[2];
    std::memcpy(v, ext->cInfoData(), sizeof v);
    return {v[0], v[1]};
}

// Reads the cloud status as a native-order 32-bit integer; -12345 marks a missing "Merivane" entry
// and matches no expected status.
std::int32_t CloudStatus(const QVKeslDeviceInfoRef &info)
{
    auto ext = info->getExtInfoWithName("Merivane");
    if (!ext) return -12345;
    std::int32_t v;
    std::memcpy(&v, ext->cInfoData(), sizeof v);
    return v;
}

TEST(QVIpcameraKeslDelegate, LoginReplies)
{
    QVIpcameraKeslDelegate parser;
    // The first value is 0 for reply info 0 and 1 for reply info 3. The second is 0 only when the
    // payload is exactly "0", so "1", "00" and empty all give 1.
    struct {
        std::uint8_t replyInfo;
        std::string_view payload;
        std::vector<std::uint32_t> values;
    } const cases[] = {{0, std::string_view("0", 1), {0, 0}},
                       {0, std::string_view("1", 1), {0, 1}},
                       {0, std::string_view("00", 2), {0, 1}},
                       {0, std::string_view("", 0), {0, 1}},
                       {3, std::string_view("0", 1), {1, 0}}};
    for (const auto &c : cases) {
        auto info = Reply(3, 2, 0x11, c.replyInfo, c.payload);
        parser.QVKeslParseResponseWith(info);
        EXPECT_EQ(LoginReply(info), c.values) << c.payload;
    }
}

TEST(QVIpcameraKeslDelegate, CloudReplies)
{
    QVIpcameraKeslDelegate parser;
    // Upper-case "OK" anywhere gives 0, even after digits. Otherwise numbers are matched as
    // substrings, so "21001" yields 1001, and when several appear the parser's order decides: 1001
    // over 2002, 2001 over 1009. Lower-case "ok", empty or invalid UTF-8 text, and a nonzero reply
    // info all give 1.
    struct {
        std::uint8_t replyInfo;
        const char *text;
        std::int32_t status;
    } const cases[] = {{0, "OK", 0},           {0, "1008", 1008},        {0, "21001", 1001},   {0, "ok", 1},
                       {0, "", 1},             {0, "error 2002 1001", 1001}, {0, "1009 2001", 2001},
                       {0, "ERR 1009", 1009},  {1, "OK", 1},             {0, "x\xFFy 1002", 1}, {0, "1006OK", 0}};
    for (const auto &c : cases) {
        auto info = Reply(3, 2, 0x15, c.replyInfo, c.text);
        parser.QVKeslParseResponseWith(info);
        EXPECT_EQ(CloudStatus(info), c.status) << c.text;
    }
    // The number is matched with its sign: "-12" is found in "a-12b", while 21 is not found in
    // "a12b" even though both digits occur.
    EXPECT_TRUE(parser.isStringContainsNumber("a-12b", -12));
    EXPECT_FALSE(parser.isStringContainsNumber("a12b", 21));
}

TEST(QVIpcameraKeslDelegate, DispatchByHeader)
{
    QVIpcameraKeslDelegate parser;
    // The parser answers by selector text: the device-info parser's name is known, an unknown name
    // is not.
    EXPECT_TRUE(parser.respondsToSelector("QVKeslParseDeviceInfoWith:"));
    EXPECT_FALSE(parser.respondsToSelector("somethingElse:"));
    // A request (Code 1), another type, other subtypes: nothing added.
    for (auto [type, code, sub] : {std::tuple{3, 1, 0x11}, std::tuple{1, 2, 0x15}, std::tuple{3, 2, 0x13},
                                   std::tuple{3, 2, 0x14}, std::tuple{3, 2, 0x1b}, std::tuple{3, 2, 0x1c}}) {
        // None of these headers is handled, so only the "rawData" entry remains and the count
        // stays 1.
        auto info = Reply(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(code),
                          static_cast<std::uint8_t>(sub), 0, "0");
        parser.QVKeslParseResponseWith(info);
        EXPECT_EQ(info->getExtInfoCount(), 1) << type << " " << code << " " << sub;
    }
    // A search reply sent through the general entry point reaches the device-info parser through
    // its 0x12 subtype.
    auto search = Reply(3, 2, 0x12, 0, "Cam\r02:11:22:33:44:55\r10.0.0.9\r1\r0\r80");
    parser.QVKeslParseResponseWith(search);
    EXPECT_TRUE(search->deviceName().isEqualToString("Cam"));
    // A record too short for a header, or without data: nothing, no crash.
    auto shortOne = std::make_shared<QVKeslDeviceInfo>();
    shortOne->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        "rawData", nullptr, 0, "\x02\x03\x02", 3));
    parser.QVKeslParseResponseWith(shortOne);
    // After both calls the status is 1, the same value seen for unrecognised cloud text.
    parser._parseMerivaneLoginWithExistedAccount(shortOne);
    EXPECT_EQ(CloudStatus(shortOne), 1);
    // A record with no entries at all also goes through the dispatcher.
    parser.QVKeslParseResponseWith(std::make_shared<QVKeslDeviceInfo>());
}

} // namespace
