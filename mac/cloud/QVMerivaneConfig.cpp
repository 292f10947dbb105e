// The cloud account record.
#include "mac/cloud/QVMerivaneConfig.h"

std::shared_ptr<QVMerivaneConfig> QVMerivaneConfig::configWithTypeLoginNameUsernameEmailPasswordCameraName(
    std::int8_t bindType, const NSString &loginName, const NSString &username, const NSString &Email,
    const NSString &password, const NSString &cameraName)
{
    // Every field, nil ones included, comes straight from the arguments, with no checks or
    // changes.
    auto c = std::make_shared<QVMerivaneConfig>();
    c->bindType_ = bindType;
    c->loginName_ = loginName;
    c->username_ = username;
    c->Email_ = Email;
    c->password_ = password;
    c->cameraName_ = cameraName;
    return c;
}

NSString QVMerivaneConfig::description() const
{
    auto line = [](const char *label, const NSString &value) {
        // A nil field prints as "(null)" rather than being dropped, so every label line always
        // appears.
        return NSString(label).stringByAppendingString(value.isNil() ? NSString("(null)") : value);
    };
    NSString out = NSObject::description();
    // The password is never among these lines, and any bindType other than 1 prints "Existed", not
    // only 0.
    for (const NSString &l : {line("\nLogin name: ", loginName_), line("\nUser name: ", username_),
                              line("\nE-mail: ", Email_), line("\nCamera name: ", cameraName_),
                              NSString(bindType_ == 1 ? "\nAccount: New" : "\nAccount: Existed")})
        out = out.stringByAppendingString(l);
    return out;
}
