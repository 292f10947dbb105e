// QVIpcLoginViewController: page 3 of the wizard. The cameras that the search
// found, one row each in a scroll view; picking a row checks that the camera
// lies in a subnet of the primary interface and probes it with the factory
// credential; when the camera refuses it, user-name and password fields
// appear with their input rules. Next logs in (finding the camera again by
// its MAC before and after), and for a camera already on Wi-Fi that is not
// bound asks whether it reaches the internet. Outcomes go to the hub as
// messages; the hub reads the credentials, address and record afterwards.
//
// Threads: the probe, the login and the internet check each run on a thread
// of their own, never two at once: picking a row locks every row and Next
// until its probe ends, and Next is disabled while the login runs (the hub's
// overlay covers the window). The workers touch no view; their outcomes reach
// the page through the main queue. The camera list and the selected record
// are shared with the hub and guarded by the page's lock.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "mac/flow/QVIpcDeviceCellViewController.h"
#include "mac/flow/QVIpcLoginRules.h"
#include "mac/flow/QVIpcSearchRun.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSScrollView.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVLinkLabel.h"
#include "mac/uikit/QVViewController.h"
#include "mac/uikit/ZovTools.h"

class QVIpcLoginViewController : public QVViewController, public NSControlTextEditingDelegate {
public:
    // Every row is 32 points high; two rows are visible.
    static constexpr CGFloat kRowHeight = 32;
    static constexpr CGFloat kVisibleHeight = 64;

    QVIpcLoginViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "Login".
    static std::shared_ptr<QVIpcLoginViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcLoginViewController"; }

    void addViewToSuperview(const NSViewRef &view) override;
    void removeViewFromSuperview() override;

    // ---- what the hub hands and reads (virtual: the hub's tests stand in) ------------
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl);
    std::shared_ptr<QVKesl> kesl() const;
    virtual void setDeviceList(const std::shared_ptr<QVIpcDeviceList> &list);
    std::shared_ptr<QVIpcDeviceList> deviceList() const;
    virtual NSString userName() const;
    virtual NSString password() const;
    // The address of the selected camera's entry in the list (nil when none).
    virtual NSString targetIP() const;
    virtual QVKeslDeviceInfoRef currentDeviceInfo() const;
    // Only the login-failed page (never shown) leads the hub to these.
    virtual void setUserName(const NSString &name);
    virtual void setPassword(const NSString &password);
    virtual void setTargetIP(const NSString &ip);
    virtual void focusOnInput(const std::shared_ptr<NSObject> &sender);
    virtual void recoverInputStatus();
    virtual void enterPressed() {}

    // ---- outcomes (any thread; the body runs on the main thread) --------------------
    void identifyDeviceLost();
    void identifyLoginOK();
    void identifyLoginFailed();
    void identifyLoginTimeout();

    // ---- actions ------------------------------------------------------------------
    void actionButtonPrevClick(const std::shared_ptr<NSObject> &sender);
    void actionButtonNextClick(const std::shared_ptr<NSObject> &sender);
    void actionTest(const std::shared_ptr<NSObject> &sender);
    void actionClickURL(const std::shared_ptr<NSObject> &sender);
    void actionACheckboxClicked(const std::shared_ptr<NSObject> &sender);
    // The input rules of the credential fields (nil: the page's own call).
    void controlTextDidChange(const NSNotificationRef &note) override;

    // ---- worker side ------------------------------------------------------------------
    // Finds the selected camera again by its MAC; the fresh record replaces
    // the selection's entry. Worker threads only.
    BOOL isCurrentDeviceAlive();

    // ---- for the tests -------------------------------------------------------------------
    NSInteger indexSelected() const
    {
        std::lock_guard<std::mutex> hold(_lock);
        return _indexSelected;
    }
    BOOL isLoginInfoCorrect() const { return _isLoginInfoCorrect; }
    BOOL isWorking() const;
    NSString loginThreadMsg() const { return _loginThreadMsg; }
    const std::vector<std::shared_ptr<QVIpcDeviceCellViewController>> &deviceCells() const { return _deviceCellTable; }
    NSViewRef scrolledContentView() const { return _scrolledContentView.lock(); }
    std::shared_ptr<NSButton> buttonNext() const { return _buttonNext.lock(); }
    std::shared_ptr<NSTextField> inputUserName() const { return _inputUserName.lock(); }
    std::shared_ptr<NSSecureTextField> inputPassword() const { return _inputPassword.lock(); }
    std::shared_ptr<NSTextField> labelInvalidPassword() const { return _labelInvalidPassword.lock(); }
    std::shared_ptr<NSTextField> labelMACTip() const { return _labelMACTip.lock(); }
    std::shared_ptr<NSScrollView> scrollView() const { return _scrollView.lock(); }

    CORVEX_OBJC(QVIpcLoginViewController, QVViewController,
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_OUTLET("labelMACTip", _labelMACTip),
                CORVEX_OUTLET("linkNotFind", _linkNotFind),
                CORVEX_OUTLET("scrollView", _scrollView),
                CORVEX_OUTLET("labelInvalidPassword", _labelInvalidPassword),
                CORVEX_OUTLET("imageMAC", _imageMAC),
                CORVEX_OUTLET("labelEnterUsername", _labelEnterUsername),
                CORVEX_OUTLET("labelUsername", _labelUsername),
                CORVEX_OUTLET("labelPassword", _labelPassword),
                CORVEX_OUTLET("inputUserName", _inputUserName),
                CORVEX_OUTLET("inputPassword", _inputPassword),
                CORVEX_OUTLET("buttonNext", _buttonNext),
                CORVEX_OUTLET("scroller", _scroller),
                CORVEX_OUTLET("imageKey", _imageKey),
                CORVEX_ACTION("actionButtonPrevClick:", actionButtonPrevClick),
                CORVEX_ACTION("actionButtonNextClick:", actionButtonNextClick),
                CORVEX_ACTION("actionTest:", actionTest),
                CORVEX_ACTION("actionClickURL:", actionClickURL),
                CORVEX_ACTION("actionACheckboxClicked:", actionACheckboxClicked),
                CORVEX_ACTION("enterPressed", enterPressed),
                CORVEX_RESPONDS("controlTextDidChange:"))

