// The connection page's rules by table: the Wi-Fi scan text, the Wi-Fi
// fields' input rules, choosing a network, and what the camera's internet
// answers mean.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "mac/flow/QVIpcWifiList.h"

namespace {

using Networks = std::vector<std::pair<std::string, std::string>>;

// Turns each parsed network into a pair of UTF-8 strings, so the table can compare plain pairs.
// The text goes in as bytes with an explicit length, so NULs written into the case text reach the
// parser too.
Networks Parse(const std::string &text)
{
    Networks out;
    for (const QVIpcWifiNetwork &n :
         QVIpcParseWifiList(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()))
        out.emplace_back(n.name.UTF8String(), n.security.UTF8String());
    return out;
}

// One row of the scan table: a label, the raw scan text and the name/security pairs it must give,
// in the camera's order.
struct ScanCase {
    const char *what;
    std::string text;
    Networks want;
};
// Lets gtest name a failing row by its label instead of dumping its bytes.
void PrintTo(const ScanCase &c, std::ostream *os) { *os << c.what; }

class WifiScanText : public ::testing::TestWithParam<ScanCase> {};

TEST_P(WifiScanText, Networks)
{
    // The label is streamed as well, so a failure names its row in the message.
    EXPECT_EQ(Parse(GetParam().text), GetParam().want) << GetParam().what;
}

// Entries are split at CR and name from security at LF. An entry is skipped if it has no LF, an
// empty name, an empty security or invalid UTF-8. Fields after the second are dropped, and
// repeated names stay. In the padded case the 14 bytes are "Home\nWPA2\r" (10) plus 4 NULs, and
// the parse stops at the padding.
INSTANTIATE_TEST_SUITE_P(
    Table, WifiScanText,
    ::testing::Values(
        ScanCase{"two networks", "Home\nWPA2-PSK\rCafe\nNone", {{"Home", "WPA2-PSK"}, {"Cafe", "None"}}},
        ScanCase{"trailing CR and padding", std::string("Home\nWPA2\r\0\0\0\0", 14), {{"Home", "WPA2"}}},
        ScanCase{"text ends at the first NUL", std::string("A\nWEP\0B\nNone", 12), {{"A", "WEP"}}},
        ScanCase{"repeated name listed twice", "A\nWEP\rA\nWEP", {{"A", "WEP"}, {"A", "WEP"}}},
        ScanCase{"entry without LF skipped", "Lonely\rB\nNone", {{"B", "None"}}},
        ScanCase{"empty name skipped", "\nWPA\rB\nNone", {{"B", "None"}}},
        ScanCase{"empty security skipped", "A\n\rB\nNone", {{"B", "None"}}},
        ScanCase{"further fields ignored", "A\nWPA2\nextra\nmore", {{"A", "WPA2"}}},
        ScanCase{"empty entries between", "\r\rA\nNone\r\r", {{"A", "None"}}},
        ScanCase{"UTF-8 names", "Caf\xC3\xA9\nNone", {{"Caf\xC3\xA9", "None"}}},
        ScanCase{"invalid UTF-8 entry skipped", "Bad\xFF\nNone\rGood\nWPA", {{"Good", "WPA"}}},
        ScanCase{"nothing", "", {}},
        ScanCase{"only NULs", std::string(8, '\0'), {}}));

// The list is read from the raw-data extra info of a camera answer, after a 28-byte header. The
// 20-byte payload is followed by 10 NULs of padding.
TEST(WifiScanText, AnswerPayloadBehindTheHeader)
{
    auto info = std::make_shared<QVKeslDeviceInfo>();
    std::string raw(28, '\0');
    raw += std::string("Home\nWPA2\rOpen\nNone\r") + std::string(10, '\0');
    info->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        kQVExtInfoRawData, nullptr, 0, raw.data(), raw.size()));
    // The payload's second entry is "Open\nNone", so index 1 must be the network named Open.
    const auto list = QVIpcWifiListOfAnswer(info);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[1].name.isEqualToString("Open"));
    // A null answer and an answer with no raw data both give an empty list rather than failing.
    EXPECT_TRUE(QVIpcWifiListOfAnswer(nullptr).empty());
    EXPECT_TRUE(QVIpcWifiListOfAnswer(std::make_shared<QVKeslDeviceInfo>()).empty());
}

