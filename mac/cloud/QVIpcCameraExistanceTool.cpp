#include "mac/cloud/QVIpcCameraExistanceTool.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <optional>
#include <string>

#include "mac/platform/SystemConfiguration.h"
#include "mac/uikit/ZovTools.h"

namespace qvipc {

namespace {

// The raw datagram of a record ("rawData" without the record's own NUL).
std::basic_string_view<std::uint8_t> RawBytes(const QVKeslDeviceInfoRef &info)
{
    auto raw = info ? info->getRawData() : nullptr;
    if (!raw || !raw->cInfoData() || raw->cInfoDataLen() == 0) return {};
    return {raw->cInfoData(), static_cast<std::size_t>(raw->cInfoDataLen() - 1)};
}

// The header of a reply from the camera to a request of this kind.
bool IsReplyHeader(std::basic_string_view<std::uint8_t> d, int type, int subType)
{
    return d.size() >= QVKesl::kHeaderSize && d[1] == type && d[2] == 2 && d[10] == subType;
}

std::optional<std::uint32_t> ParseIpv4(const NSString &ip)
{
    NSData ascii = ip.dataUsingEncoding(NSASCIIStringEncoding);
    if (ascii.isNil()) return std::nullopt;
    std::string text(ascii.view());
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

std::string SenderText(const QVKesl &kesl)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &kesl.server().sin_addr, text, sizeof text);
    return text;
}

} // namespace

std::vector<LocalSubnet> LocalSubnets()
{
    std::vector<LocalSubnet> out;
    for (const auto &a : corvex::macplat::ReadNetworkState().addresses)
        if (a.up && !a.loopback) out.push_back({a.address, a.mask});
    return out;
}

BOOL IsUnicastInSubnets(const NSString &ip, const std::vector<LocalSubnet> &subnets)
{
    auto parsed = ParseIpv4(ip);
    if (!parsed) return NO;
    const std::uint32_t a = *parsed;
    const std::uint32_t first = a >> 24;
    if (first == 0 || first == 127 || first >= 224) return NO;
    for (const LocalSubnet &s : subnets) {
        if (s.mask == 0 || (a & s.mask) != (s.address & s.mask) || a == s.address) continue;
        const std::uint32_t host = a & ~s.mask;
        // /31 and /32 have no network and broadcast addresses of their own.
        if (~s.mask > 1 && (host == 0 || host == ~s.mask)) continue;
        return YES;
    }
    return NO;
}

BOOL HasLineBreakOrNul(const NSString &text)
{
    for (unichar c : text.characters())
        if (c == u'\r' || c == u'\n' || c == 0) return YES;
    return NO;
}

std::int64_t MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return std::max<std::int64_t>(left, 0);
}

QVKeslDeviceInfoRef WaitForAnswer(QVKesl &kesl, const NSString &ip, int type, int subType,
                                  Clock::time_point deadline, bool strayEnds)
{
    for (;;) {
        const std::int64_t left = MillisecondsLeft(deadline);
        if (left == 0) {
            // Only other datagrams came: no answer.
            return nullptr;
        }
        QVKeslDeviceInfoRef info = kesl.getResponceAndDecryptFromIpTimeout(ip, left);
        if (!info) return nullptr; // silent, or the receive failed
        const QVKeslStatus status = kesl.status();
        if (strayEnds && status == QVKeslStatusIPNotMatch) return nullptr;
        if ((status == QVKeslStatusSuccess || status == QVKeslStatusMD5Error) &&
            IsReplyHeader(RawBytes(info), type, subType))
            return info;
        // Another sender, a short datagram, a reply to another request: not
        // this answer.
    }
}

int ReplyInfoOf(const QVKeslDeviceInfoRef &answer)
{
    auto d = RawBytes(answer);
    return d.size() >= QVKesl::kHeaderSize ? d[3] : -1;
}

BOOL IsUsableSearchAnswer(const QVKesl &kesl, const QVKeslDeviceInfoRef &answer,
                          const std::vector<LocalSubnet> &subnets)
{
    if (!answer || kesl.status() != QVKeslStatusSuccess) return NO;
    if (!IsReplyHeader(RawBytes(answer), kTypeConfig, kSubSearch)) return NO;
    NSString mac = QVIpcCameraExistanceTool::comparisonFormOfMac(answer->deviceMac());
    if (mac.isEqualToString("UNKNOWN") || mac.isEqualToString("FF-FF-FF-FF-FF-FF")) return NO;
    NSString ip = answer->deviceIp();
    if (!ip.isEqualToString(NSString::stringWithUTF8(SenderText(kesl)))) return NO;
    return IsUnicastInSubnets(ip, subnets);
}

void SearchPass(QVKesl &kesl, Clock::duration limit, std::int64_t waitMs,
                const std::function<void(const QVKeslDeviceInfoRef &answer)> &usable)
{
    const auto subnets = LocalSubnets();
    const auto deadline = Clock::now() + limit;
    kesl.sendSearchRequest();
    for (;;) {
        const std::int64_t left = MillisecondsLeft(deadline);
        if (left == 0) break;
        QVKeslDeviceInfoRef answer = kesl.getSearchResponceWithTimeout(std::min(waitMs, left));
        if (!answer) break; // a silent wait, or the receive failed
        if (IsUsableSearchAnswer(kesl, answer, subnets)) usable(answer);
    }
}

