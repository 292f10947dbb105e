// The cloud-registering page (10): see QVIpcCameraNameViewController.h.
#pragma once

#include <memory>

#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVViewController.h"

class QVIpcCloudRegisteringViewController : public QVViewController {
public:
    QVIpcCloudRegisteringViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVViewController(nibName, bundle) {}
    static std::shared_ptr<QVIpcCloudRegisteringViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
        return std::make_shared<QVIpcCloudRegisteringViewController>("Cloud Registering", bundle);
    }
    const char *className() const override { return "QVIpcCloudRegisteringViewController"; }

    virtual void setConfig(const std::shared_ptr<QVMerivaneConfig> &config) { _config = config; }
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl) { _kesl = kesl; }
    virtual void setTargetIP(const NSString &ip) { _targetIP = ip; }
    virtual void enterPressed() {}

    CORVEX_OBJC(QVIpcCloudRegisteringViewController, QVViewController, CORVEX_ACTION("enterPressed", enterPressed))

protected:
    std::shared_ptr<QVMerivaneConfig> _config;
    std::shared_ptr<QVKesl> _kesl;
    NSString _targetIP;
};
