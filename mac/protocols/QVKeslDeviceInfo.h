// Device records: what the wizard keeps of one camera or one received KESL
// datagram, with named byte records (ext-info) hanging on it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

// Names of the ext-info records of the system.
inline constexpr char kQVExtInfoRawData[] = "rawData";
inline constexpr char kQVExtInfoIsWireless[] = "QVIpcKeslInfo_IsWireless";
inline constexpr char kQVExtInfoIsMerivaneBinded[] = "QVIpcKeslInfo_IsMerivaneBinded";
inline constexpr char kQVExtInfoShouldRemoveCable[] = "QVIpcKeslInfo_ShouldRemoveCable";
inline constexpr char kQVExtInfoLoginReply[] = "LoginReply";
inline constexpr char kQVExtInfoMerivane[] = "Merivane";

// One named byte record. Immutable once made, so records can be shared
// between threads freely.
class QVKeslDeviceExtInfo : public NSObject {
public:
    // initWithInfoName:cInfoName:cInfoNameLen:cInfoData:cInfoDataLen: (a
    // factory). An empty name gives no name (nil). The record keeps its own
    // copies of the name bytes and of the data, each with one NUL behind;
    // cInfoDataLen counts the data's NUL (n bytes give n + 1), cInfoNameLen
    // does not. A null pointer or a length of 0 gives no bytes.
    static std::shared_ptr<QVKeslDeviceExtInfo> initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        const NSString &infoName, const void *cInfoName, std::uint64_t cInfoNameLen, const void *cInfoData,
        std::uint64_t cInfoDataLen);

    NSString infoName() const { return infoName_; }
    // The name bytes (NUL-terminated), or nullptr.
    const char *cInfoName() const { return cInfoName_.empty() ? nullptr : cInfoName_.data(); }
    std::uint64_t cInfoNameLen() const { return cInfoName_.empty() ? 0 : cInfoName_.size() - 1; }
    // The data bytes followed by one NUL, or nullptr; valid while the record
    // lives.
    const std::uint8_t *cInfoData() const { return cInfoData_.empty() ? nullptr : cInfoData_.data(); }
    std::uint64_t cInfoDataLen() const { return cInfoData_.size(); }

    // The base description, then ", name: <name>\ndata:\n<hex dump>".
    NSString description() const override;
    const char *className() const override { return "QVKeslDeviceExtInfo"; }

private:
    NSString infoName_;
    std::vector<char> cInfoName_;
    std::vector<std::uint8_t> cInfoData_;
};

using QVKeslDeviceExtInfoRef = std::shared_ptr<QVKeslDeviceExtInfo>;

// One camera, or one received datagram. Every accessor takes the record's
// lock, so one thread may rename or readdress a camera while another reads
// its fields: each read gives a whole, valid value.
class QVKeslDeviceInfo : public NSObject {
public:
    // init: name "All", address 255.255.255.255, MAC FF-FF-FF-FF-FF-FF,
    // web port 80, no ext-info.
    QVKeslDeviceInfo();
    // infoWithCName:ip:mac: three ASCII texts, normalised as the setters do.
    static std::shared_ptr<QVKeslDeviceInfo> infoWithCNameIpMac(const char *name, const char *ip, const char *mac);

    NSString deviceName() const;
    void setDeviceName(const NSString &name);
    // "%ld.%ld.%ld.%ld" of a text of exactly four dot-separated parts (each
    // part's leading decimal number), else "Unknown".
    NSString deviceIp() const;
    void setDeviceIp(const NSString &ip);
    // Six upper-case parts joined by "-" from a text of six parts separated
    // by ":" or "-", else "Unknown".
    NSString deviceMac() const;
    void setDeviceMac(const NSString &mac);
    std::uint64_t deviceWebPort() const;
    void setDeviceWebPort(std::uint64_t port);

    NSArray<QVKeslDeviceExtInfoRef> deviceExtInfo() const;
    void setDeviceExtInfo(NSArray<QVKeslDeviceExtInfoRef> list);
    std::int64_t extInfoCount() const;
    void setExtInfoCount(std::int64_t count);
    // The list's length, also stored in extInfoCount.
    std::int64_t getExtInfoCount();

    // Appends the record, first removing the record of the same name (or,
    // for a record without a name, of the same byte name). A record with
    // neither is not added.
    void addExtInfo(const QVKeslDeviceExtInfoRef &info);
    QVKeslDeviceExtInfoRef getExtInfoWithName(const NSString &name) const;
    QVKeslDeviceExtInfoRef getRawData() const { return getExtInfoWithName(kQVExtInfoRawData); }
    void removeExtInfoWithName(const NSString &name);
    // The first record whose byte name starts with the given bytes.
    QVKeslDeviceExtInfoRef getExtInfoWithCNameCLength(const void *cName, std::uint64_t cLength) const;
    BOOL removeExtInfoWithCNameCLength(const void *cName, std::uint64_t cLength);

    const char *className() const override { return "QVKeslDeviceInfo"; }

    // The normalisations of setDeviceIp and setDeviceMac.
    static NSString normalizedIp(const NSString &ip);
    static NSString normalizedMac(const NSString &mac);

private:
    mutable std::mutex lock_;
    NSString deviceName_;
    NSString deviceIp_;
    NSString deviceMac_;
    std::uint64_t deviceWebPort_ = 80;
    NSArray<QVKeslDeviceExtInfoRef> deviceExtInfo_;
    std::int64_t extInfoCount_ = 0;
};

using QVKeslDeviceInfoRef = std::shared_ptr<QVKeslDeviceInfo>;
