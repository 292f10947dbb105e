// The login page's rules by table: credential input rules, the probe's
// verdict, the verdict of a login run.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "mac/flow/QVIpcLoginRules.h"

namespace {

// A reply record as the client leaves it: "rawData" with the header (Code 2,
// Type 3, the given subtype and ReplyInfo) and the payload, plus the
// decrypted copy's ten zero bytes; and, when asked, a "LoginReply".
QVKeslDeviceInfoRef Reply(int replyInfo, int subType = 0x11, const std::string &payload = "0",
                          const std::vector<std::uint32_t> &loginReply = {})
{
    // Builds a reply record in memory, with no camera or socket involved, so the rule functions
    // can be fed any mix of ReplyInfo, subtype and LoginReply words.
    auto info = std::make_shared<QVKeslDeviceInfo>();
    // The header is 28 bytes long. Every byte not set below stays zero.
    std::vector<std::uint8_t> raw(28, 0);
    raw[0] = 2;
    raw[1] = 3;
    raw[2] = 2;
    // Only the low byte of `replyInfo` is stored, so 260 would read back as 4. The tables below
    // pass only 0 to 4.
    raw[3] = static_cast<std::uint8_t>(replyInfo);
    raw[10] = static_cast<std::uint8_t>(subType);
    raw.insert(raw.end(), payload.begin(), payload.end());
    // Nine zero bytes follow the payload. With the default payload "0", the record is 28 + 1 + 9 =
    // 38 bytes.
    raw.resize(raw.size() + 9, 0);
    info->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        kQVExtInfoRawData, nullptr, 0, raw.data(), raw.size()));
    // An empty vector leaves the LoginReply record out entirely. The "no LoginReply" probe case
    // depends on this to tell a missing record from one holding zeros.
    if (!loginReply.empty())
        info->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
            kQVExtInfoLoginReply, nullptr, 0, loginReply.data(), loginReply.size() * sizeof(std::uint32_t)));
    return info;
}

// Each row holds four inputs, four expected outputs and the verdict. The last pair holds the
// values last accepted, which the rules fall back to.
struct CredentialCase {
    const char *what;
    const char *user, *password, *lastUser, *lastPassword;
    const char *wantUser, *wantPassword, *wantLastUser, *wantLastPassword;
    bool ok;
};
// Naming each case by `what` makes googletest print that label for a failing parameter instead of
// a dump of the struct's bytes.
void PrintTo(const CredentialCase &c, std::ostream *os) { *os << c.what; }

class CredentialRules : public ::testing::TestWithParam<CredentialCase> {};

// All four fields are checked, not only the verdict. This shows both which value the page puts
// back in its field and what it remembers for the next edit.
TEST_P(CredentialRules, FieldsAndVerdict)
{
    const CredentialCase &c = GetParam();
    const QVIpcCredentialVerdict v =
        QVIpcApplyCredentialRules({NSString(c.user), NSString(c.password), NSString(c.lastUser), NSString(c.lastPassword)});
    EXPECT_EQ(v.state.userName.UTF8String(), c.wantUser) << c.what;
    EXPECT_EQ(v.state.password.UTF8String(), c.wantPassword) << c.what;
    EXPECT_EQ(v.state.lastUserName.UTF8String(), c.wantLastUser) << c.what;
    EXPECT_EQ(v.state.lastPassword.UTF8String(), c.wantLastPassword) << c.what;
    EXPECT_EQ(v.ok, c.ok) << c.what;
}

