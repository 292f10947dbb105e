// QVIpcFinalVerifyViewController: final page 11, for a camera already bound
// to a cloud account. Besides the shared final page it has the portal link
// and the reset link, each laid over its words in a sentence; Finish opens
// the portal. The overlay covers both links.
#pragma once

#include <memory>

#include "mac/cloud/QVIpcFinalViewController.h"
#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/uikit/QVLinkLabel.h"

class QVIpcFinalVerifyViewController : public QVIpcFinalViewController {
public:
    QVIpcFinalVerifyViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "Final Verify".
    static std::shared_ptr<QVIpcFinalVerifyViewController>
    initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcFinalVerifyViewController"; }

    // Kept, not read.
    virtual void setMerivaneConfig(const std::shared_ptr<QVMerivaneConfig> &config) { _merivaneConfig = config; }
    virtual void setDevInfo(const QVKeslDeviceInfoRef &info) { storeDeviceInfo(info); }
    QVKeslDeviceInfoRef devInfo() const { return deviceRecord(); }
    std::shared_ptr<QVMerivaneConfig> merivaneConfig() const { return _merivaneConfig.lock(); }

    void actionOpenMerivane(const std::shared_ptr<NSObject> &sender);
    void actionLinkToReset(const std::shared_ptr<NSObject> &sender);

    std::shared_ptr<NSTextField> labelMerivaneTip() const { return _labelMerivaneTip.lock(); }
    std::shared_ptr<QVLinkLabel> linkMerivaneURL() const { return _linkMerivaneURL.lock(); }
    std::shared_ptr<NSTextField> labelResetTip() const { return _labelResetTip.lock(); }
    std::shared_ptr<QVLinkLabel> linkResetCamera() const { return _linkResetCamera.lock(); }

    CORVEX_OBJC(QVIpcFinalVerifyViewController, QVIpcFinalViewController,
                CORVEX_OUTLET("labelMerivaneTip", _labelMerivaneTip),
                CORVEX_OUTLET("linkMerivaneURL", _linkMerivaneURL),
                CORVEX_OUTLET("labelResetTip", _labelResetTip),
                CORVEX_OUTLET("linkResetCamera", _linkResetCamera),
                CORVEX_ACTION("actionOpenMerivane:", actionOpenMerivane),
                CORVEX_ACTION("actionLinkToReset:", actionLinkToReset),
                CORVEX_ACTION("performEscape:", performEscape))

protected:
    void finalOneTimeInit() override;
    void setLinksHiddenUnderOverlay(BOOL hidden) override;
    void finalFinish() override { QVIpcFinalOpenPortal(); }

private:
    std::weak_ptr<QVMerivaneConfig> _merivaneConfig;
    std::weak_ptr<NSTextField> _labelMerivaneTip;
    std::weak_ptr<QVLinkLabel> _linkMerivaneURL;
    std::weak_ptr<NSTextField> _labelResetTip;
    std::weak_ptr<QVLinkLabel> _linkResetCamera;
};