// One row of the input rules. password is the field's new text and lastPassword the last one
// accepted. hidden marks a hidden password field (an open network). The verdict must give
// wantPassword and the Next state next.
struct InputCase {
    const char *what;
    NSString name;
    std::string password, lastPassword;
    bool hidden;
    std::string wantPassword;
    bool next;
};
void PrintTo(const InputCase &c, std::ostream *os) { *os << c.what; }

class WifiInputRules : public ::testing::TestWithParam<InputCase> {};

TEST_P(WifiInputRules, PasswordAndNext)
{
    const InputCase &c = GetParam();
    const QVIpcWifiInputVerdict v = QVIpcApplyWifiInputRules(
        {c.name, NSString::stringWithUTF8(c.password), NSString::stringWithUTF8(c.lastPassword), c.hidden});
    // password and lastPassword must both equal wantPassword. A rejected edit falls back to
    // lastPassword, and an accepted one becomes the new lastPassword.
    EXPECT_EQ(v.password.UTF8String(), c.wantPassword) << c.what;
    EXPECT_EQ(v.lastPassword.UTF8String(), c.wantPassword) << c.what;
    EXPECT_EQ(v.nextEnabled, c.next) << c.what;
}

// 63 characters, the longest password the table accepts.
const std::string k63(63, 'p');

// A secured network needs a password of 5 to 63 characters: 4 keeps Next off, 5 turns it on. A
// 64th character or a CR rolls back to lastPassword, so "abc\rdefg" after "abc" gives "abc", whose
// 3 characters keep Next off. A hidden password field enables Next with any password. A name that
// is nil, empty, starts with LF, holds a CR or is too long keeps Next off. 3906 characters is
// accepted and 4000 is not.
INSTANTIATE_TEST_SUITE_P(
    Table, WifiInputRules,
    ::testing::Values(InputCase{"open network, no password", "Cafe", "", "", true, "", true},
                      InputCase{"secured, no password", "Home", "", "", false, "", false},
                      InputCase{"password of 4", "Home", "1234", "", false, "1234", false},
                      InputCase{"password of 5", "Home", "12345", "1234", false, "12345", true},
                      InputCase{"password of 63", "Home", k63, "", false, k63, true},
                      InputCase{"64th character set back", "Home", k63 + "x", k63, false, k63, true},
                      InputCase{"CR in the password set back", "Home", "abc\rdefg", "abc", false, "abc", false},
                      InputCase{"password on an open network", "Cafe", "12345", "", true, "12345", true},
                      InputCase{"no name", NSString(), "12345", "", false, "12345", false},
                      InputCase{"empty name", "", "12345", "", false, "12345", false},
                      InputCase{"name starting with LF", "\nHome", "12345", "", false, "12345", false},
                      InputCase{"name with CR inside", "Ho\rme", "12345", "", false, "12345", false},
                      InputCase{"name too long for the request", NSString::stringWithUTF8(std::string(4000, 'n')),
                                "12345", "", false, "12345", false},
                      InputCase{"longest name that fits", NSString::stringWithUTF8(std::string(4096 - 1 - 189, 'n')),
                                "12345", "", false, "12345", true}));

TEST(WifiChoice, BySecurityText)
{
    const NSArray<NSString> names{"Home", "Cafe", "Odd"};
    const NSArray<NSString> securities{"WPA2-PSK", "None"};
    EXPECT_EQ(QVIpcWifiChoiceFor(names, securities, 0), QVIpcWifiChoice::Secured);
    EXPECT_EQ(QVIpcWifiChoiceFor(names, securities, 1), QVIpcWifiChoice::Open);
    EXPECT_EQ(QVIpcWifiChoiceFor(names, securities, 2), QVIpcWifiChoice::NoSecurity);
    EXPECT_EQ(QVIpcWifiChoiceFor(names, securities, 3), QVIpcWifiChoice::OutOfList);
    EXPECT_EQ(QVIpcWifiChoiceFor(names, securities, -1), QVIpcWifiChoice::OutOfList);
    // "None" is matched exactly.
    EXPECT_EQ(QVIpcWifiChoiceFor({"A"}, {"none"}, 0), QVIpcWifiChoice::Secured);
}

