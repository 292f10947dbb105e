/*
 * Builds the two record types that describe a camera or a received datagram: named byte records
 * and the device records that hold a list of them. The factory copies caller bytes into vectors,
 * each with a NUL appended. Every device accessor takes the record's mutex. The IP and MAC setters
 * normalise their text before taking the lock. The ext-info list is keyed by the text name when
 * there is one, else by exact byte name, while the byte-name lookups below match by prefix.
 */
#include "mac/protocols/QVKeslDeviceInfo.h"

#include <cstring>

#include "mac/uikit/ZovTools.h"

std::shared_ptr<QVKeslDeviceExtInfo> QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
    const NSString &infoName, const void *cInfoName, std::uint64_t cInfoNameLen, const void *cInfoData,
    std::uint64_t cInfoDataLen)
{
    auto info = std::make_shared<QVKeslDeviceExtInfo>();
    if (infoName.length() > 0) info->infoName_ = infoName;
    // A null pointer or zero length leaves the vector empty, so cInfoName() answers nullptr;
    // addExtInfo relies on that to drop a record that has neither a text name nor a byte name.
    if (cInfoName && cInfoNameLen > 0) {
        const char *p = static_cast<const char *>(cInfoName);
        info->cInfoName_.assign(p, p + cInfoNameLen);
        info->cInfoName_.push_back('\0');
    }
    if (cInfoData && cInfoDataLen > 0) {
        const auto *p = static_cast<const std::uint8_t *>(cInfoData);
        info->cInfoData_.assign(p, p + cInfoDataLen);
        info->cInfoData_.push_back(0);
    }
    return info;
}

NSString QVKeslDeviceExtInfo::description() const
{
    // A nil name prints as "(null)". The dump's length includes the data's trailing NUL, so n data
    // bytes show as n + 1, the last one zero.
    NSString text = NSObject::description()
                        .stringByAppendingString(", name: ")
                        .stringByAppendingString(infoName_.isNil() ? NSString("(null)") : infoName_)
                        .stringByAppendingString("\ndata:\n");
    return text.stringByAppendingString(ZovTools::descriptionReadableForBytesLength(
        cInfoData(), static_cast<NSInteger>(cInfoDataLen())));
}

// Only the MAC goes through normalisation here, giving FF-FF-FF-FF-FF-FF; the name and IP are
// stored exactly as written.
QVKeslDeviceInfo::QVKeslDeviceInfo()
    : deviceName_("All"), deviceIp_("255.255.255.255"), deviceMac_(normalizedMac("FF:FF:FF:FF:FF:FF"))
{
}

std::shared_ptr<QVKeslDeviceInfo> QVKeslDeviceInfo::infoWithCNameIpMac(const char *name, const char *ip,
                                                                       const char *mac)
{
    // A null C string becomes a default-constructed NSString, which the setters below then
    // normalise like any other text.
    auto text = [](const char *s) {
        return s ? NSString::initWithBytesLengthEncoding(s, std::strlen(s), NSASCIIStringEncoding) : NSString();
    };
    auto info = std::make_shared<QVKeslDeviceInfo>();
    info->setDeviceName(text(name));
    info->setDeviceIp(text(ip));
    info->setDeviceMac(text(mac));
    return info;
}

NSString QVKeslDeviceInfo::normalizedIp(const NSString &ip)
{
    NSArray<NSString> parts = ip.componentsSeparatedByString(".");
    if (parts.size() != 4) return "Unknown";
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i) text.push_back('.');
        text += std::to_string(parts[i].integerValue());
    }
    return NSString(text.c_str());
}

// Example: "aa:bb:cc:dd:ee:ff" is upper-cased and split on ':' into six parts, then joined as
// "AA-BB-CC-DD-EE-FF"; a text already using '-' falls through to the second split and comes out
// the same.
NSString QVKeslDeviceInfo::normalizedMac(const NSString &mac)
{
    NSString upper = mac.uppercaseString();
    NSArray<NSString> parts = upper.componentsSeparatedByString(":");
    if (parts.size() != 6) parts = upper.componentsSeparatedByString("-");
    if (parts.size() != 6) return "Unknown";
    return componentsJoinedByString(parts, "-");
}

NSString QVKeslDeviceInfo::deviceName() const
{
    std::lock_guard lock(lock_);
    return deviceName_;
}

void QVKeslDeviceInfo::setDeviceName(const NSString &name)
{
    std::lock_guard lock(lock_);
    deviceName_ = name;
}

NSString QVKeslDeviceInfo::deviceIp() const
{
    std::lock_guard lock(lock_);
    return deviceIp_;
}

void QVKeslDeviceInfo::setDeviceIp(const NSString &ip)
{
    // Normalising before locking keeps the lock held only for the assignment.
    NSString normal = normalizedIp(ip);
    std::lock_guard lock(lock_);
    deviceIp_ = std::move(normal);
}

