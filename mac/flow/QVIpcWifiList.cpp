// The connection page's rules without views.
#include "mac/flow/QVIpcWifiList.h"

#include <algorithm>
#include <string_view>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/ZovTools.h"

namespace {

// The parts of a byte text between separators (a text without one is one
// part; an empty text is one empty part).
NSArray<std::string_view> SplitBytes(std::string_view text, char separator)
{
    // Each separator ends a part, so "a\rb\r" gives "a", "b" and "". The last part is whatever
    // follows the last separator.
    NSArray<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        // When the separator is the last byte, start reaches text.size(), and the next pass adds
        // the empty tail.
        start = end + 1;
    }
}

} // namespace

NSArray<QVIpcWifiNetwork> QVIpcParseWifiList(const std::uint8_t *bytes, std::size_t length)
{
    NSArray<QVIpcWifiNetwork> list;
    // A null pointer or a zero length gives an empty list.
    if (!bytes || length == 0) return list;
    std::string_view text(reinterpret_cast<const char *>(bytes), length);
    // find gives npos when there is no NUL, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));

    NSArray<std::string_view> entries = SplitBytes(text, '\r');
    // A list that ends with CR leaves an empty last entry.
    if (!entries.empty() && ZovTools::stringIsEmpty(NSString::stringWithUTF8(entries.back()))) entries.pop_back();
    for (std::string_view entry : entries) {
        const NSArray<std::string_view> fields = SplitBytes(entry, '\n');
        // Entries without LF are skipped. For "Home\nWPA2\nx", "Home" and "WPA2" are kept and "x"
        // is ignored.
        if (fields.size() < 2) continue;
        // Invalid UTF-8 gives nil, which is no valid text: the entry is skipped.
        QVIpcWifiNetwork network{NSString::stringWithUTF8(fields[0]), NSString::stringWithUTF8(fields[1])};
        if (!ZovTools::stringIsValid(network.name) || !ZovTools::stringIsValid(network.security)) continue;
        list.push_back(std::move(network));
    }
    return list;
}

NSArray<QVIpcWifiNetwork> QVIpcWifiListOfAnswer(const QVKeslDeviceInfoRef &answer)
{
    if (!answer) return {};
    const QVKeslDeviceExtInfoRef raw = answer->getRawData();
    // The payload must be longer than the header. A datagram that holds only the header, or less,
    // gives no networks.
    if (!raw || !raw->cInfoData() || raw->cInfoDataLen() <= QVKesl::kHeaderSize) return {};
    return QVIpcParseWifiList(raw->cInfoData() + QVKesl::kHeaderSize, raw->cInfoDataLen() - QVKesl::kHeaderSize);
}

BOOL QVIpcWifiNameIsUsable(const NSString &name)
{
    if (!ZovTools::stringIsValid(name) || qvipc::HasLineBreakOrNul(name)) return NO;
    // The longest password (63 units of up to 3 UTF-8 bytes each) and the CR.
    return name.UTF8String().size() + 1 + 3 * kQVWifiPasswordMax <= QVKesl::kMaxPayload;
}

QVIpcWifiInputVerdict QVIpcApplyWifiInputRules(const QVIpcWifiInputState &in)
{
    QVIpcWifiInputVerdict out;
    // A nil field counts as empty, so the length checks below see 0.
    out.password = in.password.isNil() ? NSString::string() : in.password;
    out.lastPassword = in.lastPassword.isNil() ? NSString::string() : in.lastPassword;
    // Rejected text falls back to the last accepted password, and accepted text becomes the new
    // last one. With last "abcde", typing a 64th character restores "abcde".
    if (out.password.length() > kQVWifiPasswordMax || qvipc::HasLineBreakOrNul(out.password))
        out.password = out.lastPassword;
    else
        out.lastPassword = out.password;
    // Only the empty password is exempt from the minimum, and only when hidden. "abc" fails on an
    // open network just as on a secured one.
    const BOOL passwordOk =
        (out.password.length() == 0 && in.passwordHidden) || out.password.length() >= kQVWifiPasswordMin;
    out.nextEnabled = QVIpcWifiNameIsUsable(in.name) && passwordOk;
    return out;
}

QVIpcWifiChoice QVIpcWifiChoiceFor(const NSArray<NSString> &names, const NSArray<NSString> &securities,
                                   NSInteger index)
{
    // A negative index, such as -1 for no selection, is out of the list.
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return QVIpcWifiChoice::OutOfList;
    if (static_cast<std::size_t>(index) >= securities.size() || securities[index].isNil())
        return QVIpcWifiChoice::NoSecurity;
    return securities[index].isEqualToString(kQVWifiSecurityNone) ? QVIpcWifiChoice::Open : QVIpcWifiChoice::Secured;
}

NSInteger QVIpcWifiIndexOfName(const NSArray<NSString> &names, const NSString &name)
{
    if (name.isNil()) return -1;
    const auto it = std::find_if(names.begin(), names.end(), [&](const NSString &n) { return n.isEqualToString(name); });
    // When names repeat, the first match wins.
    return it == names.end() ? -1 : static_cast<NSInteger>(it - names.begin());
}

QVIpcInternetAnswer QVIpcInternetAnswerFor(const QVIpcReply &reply, BOOL firstAnswer)
{
    QVIpcInternetAnswer out;
    // No response or no answer leaves the defaults: step NoAnswer, online NO.
    if (reply.status == QVKeslStatusNoResponce || !reply.answer) return out;
    const int replyInfo = qvipc::ReplyInfoOf(reply.answer);
    if (replyInfo < 0) return out; // no raw datagram
    // Traced: 1 gives GoOn. 0 gives GoOn in the first answer, and Leave with online NO later. 2
    // gives Leave with online YES.
    if (replyInfo == 1 || (replyInfo == 0 && firstAnswer)) {
        out.step = QVIpcInternetStep::GoOn;
        return out;
    }
    out.step = QVIpcInternetStep::Leave;
    out.online = replyInfo != 0;
    return out;
}

// Only ReplyInfo 0 counts as yes, so the negative value of a missing datagram says no.
BOOL QVIpcAnswerSaysYes(const QVKeslDeviceInfoRef &answer) { return qvipc::ReplyInfoOf(answer) == 0; }
