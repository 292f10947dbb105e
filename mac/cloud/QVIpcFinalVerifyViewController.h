// The three final pages (11, 12, 13). Stand-ins until the pages are
// written: plain pages with the interface the hub uses (keep these names
// and their virtual form when the pages replace them), keeping what the hub
// hands them.
#pragma once

#include <memory>

#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVViewController.h"

// What the three final pages keep of the hub's hand-over.
struct QVIpcFinalPageData {
    std::shared_ptr<QVKesl> kesl;
    QVKeslDeviceInfoRef deviceInfo;
    NSString webAccount, webPassword, email;
    std::shared_ptr<QVMerivaneConfig> config;
    BOOL doNotWantMerivane = NO;
};

class QVIpcFinalVerifyViewController : public QVIpcViewController {
public:
    QVIpcFinalVerifyViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVIpcViewController(nibName, bundle) {}
    static std::shared_ptr<QVIpcFinalVerifyViewController> initWithDefaultNibWithBundle(
        const std::shared_ptr<NSBundle> &bundle) {
        return std::make_shared<QVIpcFinalVerifyViewController>("Final Verify", bundle);
    }
    const char *className() const override { return "QVIpcFinalVerifyViewController"; }

    virtual void setMerivaneConfig(const std::shared_ptr<QVMerivaneConfig> &config) { _data.config = config; }
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl) { _data.kesl = kesl; }
    virtual void setDevInfo(const QVKeslDeviceInfoRef &info) { _data.deviceInfo = info; }
    virtual void setWebAccount(const NSString &account) { _data.webAccount = account; }
    virtual void setWebPassword(const NSString &password) { _data.webPassword = password; }
    virtual void performEscape(const std::shared_ptr<NSObject> &) {}
    const QVIpcFinalPageData &data() const { return _data; }

    CORVEX_OBJC(QVIpcFinalVerifyViewController, QVIpcViewController, CORVEX_ACTION("performEscape:", performEscape))

protected:
    QVIpcFinalPageData _data;
};
