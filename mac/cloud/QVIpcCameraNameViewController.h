// QVIpcCameraNameViewController: page 9, where the user would name the camera
// before the cloud account is set up. The page list keeps it, but nothing
// shows it. The name is accepted when empty, or when it starts with neither
// a space nor a tab and has at most 16 characters; anything else puts the
// last accepted name back. Next is enabled while that name is not empty.
#pragma once

#include <memory>

#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVIpcBlockingViewController.h"
#include "mac/uikit/QVViewController.h"

class QVIpcCameraNameViewController : public QVViewController, public NSControlTextEditingDelegate {
public:
    QVIpcCameraNameViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "Camera Name".
    static std::shared_ptr<QVIpcCameraNameViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcCameraNameViewController"; }

    void addViewToSuperview(const NSViewRef &superview) override;
    void removeViewFromSuperview() override;

    // ---- what the hub hands and reads ----------------------------------------------------
    virtual std::shared_ptr<QVMerivaneConfig> merivaneConf() const { return _merivaneConf; }
    virtual void setMerivaneConf(const std::shared_ptr<QVMerivaneConfig> &config);
    virtual void setTargetIP(const NSString &ip) { _targetIP = ip; }
    virtual void enterPressed();

    void controlTextDidChange(const NSNotificationRef &note) override;
    void actionNextClicked(const std::shared_ptr<NSObject> &sender);
    void actionPrevClicked(const std::shared_ptr<NSObject> &sender);

    // The name rule alone.
    static BOOL isAcceptableName(const NSString &name);
    NSString lastCameraName() const { return _lastCameraName; }
    std::shared_ptr<QVImagedButton> buttonNext() const { return _buttonNext.lock(); }
    std::shared_ptr<NSTextField> inputCameraName() const { return _inputCameraName.lock(); }

    CORVEX_OBJC(QVIpcCameraNameViewController, QVViewController,
                CORVEX_OUTLET("buttonNext", _buttonNext),
                CORVEX_OUTLET("buttonPrev", _buttonPrev),
                CORVEX_OUTLET("inputCameraName", _inputCameraName),
                CORVEX_ACTION("actionNextClicked:", actionNextClicked),
                CORVEX_ACTION("actionPrevClicked:", actionPrevClicked),
                CORVEX_ACTION("enterPressed", enterPressed),
                CORVEX_RESPONDS("controlTextDidChange:"))

private:
    std::weak_ptr<QVImagedButton> _buttonNext, _buttonPrev;
    std::weak_ptr<NSTextField> _inputCameraName;
    BOOL _isAddSubviewBefore = NO;
    std::shared_ptr<QVIpcWaitingPopupViewController> _waitViewController;
    NSString _lastCameraName;
    BOOL _shouldBlockEnterUp = NO;
    std::shared_ptr<QVMerivaneConfig> _merivaneConf;
    NSString _targetIP;
};
