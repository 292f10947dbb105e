// QVIpcFinalWithoutInternetViewController: final page 13, for a camera
// without internet or a user who declined the cloud account. Besides the
// shared final page it shows the camera's own web address as a link and two
// support link areas over their sentence, and has two layouts: no internet
// (every show) and no cloud wanted (the hub, right after the show), which
// hides the shortcut check box and the support links. Finish opens nothing.
// A rename ends by closing the editor and unblocking first, then showing the
// record's name and address again.
#pragma once

#include <memory>

#include "mac/cloud/QVIpcFinalViewController.h"
#include "mac/uikit/QVLinkLabel.h"

class QVIpcFinalWithoutInternetViewController : public QVIpcFinalViewController {
public:
    QVIpcFinalWithoutInternetViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "Final No Internet".
    static std::shared_ptr<QVIpcFinalWithoutInternetViewController>
    initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcFinalWithoutInternetViewController"; }

    virtual void setDeviceInfo(const QVKeslDeviceInfoRef &info) { storeDeviceInfo(info); }
    QVKeslDeviceInfoRef deviceInfo() const { return deviceRecord(); }
    virtual void setUIAsInternetFailed();
    virtual void setUIAsDoNotWantMerivane();

    // Opens the camera's web address; nothing when the record gave none.
    void actionOpenWeb(const std::shared_ptr<NSObject> &sender);
    void actionOpenTechnicalSupport(const std::shared_ptr<NSObject> &sender);

    // The address the web link shows and opens (nil: none).
    NSString webAddress() const { return _webAddress; }
    std::shared_ptr<NSTextField> labelText() const { return _labelText.lock(); }
    std::shared_ptr<QVLinkLabel> linkToWeb() const { return _linkToWeb.lock(); }
    std::shared_ptr<NSTextField> labelShortcut() const { return _labelShortcut.lock(); }
    std::shared_ptr<NSTextField> labelTechnicalSupport() const { return _labelTechnicalSupport.lock(); }
    std::shared_ptr<QVLinkLabel> linkTechnicalSupport01() const { return _linkTechnicalSupport01.lock(); }
    std::shared_ptr<QVLinkLabel> linkTechnicalSupport02() const { return _linkTechnicalSupport02.lock(); }

    CORVEX_OBJC(QVIpcFinalWithoutInternetViewController, QVIpcFinalViewController,
                CORVEX_OUTLET("labelText", _labelText),
                CORVEX_OUTLET("linkToWeb", _linkToWeb),
                CORVEX_OUTLET("labelShortcut", _labelShortcut),
                CORVEX_OUTLET("labelTechnicalSupport", _labelTechnicalSupport),
                CORVEX_OUTLET("linkTechnicalSupport01", _linkTechnicalSupport01),
                CORVEX_OUTLET("linkTechnicalSupport02", _linkTechnicalSupport02),
                CORVEX_ACTION("actionOpenWeb:", actionOpenWeb),
                CORVEX_ACTION("actionOpenTechnicalSupport:", actionOpenTechnicalSupport),
                CORVEX_ACTION("performEscape:", performEscape))

protected:
    void finalOneTimeInit() override;
    void finalShowAfterCheckbox() override { _showWebAddress(); }
    void finalShowAfterName() override;
    void _renameEnded(BOOL ok) override;
    // The page's view follows the name editor in the responder chain.
    void finalEditStarted() override;

private:
    void _showWebAddress();
    void _applyLayout(const char *stem, BOOL cloudDeclined);

    NSString _webAddress;
    std::weak_ptr<NSTextField> _labelText;
    std::weak_ptr<QVLinkLabel> _linkToWeb;
    std::weak_ptr<NSTextField> _labelShortcut;
    std::weak_ptr<NSTextField> _labelTechnicalSupport;
    std::weak_ptr<QVLinkLabel> _linkTechnicalSupport01;
    std::weak_ptr<QVLinkLabel> _linkTechnicalSupport02;
};
