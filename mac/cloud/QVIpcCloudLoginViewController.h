// QVIpcCloudLoginViewController: page 8, the cloud account page. This is
// the page's stand-in until the page itself is written: a plain page with
// the interface the hub uses (keep these names and their virtual form when
// the page replaces it), keeping what the hub hands it.
#pragma once

#include <memory>

#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVViewController.h"

class QVIpcCloudLoginViewController : public QVViewController {
public:
    QVIpcCloudLoginViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVViewController(nibName, bundle) {}
    static std::shared_ptr<QVIpcCloudLoginViewController> initWithDefaultNibWithBundle(
        const std::shared_ptr<NSBundle> &bundle) {
        return std::make_shared<QVIpcCloudLoginViewController>("CloudAccount", bundle);
    }
    const char *className() const override { return "QVIpcCloudLoginViewController"; }

    virtual void setDeviceInfo(const QVKeslDeviceInfoRef &info) { _deviceInfo = info; }
    virtual void setTargetIP(const NSString &ip) { _targetIP = ip; }
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl) { _kesl = kesl; }
    virtual void setWebAccount(const NSString &account) { _webAccount = account; }
    virtual void setWebPassword(const NSString &password) { _webPassword = password; }
    virtual NSString email() const { return _email; }
    virtual NSString loginName() const { return _loginName; }
    virtual void setMerivaneConfig(const std::shared_ptr<QVMerivaneConfig> &config) { _config = config; }
    virtual void setShouldBlockEnterUp(BOOL block) { _shouldBlockEnterUp = block; }
    virtual void enterPressed() {}

    CORVEX_OBJC(QVIpcCloudLoginViewController, QVViewController, CORVEX_ACTION("enterPressed", enterPressed))

protected:
    QVKeslDeviceInfoRef _deviceInfo;
    NSString _targetIP, _webAccount, _webPassword, _email, _loginName;
    std::shared_ptr<QVKesl> _kesl;
    std::shared_ptr<QVMerivaneConfig> _config;
    BOOL _shouldBlockEnterUp = NO;
};
