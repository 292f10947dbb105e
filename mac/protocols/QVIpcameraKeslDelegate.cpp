/*
 * Reads the payload of a KESL reply from the info object's raw-data record and turns it into
 * device fields and ext-info records. QVKesl asks respondsToSelector before calling either entry
 * point. QVKeslParseResponseWith checks the header's type and code, then picks a handler by the
 * sub-type byte at offset 10, so search replies end in QVKeslParseDeviceInfoWith and cloud replies
 * in _parseMerivaneLoginWithExistedAccount. Payload bytes are read only within the record's
 * length.
 */
#include "mac/protocols/QVIpcameraKeslDelegate.h"

#include <cstring>

#include "mac/uikit/ZovTools.h"
#include "common/kesl_wire.h"

namespace {

// The bytes of "rawData" that came from the datagram (without the record's
// own NUL).
std::string_view RawBytes(const QVKeslDeviceExtInfoRef &raw)
{
    if (!raw || !raw->cInfoData()) return {};
    return std::string_view(reinterpret_cast<const char *>(raw->cInfoData()), raw->cInfoDataLen() - 1);
}

// The payload from offset 28 up to its first NUL, never past the data, as
// UTF-8; nil when it is not valid UTF-8.
NSString PayloadText(std::string_view raw)
{
    // A datagram holding only a header gives the empty string, not nil, so callers find no fields
    // rather than a failure.
    if (raw.size() <= KESL_HEADER_SIZE) return NSString::string();
    std::string_view payload = raw.substr(KESL_HEADER_SIZE);
    return NSString::stringWithUTF8(payload.substr(0, payload.find('\0')));
}

// Payload byte i, 0 beyond the data.
std::uint8_t PayloadByte(std::string_view raw, std::size_t i)
{
    std::size_t at = KESL_HEADER_SIZE + i;
    return at < raw.size() ? static_cast<std::uint8_t>(raw[at]) : 0;
}

QVKeslDeviceExtInfoRef MakeRecord(const char *name, const void *data, std::size_t length)
{
    return QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(name, nullptr, 0, data,
                                                                                           length);
}

QVKeslDeviceExtInfoRef YesNoRecord(const char *name, bool yes)
{
    // The text is stored without a NUL: length 3 for YES, 2 for NO.
    return yes ? MakeRecord(name, "YES", 3) : MakeRecord(name, "NO", 2);
}

} // namespace

BOOL QVIpcameraKeslDelegate::respondsToSelector(SEL selector) const
{
    return selector == kSelQVKeslParseDeviceInfoWith || selector == kSelQVKeslParseResponseWith;
}

void QVIpcameraKeslDelegate::QVKeslParseDeviceInfoWith(const QVKeslDeviceInfoRef &info)
{
    if (!info) return;
    // Defaults come first: a text of fewer than four fields leaves the name and MAC as "Unknown"
    // and the address untouched.
    info->setDeviceName("Unknown");
    info->setDeviceMac(NSString("Unknown"));
    NSString text = PayloadText(RawBytes(info->getRawData()));
    NSArray<NSString> fields = text.componentsSeparatedByString("\r");
    if (fields.size() < 4) return;

    info->setDeviceName(fields[0]);
    info->setDeviceMac(fields[1]);
    info->setDeviceIp(fields[2]);
    // An empty flag field reads as a field that is not "0": on the cable.
    info->addExtInfo(YesNoRecord(kQVExtInfoIsWireless, fields[3].characterAtIndex(0) == u'0'));
    // An empty cloud flag reads as "0": not bound (the bind then tells).
    bool bound = fields.size() >= 5 && fields[4].length() > 0 && fields[4].characterAtIndex(0) != u'0';
    info->addExtInfo(YesNoRecord(kQVExtInfoIsMerivaneBinded, bound));
    if (fields.size() < 6) {
        info->setDeviceWebPort(80);
    } else {
        // A negative number wraps to a huge unsigned value, so "-1" falls back to 80 just as
        // "70000" does, while "8080" is kept.
        auto port = static_cast<std::uint64_t>(fields[5].integerValue());
        info->setDeviceWebPort(port > 65535 ? 80 : port);
    }
}

void QVIpcameraKeslDelegate::QVKeslParseResponseWith(const QVKeslDeviceInfoRef &info)
{
    if (!info) return;
    std::string_view raw = RawBytes(info->getRawData());
    if (raw.size() < KESL_HEADER_SIZE) return;
    const auto *h = reinterpret_cast<const std::uint8_t *>(raw.data());
    // Only configuration replies go on; any other type or code adds no record.
    if (h[2] != KESL_CODE_REPLY || h[1] != KESL_TYPE_CONFIG) return;
    switch (h[10]) {
    case KESL_SUB_LOGIN: {
        std::uint32_t values[2];
        // values[0] is 1 when header byte 3 is non-zero. values[1] is 0 only when the payload is
        // "0" followed by three zero bytes or by the end of the data, so "0" alone gives 0 and
        // "01" gives 1. Both are stored as two native-order 32-bit words.
        values[0] = h[3] != 0 ? 1 : 0;
        bool zeroText = PayloadByte(raw, 0) == '0' && PayloadByte(raw, 1) == 0 && PayloadByte(raw, 2) == 0 &&
                        PayloadByte(raw, 3) == 0;
        values[1] = zeroText ? 0 : 1;
        info->addExtInfo(MakeRecord(kQVExtInfoLoginReply, values, sizeof values));
        break;
    }
    case KESL_SUB_SEARCH:
        QVKeslParseDeviceInfoWith(info);
        break;
    case KESL_SUB_CLOUD:
        _parseMerivaneLoginWithExistedAccount(info);
        break;
    default:
        break;
    }
}

void QVIpcameraKeslDelegate::_parseMerivaneLoginWithExistedAccount(const QVKeslDeviceInfoRef &info)
{
    if (!info) return;
    std::string_view raw = RawBytes(info->getRawData());
    std::int32_t result = 1;
    // A reply shorter than a header, a non-zero byte 3, a payload that is not UTF-8, or a text
    // with neither "OK" nor a listed code all keep result 1.
    if (raw.size() >= KESL_HEADER_SIZE && raw[3] == 0) {
        NSString text = PayloadText(raw);
        if (!text.isNil()) {
            if (ZovTools::stringIsContainsSubString(text, "OK")) {
                result = 0;
            } else {
                // The first listed code whose decimal text occurs anywhere in the text wins, by
                // substring: "10010" matches 1001 before 1009 is tried.
                static const std::int32_t kStatuses[] = {1001, 1002, 1003, 1004, 1005, 1006,
                                                         1007, 1008, 2001, 2002, 1009};
                for (std::int32_t status : kStatuses) {
                    if (isStringContainsNumber(text, status)) {
                        result = status;
                        break;
                    }
                }
            }
        }
    }
    info->addExtInfo(MakeRecord(kQVExtInfoMerivane, &result, sizeof result));
}

BOOL QVIpcameraKeslDelegate::isStringContainsNumber(const NSString &string, std::int64_t number)
{
    return ZovTools::stringIsContainsSubString(string, NSString::stringWithInteger(number));
}