// The match is exact and case-sensitive over the whole name. Of two equal names the first index is
// returned, and a nil name gives -1.
TEST(WifiChoice, TypedNameFindsItsNetwork)
{
    const NSArray<NSString> names{"Home", "Cafe", "Cafe"};
    EXPECT_EQ(QVIpcWifiIndexOfName(names, "Cafe"), 1);
    EXPECT_EQ(QVIpcWifiIndexOfName(names, "cafe"), -1);
    EXPECT_EQ(QVIpcWifiIndexOfName(names, "Caf"), -1);
    EXPECT_EQ(QVIpcWifiIndexOfName(names, NSString()), -1);
}

// Builds a camera answer of 38 bytes, a 28-byte header plus 10 of payload, with the reply info in
// byte 3. The other set bytes are the same in every case, so only byte 3 varies.
QVKeslDeviceInfoRef Answer(int replyInfo)
{
    auto info = std::make_shared<QVKeslDeviceInfo>();
    std::vector<std::uint8_t> raw(28 + 10, 0);
    raw[1] = 3;
    raw[2] = 2;
    raw[3] = static_cast<std::uint8_t>(replyInfo);
    raw[10] = 0x1b;
    info->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        kQVExtInfoRawData, nullptr, 0, raw.data(), raw.size()));
    return info;
}

// One row of the internet table. A replyInfo of -1 leaves the reply empty. first marks the first
// answer of the check.
struct InternetCase {
    const char *what;
    int replyInfo; // -1: no answer
    bool first;
    QVIpcInternetStep step;
    bool online;
};
void PrintTo(const InternetCase &c, std::ostream *os) { *os << c.what; }

class InternetAnswers : public ::testing::TestWithParam<InternetCase> {};

TEST_P(InternetAnswers, Route)
{
    const InternetCase &c = GetParam();
    QVIpcReply reply;
    // Only a non-negative replyInfo builds an answer with success status, so the cast in Answer
    // never sees -1.
    if (c.replyInfo >= 0) reply = {Answer(c.replyInfo), QVKeslStatusSuccess};
    const QVIpcInternetAnswer a = QVIpcInternetAnswerFor(reply, c.first);
    EXPECT_EQ(a.step, c.step) << c.what;
    EXPECT_EQ(a.online, c.online) << c.what;
}

// An empty reply gives NoAnswer and 1 always gives GoOn. 0 is ignored on the first answer but
// means not connected later. 2, or any other value such as 200, leaves with the camera online.
INSTANTIATE_TEST_SUITE_P(
    Table, InternetAnswers,
    ::testing::Values(InternetCase{"silent", -1, true, QVIpcInternetStep::NoAnswer, false},
                      InternetCase{"still checking", 1, true, QVIpcInternetStep::GoOn, false},
                      InternetCase{"still checking later", 1, false, QVIpcInternetStep::GoOn, false},
                      InternetCase{"first 0 ignored", 0, true, QVIpcInternetStep::GoOn, false},
                      InternetCase{"later 0: not connected", 0, false, QVIpcInternetStep::Leave, false},
                      InternetCase{"2: online", 2, false, QVIpcInternetStep::Leave, true},
                      InternetCase{"2 at once: online", 2, true, QVIpcInternetStep::Leave, true},
                      InternetCase{"any other value: online", 200, false, QVIpcInternetStep::Leave, true}));

// An MD5Error status still has its reply info read, so reply info 2 leaves the check as online.
TEST(InternetAnswers, UndecryptableAnswerKeepsItsReplyInfo)
{
    const QVIpcInternetAnswer a = QVIpcInternetAnswerFor({Answer(2), QVKeslStatusMD5Error}, NO);
    EXPECT_EQ(a.step, QVIpcInternetStep::Leave);
    EXPECT_TRUE(a.online);
}

// Only reply info 0 counts as yes. Reply info 1, a null answer and an answer without raw data all
// count as no.
TEST(WifiAnswers, YesOnlyWithReplyInfoZero)
{
    EXPECT_TRUE(QVIpcAnswerSaysYes(Answer(0)));
    EXPECT_FALSE(QVIpcAnswerSaysYes(Answer(1)));
    EXPECT_FALSE(QVIpcAnswerSaysYes(nullptr));
    EXPECT_FALSE(QVIpcAnswerSaysYes(std::make_shared<QVKeslDeviceInfo>()));
}

} // namespace
