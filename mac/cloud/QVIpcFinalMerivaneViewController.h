// QVIpcFinalMerivaneViewController: final page 12, for a camera just bound
// to the user's cloud account. Besides the shared final page it shows the
// account text and the portal link in its sentence; Finish opens the
// portal. The overlay covers the portal link.
#pragma once

#include <memory>

#include "mac/cloud/QVIpcFinalViewController.h"
#include "mac/uikit/QVLinkLabel.h"

class QVIpcFinalMerivaneViewController : public QVIpcFinalViewController {
public:
    QVIpcFinalMerivaneViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "Final Merivane".
    static std::shared_ptr<QVIpcFinalMerivaneViewController>
    initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcFinalMerivaneViewController"; }

    virtual void setEmail(const NSString &email) { _email = email; }
    virtual void setDeviceInfo(const QVKeslDeviceInfoRef &info) { storeDeviceInfo(info); }
    NSString email() const { return _email; }
    QVKeslDeviceInfoRef deviceInfo() const { return deviceRecord(); }

    void actionOpenMerivane(const std::shared_ptr<NSObject> &sender);
    // Bound to no control: the page has no reset link.
    void actionLinkToReset(const std::shared_ptr<NSObject> &sender);

    std::shared_ptr<NSTextField> labelMerivaneTip() const { return _labelMerivaneTip.lock(); }
    std::shared_ptr<QVLinkLabel> linkMerivaneURL() const { return _linkMerivaneURL.lock(); }
    std::shared_ptr<NSTextField> labelEmail() const { return _labelEmail.lock(); }

    CORVEX_OBJC(QVIpcFinalMerivaneViewController, QVIpcFinalViewController,
                CORVEX_OUTLET("labelMerivaneTip", _labelMerivaneTip),
                CORVEX_OUTLET("linkMerivaneURL", _linkMerivaneURL),
                CORVEX_OUTLET("labelEmail", _labelEmail),
                CORVEX_ACTION("actionOpenMerivane:", actionOpenMerivane),
                CORVEX_ACTION("actionLinkToReset:", actionLinkToReset),
                CORVEX_ACTION("performEscape:", performEscape))

protected:
    void finalOneTimeInit() override;
    void finalShowAfterCheckbox() override;
    void setLinksHiddenUnderOverlay(BOOL hidden) override;
    void finalFinish() override { QVIpcFinalOpenPortal(); }

private:
    NSString _email;
    std::weak_ptr<NSTextField> _labelMerivaneTip;
    std::weak_ptr<QVLinkLabel> _linkMerivaneURL;
    std::weak_ptr<NSTextField> _labelEmail;
};
