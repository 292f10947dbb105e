// Final page 12: see QVIpcFinalVerifyViewController.h.
#pragma once

#include "mac/cloud/QVIpcFinalVerifyViewController.h"

class QVIpcFinalMerivaneViewController : public QVIpcViewController {
public:
    QVIpcFinalMerivaneViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVIpcViewController(nibName, bundle) {}
    static std::shared_ptr<QVIpcFinalMerivaneViewController> initWithDefaultNibWithBundle(
        const std::shared_ptr<NSBundle> &bundle) {
        return std::make_shared<QVIpcFinalMerivaneViewController>("Final Merivane", bundle);
    }
    const char *className() const override { return "QVIpcFinalMerivaneViewController"; }

    virtual void setEmail(const NSString &email) { _data.email = email; }
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl) { _data.kesl = kesl; }
    virtual void setDeviceInfo(const QVKeslDeviceInfoRef &info) { _data.deviceInfo = info; }
    virtual void setWebAccount(const NSString &account) { _data.webAccount = account; }
    virtual void setWebPassword(const NSString &password) { _data.webPassword = password; }
    virtual void performEscape(const std::shared_ptr<NSObject> &) {}
    const QVIpcFinalPageData &data() const { return _data; }

    CORVEX_OBJC(QVIpcFinalMerivaneViewController, QVIpcViewController, CORVEX_ACTION("performEscape:", performEscape))

protected:
    QVIpcFinalPageData _data;
};
