/*
 * Applies the camera device name rule to each new editor text and keeps the last text that passed,
 * together with whether it is non-empty. setLastLegalString sends type 1 texts through the same
 * check, so the stored text and its complete flag always agree.
 */
#include "mac/cloud/QVIpcStringExaminer.h"

namespace {

bool IsNameUnit(unichar c)
{
    return c == u' ' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'-' || c == u'_' || c == u'\'' || c == u'@';
}

} // namespace

QVIpcStringExaminer::QVIpcStringExaminer() = default;

QVIpcStringExaminer::QVIpcStringExaminer(NSInteger type) : QVIpcStringExaminer()
{
    type_ = type == kTypeDeviceName ? kTypeDeviceName : kTypeNone;
}

BOOL QVIpcStringExaminer::isLegalDeviceName(const NSString &string)
{
    std::u16string_view units = string.characters();
    if (units.size() > kDeviceNameMaxLength) return NO;
    // Only the first unit is checked for a blank, so a trailing blank passes: "Porch " is legal, "
    // Porch" is not.
    if (!units.empty() && units.front() == u' ') return NO;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!IsNameUnit(units[i])) return NO;
        // Each blank is compared with the unit after it, so "a  b" fails while a lone blank at the
        // end still passes.
        if (units[i] == u' ' && i + 1 < units.size() && units[i + 1] == u' ') return NO;
    }
    return YES;
}

BOOL QVIpcStringExaminer::isNewStringLegal(const NSString &string)
{
    if (type_ != kTypeDeviceName || !isLegalDeviceName(string)) return NO;
    // A nil text passes as the empty one; keep a text, never nil.
    lastLegalString_ = string.isNil() ? NSString::string() : string;
    isStringComplete_ = lastLegalString_.length() > 0;
    return YES;
}

BOOL QVIpcStringExaminer::isStringComplete() const
{
    return type_ == kTypeDeviceName && isStringComplete_;
}

void QVIpcStringExaminer::setLastLegalString(const NSString &string)
{
    if (type_ == kTypeDeviceName) {
        isNewStringLegal(string);
        return;
    }
    lastLegalString_ = string;
}