NSString QVKeslDeviceInfo::deviceMac() const
{
    std::lock_guard lock(lock_);
    return deviceMac_;
}

void QVKeslDeviceInfo::setDeviceMac(const NSString &mac)
{
    NSString normal = normalizedMac(mac);
    std::lock_guard lock(lock_);
    deviceMac_ = std::move(normal);
}

std::uint64_t QVKeslDeviceInfo::deviceWebPort() const
{
    std::lock_guard lock(lock_);
    return deviceWebPort_;
}

void QVKeslDeviceInfo::setDeviceWebPort(std::uint64_t port)
{
    std::lock_guard lock(lock_);
    deviceWebPort_ = port;
}

NSArray<QVKeslDeviceExtInfoRef> QVKeslDeviceInfo::deviceExtInfo() const
{
    std::lock_guard lock(lock_);
    return deviceExtInfo_;
}

void QVKeslDeviceInfo::setDeviceExtInfo(NSArray<QVKeslDeviceExtInfoRef> list)
{
    std::lock_guard lock(lock_);
    deviceExtInfo_ = std::move(list);
}

std::int64_t QVKeslDeviceInfo::extInfoCount() const
{
    std::lock_guard lock(lock_);
    return extInfoCount_;
}

void QVKeslDeviceInfo::setExtInfoCount(std::int64_t count)
{
    std::lock_guard lock(lock_);
    extInfoCount_ = count;
}

// This overwrites the stored count with the list's real length, undoing any differing value given
// to setExtInfoCount.
std::int64_t QVKeslDeviceInfo::getExtInfoCount()
{
    std::lock_guard lock(lock_);
    extInfoCount_ = static_cast<std::int64_t>(deviceExtInfo_.size());
    return extInfoCount_;
}

// A replaced record is removed and the new one appended, so it moves to the end of the list; only
// the first match is removed.
void QVKeslDeviceInfo::addExtInfo(const QVKeslDeviceExtInfoRef &info)
{
    if (!info) return;
    std::lock_guard lock(lock_);
    auto &list = deviceExtInfo_;
    NSString name = info->infoName();
    if (!name.isNil()) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->infoName().isEqualToString(name)) {
                list.erase(it);
                break;
            }
        }
        list.push_back(info);
        return;
    }
    // Without a text name, the byte name is the key; a record with neither is dropped silently.
    if (!info->cInfoName()) return;
    for (auto it = list.begin(); it != list.end(); ++it) {
        const auto &other = *it;
        // Here the byte names must be equal in length and content, unlike the prefix match used by
        // the lookups below.
        if (other->cInfoName() && other->cInfoNameLen() == info->cInfoNameLen() &&
            std::memcmp(other->cInfoName(), info->cInfoName(), info->cInfoNameLen()) == 0) {
            list.erase(it);
            break;
        }
    }
    list.push_back(info);
}

QVKeslDeviceExtInfoRef QVKeslDeviceInfo::getExtInfoWithName(const NSString &name) const
{
    std::lock_guard lock(lock_);
    for (const auto &info : deviceExtInfo_)
        if (info->infoName().isEqualToString(name)) return info;
    return nullptr;
}

void QVKeslDeviceInfo::removeExtInfoWithName(const NSString &name)
{
    std::lock_guard lock(lock_);
    for (auto it = deviceExtInfo_.begin(); it != deviceExtInfo_.end(); ++it) {
        if ((*it)->infoName().isEqualToString(name)) {
            deviceExtInfo_.erase(it);
            return;
        }
    }
}

namespace {

// Prefix match: a query "Mer" of length 3 matches a record named "Merivane"; a record whose byte
// name is shorter than the query never matches.
bool ByteNameStartsWith(const QVKeslDeviceExtInfo &info, const void *cName, std::uint64_t cLength)
{
    return info.cInfoName() && info.cInfoNameLen() >= cLength && std::memcmp(info.cInfoName(), cName, cLength) == 0;
}

} // namespace

QVKeslDeviceExtInfoRef QVKeslDeviceInfo::getExtInfoWithCNameCLength(const void *cName, std::uint64_t cLength) const
{
    // A null or empty query returns nothing, although every byte name starts with zero bytes.
    if (!cName || cLength == 0) return nullptr;
    std::lock_guard lock(lock_);
    for (const auto &info : deviceExtInfo_)
        if (ByteNameStartsWith(*info, cName, cLength)) return info;
    return nullptr;
}

// Removes only the first record that matches the prefix and answers YES; NO when none matches or
// the query is null or empty.
BOOL QVKeslDeviceInfo::removeExtInfoWithCNameCLength(const void *cName, std::uint64_t cLength)
{
    if (!cName || cLength == 0) return NO;
    std::lock_guard lock(lock_);
    for (auto it = deviceExtInfo_.begin(); it != deviceExtInfo_.end(); ++it) {
        if (ByteNameStartsWith(**it, cName, cLength)) {
            deviceExtInfo_.erase(it);
            return YES;
        }
    }
    return NO;
}
