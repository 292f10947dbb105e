// QVIpcRemoveCableViewController: the overlay that asks the user to unplug
// the camera's network cable after the camera has moved to Wi-Fi. A final
// page makes it once, becomes its delegate, hands it the client, the record
// and the credentials, lays its view over the page's and takes it away when
// the overlay reports Next or Prev. In the wizard the overlay does no
// network work: its camera check is there, but nothing starts it.
//
// The camera check (startCheckCameraConnection) looks for the camera once a
// second with the camera finder and the overlay's credentials and copies the
// address of each answer into the record. It ends on the main thread with
// Next enabled and one of three results: the camera reports itself on Wi-Fi
// (Unblock, Next); the camera went missing and was not back on Wi-Fi within
// 30 s of that (Unblock, CamLost); the camera was still on its cable, never
// missing, after 10 s (Unblock). A check that was cancelled (the overlay
// taken away, a new check) reports nothing; taking the overlay away enables
// Next again.
#pragma once

#include <chrono>
#include <memory>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/QVKeslDeviceInfo.h"
#include "mac/uikit/QVViewController.h"
#include "mac/uikit/ZovView.h"

class QVIpcRemoveCableViewController : public QVIpcViewController {
public:
    // initWithNibName:bundle: the data fields and the thread start nil.
    QVIpcRemoveCableViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "Remove Cable".
    static std::shared_ptr<QVIpcRemoveCableViewController>
    initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcRemoveCableViewController"; }

    void oneTimeInit() override;
    // Cancels and drops the camera-check thread when there is one (Next
    // enabled again), then the base's.
    void removeViewFromSuperview() override;

    // Next and Prev: "QVIpcRemoveCableViewMsg_Next" / "_Prev" to the delegate.
    void actionNext(const std::shared_ptr<NSObject> &sender);
    void actionPrev(const std::shared_ptr<NSObject> &sender);

    // ---- the camera check (nothing in the wizard starts it) ----------------------------
    // Main thread: disables Next and starts a new check with the client, the
    // record and the credentials the overlay holds now (a check already
    // running is cancelled first).
    void startCheckCameraConnection();
    // The running check's thread, or none.
    std::shared_ptr<NSThread> checkCameraConnectionThread() const { return _hdlThreadCheckCameraConnection; }
    // Between rounds; the camera missing: this long to come back on Wi-Fi;
    // on its cable: this long before the check gives up.
    static constexpr std::chrono::milliseconds kCheckRoundPause{1000};
    static constexpr std::chrono::seconds kCameraLostLimit{30};
    static constexpr std::chrono::seconds kCableLimit{10};

    QVKeslDeviceInfoRef deviceInfo() const { return _deviceInfo; }
    void setDeviceInfo(const QVKeslDeviceInfoRef &info) { _deviceInfo = info; }
    NSString webAccount() const { return _webAccount; }
    void setWebAccount(const NSString &account) { _webAccount = account; }
    NSString webPassword() const { return _webPassword; }
    void setWebPassword(const NSString &password) { _webPassword = password; }
    std::shared_ptr<QVKesl> kesl() const { return _kesl; }
    void setKesl(const std::shared_ptr<QVKesl> &kesl) { _kesl = kesl; }
    std::shared_ptr<NSButton> buttonNext() const { return _buttonNext.lock(); }
    std::shared_ptr<NSButton> buttonPrev() const { return _buttonPrev.lock(); }
    std::shared_ptr<NSTextField> labelTitle() const { return _labelTitle.lock(); }
    ZovViewRef coverView() const { return _coverView.lock(); }

    CORVEX_OBJC(QVIpcRemoveCableViewController, QVIpcViewController,
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_OUTLET("coverView", _coverView),
                CORVEX_OUTLET("buttonNext", _buttonNext),
                CORVEX_OUTLET("buttonPrev", _buttonPrev),
                CORVEX_ACTION("actionNext:", actionNext),
                CORVEX_ACTION("actionPrev:", actionPrev))

private:
    enum class CheckResult { CableUnpluggedOK, CameraLost, CableNotUnplugged };
    void _threadCheckCameraConnection(const std::shared_ptr<NSThread> &thread, const std::shared_ptr<QVKesl> &kesl,
                                      const QVKeslDeviceInfoRef &info, const NSString &account,
                                      const NSString &password);
    // The results, on the main thread; each ends the check.
    void _updateUI_CableUnpluggedOK_MainThread();
    void _updateUI_CameraLost_MainThread();
    void _updateUI_CableNotUnplugged_MainThread();
    void _endCheck();

    QVKeslDeviceInfoRef _deviceInfo;
    NSString _webAccount;
    NSString _webPassword;
    std::shared_ptr<QVKesl> _kesl;
    std::shared_ptr<NSThread> _hdlThreadCheckCameraConnection;
    std::weak_ptr<NSTextField> _labelTitle;
    std::weak_ptr<ZovView> _coverView;
    std::weak_ptr<NSButton> _buttonNext;
    std::weak_ptr<NSButton> _buttonPrev;
};
