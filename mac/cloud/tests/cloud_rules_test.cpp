// The cloud account page's input rules and status tables, as tables.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mac/cloud/QVIpcCloudAccountSteps.h"
#include "mac/cloud/QVIpcCloudLoginRules.h"
#include "mac/protocols/QVIpcameraKeslDelegate.h"

using namespace qvcloud;

namespace {

// Turns a nil string into "<nil>", so a nil key can be told apart from an empty one when compared
// with EXPECT_EQ.
std::string S(const NSString &s) { return s.isNil() ? "<nil>" : s.UTF8String(); }

// ---------------------------------------------------------------- filters

struct FilterCase {
    // The filter under test; it gets the field's whole text after the change and answers whether
    // the change may stay.
    BOOL (*accepts)(const NSString &);
    const char *name;
    const char *text;
    bool accepted;
};

// k32 is the longest login or user name the filters take; k33, one letter more, is refused by
// both.
const std::string k32 = std::string(32, 'a');
const std::string k33 = std::string(33, 'a');

TEST(CloudInputRules, FiltersTakeBackWhatTheirInputRefuses)
{
    // The arithmetic sets the lengths: "ab@" has 3 characters, 25 "c", and ".com" has 4, which
    // gives 32. With 26 "c" the address has 33.
    const std::string email32 = "ab@" + std::string(25, 'c') + ".com";
    const std::string email33 = "ab@" + std::string(26, 'c') + ".com";
    // The table holds the boundaries. Login names and e-mails both reject a leading "@" and a
    // second "@". A leading dot passes a login name but fails an e-mail. A "|" is refused only as
    // the first character. The new-password filter has no length bound. The old password and the
    // confirmation stop at 20, and only the confirmation takes a space.
    const FilterCase cases[] = {
        {AcceptsLoginName, "login empty", "", true},
        {AcceptsLoginName, "login 32", k32.c_str(), true},
        {AcceptsLoginName, "login 33", k33.c_str(), false},
        {AcceptsLoginName, "login leading dot", ".ab", true},
        {AcceptsLoginName, "login leading @", "@ab", false},
        {AcceptsLoginName, "login leading |", "|ab", false},
        {AcceptsLoginName, "login | later", "a|b", true},
        {AcceptsLoginName, "login second @", "a@b@c", false},
        {AcceptsLoginName, "login space", "a b", false},
        {AcceptsLoginName, "login beyond ASCII", "caf\xc3\xa9", false},
        {AcceptsOldPassword, "old password 20", "abcdefghij!@#$%^&*_-", true},
        {AcceptsOldPassword, "old password 21", "abcdefghij!@#$%^&*_-.", false},
        {AcceptsOldPassword, "old password empty", "", true},
        {AcceptsOldPassword, "old password space", "abc def", false},
        {AcceptsEmail, "email 32", email32.c_str(), true},
        {AcceptsEmail, "email 33", email33.c_str(), false},
        {AcceptsEmail, "email leading @", "@a", false},
        {AcceptsEmail, "email leading dot", ".a", false},
        {AcceptsEmail, "email second @", "ab@c@d", false},
        {AcceptsEmail, "email | later", "a|b@c.de", true},
        {AcceptsEmail, "email mark before @", "a.@b", false},
        {AcceptsEmail, "email mark after @", "ab@.c", false},
        {AcceptsEmail, "email @ last", "ab@", true},
        {AcceptsEmail, "email space", "ab@c.de ", false},
        {AcceptsUserName, "user 32", k32.c_str(), true},
        {AcceptsUserName, "user 33", k33.c_str(), false},
        {AcceptsUserName, "user marks", ".-_a", true},
        {AcceptsUserName, "user @", "a@b", false},
        {AcceptsNewPassword, "new password long", "abcdefghijklmnopqrstuvwxyz", true},
        {AcceptsNewPassword, "new password space", "abc def", false},
        {AcceptsConfirmation, "confirmation 20", "abcdefghijklmnopq rs", true},
        {AcceptsConfirmation, "confirmation 21", "abcdefghijklmnopqrstu", false},
    };
    // Each C string becomes an NSString, and the filter's BOOL is compared with the row's
    // expectation.
    for (const auto &c : cases) EXPECT_EQ(c.accepts(NSString(c.text)), c.accepted ? YES : NO) << c.name;
}

TEST(CloudInputRules, EmailFormatTest)
{
    const struct {
        const char *text;
        bool passes;
    } cases[] = {
        {"ab@c.de", true},       {"ab@c.d", false},     {"ab@c.d1", false}, {"a.b@cde", false},
        {"a@b", false},          {"ab@c.de ", false},   {"@bc.de", false},  {"ab@c.de.fg", true},
        {"ab@c.de|", false},     {"ab@cd.", false},     {"1@2.ab", true},   {"ab.c@d.ef", true},
    };
    for (const auto &c : cases) EXPECT_EQ(EmailFormatPasses(NSString(c.text)), c.passes ? YES : NO) << c.text;
}

// ---------------------------------------------------------------- check runs

Inputs NewAccount(const char *email, const char *user, const char *password, const char *confirmation, BOOL terms)
{
    // Only the field texts are set. The kept texts stay as Inputs makes them, and RunChecks
    // measures each field against them.
    Inputs in;
    in.existingAccount = NO;
    in.email.field = email;
    in.userName.field = user;
    in.newPassword.field = password;
    in.confirmation.field = confirmation;
    in.termsChecked = terms;
    return in;
}

// The first failing check gives the key. The order is e-mail empty, e-mail format, user name,
// password empty, password too short, password too long, confirmation, then terms. With everything
// empty the key is still kErrEmailEmpty. A 5-letter password that its confirmation matches still
// fails as too short.
TEST(CloudInputRules, FirstFailingKeyOfACheckRun)
{
    const struct {
        const char *name;
        Inputs in;
        bool ready;
        const char *key;
    } cases[] = {
        {"all good", NewAccount("ab@c.de", "bob", "secret1", "secret1", YES), true, nullptr},
        {"e-mail empty first", NewAccount("", "", "", "", NO), false, kErrEmailEmpty},
        {"e-mail format before password", NewAccount("ab@c.d", "bob", "", "", YES), false, kErrEmailFormat},
        {"user name empty", NewAccount("ab@c.de", "", "secret1", "secret1", YES), false, kErrUsernameEmpty},
        {"password empty", NewAccount("ab@c.de", "bob", "", "", YES), false, kErrPasswordEmpty},
        {"password 5: its own key, not the confirmation's",
         NewAccount("ab@c.de", "bob", "abcde", "abcde", YES), false, kErrPasswordTooShort},
        {"password 21 can be typed and fails",
         NewAccount("ab@c.de", "bob", "abcdefghijklmnopqrstu", "", YES), false, kErrPasswordTooLong},
        {"confirmation differs in case", NewAccount("ab@c.de", "bob", "secret1", "Secret1", YES), false,
         kErrPasswordInconsistent},
        {"terms unchecked", NewAccount("ab@c.de", "bob", "secret1", "secret1", NO), false, kErrTermsNotChecked},
    };
    // Each row is taken by value because RunChecks writes back into the Inputs it gets, as the
    // kept-text test below shows, and the table itself is const.
    for (auto c : cases) {
        RunResult r = RunChecks(c.in);
        EXPECT_EQ(r.ready, c.ready ? YES : NO) << c.name;
        EXPECT_EQ(S(r.firstKey), c.key ? c.key : "<nil>") << c.name;
    }

    // Default Inputs take the existing-account checks. An empty login name gives kErrAccountEmpty
    // before the password is looked at. Once a name is given, an old password of 5 characters is
    // too short, and 6 is enough.
    Inputs existing;
    existing.loginName.field = "";
    existing.oldPassword.field = "abcde";
    RunResult r = RunChecks(existing);
    EXPECT_FALSE(r.ready);
    EXPECT_EQ(S(r.firstKey), kErrAccountEmpty);
    existing.loginName.field = "bob@c.de";
    r = RunChecks(existing);
    EXPECT_FALSE(r.ready);
    EXPECT_EQ(S(r.firstKey), kErrPasswordTooShort);
    existing.oldPassword.field = "abcdef";
    EXPECT_TRUE(RunChecks(existing).ready);
}

TEST(CloudInputRules, RejectedChangesPutTheKeptTextBack)
{
    // A 33rd character and a second "@" are taken back; the field keeps 32.
    Inputs in;
    // The kept text is the last text the filter accepted; the field holds what was just typed.
    in.loginName.kept = NSString(k32.c_str());
    in.loginName.field = NSString(k33.c_str());
    in.oldPassword.field = "secret1";
    // The 33-character field fails the login filter, so RunChecks puts the 32-character kept text
    // back.
    RunChecks(in);
    EXPECT_EQ(S(in.loginName.field), k32);
    // A second "@" is refused in the same way. The kept text stays as it was.
    in.loginName.kept = "a@b";
    in.loginName.field = "a@b@";
    RunChecks(in);
    EXPECT_EQ(S(in.loginName.field), "a@b");
    EXPECT_EQ(S(in.loginName.kept), "a@b");
    // The password kept for the existing account is the one a later switch
    // to the new account starts from: the two password fields share it.
    EXPECT_EQ(S(in.newPassword.kept), "secret1");
}

TEST(CloudInputRules, EmailIsValidOnlyWhenTheKeptTextIsToo)
{
    // A valid address with a space typed at its end: the field keeps the
    // valid address, Next is not ready until the next change.
    Inputs in = NewAccount("ab@c.de ", "bob", "secret1", "secret1", YES);
    // The kept text is the valid address without the trailing space.
    in.email.kept = "ab@c.de";
    RunResult r = RunChecks(in);
    EXPECT_EQ(S(in.email.field), "ab@c.de");
    EXPECT_FALSE(r.ready);
    EXPECT_EQ(S(r.firstKey), kErrEmailFormat);

    // A change that passes the format test but is refused by the filter
    // (a mark right after the "@"): the kept text "ab@c.d" fails the test,
    // so the e-mail is not valid although the typed text would pass it.
    in = NewAccount("ab@-c.de", "bob", "secret1", "secret1", YES);
    in.email.kept = "ab@c.d";
    // This shows that the typed text alone would pass the format test. The failure that follows
    // comes only from the kept text.
    ASSERT_TRUE(EmailFormatPasses("ab@-c.de"));
    r = RunChecks(in);
    EXPECT_EQ(S(in.email.field), "ab@c.d");
    EXPECT_FALSE(r.ready);
    EXPECT_EQ(S(r.firstKey), kErrEmailFormat);

    // A text pasted into the empty field and refused leaves it empty.
    in = NewAccount("-ab@c.de", "bob", "secret1", "secret1", YES);
    // An empty kept text means a refused paste leaves nothing, so the empty-e-mail key comes
    // before the format key.
    in.email.kept = "";
    r = RunChecks(in);
    EXPECT_EQ(S(in.email.field), "");
    EXPECT_EQ(S(r.firstKey), kErrEmailEmpty);
}

// ---------------------------------------------------------------- status tables

TEST(CloudStatusTables, NewAndExistingAccount)
{
    const char *kNextMerivane = "NextMerivane";
    const char *kServer = "QVIpcCloudLoginViewMsge_MerivaneServerError";
    const char *kAccount = "QVIpcCloudLoginViewMsg_AccountError";
    // Each status maps to a message for both pages. The new-account page always leaves Next ready.
    // On the existing-account page only 1002 leaves it not ready. Status 1006 reads as NextVerify
    // there but as NextMerivane on the new-account page. Statuses outside the table's named ones,
    // such as -2 or 3000, fall to the server-error message.
    const struct {
        std::int32_t status;
        const char *newMessage;
        const char *existingMessage;
        bool existingReady;
    } cases[] = {
        {0, kNextMerivane, kNextMerivane, true},
        {1006, kNextMerivane, "NextVerify", true},
        {1002, kAccount, "QVIpcCloudLoginViewMsg_AccountNotExist", false},
        {1003, kAccount, kAccount, true},
        {1004, kAccount, kAccount, true},
        {1008, "QVIpcCloudLoginViewMsg_UsernameExisted", kAccount, true},
        {1009, "QVIpcCloudLoginViewMsg_EmailExisted", kAccount, true},
        {1, kServer, kServer, true},
        {1001, kServer, kServer, true},
        {1005, kServer, kServer, true},
        {1007, kServer, kServer, true},
        {2001, kServer, kServer, true},
        {2002, kServer, kServer, true},
        {-2, kServer, kServer, true},
        {3000, kServer, kServer, true},
    };
    // Both outcome functions are asked about the same status, so one row checks the two pages side
    // by side.
    for (const auto &c : cases) {
        Outcome n = OutcomeOfNewAccount(c.status);
        Outcome e = OutcomeOfExistingAccount(c.status);
        EXPECT_STREQ(n.message, c.newMessage) << c.status;
        EXPECT_TRUE(n.nextReady) << c.status;
        EXPECT_STREQ(e.message, c.existingMessage) << c.status;
        EXPECT_EQ(e.nextReady, c.existingReady ? YES : NO) << c.status;
    }
    // The registering page has its own reading of the statuses. 1009, the e-mail-taken message on
    // the new-account page, is a server error here. 1006 means the camera is bound already.
    const struct {
        std::int32_t status;
        RegisteringOutcome outcome;
    } registering[] = {
        {0, RegisteringOutcome::Success},          {1002, RegisteringOutcome::AccountError},
        {1003, RegisteringOutcome::AccountError},  {1004, RegisteringOutcome::AccountError},
        {1008, RegisteringOutcome::AccountError},  {1006, RegisteringOutcome::BindedAlready},
        {1, RegisteringOutcome::ServerError},      {1001, RegisteringOutcome::ServerError},
        {1009, RegisteringOutcome::ServerError},   {2002, RegisteringOutcome::ServerError},
    };
    for (const auto &c : registering) EXPECT_EQ(OutcomeOfRegistering(c.status), c.outcome) << c.status;
}

TEST(CloudCommands, TextsAreJoinedNotFormatted)
{
    // The values carry "%@", "%n" and "%s". They must come out as they went in, which shows the
    // text is joined, not formatted. REGISTER ends with an empty line, while BIND ends after its
    // last value.
    EXPECT_EQ(S(RegisterText("bob", "ab@c.de", "s%@cret")),
              "REGISTER\nUSERNAME:bob\nACCOUNT:ab@c.de\nPASSWORD:s%@cret\n\n");
    EXPECT_EQ(S(BindText("ab@c.de", "%n%s", "Caf\xc3\xa9 \xe7\x8c\xab")),
              "BIND\nUSERNAME:ab@c.de\nPASSWORD:%n%s\nDEVICENAME:Caf\xc3\xa9 \xe7\x8c\xab\n");
    // The NUL string is built from a u16string with an explicit length of 6. This keeps the NUL
    // inside the text; a C string would end at it.
    const NSString ok = "Porch", cr = "Por\rch", lf = "Por\nch", nil;
    NSString nul(std::u16string(u"Po\0rch", 6));
    EXPECT_TRUE(FitForCommand({&ok, &ok}));
    // Each bad value is paired with a good one, so a refusal can only come from the bad value.
    for (const NSString *bad : std::initializer_list<const NSString *>{&cr, &lf, &nul, &nil}) EXPECT_FALSE(FitForCommand({&ok, bad}));
}

TEST(CloudCommands, ACommandThatCannotBeSentIsReportedAtOnce)
{
    // Beyond the client's payload limit: nothing leaves, no wait.
    auto kesl = QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>());
    // The password alone fills kMaxPayload. The BIND header and the other fields push the payload
    // past the limit.
    const NSString huge(std::string(QVKesl::kMaxPayload, 'p').c_str());
    const auto t0 = std::chrono::steady_clock::now();
    // No wait is passed, so the default command wait applies if anything were sent. The refusal
    // comes back as kNoAnswer.
    EXPECT_EQ(RunExistingAccount(*kesl, "127.0.0.1", "bob", huge, "Porch"), kNoAnswer);
    // A command that waited would end only by the 20 s wait for its answer;
    // half of it tells the two apart, and only a stall of 10 s could break it.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kCommandWait / 2);
}

} // namespace