BOOL FitsPayload(const NSString &text)
{
    const NSData bytes = text.dataUsingEncoding(NSUTF8StringEncoding);
    return !bytes.isNil() && bytes.length() <= QVKesl::kMaxPayload;
}

BOOL SendText(QVKesl &kesl, const NSString &ip, const NSString &text, int type, int subType)
{
    // The client sends to the broadcast address when it has none: a login or
    // Wi-Fi settings would reach every host of the network.
    if (ip.isNil() || ip.length() == 0) return NO;
    if (!FitsPayload(text)) return NO;
    const NSData bytes = text.dataUsingEncoding(NSUTF8StringEncoding);
    kesl.encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(ip, bytes.bytes(), bytes.length(), type,
                                                                        subType);
    return kesl.status() == QVKeslStatusSuccess;
}

} // namespace qvipc

QVIpcCameraExistanceTool::QVIpcCameraExistanceTool() = default;

QVIpcCameraExistanceTool::QVIpcCameraExistanceTool(std::shared_ptr<QVKesl> kesl) : QVIpcCameraExistanceTool()
{
    setKesl(std::move(kesl));
}

QVIpcCameraExistanceTool::~QVIpcCameraExistanceTool() = default;

void QVIpcCameraExistanceTool::setKesl(std::shared_ptr<QVKesl> kesl)
{
    if (kesl) _kesl = std::move(kesl);
}

void QVIpcCameraExistanceTool::setUsernamePassword(const NSString &username, const NSString &password)
{
    _username = ZovTools::stringIsValid(username) ? username : NSString();
    _password = ZovTools::stringIsValid(password) ? password : NSString::string();
}

NSString QVIpcCameraExistanceTool::comparisonFormOfMac(const NSString &mac)
{
    if (mac.isNil()) return mac;
    return componentsJoinedByString(mac.uppercaseString().componentsSeparatedByString(":"), "-");
}

QVKeslDeviceInfoRef QVIpcCameraExistanceTool::deviceInfoWithMacAddress(const NSString &mac)
{
    QVKeslDeviceInfoRef found;
    for (int pass = 0; pass < kSearchPasses && !found; ++pass) found = _getDeviceInfoWithMacAddress(mac);
    if (!found) return nullptr;
    if (!_username.isNil() && !_password.isNil() && !_loginWithIPAddress(found->deviceIp())) return nullptr;
    return found;
}

QVKeslDeviceInfoRef QVIpcCameraExistanceTool::_getDeviceInfoWithMacAddress(const NSString &mac)
{
    if (!_kesl) return nullptr;
    const NSString wanted = comparisonFormOfMac(mac);
    QVKeslDeviceInfoRef found;
    qvipc::SearchPass(*_kesl, kSearchPassLimit, kSearchWaitMs, [&](const QVKeslDeviceInfoRef &answer) {
        if (comparisonFormOfMac(answer->deviceMac()).isEqualToString(wanted)) found = answer;
    });
    return found;
}

BOOL QVIpcCameraExistanceTool::_loginWithIPAddress(const NSString &ip)
{
    if (!_kesl) return NO;
    // A line break or NUL would change what the camera reads as the user
    // name and the password.
    if (qvipc::HasLineBreakOrNul(_username) || qvipc::HasLineBreakOrNul(_password)) return NO;
    const NSString text = _username.stringByAppendingString("\r").stringByAppendingString(_password);
    if (!qvipc::FitsPayload(text)) return NO;

    QVKeslDeviceInfoRef answer; // of the last try
    for (int tries = 0; tries < kLoginTries; ++tries) {
        answer = nullptr;
        // The send's own result is not read: a login that could not leave
        // (no route to the camera, say) meets the silent wait that ends the
        // login.
        (void)qvipc::SendText(*_kesl, ip, text, qvipc::kTypeConfig, qvipc::kSubLogin);
        // A datagram from another sender is never the camera's answer, but it
        // fails the try: the login goes again while tries remain.
        answer = qvipc::WaitForAnswer(*_kesl, ip, qvipc::kTypeConfig, qvipc::kSubLogin,
                                      qvipc::Clock::now() + std::chrono::milliseconds(kLoginWaitMs),
                                      /*strayEnds=*/true);
        if (!answer) {
            if (_kesl->status() == QVKeslStatusNoResponce) break; // one silent wait ends the login
            continue; // another sender, or the receive failed: try again
        }
        // An answer whose payload failed to decrypt ends the tries only with
        // ReplyInfo 0.
        if (_kesl->status() == QVKeslStatusMD5Error && qvipc::ReplyInfoOf(answer) != 0) continue;
        break;
    }
    const bool accepted = answer && qvipc::ReplyInfoOf(answer) == 0;

    // Drop what is still on its way.
    const auto deadline = qvipc::Clock::now() + kDrainLimit;
    for (;;) {
        const std::int64_t left = qvipc::MillisecondsLeft(deadline);
        if (left == 0 || !_kesl->getResponceWithTimeout(std::min(kDrainWaitMs, left))) break;
    }
    return accepted;
}
