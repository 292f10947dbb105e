// The cloud account page's input rules.
#include "mac/cloud/QVIpcCloudLoginRules.h"

#include <string_view>

namespace qvcloud {

namespace {

// Letters and digits are ASCII only, so an accented letter or a full-width digit is refused by
// every rule that uses these tests.
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetterOrDigit(char16_t c) { return IsLetter(c) || IsDigit(c); }
bool IsOneOf(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

// The password characters besides letters and digits.
constexpr std::u16string_view kPasswordMarks = u"_-.!@#$%^&*";

bool AllPasswordCharacters(std::u16string_view t)
{
    for (char16_t c : t)
        if (!IsLetterOrDigit(c) && !IsOneOf(c, kPasswordMarks)) return false;
    return true;
}

std::size_t CountOf(std::u16string_view t, char16_t c)
{
    std::size_t n = 0;
    for (char16_t x : t) n += x == c;
    return n;
}

// Letters, digits and the given marks only.
bool OnlyThese(std::u16string_view t, std::u16string_view marks)
{
    for (char16_t c : t)
        if (!IsLetterOrDigit(c) && !IsOneOf(c, marks)) return false;
    return true;
}

} // namespace

BOOL AcceptsLoginName(const NSString &text)
{
    std::u16string_view t = text.characters();
    // The empty text is accepted so that the field can be cleared; CheckLoginName then fails it as
    // empty.
    if (t.empty()) return YES;
    if (t.size() > 32) return NO;
    // The first character may be a letter, a digit, ".", "_" or "-", but not "@" or "|", although
    // both may come later: "@bob" is refused and "bob|x@y" is accepted.
    if (!IsLetterOrDigit(t[0]) && !IsOneOf(t[0], u"._-")) return NO;
    // One "@" at most, so "a@b@c" is refused as soon as the second "@" is typed.
    return OnlyThese(t, u"_.-@|") && CountOf(t, u'@') <= 1;
}

BOOL AcceptsOldPassword(const NSString &text)
{
    std::u16string_view t = text.characters();
    // At most 20 characters from the password set; the empty text passes, and the lower limit of 6
    // is left to CheckOldPassword.
    return t.size() <= 20 && AllPasswordCharacters(t);
}

BOOL AcceptsEmail(const NSString &text)
{
    std::u16string_view t = text.characters();
    if (t.empty()) return YES;
    if (t.size() > 32 || !IsLetterOrDigit(t[0])) return NO;
    if (!OnlyThese(t, u"_.-@|") || CountOf(t, u'@') > 1) return NO;
    // With one "@", it must follow a letter or digit and be followed by one, or be last so that
    // the address can still be typed: "ab@" and "ab@c" pass, while "ab.@c" and "ab@.c" are
    // refused.
    const std::size_t at = t.find(u'@');
    if (at == std::u16string_view::npos) return YES;
    if (at == 0 || !IsLetterOrDigit(t[at - 1])) return NO;
    return at + 1 >= t.size() || IsLetterOrDigit(t[at + 1]);
}

BOOL AcceptsUserName(const NSString &text)
{
    std::u16string_view t = text.characters();
    // The same limit of 32 as the login name, but without "@" or "|"; the empty text passes.
    return t.size() <= 32 && OnlyThese(t, u".-_");
}

// No length limit while typing: a 21st character is kept, and CheckNewPassword reports it as too
// long.
BOOL AcceptsNewPassword(const NSString &text) { return AllPasswordCharacters(text.characters()); }

// Any characters are accepted up to 20; whether they match the password is left to
// CheckConfirmation.
BOOL AcceptsConfirmation(const NSString &text) { return text.length() <= 20; }

BOOL EmailFormatPasses(const NSString &text)
{
    std::u16string_view t = text.characters();
    if (t.size() < 4) return NO;
    // The search starts at index 1, so an "@" in first place does not count.
    const std::size_t at = t.find(u'@', 1);
    if (at == std::u16string_view::npos) return NO;
    const char16_t last = t.back();
    if (!IsLetterOrDigit(last) && last != u' ') return NO;
    bool dotBeforeEnd = false;
    // The loop stops before the last character, so a dot only at the very end does not count:
    // "a@b." fails here.
    for (std::size_t i = at; i + 1 < t.size(); ++i)
        if (t[i] == u'.') dotBeforeEnd = true;
    if (!dotBeforeEnd) return NO;
    const std::size_t lastDot = t.rfind(u'.');
    const std::size_t firstAt = t.find(u'@');
    if (lastDot == std::u16string_view::npos || lastDot < firstAt) return NO;
    std::u16string_view tail = t.substr(lastDot + 1);
    if (tail.size() < 2) return NO;
    for (char16_t c : tail)
        if (!IsLetter(c)) return NO;
    return YES;
}

NSString Filter(Input &input, BOOL (*accepts)(const NSString &))
{
    // A nil field is read as the empty text, so the rule never sees nil.
    NSString typed = input.field.isNil() ? NSString::string() : input.field;
    if (accepts(typed))
        input.kept = typed;
    else
        input.field = input.kept.isNil() ? NSString::string() : input.kept;
    // Example: with kept "abc" and field "ab c" for the user name, the space is refused, the field
    // gets "abc" back, the kept text stays "abc", and "ab c" is answered.
    return typed;
}

BOOL CheckLoginName(Input &loginName, FirstKey &first)
{
    Filter(loginName, AcceptsLoginName);
    // Validity is judged on the kept text, so a refused keystroke cannot turn a valid name
    // invalid.
    if (loginName.kept.length() > 0) return YES;
    first.set(kErrAccountEmpty);
    return NO;
}

BOOL CheckOldPassword(Input &password, FirstKey &first)
{
    Filter(password, AcceptsOldPassword);
    if (password.kept.length() >= 6) return YES;
    first.set(kErrPasswordTooShort);
    return NO;
}

BOOL CheckEmail(Input &email, FirstKey &first)
{
    const NSString typed = Filter(email, AcceptsEmail);
    // After the filter, the field is empty only when the typed text was empty or the kept text it
    // was reset to is empty.
    if (email.field.length() == 0) {
        first.set(kErrEmailEmpty);
        return NO;
    }
    if (!EmailFormatPasses(typed) || !EmailFormatPasses(email.kept)) {
        first.set(kErrEmailFormat);
        return NO;
    }
    return YES;
}

BOOL CheckUserName(Input &userName, FirstKey &first)
{
    Filter(userName, AcceptsUserName);
    if (userName.kept.length() > 0) return YES;
    first.set(kErrUsernameEmpty);
    return NO;
}

BOOL CheckNewPassword(Input &password, FirstKey &first)
{
    Filter(password, AcceptsNewPassword);
    const NSUInteger n = password.kept.length();
    if (n >= 6 && n <= 20) return YES;
    // Example: 0 characters give PasswordEmpty, 3 give PasswordTooShort, and 21 give
    // PasswordTooLong.
    first.set(n == 0 ? kErrPasswordEmpty : n < 6 ? kErrPasswordTooShort : kErrPasswordTooLong);
    return NO;
}

BOOL CheckConfirmation(Input &confirmation, const NSString &password, FirstKey &first)
{
    Filter(confirmation, AcceptsConfirmation);
    // A password under 6 characters fails the confirmation with the inconsistency key, even when
    // both texts are equal.
    if (password.length() >= 6 && confirmation.kept.characters() == password.characters()) return YES;
    first.set(kErrPasswordInconsistent);
    return NO;
}

BOOL CheckTerms(BOOL checked, FirstKey &first)
{
    if (checked) return YES;
    first.set(kErrTermsNotChecked);
    return NO;
}

RunResult RunChecks(Inputs &in)
{
    FirstKey first;
    RunResult result;
    // Every rule of the choice runs even after one fails, so every field is filtered on every run.
    // FirstKey keeps the earliest failing rule's key in this order; for example, an empty e-mail
    // and a short password give EmailEmpty.
    if (in.existingAccount) {
        const BOOL name = CheckLoginName(in.loginName, first);
        const BOOL password = CheckOldPassword(in.oldPassword, first);
        // The old password's kept text is copied to the new one so that both hold one value.
        in.newPassword.kept = in.oldPassword.kept;
        result.ready = name && password;
    } else {
        const BOOL email = CheckEmail(in.email, first);
        const BOOL name = CheckUserName(in.userName, first);
        const BOOL password = CheckNewPassword(in.newPassword, first);
        // Copied after the password rule and before the confirmation rule, which compares against
        // the new kept text.
        in.oldPassword.kept = in.newPassword.kept;
        const BOOL confirmation = CheckConfirmation(in.confirmation, in.newPassword.kept, first);
        const BOOL terms = CheckTerms(in.termsChecked, first);
        result.ready = email && name && password && confirmation && terms;
    }
    result.firstKey = first.key();
    return result;
}

} // namespace qvcloud
