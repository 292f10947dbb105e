// QVIpcCameraNameConfig: gives a camera a new name over KESL. The caller's
// camera record is refreshed in place (address and name) from the camera's
// search answers, so the caller reads the camera's current name from it
// afterwards.
//
// One tool per rename, on the caller's worker thread; every step blocks that
// thread. The record's fields are written as whole values under the record's
// own lock, so another thread may read them meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/QVKeslDeviceInfo.h"

class QVIpcCameraNameConfig : public NSObject {
public:
    // The longest name sent is 63 UTF-16 units.
    static constexpr NSUInteger kNameLimit = 64;
    static constexpr std::int64_t kSearchWaitMs = 1000;
    static constexpr std::chrono::milliseconds kSearchLimit{5000};
    static constexpr std::int64_t kLoginWaitMs = 1000;
    static constexpr std::chrono::milliseconds kLoginLimit{3000};
    static constexpr std::chrono::milliseconds kRenameWait{5000};

    // init: all fields nil.
    QVIpcCameraNameConfig();
    // initWithKesl:deviceInfo: the record is kept by reference.
    QVIpcCameraNameConfig(std::shared_ptr<QVKesl> kesl, QVKeslDeviceInfoRef deviceInfo);
    static std::shared_ptr<QVIpcCameraNameConfig> initWithKeslDeviceInfo(std::shared_ptr<QVKesl> kesl,
                                                                         QVKeslDeviceInfoRef deviceInfo)
    {
        return std::make_shared<QVIpcCameraNameConfig>(std::move(kesl), std::move(deviceInfo));
    }
    ~QVIpcCameraNameConfig() override;

    // setCameraName: YES when the camera took the name: it accepted the
    // rename, or its search answer afterwards carries the new name.
    BOOL setCameraName(const NSString &name);

    QVKeslDeviceInfoRef deviceInfo() const { return _deviceInfo; }
    void setDeviceInfo(QVKeslDeviceInfoRef deviceInfo) { _deviceInfo = std::move(deviceInfo); }
    NSString username() const { return _username; }
    void setUsername(const NSString &username) { _username = username; }
    NSString password() const { return _password; }
    void setPassword(const NSString &password) { _password = password; }

    const char *className() const override { return "QVIpcCameraNameConfig"; }

private:
    // Refreshes the record's address and name from the camera's search
    // answers (same MAC).
    void _sendSearch();
    // Logs in when the tool has a user name and a password; the answers are
    // read and dropped.
    void _sendLogin();
    // Sends "dev_name <name>": YES when the camera answers it with ReplyInfo 0.
    BOOL _sendCameraName(const NSString &name);

    std::shared_ptr<QVKesl> _kesl;
    QVKeslDeviceInfoRef _deviceInfo;
    NSString _username;
    NSString _password;
};
