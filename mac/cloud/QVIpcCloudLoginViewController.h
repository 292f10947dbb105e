// QVIpcCloudLoginViewController: page 8 of the wizard, the cloud account
// page. Three choices as radio buttons: sign in with an existing account,
// create a new one, or go on without the cloud. The inputs of the first two
// are filtered as they are typed and decide whether Next is ready (the rules
// are in QVIpcCloudLoginRules.h); the terms of use and the privacy policy open
// in the terms window. Next starts one worker thread that finds the camera
// again and does the account work through it; its outcome goes to the hub
// as a message (the hub shows the alert or the next page).
//
// Next's readiness is its key equivalent (Return when ready, none when not);
// the button itself stays enabled, so that a click on a Next that is not
// ready shows the reason in the error tip.
//
// Threads: one account thread at a time (a second Next while one runs does
// nothing); it holds the page, the client and the record while it runs,
// reads the kept texts taken when Next was pressed, and posts every view
// change and hub message to the main queue.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "mac/cloud/QVIpcCloudAccountSteps.h"
#include "mac/cloud/QVIpcCloudLoginRules.h"
#include "mac/cloud/QVIpcMerivaneTermWindowController.h"
#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/platform/NSString.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSLayoutConstraint.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVImagedCheckbox.h"
#include "mac/uikit/QVLinkLabel.h"
#include "mac/uikit/QVViewController.h"

