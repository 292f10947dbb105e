// QVIpcConnectionConfigViewController: page 5 of the wizard, wired or
// wireless set-up. For Wi-Fi the camera scans the networks it sees, the page
// lists them in a combo box and takes the network's password; Next sends the
// settings, waits for the camera to join, marks the camera record so that the
// final pages ask for the cable to be unplugged, and asks whether the camera
// reaches the internet. Every outcome goes to the hub as a message.
//
// Threads: the scan (cancelled when the page leaves or the wired choice is
// picked), the set-up and the internet check each run on a thread of their
// own; the controls are disabled and the hub's overlay is up while one runs,
// so no two use the client at once. Workers touch no view: they hand their
// changes to the main queue. The scan builds its list apart and the main
// thread swaps it in. The camera's address and record are shared with the
// workers under the page's lock.
#pragma once

#include <memory>
#include <mutex>

#include "mac/flow/QVIpcWifiList.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSComboBox.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVImagedCheckbox.h"
#include "mac/uikit/QVViewController.h"

class QVIpcConnectionConfigViewController : public QVViewController,
                                            public NSComboBoxDataSource,
                                            public NSComboBoxDelegate,
                                            public NSControlTextEditingDelegate {
public:
    QVIpcConnectionConfigViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "ConnectionConfig".
    static std::shared_ptr<QVIpcConnectionConfigViewController>
    initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcConnectionConfigViewController"; }

    void addViewToSuperview(const NSViewRef &view) override;
    void removeViewFromSuperview() override;

    // ---- what the hub hands (virtual: the hub's tests stand in) ------------------------
    virtual void setDeviceInfo(const QVKeslDeviceInfoRef &info);
    virtual void setUsername(const NSString &name);
    virtual void setPassword(const NSString &password);
    virtual void setTargetIP(const NSString &ip);
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl);
    virtual void setIsViewSwitchedOff(BOOL off) { _isViewSwitchedOff = off; }
    virtual void enterPressed() {}
    QVKeslDeviceInfoRef deviceInfo() const;
    NSString username() const;
    NSString password() const;
    NSString targetIP() const;
    std::shared_ptr<QVKesl> kesl() const;

    // ---- actions and the choice ----------------------------------------------------------
    void actionSelectWired(const std::shared_ptr<NSObject> &sender);
    void actionSelectWireless(const std::shared_ptr<NSObject> &sender);
    void actionScanClicked(const std::shared_ptr<NSObject> &sender);
    void actionNextClicked(const std::shared_ptr<NSObject> &sender);
    void actionPrevClicked(const std::shared_ptr<NSObject> &sender);
    void selectWired(const std::shared_ptr<NSObject> &sender);
    void selectWireless(const std::shared_ptr<NSObject> &sender);
    // YES sends "..._Block", NO "..._UnBlock", through the main queue.
    void setSpin(BOOL spin);
    void sendMessageToDelegateInMainQueue(const NSString &message);

    // ---- the network field --------------------------------------------------------------
    NSInteger numberOfItemsInComboBox(const NSComboBoxRef &comboBox) override;
    NSString comboBoxObjectValueForItemAtIndex(const NSComboBoxRef &comboBox, NSInteger index) override;
    void comboBoxSelectionDidChange(const NSNotificationRef &note) override;
    void controlTextDidChange(const NSNotificationRef &note) override;

    // ---- worker side ----------------------------------------------------------------------
    // Finds the camera again by its MAC (with the camera's credentials); the
    // record and the target address take the answer's address, name and web
    // port. Worker threads only.
    BOOL _isCameraAlive();
    // checkWifiConfigWithKESLResponse: YES when the answer says yes.
    BOOL checkWifiConfigWithKESLResponse(const QVKeslDeviceInfoRef &answer) const;

    // ---- for the tests --------------------------------------------------------------------
    BOOL isWorking() const;
    NSArray<NSString> wifiNames() const { return _wifiNameArray; }
    NSArray<NSString> wifiSecurities() const { return _wifiSecutityArray; }
    BOOL isMerivaneBinded() const { return _isMerivaneBinded; }
    std::shared_ptr<QVImagedCheckbox> radioWired() const { return _radioWired.lock(); }
    std::shared_ptr<QVImagedCheckbox> radioWireless() const { return _radioWireless.lock(); }
    std::shared_ptr<NSButton> buttonNext() const { return _buttonNext.lock(); }
    std::shared_ptr<NSButton> buttonScan() const { return _buttonScan.lock(); }
    std::shared_ptr<NSComboBox> inputWifiName() const { return _inputWifiName.lock(); }
    std::shared_ptr<NSSecureTextField> inputPassword() const { return _inputPassword.lock(); }
    std::shared_ptr<NSTextField> labelPassword() const { return _labelPassword.lock(); }

    CORVEX_OBJC(QVIpcConnectionConfigViewController, QVViewController,
                CORVEX_OUTLET("radioWired", _radioWired),
                CORVEX_OUTLET("radioWireless", _radioWireless),
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_OUTLET("buttonPrev", _buttonPrev),
                CORVEX_OUTLET("inputPassword", _inputPassword),
                CORVEX_OUTLET("inputWifiName", _inputWifiName),
                CORVEX_OUTLET("labelWifiPasswordError", _labelWifiPasswordError),
                CORVEX_OUTLET("buttonNext", _buttonNext),
                CORVEX_OUTLET("labelWifiTitle", _labelWifiTitle),
                CORVEX_OUTLET("labelWifiName", _labelWifiName),
                CORVEX_OUTLET("labelPassword", _labelPassword),
                CORVEX_OUTLET("buttonScan", _buttonScan),
                CORVEX_ACTION("actionSelectWired:", actionSelectWired),
                CORVEX_ACTION("actionSelectWireless:", actionSelectWireless),
                CORVEX_ACTION("actionScanClicked:", actionScanClicked),
                CORVEX_ACTION("actionNextClicked:", actionNextClicked),
                CORVEX_ACTION("actionPrevClicked:", actionPrevClicked),
                CORVEX_ACTION("enterPressed", enterPressed),
                CORVEX_RESPONDS("numberOfItemsInComboBox:"),
                CORVEX_RESPONDS("comboBox:objectValueForItemAtIndex:"),
                CORVEX_RESPONDS("comboBoxSelectionDidChange:"),
                CORVEX_RESPONDS("controlTextDidChange:"))

