// The camera-name page (9) and the cloud-registering page (10), which the
// page list keeps but nothing shows. Stand-ins until the pages are written:
// plain pages with the interface the hub uses (keep these names and their
// virtual form when the pages replace them).
#pragma once

#include <memory>

#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVViewController.h"

class QVIpcCameraNameViewController : public QVViewController {
public:
    QVIpcCameraNameViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVViewController(nibName, bundle) {}
    static std::shared_ptr<QVIpcCameraNameViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle) {
        return std::make_shared<QVIpcCameraNameViewController>("Camera Name", bundle);
    }
    const char *className() const override { return "QVIpcCameraNameViewController"; }

    virtual std::shared_ptr<QVMerivaneConfig> merivaneConf() const { return _config; }
    virtual void setMerivaneConf(const std::shared_ptr<QVMerivaneConfig> &config) { _config = config; }
    virtual void setTargetIP(const NSString &ip) { _targetIP = ip; }
    virtual void enterPressed() {}

    CORVEX_OBJC(QVIpcCameraNameViewController, QVViewController, CORVEX_ACTION("enterPressed", enterPressed))

protected:
    std::shared_ptr<QVMerivaneConfig> _config;
    NSString _targetIP;
};