// Across the rows, accepted values are copied into the last pair. For example, "password of 5"
// turns last "1234" into "12345". A refused name goes back to the last accepted one, except when
// its first character is a digit, where the row expects an empty name. The last name "adm" is not
// used in that row.
INSTANTIATE_TEST_SUITE_P(
    Table, CredentialRules,
    ::testing::Values(
        CredentialCase{"defaults pass", "kelpo", "kelpo", "", "", "kelpo", "kelpo", "kelpo", "kelpo", true},
        CredentialCase{"empty user name", "", "secret", "", "", "", "secret", "", "secret", false},
        CredentialCase{"digit first: emptied", "1admin", "secret", "adm", "", "", "secret", "", "secret", false},
        CredentialCase{"first letter kept", "a", "secret", "", "", "a", "secret", "a", "secret", true},
        CredentialCase{"15th character set back", "abcdefghijklmno", "secret", "abcdefghijklmn", "secret",
                       "abcdefghijklmn", "secret", "abcdefghijklmn", "secret", false},
        CredentialCase{"14 characters pass", "abcdefghijklmn", "secret", "abcdefghijklm", "", "abcdefghijklmn",
                       "secret", "abcdefghijklmn", "secret", true},
        CredentialCase{"typed punctuation set back", "adm-", "secret", "adm", "", "adm", "secret", "adm", "secret",
                       true},
        // The whole name is checked, not only what lies beyond the last
        // accepted length: a change inside the name is refused too.
        CredentialCase{"edit inside the name", "a-mi", "secret", "admi", "", "admi", "secret", "admi", "secret", true},
        CredentialCase{"pasted bad name leaves nothing accepted", "a b", "secret", "", "", "", "secret", "", "secret",
                       false},
        CredentialCase{"non-ASCII letter set back", "adé", "secret", "ad", "", "ad", "secret", "ad", "secret", true},
        CredentialCase{"password of 4", "admin", "1234", "admin", "", "admin", "1234", "admin", "1234", false},
        CredentialCase{"password of 5", "admin", "12345", "admin", "1234", "admin", "12345", "admin", "12345", true},
        CredentialCase{"password of 31", "admin", "1234567890123456789012345678901", "admin", "",
                       "admin", "1234567890123456789012345678901", "admin", "1234567890123456789012345678901", true},
        CredentialCase{"password of 32 set back", "admin", "12345678901234567890123456789012", "admin",
                       "1234567890123456789012345678901", "admin", "1234567890123456789012345678901", "admin",
                       "1234567890123456789012345678901", true},
        CredentialCase{"password with CR set back", "admin", "pass\rword", "admin", "passwor", "admin", "passwor",
                       "admin", "passwor", true},
        CredentialCase{"password with LF set back to nothing", "admin", "a\nbcdef", "admin", "", "admin", "", "admin",
                       "", false},
        CredentialCase{"empty password", "admin", "", "admin", "secret", "admin", "", "admin", "", false},
        CredentialCase{"any characters in a password", "admin", "pä ss wörd", "admin", "", "admin", "pä ss wörd",
                       "admin", "pä ss wörd", true}));

// The length 8 is passed explicitly so the NUL and "defg" stay in the string. Without it, the
// literal would end at the NUL. The password is set back to the last "abcdef", and that counts as
// acceptable.
TEST(CredentialRules, NulInPasswordIsSetBack)
{
    const NSString withNul(std::u16string(u"abc\0defg", 8));
    const QVIpcCredentialVerdict v = QVIpcApplyCredentialRules({"admin", withNul, "admin", "abcdef"});
    EXPECT_TRUE(v.state.password.isEqualToString("abcdef"));
    EXPECT_TRUE(v.ok);
}

// When `record` is false, the probe gets a null answer, and `replyInfo` and `loginReply` are not
// read.
struct ProbeCase {
    const char *what;
    bool record;
    QVKeslStatus status;
    int replyInfo;
    std::vector<std::uint32_t> loginReply;
    bool timedOut, accepted;
};
void PrintTo(const ProbeCase &c, std::ostream *os) { *os << c.what; }

class ProbeFlags : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeFlags, ByStatusReplyInfoAndLoginReply)
{
    const ProbeCase &c = GetParam();
    // Every probe record uses subtype 0x11 and payload "0". Only ReplyInfo, LoginReply and the
    // status vary between rows.
    const QVKeslDeviceInfoRef answer = c.record ? Reply(c.replyInfo, 0x11, "0", c.loginReply) : nullptr;
    const QVIpcProbeFlags f = QVIpcProbeFlagsFor(answer, c.status);
    EXPECT_EQ(f.timedOut, c.timedOut) << c.what;
    EXPECT_EQ(f.accepted, c.accepted) << c.what;
}

