// Final page 13: see QVIpcFinalVerifyViewController.h.
#pragma once

#include "mac/cloud/QVIpcFinalVerifyViewController.h"

class QVIpcFinalWithoutInternetViewController : public QVIpcViewController {
public:
    QVIpcFinalWithoutInternetViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVIpcViewController(nibName, bundle) {}
    static std::shared_ptr<QVIpcFinalWithoutInternetViewController> initWithDefaultNibWithBundle(
        const std::shared_ptr<NSBundle> &bundle) {
        return std::make_shared<QVIpcFinalWithoutInternetViewController>("Final No Internet", bundle);
    }
    const char *className() const override { return "QVIpcFinalWithoutInternetViewController"; }

    virtual void setDeviceInfo(const QVKeslDeviceInfoRef &info) { _data.deviceInfo = info; }
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl) { _data.kesl = kesl; }
    virtual void setWebAccount(const NSString &account) { _data.webAccount = account; }
    virtual void setWebPassword(const NSString &password) { _data.webPassword = password; }
    virtual void setUIAsDoNotWantMerivane() { _data.doNotWantMerivane = YES; }
    virtual void performEscape(const std::shared_ptr<NSObject> &) {}
    const QVIpcFinalPageData &data() const { return _data; }

    CORVEX_OBJC(QVIpcFinalWithoutInternetViewController, QVIpcViewController,
                CORVEX_ACTION("performEscape:", performEscape))

protected:
    QVIpcFinalPageData _data;
};
