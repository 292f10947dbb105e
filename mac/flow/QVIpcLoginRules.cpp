// The login page's rules without views, and the wait for one camera answer.
#include "mac/flow/QVIpcLoginRules.h"

#include <cstring>
#include <string>
#include <vector>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "settings/settings.h"

namespace {

bool IsAsciiLetter(unichar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(unichar c) { return c >= u'0' && c <= u'9'; }

// A user name of the rules' alphabet: a letter, then letters and digits.
bool UserNameCharactersValid(const NSString &name)
{
    const std::u16string_view units = name.characters();
    if (units.empty() || !IsAsciiLetter(units.front())) return false;
    for (unichar c : units)
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) return false;
    return true;
}

} // namespace

NSString QVIpcDefaultCredential()
{
    const std::optional<std::string> credential = corvex::Settings::Get().DefaultCredential();
    return NSString::stringWithUTF8(credential.value_or(std::string()));
}

NSString QVIpcJoinWithCarriageReturn(const NSString &first, const NSString &second)
{
    return NSString::string().stringByAppendingString(first).stringByAppendingString("\r").stringByAppendingString(
        second);
}

QVIpcCredentialVerdict QVIpcApplyCredentialRules(const QVIpcCredentialState &in)
{
    QVIpcCredentialVerdict out;
    QVIpcCredentialState &s = out.state;
    s = in;
    if (s.lastUserName.isNil()) s.lastUserName = NSString::string();
    if (s.lastPassword.isNil()) s.lastPassword = NSString::string();
    BOOL ok = YES;

    // User name, first pass: the first character and the length.
    const NSString name = s.userName;
    if (name.length() == 0) {
        ok = NO;
    } else if (!IsAsciiLetter(name.characterAtIndex(0))) {
        ok = NO;
        s.lastUserName = NSString::string();
        s.userName = NSString::string();
    } else {
        if (name.length() == 1) s.lastUserName = name;
        if (name.length() > kQVLoginUserNameMax) {
            ok = NO;
            s.userName = s.lastUserName;
        }
    }

    // Password: its length, and no character that would split the request.
    const NSString password = s.password;
    if (password.length() == 0) {
        ok = NO;
        s.lastPassword = NSString::string();
    } else if (password.length() > kQVLoginPasswordMax || qvipc::HasLineBreakOrNul(password)) {
        s.password = s.lastPassword;
    } else {
        s.lastPassword = password;
    }

    // User name, second pass: every character of the field as it is now.
    if (s.userName.length() >= 2) {
        if (UserNameCharactersValid(s.userName))
            s.lastUserName = s.userName;
        else
            s.userName = s.lastUserName;
    }

    if (s.password.length() < kQVLoginPasswordMin) ok = NO;
    // What the fields hold after a set-back must itself pass: an emptied or
    // set-back field never leaves Next enabled on its own.
    if (s.userName.length() == 0 || !UserNameCharactersValid(s.userName)) ok = NO;
    out.ok = ok;
    return out;
}

QVIpcLoginReply QVIpcReadLoginReply(const QVKeslDeviceInfoRef &answer)
{
    QVIpcLoginReply reply;
    if (!answer) return reply;
    const QVKeslDeviceExtInfoRef record = answer->getExtInfoWithName(kQVExtInfoLoginReply);
    if (!record) return reply;
    reply.present = YES;
    std::uint32_t values[2] = {1, 1};
    // Two 32-bit values and the record's NUL; a shorter record refuses.
    if (record->cInfoData() && record->cInfoDataLen() >= sizeof values + 1)
        std::memcpy(values, record->cInfoData(), sizeof values);
    reply.accepted = values[0] == 0 && values[1] == 0;
    return reply;
}

QVIpcProbeFlags QVIpcProbeFlagsFor(const QVKeslDeviceInfoRef &answer, QVKeslStatus status)
{
    QVIpcProbeFlags flags; // timed out, not accepted
    if (!answer) return flags;
    if (status == QVKeslStatusMD5Error) {
        // The payload did not decrypt: the header's ReplyInfo decides.
        flags.timedOut = NO;
        flags.accepted = qvipc::ReplyInfoOf(answer) == 0;
        return flags;
    }
    if (status != QVKeslStatusSuccess) return flags;
    const QVIpcLoginReply reply = QVIpcReadLoginReply(answer);
    if (!reply.present) return flags;
    flags.timedOut = NO;
    flags.accepted = reply.accepted;
    return flags;
}

QVIpcReply QVIpcAwaitReply(QVKesl &kesl, const NSString &ip, int subType, std::chrono::milliseconds wait)
{
    const qvipc::Clock::time_point deadline = qvipc::Clock::now() + wait;
    QVIpcReply reply;
    for (;;) {
        reply.answer = qvipc::WaitForAnswer(kesl, ip, kQVKeslTypeConfig, subType, deadline);
        reply.status = kesl.status();
        if (reply.answer) return reply;
        if (reply.status == QVKeslStatusFailed || reply.status == QVKeslStatusInitFailed) return reply;
        // Silent to the deadline, or a datagram too short for a header (the
        // client reports it as no answer at once): wait on to the deadline.
        reply.status = QVKeslStatusNoResponce;
        if (qvipc::MillisecondsLeft(deadline) == 0) return reply;
    }
}

BOOL QVIpcSendText(QVKesl &kesl, const NSString &ip, int subType, const NSString &text)
{
    return qvipc::SendText(kesl, ip, text, kQVKeslTypeConfig, subType);
}

void QVIpcSendZeros(QVKesl &kesl, const NSString &ip, int subType, std::size_t count)
{
    const std::vector<std::uint8_t> zeros(count, 0);
    kesl.encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(ip, zeros.data(), zeros.size(),
                                                                         kQVKeslTypeConfig, subType);
}

QVIpcLoginRunVerdict QVIpcLoginRunVerdictFor(const QVIpcReply &last)
{
    switch (last.status) {
    case QVKeslStatusNoResponce:
        return QVIpcLoginRunVerdict::NoAnswer;
    case QVKeslStatusSuccess:
    case QVKeslStatusMD5Error:
        return qvipc::ReplyInfoOf(last.answer) == 0 ? QVIpcLoginRunVerdict::Accepted : QVIpcLoginRunVerdict::Refused;
    default:
        return QVIpcLoginRunVerdict::Refused;
    }
}
