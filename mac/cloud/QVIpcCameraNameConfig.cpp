/*
 * Renames a camera that was found earlier, in four steps. setCameraName first runs a search pass
 * that refreshes the stored record's address and name, then a login when both credentials are set,
 * then the rename request, then a second search that picks up the name the camera now reports. The
 * login's answer is not read; replies from the camera's address are dropped until a silent wait or
 * kLoginLimit. A rename succeeds when the camera answers with ReplyInfo 0 or, failing that, when
 * the refreshed record already shows the requested name.
 */
#include "mac/cloud/QVIpcCameraNameConfig.h"

#include <algorithm>

#include "mac/cloud/QVIpcCameraExistanceTool.h"

QVIpcCameraNameConfig::QVIpcCameraNameConfig() = default;

QVIpcCameraNameConfig::QVIpcCameraNameConfig(std::shared_ptr<QVKesl> kesl, QVKeslDeviceInfoRef deviceInfo)
    : QVIpcCameraNameConfig()
{
    _kesl = std::move(kesl);
    _deviceInfo = std::move(deviceInfo);
}

QVIpcCameraNameConfig::~QVIpcCameraNameConfig() = default;

BOOL QVIpcCameraNameConfig::setCameraName(const NSString &name)
{
    _sendSearch();
    _sendLogin();
    const BOOL accepted = _sendCameraName(name);
    _sendSearch();
    if (accepted) return YES;
    // For example, if the rename answer is lost but the second search reports the new name, the
    // result is still YES.
    return _deviceInfo && !name.isNil() && name.isEqualToString(_deviceInfo->deviceName());
}

void QVIpcCameraNameConfig::_sendSearch()
{
    if (!_kesl || !_deviceInfo) return;
    const NSString mac = _deviceInfo->deviceMac();
    qvipc::SearchPass(*_kesl, kSearchLimit, kSearchWaitMs, [&](const QVKeslDeviceInfoRef &answer) {
        // The MAC texts are compared exactly as they are stored, without comparisonFormOfMac, and
        // when several answers match, the last one overwrites the record.
        if (!answer->deviceMac().isEqualToString(mac)) return;
        _deviceInfo->setDeviceIp(answer->deviceIp());
        _deviceInfo->setDeviceName(answer->deviceName());
    });
}

void QVIpcCameraNameConfig::_sendLogin()
{
    if (!_kesl || !_deviceInfo || _username.isNil() || _password.isNil()) return;
    if (qvipc::HasLineBreakOrNul(_username) || qvipc::HasLineBreakOrNul(_password)) return;
    const NSString ip = _deviceInfo->deviceIp();
    const NSString text = _username.stringByAppendingString("\r").stringByAppendingString(_password);
    // There is no wait when the send fails or is refused, as with an empty address or a text over
    // the payload limit.
    if (!qvipc::SendText(*_kesl, ip, text, qvipc::kTypeConfig, qvipc::kSubLogin)) return;
    const auto deadline = qvipc::Clock::now() + kLoginLimit;
    for (;;) {
        const std::int64_t left = qvipc::MillisecondsLeft(deadline);
        // Each reply is dropped unread, and any non-null reply restarts the wait.
        if (left == 0 || !_kesl->getResponceAndDecryptFromIpTimeout(ip, std::min(kLoginWaitMs, left))) break;
    }
}

BOOL QVIpcCameraNameConfig::_sendCameraName(const NSString &name)
{
    if (!_kesl || !_deviceInfo || name.isNil()) return NO;
    // The check is on the NSString length, so at most kNameLimit - 1 characters are allowed.
    if (name.length() >= kNameLimit) return NO;
    // The camera reads its name up to the first NUL; a line break would end
    // up in every later search answer, whose fields it separates.
    if (qvipc::HasLineBreakOrNul(name)) return NO;
    const NSString ip = _deviceInfo->deviceIp();
    if (!qvipc::SendText(*_kesl, ip, NSString("dev_name ").stringByAppendingString(name), qvipc::kTypeRename,
                         qvipc::kSubRename))
        return NO;
    // Datagrams from other senders or answers to other requests are skipped until kRenameWait
    // passes.
    auto answer = qvipc::WaitForAnswer(*_kesl, ip, qvipc::kTypeRename, qvipc::kSubRename,
                                       qvipc::Clock::now() + kRenameWait);
    return answer && qvipc::ReplyInfoOf(answer) == 0;
}
