// The cloud account work: command texts, exchanges, finding the camera again
// and the status tables.
#include "mac/cloud/QVIpcCloudAccountSteps.h"

#include <cstring>

#include "mac/cloud/QVIpcCameraExistanceTool.h"

namespace qvcloud {

namespace {

// The texts are joined piece by piece: a typed value is never a format.
NSString Join(std::initializer_list<NSString> parts)
{
    // Starts from an empty string and adds each part in order; a nil part adds nothing, so a nil
    // value leaves its field empty instead of breaking the join.
    NSString out = NSString::string();
    for (const NSString &p : parts) out = out.stringByAppendingString(p.isNil() ? NSString::string() : p);
    return out;
}

// The status that the reply parser put into the answer's "Merivane" record;
// false when the answer has no such record.
bool StatusOfAnswer(const QVKeslDeviceInfoRef &answer, std::int32_t &status)
{
    // A missing answer, a missing record, no data, or data shorter than four bytes all count as no
    // status.
    if (!answer) return false;
    auto record = answer->getExtInfoWithName(kQVExtInfoMerivane);
    if (!record || !record->cInfoData() || record->cInfoDataLen() < sizeof(std::int32_t)) return false;
    // The status is the first four bytes of the record's data, copied rather than cast so that
    // data at any alignment can be read.
    std::memcpy(&status, record->cInfoData(), sizeof status);
    return true;
}

} // namespace

NSString RegisterText(const NSString &userName, const NSString &email, const NSString &password)
{
    return Join({"REGISTER\nUSERNAME:", userName, "\nACCOUNT:", email, "\nPASSWORD:", password, "\n\n"});
}

NSString BindText(const NSString &userName, const NSString &password, const NSString &deviceName)
{
    return Join({"BIND\nUSERNAME:", userName, "\nPASSWORD:", password, "\nDEVICENAME:", deviceName, "\n"});
}

BOOL FitForCommand(std::initializer_list<const NSString *> values)
{
    // A null pointer is unfit as well as a nil value or one with CR, LF or NUL; the first unfit
    // value ends the test.
    for (const NSString *v : values)
        if (!v || v->isNil() || qvipc::HasLineBreakOrNul(*v)) return NO;
    return YES;
}

std::int32_t RunCommand(QVKesl &kesl, const NSString &ip, const NSString &text, std::chrono::milliseconds wait)
{
    // The deadline is taken before the send and every wait gets the same one, so datagrams dropped
    // in the loop all come out of one budget rather than each restarting it.
    const auto deadline = qvipc::Clock::now() + wait;
    if (!qvipc::SendText(kesl, ip, text, qvipc::kTypeConfig, qvipc::kSubCloud)) return kNoAnswer;
    for (;;) {
        QVKeslDeviceInfoRef answer = qvipc::WaitForAnswer(kesl, ip, qvipc::kTypeConfig, qvipc::kSubCloud, deadline);
        // A nil answer (the deadline passed or the receive failed) ends the command with
        // kNoAnswer.
        if (!answer) return kNoAnswer;
        std::int32_t status = kNoAnswer;
        if (StatusOfAnswer(answer, status)) return status;
        // A cloud answer that the parser could not read (its payload did not
        // decrypt): not this command's answer; wait on.
    }
}

std::int32_t RunNewAccount(QVKesl &kesl, const NSString &ip, const NSString &userName, const NSString &email,
                           const NSString &password, const NSString &deviceName, std::chrono::milliseconds wait)
{
    // All four values are tested before REGISTER, so an unfit value sends nothing at all.
    if (!FitForCommand({&userName, &email, &password, &deviceName})) return kNoAnswer;
    const std::int32_t registered = RunCommand(kesl, ip, RegisterText(userName, email, password), wait);
    // A failed REGISTER's status is passed on unchanged and BIND is not sent; for example, 1008
    // from REGISTER reaches OutcomeOfNewAccount as 1008.
    if (registered != 0) return registered;
    // BIND carries the e-mail address in its user-name field and gets a full wait of its own.
    return RunCommand(kesl, ip, BindText(email, password, deviceName), wait);
}

std::int32_t RunExistingAccount(QVKesl &kesl, const NSString &ip, const NSString &loginName,
                                const NSString &password, const NSString &deviceName, std::chrono::milliseconds wait)
{
    if (!FitForCommand({&loginName, &password, &deviceName})) return kNoAnswer;
    // Only BIND is sent, with the login name in its user-name field; no REGISTER.
    return RunCommand(kesl, ip, BindText(loginName, password, deviceName), wait);
}

BOOL FindCameraAgain(const std::shared_ptr<QVKesl> &kesl, const NSString &webAccount, const NSString &webPassword,
                     const QVKeslDeviceInfoRef &deviceInfo, NSString &targetIP)
{
    // No client or no record gives NO before any search; the record and targetIP are written only
    // after a fresh answer is found, so on failure both keep their old values.
    if (!kesl || !deviceInfo) return NO;
    auto tool = QVIpcCameraExistanceTool::initWithKesl(kesl);
    if (!tool) return NO;
    tool->setUsernamePassword(webAccount, webPassword);
    QVKeslDeviceInfoRef fresh = tool->deviceInfoWithMacAddress(deviceInfo->deviceMac());
    if (!fresh) return NO;
    deviceInfo->setDeviceIp(fresh->deviceIp());
    deviceInfo->setDeviceWebPort(fresh->deviceWebPort());
    deviceInfo->setDeviceName(fresh->deviceName());
    targetIP = fresh->deviceIp();
    // The bound mark is added only when the fresh answer carries one; otherwise that mark in the
    // record is left as it was.
    if (auto bound = fresh->getExtInfoWithName(kQVExtInfoIsMerivaneBinded)) deviceInfo->addExtInfo(bound);
    return YES;
}

Outcome OutcomeOfNewAccount(std::int32_t status)
{
    // Every status in this table leaves Next ready. Both 0 and 1006 go on to the next page, and
    // any status not listed, kNoAnswer (1) included, gives the server-error message.
    switch (status) {
    case 0:
    case 1006:
        return {YES, "NextMerivane"};
    case 1002:
    case 1003:
    case 1004:
        return {YES, "QVIpcCloudLoginViewMsg_AccountError"};
    case 1008:
        return {YES, "QVIpcCloudLoginViewMsg_UsernameExisted"};
    case 1009:
        return {YES, "QVIpcCloudLoginViewMsg_EmailExisted"};
    default:
        return {YES, "QVIpcCloudLoginViewMsge_MerivaneServerError"};
    }
}

Outcome OutcomeOfExistingAccount(std::int32_t status)
{
    // Here 1006 leads to the verify step instead, and 1002 is the only status that leaves Next not
    // ready.
    switch (status) {
    case 0:
        return {YES, "NextMerivane"};
    case 1006:
        return {YES, "NextVerify"};
    case 1002:
        return {NO, "QVIpcCloudLoginViewMsg_AccountNotExist"};
    case 1003:
    case 1004:
    case 1008:
    case 1009:
        return {YES, "QVIpcCloudLoginViewMsg_AccountError"};
    default:
        return {YES, "QVIpcCloudLoginViewMsge_MerivaneServerError"};
    }
}

RegisteringOutcome OutcomeOfRegistering(std::int32_t status)
{
    // 1009 is not listed, so it falls to ServerError along with kNoAnswer and any other status.
    switch (status) {
    case 0:
        return RegisteringOutcome::Success;
    case 1002:
    case 1003:
    case 1004:
    case 1008:
        return RegisteringOutcome::AccountError;
    case 1006:
        return RegisteringOutcome::BindedAlready;
    default:
        return RegisteringOutcome::ServerError;
    }
}

} // namespace qvcloud
