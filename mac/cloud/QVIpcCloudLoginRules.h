// The cloud account page's input rules: what each of its six inputs accepts
// (a rejected change puts the input's kept text back), when each is valid,
// which error key a failure sets, and the check run that decides whether
// Next is ready. Pure functions over texts, so that the page and the tests
// share them; characters and lengths are UTF-16 units, a letter is A-Z or
// a-z and a digit 0-9 (nothing else counts as either).
#pragma once

#include "mac/platform/NSString.h"

namespace qvcloud {

// Error keys of the rules (localisation keys of the error tip).
inline constexpr char kErrAccountEmpty[] = "MerivaneInputError_AccountEmpty";
inline constexpr char kErrPasswordTooShort[] = "MerivaneInputError_PasswordTooShort";
inline constexpr char kErrEmailEmpty[] = "MerivaneInputError_EmailEmpty";
inline constexpr char kErrEmailFormat[] = "MerivaneInputError_EmailFormatError";
inline constexpr char kErrUsernameEmpty[] = "MerivaneInputError_UsernameEmpty";
inline constexpr char kErrPasswordEmpty[] = "MerivaneInputError_PasswordEmpty";
inline constexpr char kErrPasswordTooLong[] = "MerivaneInputError_PasswordTooLong";
inline constexpr char kErrPasswordInconsistent[] = "MerivaneInputError_PasswordInconsistent";
inline constexpr char kErrTermsNotChecked[] = "MerivaneInputError_TermsNotChecked";

// What each input accepts as its new text.
BOOL AcceptsLoginName(const NSString &text);
BOOL AcceptsOldPassword(const NSString &text);
BOOL AcceptsEmail(const NSString &text);
BOOL AcceptsUserName(const NSString &text);
BOOL AcceptsNewPassword(const NSString &text);
BOOL AcceptsConfirmation(const NSString &text);

// The e-mail format test (at least 4 characters, an "@" after the first
// character, a last character that is a letter, digit or space, a "." after
// the "@" that is not last, and after the last "." two or more letters).
BOOL EmailFormatPasses(const NSString &text);

// The first failing rule's key of one check run: the first key set stays.
class FirstKey {
public:
    void set(const char *key)
    {
        if (key_.isNil()) key_ = NSString(key);
    }
    void clear() { key_ = NSString(); }
    const NSString &key() const { return key_; }

private:
    NSString key_;
};

// One input as a check sees it: the field's text (the rule may put the kept
// text back into it) and its kept text.
struct Input {
    NSString field;
    NSString kept;
};

// The filter common to the six inputs: an acceptable text becomes the kept
// text; otherwise the field gets the kept text back. Answers the text as
// typed (before the filter).
NSString Filter(Input &input, BOOL (*accepts)(const NSString &));

// The single rules: filter, then the validity test; a failure sets its key.
BOOL CheckLoginName(Input &loginName, FirstKey &first);
BOOL CheckOldPassword(Input &password, FirstKey &first);
// Valid only when the field is not empty and both the typed text and the
// kept text (the one that will be sent) pass the format test.
BOOL CheckEmail(Input &email, FirstKey &first);
BOOL CheckUserName(Input &userName, FirstKey &first);
BOOL CheckNewPassword(Input &password, FirstKey &first);
// password: the kept new password.
BOOL CheckConfirmation(Input &confirmation, const NSString &password, FirstKey &first);
BOOL CheckTerms(BOOL checked, FirstKey &first);

// Every input of the page, for a whole check run. The two password fields
// share one kept text: oldPassword.kept and newPassword.kept are kept equal
// by the page, which runs the rules of one choice at a time.
struct Inputs {
    BOOL existingAccount = YES;
    Input loginName, oldPassword;
    Input email, userName, newPassword, confirmation;
    BOOL termsChecked = NO;
};

struct RunResult {
    BOOL ready = NO;
    NSString firstKey; // nil when every rule passed
};

// The check run: the existing account's two rules, or the new account's
// five, all of them always, in their order.
RunResult RunChecks(Inputs &inputs);

} // namespace qvcloud
