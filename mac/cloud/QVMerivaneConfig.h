// QVMerivaneConfig: the cloud account choice and texts that the camera-name
// and cloud-registering pages would pass on. Made only by the class method;
// its description never holds the password.
#pragma once

#include <cstdint>
#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class QVMerivaneConfig : public NSObject {
public:
    // configWithType:loginName:username:Email:password:cameraName:
    static std::shared_ptr<QVMerivaneConfig> configWithTypeLoginNameUsernameEmailPasswordCameraName(
        std::int8_t bindType, const NSString &loginName, const NSString &username, const NSString &Email,
        const NSString &password, const NSString &cameraName);
    const char *className() const override { return "QVMerivaneConfig"; }

    // 1: a new account is to be created; 0: an existing one.
    std::int8_t bindType() const { return bindType_; }
    void setBindType(std::int8_t type) { bindType_ = type; }
    NSString loginName() const { return loginName_; }
    void setLoginName(const NSString &v) { loginName_ = v; }
    NSString username() const { return username_; }
    void setUsername(const NSString &v) { username_ = v; }
    NSString Email() const { return Email_; }
    void setEmail(const NSString &v) { Email_ = v; }
    NSString password() const { return password_; }
    void setPassword(const NSString &v) { password_ = v; }
    NSString cameraName() const { return cameraName_; }
    void setCameraName(const NSString &v) { cameraName_ = v; }

    // The base description, then login name, user name, e-mail address and
    // camera name a line each, last "New" or "Existed".
    NSString description() const override;

private:
    std::int8_t bindType_ = 0;
    NSString loginName_, username_, Email_, password_, cameraName_;
};