class QVIpcCloudLoginViewController : public QVViewController,
                                      public QVViewControllerDelegate,
                                      public NSControlTextEditingDelegate {
public:
    QVIpcCloudLoginViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    // initWithDefaultNibWithBundle: the nib "CloudAccount".
    static std::shared_ptr<QVIpcCloudLoginViewController> initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVIpcCloudLoginViewController"; }

    void oneTimeInit() override;
    void addViewToSuperview(const NSViewRef &superview) override;
    void removeViewFromSuperview() override;

    // ---- what the hub hands and reads (virtual: the hub's tests stand in) ----------
    virtual void setDeviceInfo(const QVKeslDeviceInfoRef &info);
    virtual void setTargetIP(const NSString &ip);
    virtual void setKesl(const std::shared_ptr<QVKesl> &kesl);
    virtual void setWebAccount(const NSString &account);
    virtual void setWebPassword(const NSString &password);
    virtual NSString email() const;
    virtual NSString loginName() const;
    NSString userName() const;
    NSString password() const;
    NSString targetIP() const;
    QVKeslDeviceInfoRef deviceInfo() const;
    // Offered for the pages that are never shown.
    virtual void setMerivaneConfig(const std::shared_ptr<QVMerivaneConfig> &config);
    std::shared_ptr<QVMerivaneConfig> getMerivaneConf() const;
    virtual void setShouldBlockEnterUp(BOOL block) { _shouldBlockEnterUp = block; }
    BOOL shouldBlockEnterUp() const { return _shouldBlockEnterUp; }
    // Return from the hub: nothing (Return acts through Next's key equivalent).
    virtual void enterPressed() {}

    // ---- kept-text setters -----------------------------------------------------------
    void setLoginName(const NSString &name);
    void setUserName(const NSString &name);
    void setEmail(const NSString &email);
    // Both password fields; the confirmation is emptied.
    void setPassword(const NSString &password);

    // ---- actions -----------------------------------------------------------------------
    void actionNextClicked(const std::shared_ptr<NSObject> &sender);
    void actionPrevClicked(const std::shared_ptr<NSObject> &sender);
    void actionWithAccountClicked(const std::shared_ptr<NSObject> &sender);
    void actionNoAccountClicked(const std::shared_ptr<NSObject> &sender);
    void actionDoNotWantAcountClicked(const std::shared_ptr<NSObject> &sender);
    void actionAgreeClicked(const std::shared_ptr<NSObject> &sender);
    void actionOpenTerm(const std::shared_ptr<NSObject> &sender);
    void actionOpenPrivacy(const std::shared_ptr<NSObject> &sender);
    void actionEnterFromInput(const std::shared_ptr<NSObject> &sender);
    void actionSomeTextEnds(const std::shared_ptr<NSObject> &sender);

    // ---- the input rules ---------------------------------------------------------------
    // The check run (nil: the page's own call).
    void controlTextDidChange(const NSNotificationRef &note) override;
    BOOL controlTextViewDoCommandBySelector(const NSControlRef &, const NSTextViewRef &, SEL) override { return NO; }
    BOOL checkInputOldName();
    BOOL checkInputOldPassword();
    BOOL checkInputNewEmail();
    BOOL checkInputNewName();
    BOOL checkInputNewPassword();
    BOOL checkInputNewPasswordConfirm();
    BOOL checkRadioAgree();
    void updateNextButtonStat();
    // Shows the first error key's text for the new account, else empties the
    // tip (any thread; the body runs on the main thread).
    void _updateErrorTips_MainThread();
    // Offered, unused: empty the tip unless (or only if) the first error
    // key is about the given new-account input; focus the input the first
    // error key is about.
    void _hideErrorTipsExceptInput_MainThread(const std::shared_ptr<NSObject> &input);
    void _hideErrorTipsForInput_MainThread(const std::shared_ptr<NSObject> &input);
    void _focusInputToCorrespondingInput_MainThread();

    // ---- the terms window's "Close" --------------------------------------------------
    void informToSuperviewWithMessageFromSender(const NSString &message,
                                                const std::shared_ptr<NSObject> &sender) override;

    // Sends to the hub on the main thread (posted from any other thread).
    void sendMessageInMainThread(const NSString &message);

    // ---- for the tests and the walk ----------------------------------------------------
    BOOL isNextReady() const;
    BOOL isWorking() const { return _working.load(); }
    NSString firstInputTipKey() const { return _firstInputTipKey; }
    std::shared_ptr<QVIpcMerivaneTermWindowController> termsWindowController() const { return _termsWindowController; }
    std::shared_ptr<NSButton> buttonNext() const { return _buttonNext.lock(); }
    std::shared_ptr<QVImagedCheckbox> radioWithAccount() const { return _radioWithAccount.lock(); }
    std::shared_ptr<QVImagedCheckbox> radioNoAccount() const { return _radioNoAccount.lock(); }
    std::shared_ptr<QVImagedCheckbox> radioDoNotWantAccount() const { return _radioDoNotWantAccount.lock(); }
    std::shared_ptr<QVImagedCheckbox> radioAgreeTerms() const { return _radioAgreeTerms.lock(); }
    std::shared_ptr<NSTextField> inputOldName() const { return _inputOldName.lock(); }
    std::shared_ptr<NSTextField> inputOldPassword() const { return _inputOldPassword.lock(); }
    std::shared_ptr<NSTextField> inputNewEmail() const { return _inputNewEmail.lock(); }
    std::shared_ptr<NSTextField> inputNewName() const { return _inputNewName.lock(); }
    std::shared_ptr<NSTextField> inputNewPassword() const { return _inputNewPassword.lock(); }
    std::shared_ptr<NSTextField> inputNewPasswordConfirm() const { return _inputNewPasswordConfirm.lock(); }
    std::shared_ptr<NSTextField> labelInputErrorTip() const { return _labelInputErrorTip.lock(); }
    std::shared_ptr<NSTextField> labelAgreeTerms() const { return _labelAgreeTerms.lock(); }
    std::shared_ptr<QVLinkLabel> linkAgreeTerms() const { return _linkAgreeTerms.lock(); }
    std::shared_ptr<QVLinkLabel> linkPrivacyPolicy() const { return _linkPrivacyPolicy.lock(); }
    std::shared_ptr<NSLayoutConstraint> layoutYForErrorTip() const { return _layoutYForErrorTip.lock(); }

    CORVEX_OBJC(QVIpcCloudLoginViewController, QVViewController,
                CORVEX_OUTLET("labelTitle", _labelTitle),
                CORVEX_OUTLET("radioWithAccount", _radioWithAccount),
                CORVEX_OUTLET("radioNoAccount", _radioNoAccount),
                CORVEX_OUTLET("radioDoNotWantAccount", _radioDoNotWantAccount),
                CORVEX_OUTLET("labelInputTip", _labelInputTip),
                CORVEX_OUTLET("labelOldName", _labelOldName),
                CORVEX_OUTLET("inputOldName", _inputOldName),
                CORVEX_OUTLET("labelOldPassword", _labelOldPassword),
                CORVEX_OUTLET("inputOldPassword", _inputOldPassword),
                CORVEX_OUTLET("labelNewEmail", _labelNewEmail),
                CORVEX_OUTLET("inputNewEmail", _inputNewEmail),
                CORVEX_OUTLET("labelNewName", _labelNewName),
                CORVEX_OUTLET("inputNewName", _inputNewName),
                CORVEX_OUTLET("labelNewPassword", _labelNewPassword),
                CORVEX_OUTLET("inputNewPassword", _inputNewPassword),
                CORVEX_OUTLET("labelNewPasswordConfirm", _labelNewPasswordConfirm),
                CORVEX_OUTLET("inputNewPasswordConfirm", _inputNewPasswordConfirm),
                CORVEX_OUTLET("radioAgreeTerms", _radioAgreeTerms),
                CORVEX_OUTLET("labelAgreeTerms", _labelAgreeTerms),
                CORVEX_OUTLET("linkAgreeTerms", _linkAgreeTerms),
                CORVEX_OUTLET("linkPrivacyPolicy", _linkPrivacyPolicy),
                CORVEX_OUTLET("labelInputErrorTip", _labelInputErrorTip),
                CORVEX_OUTLET("layoutYForErrorTip", _layoutYForErrorTip),
                CORVEX_OUTLET("buttonNext", _buttonNext),
                CORVEX_ACTION("actionNextClicked:", actionNextClicked),
                CORVEX_ACTION("actionPrevClicked:", actionPrevClicked),
                CORVEX_ACTION("actionWithAccountClicked:", actionWithAccountClicked),
                CORVEX_ACTION("actionNoAccountClicked:", actionNoAccountClicked),
                CORVEX_ACTION("actionDoNotWantAcountClicked:", actionDoNotWantAcountClicked),
                CORVEX_ACTION("actionAgreeClicked:", actionAgreeClicked),
                CORVEX_ACTION("actionOpenTerm:", actionOpenTerm),
                CORVEX_ACTION("actionOpenPrivacy:", actionOpenPrivacy),
                CORVEX_ACTION("actionEnterFromInput:", actionEnterFromInput),
                CORVEX_ACTION("actionSomeTextEnds:", actionSomeTextEnds),
                CORVEX_ACTION("enterPressed", enterPressed),
                CORVEX_RESPONDS("controlTextDidChange:"),
                CORVEX_RESPONDS("informToSuperviewWithMessage:fromSender:"))

private:
    enum class Choice { WithAccount, NoAccount, DoNotWant };
    // What an account thread works with, taken when Next is pressed.
    struct Work {
        std::shared_ptr<QVIpcCloudLoginViewController> page;
        std::shared_ptr<QVKesl> kesl;
        QVKeslDeviceInfoRef deviceInfo;
        NSString webAccount, webPassword, targetIP;
        NSString loginName, userName, email, password;
    };

    std::shared_ptr<QVIpcCloudLoginViewController> me();
    void _setNextButtonEnabled(BOOL ready);
    void _cleanAllInput();
    void _layoutForChoice(Choice choice);
    BOOL _radioCallbackShouldReturn(const std::weak_ptr<QVImagedCheckbox> &radio);
    // A click on the choice's radio: the other two go off, the inputs are
    // emptied and the page takes the choice's layout.
    void _chooseRadio(Choice choice);
    void _openTermsWindow(NSInteger type);
    void _startThread(Choice choice);
    qvcloud::Inputs _inputsFromFields() const;
    void _applyInputs(const qvcloud::Inputs &inputs);
    void _setErrorTipConstant(CGFloat constant);
    const char *_inputNameOf(const std::shared_ptr<NSObject> &input) const;
    BOOL _runRule(const std::weak_ptr<NSTextField> &field, NSString &kept,
                  BOOL (*check)(qvcloud::Input &, qvcloud::FirstKey &));
    BOOL _isCameraAlive(Work &work);
    // Thread bodies.
    static void _threadConfigureNewMerivaneAccount(Work work);
    static void _threadConfigureExsitedMerivaneAccount(Work work);
    static void _threadGoNextDirectly(Work work);
    // The outcome on the main thread: readiness, unblock, message.
    void _postOutcome(const qvcloud::Outcome &outcome);
    void _threadEnded();

    std::weak_ptr<NSTextField> _labelTitle;
    std::weak_ptr<QVImagedCheckbox> _radioWithAccount, _radioNoAccount, _radioDoNotWantAccount;
    std::weak_ptr<NSTextField> _labelInputTip;
    std::weak_ptr<NSTextField> _labelOldName, _inputOldName;
    std::weak_ptr<NSTextField> _labelOldPassword, _inputOldPassword;
    std::weak_ptr<NSTextField> _labelNewEmail, _inputNewEmail;
    std::weak_ptr<NSTextField> _labelNewName, _inputNewName;
    std::weak_ptr<NSTextField> _labelNewPassword, _inputNewPassword;
    std::weak_ptr<NSTextField> _labelNewPasswordConfirm, _inputNewPasswordConfirm;
    std::weak_ptr<QVImagedCheckbox> _radioAgreeTerms;
    std::weak_ptr<NSTextField> _labelAgreeTerms;
    std::weak_ptr<QVLinkLabel> _linkAgreeTerms, _linkPrivacyPolicy;
    std::weak_ptr<NSTextField> _labelInputErrorTip;
    std::weak_ptr<NSLayoutConstraint> _layoutYForErrorTip;
    std::weak_ptr<NSButton> _buttonNext;

    NSString _loginName, _password, _email, _userName, _passwordConfirmed;
    NSString _firstInputTipKey;
    NSString _cameraNameFromConfig;
    BOOL _shouldBlockEnterUp = NO;
    // YES from a link's click until the terms window's modal run ended.
    BOOL _termsRequested = NO;
    std::shared_ptr<QVIpcMerivaneTermWindowController> _termsWindowController;
    std::shared_ptr<NSThread> _hdlThreadSendMerivaneAccountConfiguration;
    // YES from Next's start of a thread until the thread has ended.
    std::atomic<bool> _working{false};

    // Guards what the hub hands (and an account thread refreshes).
    mutable std::mutex _lock;
    std::shared_ptr<QVKesl> _kesl;
    NSString _webAccount, _webPassword;
    QVKeslDeviceInfoRef _deviceInfo;
    NSString _targetIP;
};