private:
    // The set-up input, taken on the main thread when Next starts the set-up.
    struct SetupInput {
        BOOL wireless = NO;
        NSString name;
        NSString password;
        BOOL open = NO;
    };
    std::shared_ptr<QVIpcConnectionConfigViewController> me();
    void threadScanNetwork(const std::shared_ptr<NSThread> &thread);
    void _scanEnded(const std::shared_ptr<NSThread> &thread, const NSArray<QVIpcWifiNetwork> &networks, BOOL refused,
                    BOOL refresh);
    void _refreshAfterScan();
    void threadSendConfig(const SetupInput &input);
    BOOL checkWifiConnectivity(BOOL open);
    void _startCheckingMerivane();
    void threadCheckInternetConnection();
    void _raiseWifiPasswordError_UISafe();
    void _cameraLostOnMainQueue(BOOL onlyNext);
    void _setPasswordShown(BOOL shown);
    void _resignFields();
    void _makeFirstResponder(const std::shared_ptr<NSResponder> &responder);
    void _setListExpanded(BOOL expanded);
    void _applyWifiChoice(QVIpcWifiChoice choice);
    BOOL _isRunning(const std::shared_ptr<NSThread> &thread) const;
    void _threadEnded(std::shared_ptr<NSThread> QVIpcConnectionConfigViewController::*field);

    [[maybe_unused]] BOOL _isAddSubviewBefore = NO; // never set: every show sets the controls up
    std::shared_ptr<QVKesl> _kesl;
    std::shared_ptr<NSThread> _hdlThreadScanNetwork;
    NSArray<NSString> _wifiNameArray;
    NSArray<NSString> _wifiSecutityArray;
    BOOL _isMerivaneBinded = NO;
    std::shared_ptr<NSThread> _hdlThreadCheckInternet;
    std::weak_ptr<QVImagedCheckbox> _radioWired;
    std::weak_ptr<QVImagedCheckbox> _radioWireless;
    std::weak_ptr<NSTextField> _labelTitle;
    std::weak_ptr<NSButton> _buttonPrev;
    std::weak_ptr<NSSecureTextField> _inputPassword;
    std::weak_ptr<NSComboBox> _inputWifiName;
    NSString _lastPassword;
    std::weak_ptr<NSTextField> _labelWifiPasswordError;
    QVKeslDeviceInfoRef _deviceInfo;
    std::weak_ptr<NSButton> _buttonNext;
    std::weak_ptr<NSTextField> _labelWifiTitle;
    std::weak_ptr<NSTextField> _labelWifiName;
    std::weak_ptr<NSTextField> _labelPassword;
    std::weak_ptr<NSButton> _buttonScan;
    std::shared_ptr<NSThread> _hdlThreadSendConfig;
    NSString _username;
    NSString _password;
    NSString _targetIP;
    BOOL _isViewSwitchedOff = NO;

    // Guards the client, the record, the credentials and the address.
    mutable std::mutex _lock;
    // Scans take turns with the client.
    std::mutex _scanTurn;
};
