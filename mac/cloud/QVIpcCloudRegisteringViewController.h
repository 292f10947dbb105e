// QVIpcCloudRegisteringViewController: page 10, a progress page whose worker
// thread would create the cloud account (for a new account) and bind the
// camera to it, then show success or one of three failures with Retry. The
// page list keeps it, but only page 9 (never shown) leads here.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/platform/NSString.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVAnimatedImageView.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVViewController.h"

class QVIpcCloudRegisteringViewController : public QVViewController {
public:
    QVIpcCloudRegisteringViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "Cloud Registering".
    static std::shared_ptr<QVIpcCloudRegisteringViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcCloudRegisteringViewController"; }

    void addViewToSuperview(const NSViewRef &superview) override;
    // Stops the spinner, then the base's.
    void removeViewFromSuperview() override;

    // ---- what the hub hands ------------------------------------------------------------
    virtual void setConfig(const std::shared_ptr<QVMerivaneConfig> &config);
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl);
    virtual void setTargetIP(const NSString &ip);
    virtual void enterPressed();

    // The failures (main thread).
    void setBindedAlready();
    void setAccountError();
    void setMerivaneError();
    void sendMessageInMainThread(const NSString &message);
    void actionRetryClick(const std::shared_ptr<NSObject> &sender);

    // The worker's body: the status of the account work (1: no record or no
    // usable answer).
    void threadSendMerivaneConfig();
    // The background on screen (for the tests).
    NSString backgroundName() const { return _backgroundName; }
    std::shared_ptr<NSImageView> background() const { return _background.lock(); }
    std::shared_ptr<QVAnimatedImageView> imageCircle() const { return _imageCircle.lock(); }
    std::shared_ptr<QVAnimatedImageView> imageFailed() const { return _imageFailed.lock(); }
    std::shared_ptr<QVImagedButton> buttonRetry() const { return _buttonRetry.lock(); }

    CORVEX_OBJC(QVIpcCloudRegisteringViewController, QVViewController,
                CORVEX_OUTLET("imageCircle", _imageCircle),
                CORVEX_OUTLET("imageFailed", _imageFailed),
                CORVEX_OUTLET("buttonRetry", _buttonRetry),
                CORVEX_OUTLET("background", _background),
                CORVEX_ACTION("actionRetryClick:", actionRetryClick),
                CORVEX_ACTION("enterPressed", enterPressed))

private:
    void _showFailure(const char *name, const NSImageRef &picture);
    void _showBackground(const char *name, const NSImageRef &picture);
    void _stopSpinner();

    std::weak_ptr<QVAnimatedImageView> _imageCircle;
    std::weak_ptr<QVAnimatedImageView> _imageFailed;
    std::weak_ptr<QVImagedButton> _buttonRetry;
    std::weak_ptr<NSImageView> _background;
    BOOL _isAddSubviewBefore = NO;
    NSString _backgroundName;
    // The four backgrounds, loaded on the first show.
    NSImageRef _pictureRegistering;
    NSImageRef _pictureBindedAlready;
    NSImageRef _pictureAccountError;
    NSImageRef _pictureMerivaneError;

    mutable std::mutex _lock;
    std::shared_ptr<QVMerivaneConfig> _config;
    std::shared_ptr<QVKesl> _kesl;
    NSString _targetIP;
    std::shared_ptr<NSThread> _thread;
};