private:
    std::shared_ptr<QVIpcLoginViewController> me();
    void updateScrollerPosition();
    void setIndexSelected(NSInteger index);
    BOOL _isOnScreen();
    void updateNextButtonStat();
    BOOL _isIPWithinSubnet(const NSString &ip) const;
    BOOL _isCameraBindedMerivaneAtIndex(NSInteger index) const;
    BOOL _isSelectedCameraBindedMerivane() const;
    BOOL _isSelectedCameraWireless() const;
    void _setCredentialFieldsShown(BOOL shown);
    void _setRowsSelectable(BOOL enabled);
    void _threadCheckPasswordAndUpdateUI(const std::shared_ptr<QVIpcDeviceCellViewController> &row,
                                         const QVKeslDeviceInfoRef &record);
    void _probeEnded(const std::shared_ptr<QVIpcDeviceCellViewController> &row, const QVKeslDeviceInfoRef &record,
                     QVIpcProbeFlags flags);
    void threadLogin(NSInteger index, const NSString &loginText);
    void threadCheckInternetConnection();
    static BOOL _recordSays(const QVKeslDeviceInfoRef &record, const char *extInfoName);

    [[maybe_unused]] BOOL _isAddToSuperviewBefore = NO; // never set: every show runs the full set-up
    BOOL _isMerivanebinded = NO;
    NSString _loginThreadMsg;
    std::shared_ptr<NSThread> _hdlThreadCheckInternet;
    std::shared_ptr<NSThread> _hdlThreadLogin;
    std::weak_ptr<NSTextField> _labelTitle;
    std::weak_ptr<NSTextField> _labelMACTip;
    std::weak_ptr<QVLinkLabel> _linkNotFind;
    std::weak_ptr<NSScrollView> _scrollView;
    std::weak_ptr<NSView> _scrolledContentView;
    std::vector<std::shared_ptr<QVIpcDeviceCellViewController>> _deviceCellTable;
    std::weak_ptr<NSTextField> _labelInvalidPassword;
    NSString _lastUserName;
    NSString _lastPassword;
    std::weak_ptr<NSImageView> _imageMAC;
    std::weak_ptr<NSTextField> _labelEnterUsername;
    std::weak_ptr<NSTextField> _labelUsername;
    std::weak_ptr<NSTextField> _labelPassword;
    std::weak_ptr<NSTextField> _inputUserName;
    std::weak_ptr<NSSecureTextField> _inputPassword;
    NSInteger _indexSelected = -1;
    BOOL _isLoginInfoCorrect = NO;
    ZovTools::IPInformation _localIPInfo;
    std::shared_ptr<QVIpcDeviceList> _deviceList;
    QVKeslDeviceInfoRef _currentDeviceInfo;
    std::weak_ptr<NSButton> _buttonNext;
    std::shared_ptr<QVKesl> _kesl;
    std::shared_ptr<NSThread> _hdlThreadCheckPassword;
    std::weak_ptr<NSScroller> _scroller;
    // The key beside the credential heading (shown with the fields).
    std::weak_ptr<NSImageView> _imageKey;

    // Guards the camera list, the selected record and the client, which the
    // workers read and the login thread refreshes.
    mutable std::mutex _lock;
};