// In this table, timedOut follows from a status other than Success or MD5Error, or from Success
// with no LoginReply. MD5Error decides by ReplyInfo alone. Under Success, a 1 in either LoginReply
// word or a nonzero ReplyInfo refuses.
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeFlags,
    ::testing::Values(ProbeCase{"no record", false, QVKeslStatusNoResponce, 0, {}, true, false},
                      ProbeCase{"undecryptable, ReplyInfo 0", true, QVKeslStatusMD5Error, 0, {}, false, true},
                      ProbeCase{"undecryptable, ReplyInfo 1", true, QVKeslStatusMD5Error, 1, {}, false, false},
                      ProbeCase{"other address", true, QVKeslStatusIPNotMatch, 0, {0, 0}, true, false},
                      ProbeCase{"receive failure", true, QVKeslStatusFailed, 0, {}, true, false},
                      ProbeCase{"no LoginReply", true, QVKeslStatusSuccess, 0, {}, true, false},
                      ProbeCase{"accepted", true, QVKeslStatusSuccess, 0, {0, 0}, false, true},
                      ProbeCase{"refused by ReplyInfo", true, QVKeslStatusSuccess, 1, {1, 1}, false, false},
                      ProbeCase{"refused by text", true, QVKeslStatusSuccess, 0, {0, 1}, false, false},
                      ProbeCase{"refused, ReplyInfo alone", true, QVKeslStatusSuccess, 3, {1, 0}, false, false}));

// A LoginReply of a single byte is too short to hold one 32-bit word. The record is there but
// unreadable, so the probe counts it as answered and refused, not timed out.
TEST(ProbeFlags, ShortLoginReplyRecordRefuses)
{
    auto answer = Reply(0);
    const std::uint8_t one = 0;
    answer->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        kQVExtInfoLoginReply, nullptr, 0, &one, 1));
    const QVIpcProbeFlags f = QVIpcProbeFlagsFor(answer, QVKeslStatusSuccess);
    EXPECT_FALSE(f.timedOut);
    EXPECT_FALSE(f.accepted);
}

// `record` false stands for a run that ended with no reply record, as after silence or a socket
// that could not be opened.
struct RunCase {
    const char *what;
    bool record;
    QVKeslStatus status;
    int replyInfo;
    QVIpcLoginRunVerdict verdict;
};
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.what; }

class LoginRunVerdict : public ::testing::TestWithParam<RunCase> {};

TEST_P(LoginRunVerdict, ByTheLastStatus)
{
    const RunCase &c = GetParam();
    // The last reply of a run pairs the record, or null, with the status it came with.
    QVIpcReply last{c.record ? Reply(c.replyInfo) : nullptr, c.status};
    EXPECT_EQ(QVIpcLoginRunVerdictFor(last), c.verdict) << c.what;
}

// In this table, only NoResponce gives NoAnswer. Failed and InitFailed count as Refused even with
// no record. MD5Error still decides by ReplyInfo: 0 is accepted and 4 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginRunVerdict,
    ::testing::Values(RunCase{"silent", false, QVKeslStatusNoResponce, 0, QVIpcLoginRunVerdict::NoAnswer},
                      RunCase{"accepted", true, QVKeslStatusSuccess, 0, QVIpcLoginRunVerdict::Accepted},
                      RunCase{"undecryptable but ReplyInfo 0", true, QVKeslStatusMD5Error, 0,
                              QVIpcLoginRunVerdict::Accepted},
                      RunCase{"refused", true, QVKeslStatusSuccess, 1, QVIpcLoginRunVerdict::Refused},
                      RunCase{"undecryptable and refused", true, QVKeslStatusMD5Error, 4,
                              QVIpcLoginRunVerdict::Refused},
                      RunCase{"receive failure", false, QVKeslStatusFailed, 0, QVIpcLoginRunVerdict::Refused},
                      RunCase{"no socket", false, QVKeslStatusInitFailed, 0, QVIpcLoginRunVerdict::Refused}));

// The user name and password are joined with a single CR, and the UTF-8 bytes are checked.
TEST(LoginText, JoinedWithCarriageReturnInUtf8)
{
    const NSString text = QVIpcJoinWithCarriageReturn("admin", "pässwörd");
    EXPECT_EQ(text.UTF8String(), "admin\rpässwörd");
    // "admin" is 5 bytes and the CR is 1. "pässwörd" has 8 characters, of which ä and ö take two
    // bytes each, so it is 10 bytes. That gives 5 + 1 + 10 = 16.
    EXPECT_EQ(text.UTF8String().size(), 16u); // two characters of two bytes each
}

} // namespace
