// The cloud account page: choices, inputs and their rules, the terms window,
// and the account threads.
#include "mac/cloud/QVIpcCloudLoginViewController.h"

#include "mac/cloud/QVIpcCloudAccountSteps.h"

#include <iterator>
#include <string_view>
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/QVOutlets.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/ZovTools.h"

namespace {

// The error tip's Y constants: 23 under the new-account choice and 51 under the existing-account
// choice; _setErrorTipConstant puts them on the layoutYForErrorTip constraint.
constexpr CGFloat kTipYNewAccount = 23;
constexpr CGFloat kTipYExistingAccount = 51;

using qvoutlet::Show;

NSString FieldText(const std::weak_ptr<NSTextField> &field) { return qvoutlet::TextOf(field); }

// A missing field is skipped; a text that ZovTools::stringIsValid refuses is written as the empty
// text.
void SetField(const std::weak_ptr<NSTextField> &field, const NSString &text)
{
    if (auto f = field.lock()) f->setStringValue(ZovTools::stringIsValid(text) ? text : NSString::string());
}

NSColorRef Dark() { return ZovTools::colorWithRedGreenBlue(38, 38, 38); }
NSColorRef Accent() { return ZovTools::colorWithRedGreenBlue(33, 165, 221); }

// The field takes focus only while it is in a window.
void Focus(const std::weak_ptr<NSTextField> &field)
{
    auto f = field.lock();
    if (!f) return;
    if (auto w = f->window()) w->makeFirstResponder(f);
}

} // namespace

QVIpcCloudLoginViewController::QVIpcCloudLoginViewController(const NSString &nibName,
                                                             const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle)
{
    // A nil tip key means no rule has failed yet; the single-rule checks set the key only while it
    // is nil.
    _firstInputTipKey = NSString();
}

std::shared_ptr<QVIpcCloudLoginViewController>
QVIpcCloudLoginViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcCloudLoginViewController>("CloudAccount", bundle);
}

// The page as a shared pointer. Queued blocks, the account threads and the terms window hold it,
// so the page lives until they are done with it.
std::shared_ptr<QVIpcCloudLoginViewController> QVIpcCloudLoginViewController::me()
{
    return self<QVIpcCloudLoginViewController>();
}

// ---- what the hub hands and reads ---------------------------------------------------------

void QVIpcCloudLoginViewController::setDeviceInfo(const QVKeslDeviceInfoRef &info)
{
    // The hub's values are guarded by _lock because _startThread copies them and _isCameraAlive
    // writes _targetIP back from a worker thread.
    std::lock_guard<std::mutex> hold(_lock);
    _deviceInfo = info;
}

void QVIpcCloudLoginViewController::setTargetIP(const NSString &ip)
{
    std::lock_guard<std::mutex> hold(_lock);
    _targetIP = ip;
}

void QVIpcCloudLoginViewController::setKesl(const std::shared_ptr<QVKesl> &kesl)
{
    std::lock_guard<std::mutex> hold(_lock);
    _kesl = kesl;
}

void QVIpcCloudLoginViewController::setWebAccount(const NSString &account)
{
    std::lock_guard<std::mutex> hold(_lock);
    _webAccount = account;
}

void QVIpcCloudLoginViewController::setWebPassword(const NSString &password)
{
    std::lock_guard<std::mutex> hold(_lock);
    _webPassword = password;
}

// The kept texts are not guarded: _startThread copies them into the Work before the thread starts,
// and the threads read only that copy.
NSString QVIpcCloudLoginViewController::email() const { return _email; }
NSString QVIpcCloudLoginViewController::loginName() const { return _loginName; }
NSString QVIpcCloudLoginViewController::userName() const { return _userName; }
NSString QVIpcCloudLoginViewController::password() const { return _password; }

NSString QVIpcCloudLoginViewController::targetIP() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _targetIP;
}

QVKeslDeviceInfoRef QVIpcCloudLoginViewController::deviceInfo() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _deviceInfo;
}

void QVIpcCloudLoginViewController::setMerivaneConfig(const std::shared_ptr<QVMerivaneConfig> &config)
{
    // A null config changes nothing.
    if (!config) return;
    // A non-empty value from the config wins; an empty one keeps the page's current kept text.
    auto pick = [](const NSString &mine, const NSString &theirs) {
        return ZovTools::stringIsEmpty(theirs) ? mine : theirs;
    };
    // The values are picked before the choice's action runs, because that action clears every kept
    // text.
    const NSString user = pick(_userName, config->username());
    const NSString password = pick(_password, config->password());
    const NSString email = pick(_email, config->Email());
    const NSString login = pick(_loginName, config->loginName());
    _cameraNameFromConfig = config->cameraName();
    // A non-zero bind type selects the new-account choice and zero the existing-account one. The
    // box is checked before its action, so _radioCallbackShouldReturn lets the action through.
    if (config->bindType() != 0) {
        if (auto r = _radioNoAccount.lock()) r->setChecked(YES);
        actionNoAccountClicked(_radioNoAccount.lock());
        setEmail(email);
        setUserName(user);
        setPassword(password);
        // setPassword empties the confirmation, so the confirmation is set after it, to the same
        // password.
        _passwordConfirmed = password;
        SetField(_inputNewPasswordConfirm, password);
        if (auto box = _radioAgreeTerms.lock()) box->setChecked(YES);
    } else {
        if (auto r = _radioWithAccount.lock()) r->setChecked(YES);
        actionWithAccountClicked(_radioWithAccount.lock());
        setLoginName(login);
        setPassword(password);
    }
    // The rules run again over the restored texts, which sets Next's readiness and the first tip
    // key.
    updateNextButtonStat();
}

std::shared_ptr<QVMerivaneConfig> QVIpcCloudLoginViewController::getMerivaneConf() const
{
    auto existing = _radioWithAccount.lock();
    // Type 0 for the existing-account choice and 1 for both other choices.
    const std::int8_t type = existing && existing->isChecked() ? 0 : 1;
    return QVMerivaneConfig::configWithTypeLoginNameUsernameEmailPasswordCameraName(type, _loginName, _userName,
                                                                                     _email, _password,
                                                                                     _cameraNameFromConfig);
}

// ---- kept-text setters ---------------------------------------------------------------------

void QVIpcCloudLoginViewController::setLoginName(const NSString &name)
{
    _loginName = name;
    SetField(_inputOldName, name);
}

void QVIpcCloudLoginViewController::setUserName(const NSString &name)
{
    _userName = name;
    SetField(_inputNewName, name);
}

void QVIpcCloudLoginViewController::setEmail(const NSString &email)
{
    _email = email;
    SetField(_inputNewEmail, email);
}

// One kept password serves both password fields; setting it also empties the confirmation and its
// field.
void QVIpcCloudLoginViewController::setPassword(const NSString &password)
{
    _password = password;
    SetField(_inputOldPassword, password);
    SetField(_inputNewPassword, password);
    _passwordConfirmed = NSString::string();
    SetField(_inputNewPasswordConfirm, NSString::string());
}

// ---- show and hide ---------------------------------------------------------------------------

void QVIpcCloudLoginViewController::oneTimeInit()
{
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
    // The terms window is made once, with this page as its delegate; its "Close" message comes
    // back through informToSuperviewWithMessageFromSender.
    _termsWindowController = QVIpcMerivaneTermWindowController::initWithWindowNibName("07.1_Terms");
    _termsWindowController->setDelegate(me());

    auto holder = std::static_pointer_cast<NSObject>(me());
    if (auto box = _radioAgreeTerms.lock()) {
        box->setImageNameEnChkEnNchkDisChkDisNchk("Checkbox Checked", "Checkbox Unchecked", "Checkbox Checked",
                                                  "Checkbox Unchecked");
        // Each click on the agree box reruns the rules through actionAgreeClicked.
        box->setActionHolder("actionAgreeClicked:", holder);
    }
    // Each choice's box gets radio images and an action of its own.
    const std::pair<std::weak_ptr<QVImagedCheckbox> *, const char *> radios[] = {
        {&_radioWithAccount, "actionWithAccountClicked:"},
        {&_radioNoAccount, "actionNoAccountClicked:"},
        {&_radioDoNotWantAccount, "actionDoNotWantAcountClicked:"},
    };
    for (const auto &[radio, action] : radios)
        if (auto r = radio->lock()) {
            r->setImageNameEnChkEnNchkDisChkDisNchk("Radio Checked", "Radio Unchecked", "Radio Checked",
                                                    "Radio Unchecked");
            r->setActionHolder(action, holder);
        }

    // The agreement sentence: dark text, the two document names in the
    // accent colour and underlined; the link labels over them only take the
    // clicks.
    if (auto sentence = _labelAgreeTerms.lock()) {
        const NSString text = sentence->stringValue();
        NSAttributes base;
        base[NSForegroundColorAttributeName] = Dark();
        if (sentence->font()) base[NSFontAttributeName] = sentence->font();
        auto styled = std::make_shared<NSMutableAttributedString>(text, base);
        for (const auto &link : {_linkAgreeTerms.lock(), _linkPrivacyPolicy.lock()}) {
            if (!link) continue;
            // Only the first occurrence of a link's words is styled; words not found in the
            // sentence leave it unstyled.
            const NSRange found = text.rangeOfString(link->stringValue());
            if (found.location == NSNotFound || found.length == 0) continue;
            styled->addAttributeValueRange(NSForegroundColorAttributeName, Accent(), found);
            styled->addAttributeValueRange(NSUnderlineStyleAttributeName, NSInteger(NSUnderlineStyleSingle), found);
        }
        sentence->setAttributedStringValue(styled);
        // Each link label over its words of the sentence.
        for (const auto &link : {_linkAgreeTerms.lock(), _linkPrivacyPolicy.lock()}) {
            if (!link) continue;
            const NSRange found = text.rangeOfString(link->stringValue());
            if (found.location == NSNotFound || found.length == 0) continue;
            NSAttributes measure;
            if (sentence->font()) measure[NSFontAttributeName] = sentence->font();
            // Example: if the words before the link measure 120 points in the sentence's font and
            // the link's words 60, the link label moves to the sentence's x plus 120, 64 points
            // wide, at the sentence's y and height.
            const CGFloat before = NSAttributedString(text.substringToIndex(found.location), measure).size().width;
            const CGFloat width = NSAttributedString(link->stringValue(), measure).size().width;
            const NSRect s = sentence->frame();
            link->setFrame(NSMakeRect(s.origin.x + before, s.origin.y, width + 4, s.size.height));
        }
    }
    // The constraint is found by its identifier among the page view's constraints; with several
    // matches the last one is kept.
    for (const auto &c : view()->constraints())
        if (c->identifier().isEqualToString("layoutYForErrorTip")) _layoutYForErrorTip = c;
    if (auto link = _linkAgreeTerms.lock()) {
        link->setActionWithObject("actionOpenTerm:", holder);
        // The link texts are blanked only after the sentence has been styled and measured, since
        // both steps read them; the blank labels then just take the clicks over the styled words.
        link->setStringValue("");
        link->setShouldShowUnderline(NO);
    }
    if (auto link = _linkPrivacyPolicy.lock()) {
        link->setActionWithObject("actionOpenPrivacy:", holder);
        link->setStringValue("");
        link->setShouldShowUnderline(NO);
    }
    ZovTools::setTextFieldTextColor(_labelTitle.lock(), Accent());
    if (auto f = _inputOldName.lock()) f->setPlaceholderString("E-mail/Username");
    for (const auto &f : {_inputOldPassword, _inputNewEmail, _inputNewName, _inputNewPassword,
                          _inputNewPasswordConfirm})
        if (auto field = f.lock()) field->setPlaceholderString("");
}

void QVIpcCloudLoginViewController::addViewToSuperview(const NSViewRef &superview)
{
    QVViewController::addViewToSuperview(superview);
    if (!view()) return;
    _shouldBlockEnterUp = NO;
    // Through the no-cloud choice to the existing account, with every box
    // unchecked: the page always opens on an empty existing-account choice.
    if (auto r = _radioDoNotWantAccount.lock()) r->setChecked(YES);
    // A choice's action does its work only when its box is checked on entry, so each box is
    // checked just before its action is called.
    actionDoNotWantAcountClicked(_radioDoNotWantAccount.lock());
    for (const auto &box : {_radioWithAccount, _radioNoAccount, _radioDoNotWantAccount, _radioAgreeTerms})
        if (auto b = box.lock()) b->setChecked(NO);
    _setNextButtonEnabled(NO);
    if (auto r = _radioWithAccount.lock()) r->setChecked(YES);
    actionWithAccountClicked(_radioWithAccount.lock());

    sendMessageToDelegate("IP");
    sendMessageToDelegate("KESL");
    sendMessageToDelegate("QVIpcCloudLoginViewReq_DevInfo");

    // The fields and kept texts are emptied again after the choice's layout, and the tip is
    // emptied and moved to the new-account position.
    for (const auto &f : {_inputOldName, _inputOldPassword, _inputNewEmail, _inputNewName, _inputNewPassword,
                          _inputNewPasswordConfirm})
        SetField(f, NSString::string());
    _loginName = _password = _email = _userName = _passwordConfirmed = NSString::string();
    _setNextButtonEnabled(NO);
    SetField(_labelInputErrorTip, NSString::string());
    _setErrorTipConstant(kTipYNewAccount);
}

void QVIpcCloudLoginViewController::removeViewFromSuperview() { QVViewController::removeViewFromSuperview(); }

// ---- Next's readiness ----------------------------------------------------------------------

void QVIpcCloudLoginViewController::_setNextButtonEnabled(BOOL ready)
{
    if (auto next = _buttonNext.lock()) {
        // Next always stays enabled. Readiness is carried only by its key equivalent: Return when
        // ready, none otherwise. isNextReady reads this back, and a click on a Next that is not
        // ready shows the error tips instead of starting a thread.
        next->setKeyEquivalent(ready ? "\r" : "");
        next->setEnabled(YES);
    }
}

BOOL QVIpcCloudLoginViewController::isNextReady() const
{
    auto next = _buttonNext.lock();
    return next && next->keyEquivalent().isEqualToString("\r");
}

void QVIpcCloudLoginViewController::_setErrorTipConstant(CGFloat constant)
{
    // A missing constraint leaves the tip where it was.
    if (auto c = _layoutYForErrorTip.lock()) c->setConstant(constant);
    // The page's view holds the constraint: it lays the tip out again.
    if (auto v = view()) v->setNeedsLayout(YES);
}

// ---- the three choices -----------------------------------------------------------------------

BOOL QVIpcCloudLoginViewController::_radioCallbackShouldReturn(const std::weak_ptr<QVImagedCheckbox> &radio)
{
    // YES means the action stops: there is no box, or the box was found unchecked (it is checked
    // again). NO, and so the full choice change, comes only for a box found checked.
    auto r = radio.lock();
    if (!r) return YES;
    if (!r->isChecked()) {
        // The choice that was already on: it stays on, nothing else changes.
        r->setChecked(YES);
        return YES;
    }
    return NO;
}

void QVIpcCloudLoginViewController::_cleanAllInput()
{
    // Empties every kept text and field and unchecks the agree box.
    _loginName = _password = _email = _userName = _passwordConfirmed = NSString::string();
    for (const auto &f : {_inputOldName, _inputOldPassword, _inputNewEmail, _inputNewName, _inputNewPassword,
                          _inputNewPasswordConfirm})
        SetField(f, NSString::string());
    if (auto box = _radioAgreeTerms.lock()) box->setChecked(NO);
}

void QVIpcCloudLoginViewController::_layoutForChoice(Choice choice)
{
    const BOOL existing = choice == Choice::WithAccount;
    const BOOL fresh = choice == Choice::NoAccount;
    // The input tip shows a localized line for the two account choices, and is hidden and emptied
    // for the no-cloud choice.
    if (auto tip = _labelInputTip.lock()) {
        tip->setHidden(!(existing || fresh));
        if (existing || fresh) {
            tip->setStringValue(ZovTools::localize(existing ? "Merivane input exsited_Tip" : "Merivane input new_Tip"));
            tip->setTextColor(Dark());
        } else {
            tip->setStringValue("");
        }
    }
    // The existing-account fields show only for that choice. The new-account fields, agree box,
    // sentence and links show only for the new-account choice. The no-cloud choice hides them all.
    for (const auto &v : {_labelOldName, _inputOldName, _labelOldPassword, _inputOldPassword}) Show(v, existing);
    for (const auto &v : {_labelNewEmail, _inputNewEmail, _labelNewName, _inputNewName, _labelNewPassword,
                          _inputNewPassword, _labelNewPasswordConfirm, _inputNewPasswordConfirm})
        Show(v, fresh);
    Show(_radioAgreeTerms, fresh);
    Show(_labelAgreeTerms, fresh);
    Show(_linkAgreeTerms, fresh);
    Show(_linkPrivacyPolicy, fresh);
    // The agree box is checked only for the no-cloud choice, where it is hidden, and unchecked for
    // the other two.
    if (auto box = _radioAgreeTerms.lock()) box->setChecked(choice == Choice::DoNotWant);
    SetField(_labelInputErrorTip, NSString::string());
    // The no-cloud choice makes Next ready without running any rule.
    if (choice == Choice::DoNotWant) {
        _setNextButtonEnabled(YES);
        return;
    }
    // Rerunning the rules over the inputs just emptied by _chooseRadio leaves Next not ready and
    // sets the first tip key; the tip's text stays empty.
    controlTextDidChange(nullptr);
    // The error tip moves to its choice's position, and the choice's first field takes focus.
    _setErrorTipConstant(existing ? kTipYExistingAccount : kTipYNewAccount);
    Focus(existing ? _inputOldName : _inputNewEmail);
}

void QVIpcCloudLoginViewController::_chooseRadio(Choice choice)
{
    // In the order of Choice.
    const std::weak_ptr<QVImagedCheckbox> *radios[] = {&_radioWithAccount, &_radioNoAccount, &_radioDoNotWantAccount};
    // The Choice value indexes radios, so the order of the enum and of the array must match.
    const std::size_t chosen = static_cast<std::size_t>(choice);
    if (_radioCallbackShouldReturn(*radios[chosen])) return;
    _cleanAllInput();
    for (std::size_t i = 0; i < std::size(radios); ++i)
        if (auto box = i != chosen ? radios[i]->lock() : nullptr) box->setChecked(NO);
    _layoutForChoice(choice);
}

void QVIpcCloudLoginViewController::actionWithAccountClicked(const std::shared_ptr<NSObject> &)
{
    _chooseRadio(Choice::WithAccount);
}

void QVIpcCloudLoginViewController::actionNoAccountClicked(const std::shared_ptr<NSObject> &)
{
    _chooseRadio(Choice::NoAccount);
}

void QVIpcCloudLoginViewController::actionDoNotWantAcountClicked(const std::shared_ptr<NSObject> &)
{
    _chooseRadio(Choice::DoNotWant);
}

void QVIpcCloudLoginViewController::actionAgreeClicked(const std::shared_ptr<NSObject> &) { updateNextButtonStat(); }

// ---- the input rules -----------------------------------------------------------------------------

qvcloud::Inputs QVIpcCloudLoginViewController::_inputsFromFields() const
{
    qvcloud::Inputs in;
    auto existing = _radioWithAccount.lock();
    // Unless the existing-account box is checked, the new-account rules run.
    in.existingAccount = existing && existing->isChecked();
    // Both password inputs start from the one kept password; RunChecks keeps their kept texts
    // equal.
    in.loginName = {FieldText(_inputOldName), _loginName};
    in.oldPassword = {FieldText(_inputOldPassword), _password};
    in.email = {FieldText(_inputNewEmail), _email};
    in.userName = {FieldText(_inputNewName), _userName};
    in.newPassword = {FieldText(_inputNewPassword), _password};
    in.confirmation = {FieldText(_inputNewPasswordConfirm), _passwordConfirmed};
    auto terms = _radioAgreeTerms.lock();
    in.termsChecked = terms && terms->isChecked();
    return in;
}

void QVIpcCloudLoginViewController::_applyInputs(const qvcloud::Inputs &in)
{
    // A field gets a text only when its rule put the kept text back.
    const std::pair<const std::weak_ptr<NSTextField> *, const qvcloud::Input *> fields[] = {
        {&_inputOldName, &in.loginName},  {&_inputOldPassword, &in.oldPassword},
        {&_inputNewEmail, &in.email},      {&_inputNewName, &in.userName},
        {&_inputNewPassword, &in.newPassword}, {&_inputNewPasswordConfirm, &in.confirmation},
    };
    for (const auto &[field, input] : fields)
        if (auto f = field->lock(); f && !f->stringValue().isEqualToString(input->field))
            f->setStringValue(input->field);
    _loginName = in.loginName.kept;
    _email = in.email.kept;
    _userName = in.userName.kept;
    // The kept password comes from the field of the choice whose rules ran.
    _password = in.existingAccount ? in.oldPassword.kept : in.newPassword.kept;
    _passwordConfirmed = in.confirmation.kept;
}

void QVIpcCloudLoginViewController::controlTextDidChange(const NSNotificationRef &)
{
    // A change in any field reruns all the rules of the current choice. The notification is not
    // read, so internal callers pass nullptr.
    qvcloud::Inputs in = _inputsFromFields();
    const qvcloud::RunResult run = qvcloud::RunChecks(in);
    _applyInputs(in);
    // The run's first key replaces the tip key; it is nil when every rule passed.
    _firstInputTipKey = run.firstKey;
    _setNextButtonEnabled(run.ready);
}

void QVIpcCloudLoginViewController::updateNextButtonStat() { controlTextDidChange(nullptr); }

// The single rules, each on its own (the check run above runs them in order).
BOOL QVIpcCloudLoginViewController::_runRule(const std::weak_ptr<NSTextField> &field, NSString &kept,
                                             BOOL (*check)(qvcloud::Input &, qvcloud::FirstKey &))
{
    qvcloud::Input input{FieldText(field), kept};
    qvcloud::FirstKey first;
    const BOOL ok = check(input, first);
    // Unlike the full run, a single rule does not replace a tip key already set: with EmailEmpty
    // set, a failing name check leaves EmailEmpty.
    if (_firstInputTipKey.isNil()) _firstInputTipKey = first.key();
    kept = input.kept;
    // The field is written only when the rule put the kept text back.
    if (!FieldText(field).isEqualToString(input.field)) SetField(field, input.field);
    return ok;
}

BOOL QVIpcCloudLoginViewController::checkInputOldName() { return _runRule(_inputOldName, _loginName, qvcloud::CheckLoginName); }
BOOL QVIpcCloudLoginViewController::checkInputOldPassword()
{
    return _runRule(_inputOldPassword, _password, qvcloud::CheckOldPassword);
}
BOOL QVIpcCloudLoginViewController::checkInputNewEmail() { return _runRule(_inputNewEmail, _email, qvcloud::CheckEmail); }
BOOL QVIpcCloudLoginViewController::checkInputNewName() { return _runRule(_inputNewName, _userName, qvcloud::CheckUserName); }
BOOL QVIpcCloudLoginViewController::checkInputNewPassword()
{
    return _runRule(_inputNewPassword, _password, qvcloud::CheckNewPassword);
}

BOOL QVIpcCloudLoginViewController::checkInputNewPasswordConfirm()
{
    qvcloud::Input input{FieldText(_inputNewPasswordConfirm), _passwordConfirmed};
    qvcloud::FirstKey first;
    // The confirmation is compared with the kept password, whichever field last set it.
    const BOOL ok = qvcloud::CheckConfirmation(input, _password, first);
    if (_firstInputTipKey.isNil()) _firstInputTipKey = first.key();
    _passwordConfirmed = input.kept;
    if (!FieldText(_inputNewPasswordConfirm).isEqualToString(input.field)) SetField(_inputNewPasswordConfirm, input.field);
    return ok;
}

BOOL QVIpcCloudLoginViewController::checkRadioAgree()
{
    auto box = _radioAgreeTerms.lock();
    qvcloud::FirstKey first;
    // A missing box counts as unchecked.
    const BOOL ok = qvcloud::CheckTerms(box && box->isChecked(), first);
    if (_firstInputTipKey.isNil()) _firstInputTipKey = first.key();
    return ok;
}

void QVIpcCloudLoginViewController::_updateErrorTips_MainThread()
{
    // Off the main thread, the method queues itself on the main thread with a strong pointer to
    // the page and returns.
    if (!zov::IsMainThread()) {
        auto page = me();
        zov::DispatchMain([page] { page->_updateErrorTips_MainThread(); });
        return;
    }
    auto tip = _labelInputErrorTip.lock();
    if (!tip) return;
    auto fresh = _radioNoAccount.lock();
    // A tip text is shown only for the new-account choice with a failed rule; otherwise the tip is
    // emptied, so under the existing-account choice this method never shows one.
    if (fresh && fresh->isChecked() && !_firstInputTipKey.isNil()) {
        tip->setStringValue(ZovTools::localize(_firstInputTipKey));
        tip->setHidden(NO);
        _setErrorTipConstant(kTipYNewAccount);
    } else {
        tip->setStringValue("");
    }
}

namespace {

// Which new-account input an error key is about (nullptr: none of them).
const char *InputOfKey(const NSString &key)
{
    // The keys of the login name and of the terms box map to no input.
    static const std::pair<const char *, const char *> kKeys[] = {
        {qvcloud::kErrEmailEmpty, "email"},           {qvcloud::kErrEmailFormat, "email"},
        {qvcloud::kErrUsernameEmpty, "name"},         {qvcloud::kErrPasswordEmpty, "password"},
        {qvcloud::kErrPasswordTooShort, "password"},  {qvcloud::kErrPasswordTooLong, "password"},
        {qvcloud::kErrPasswordInconsistent, "confirm"},
    };
    for (const auto &[k, input] : kKeys)
        if (key.isEqualToString(k)) return input;
    return nullptr;
}

} // namespace

const char *QVIpcCloudLoginViewController::_inputNameOf(const std::shared_ptr<NSObject> &input) const
{
    const std::pair<const std::weak_ptr<NSTextField> *, const char *> inputs[] = {
        {&_inputNewEmail, "email"}, {&_inputNewName, "name"}, {&_inputNewPassword, "password"},
        {&_inputNewPasswordConfirm, "confirm"}};
    for (const auto &[field, name] : inputs)
        if (auto f = field->lock(); f && std::static_pointer_cast<NSObject>(f) == input) return name;
    return nullptr;
}

void QVIpcCloudLoginViewController::_hideErrorTipsExceptInput_MainThread(const std::shared_ptr<NSObject> &input)
{
    const char *mine = _inputNameOf(input);
    const char *keyed = _firstInputTipKey.isNil() ? nullptr : InputOfKey(_firstInputTipKey);
    // Example: with the key EmailFormatError, the e-mail field keeps the tip and any other input
    // empties it; with no key, every input empties it.
    if (!(mine && keyed && std::string_view(mine) == keyed)) SetField(_labelInputErrorTip, NSString::string());
}

void QVIpcCloudLoginViewController::_hideErrorTipsForInput_MainThread(const std::shared_ptr<NSObject> &input)
{
    const char *mine = _inputNameOf(input);
    const char *keyed = _firstInputTipKey.isNil() ? nullptr : InputOfKey(_firstInputTipKey);
    // The reverse test: only the input the key is about empties the tip.
    if (mine && keyed && std::string_view(mine) == keyed) SetField(_labelInputErrorTip, NSString::string());
}

void QVIpcCloudLoginViewController::_focusInputToCorrespondingInput_MainThread()
{
    auto editable = [](const std::weak_ptr<NSTextField> &f, BOOL yes) {
        if (auto field = f.lock()) field->setEditable(yes);
    };
    // With no key, or a key about the password or confirmation, all four new-account fields become
    // editable.
    const char *keyed = _firstInputTipKey.isNil() ? nullptr : InputOfKey(_firstInputTipKey);
    const std::string_view which = keyed ? keyed : "";
    // An e-mail error focuses the e-mail field and makes the three fields after it not editable.
    if (which == "email") {
        Focus(_inputNewEmail);
        for (const auto &f : {_inputNewName, _inputNewPassword, _inputNewPasswordConfirm}) editable(f, NO);
    } else if (which == "name") {
        editable(_inputNewEmail, YES);
        Focus(_inputNewPassword);
        for (const auto &f : {_inputNewPassword, _inputNewPasswordConfirm}) editable(f, NO);
    } else {
        for (const auto &f : {_inputNewEmail, _inputNewName, _inputNewPassword, _inputNewPasswordConfirm})
            editable(f, YES);
    }
}

// ---- actions ---------------------------------------------------------------------------------------

void QVIpcCloudLoginViewController::actionNextClicked(const std::shared_ptr<NSObject> &sender)
{
    auto next = _buttonNext.lock();
    // The order of tests matters. A missing or disabled Next does nothing. A Next that is not
    // ready only shows the error tips. Only a click whose sender is Next itself goes on to start a
    // thread.
    if (!next || !next->isEnabled()) return;
    if (!isNextReady()) {
        _updateErrorTips_MainThread();
        return;
    }
    if (sender != std::static_pointer_cast<NSObject>(next)) return;
    // One account thread at a time, whatever reached Next.
    if (_working.load()) return;
    _updateErrorTips_MainThread();
    auto with = _radioWithAccount.lock();
    auto fresh = _radioNoAccount.lock();
    // The thread follows the checked box; with neither account box checked, the no-cloud thread
    // runs.
    if (with && with->isChecked())
        _startThread(Choice::WithAccount);
    else if (fresh && fresh->isChecked())
        _startThread(Choice::NoAccount);
    else
        _startThread(Choice::DoNotWant);
}

void QVIpcCloudLoginViewController::actionPrevClicked(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }

void QVIpcCloudLoginViewController::actionEnterFromInput(const std::shared_ptr<NSObject> &)
{
    // Return in a field presses Next only when Return is Next's key
    // equivalent (Next ready).
    auto next = _buttonNext.lock();
    if (next && isNextReady()) next->performClick(me());
}

void QVIpcCloudLoginViewController::actionSomeTextEnds(const std::shared_ptr<NSObject> &)
{
    // Passes Next as the sender so that actionNextClicked's sender test lets it through.
    actionNextClicked(_buttonNext.lock());
}

// Type 0 shows the terms, type 1 the privacy policy.
void QVIpcCloudLoginViewController::actionOpenTerm(const std::shared_ptr<NSObject> &) { _openTermsWindow(0); }

void QVIpcCloudLoginViewController::actionOpenPrivacy(const std::shared_ptr<NSObject> &) { _openTermsWindow(1); }

void QVIpcCloudLoginViewController::_openTermsWindow(NSInteger type)
{
    // After the click has been handled: through a serial queue of its own to
    // the main queue, on the main thread.
    // A second click while the window is on its way or open does nothing.
    if (_termsRequested) return;
    // The flag is set before the hop. It is cleared after runModalForWindow returns, or at once
    // when the window is missing or already visible.
    _termsRequested = YES;
    auto page = me();
    auto open = [page, type] {
        auto terms = page->_termsWindowController;
        auto window = terms ? terms->window() : nullptr;
        if (window && !window->isVisible()) {
            terms->setDisplayContentType(type);
            page->sendMessageToDelegate("QVIpcCloudLoginViewMsg_BlockNoSpin");
            // Does not return until the modal session on the terms window ends.
            NSApplication::sharedApplication()->runModalForWindow(window);
        }
        page->_termsRequested = NO;
    };
    // A new serial queue is made for each request; its only job is to pass the opening on to the
    // main queue.
    dispatch_queue_t queue = dispatch_queue_create("Terms Window", DISPATCH_QUEUE_SERIAL);
    dispatch_async(queue, [open] { dispatch_async(dispatch_get_main_queue(), open); });
}

void QVIpcCloudLoginViewController::informToSuperviewWithMessageFromSender(const NSString &message,
                                                                           const std::shared_ptr<NSObject> &)
{
    // "Close" from the terms window ends the block that BlockNoSpin started before the modal run.
    if (message.isEqualToString("Close")) sendMessageToDelegate("QVIpcCloudLoginViewMsg_UnBlock");
}

void QVIpcCloudLoginViewController::sendMessageInMainThread(const NSString &message)
{
    if (zov::IsMainThread()) {
        sendMessageToDelegate(message);
        return;
    }
    auto page = me();
    // Off the main thread, the message is queued with a strong pointer to the page; on it, the
    // message is sent at once.
    zov::DispatchMain([page, message] { page->sendMessageToDelegate(message); });
}

// ---- the account threads ------------------------------------------------------------------------

void QVIpcCloudLoginViewController::_startThread(Choice choice)
{
    Work work;
    work.page = me();
    {
        // The hub's values are copied under the lock and the kept texts without it. The thread
        // gets its own Work copy, so later edits on the page do not reach it.
        std::lock_guard<std::mutex> hold(_lock);
        work.kesl = _kesl;
        work.deviceInfo = _deviceInfo;
        work.webAccount = _webAccount;
        work.webPassword = _webPassword;
        work.targetIP = _targetIP;
    }
    work.loginName = _loginName;
    work.userName = _userName;
    work.email = _email;
    work.password = _password;
    // _working is set before the thread starts and cleared only on the main thread by
    // _threadEnded, so actionNextClicked refuses a second thread in between.
    _working = true;
    // The page is blocked before the thread starts; on the account paths, _postOutcome sends the
    // matching UnBlock.
    sendMessageToDelegate("QVIpcCloudLoginViewMsg_Block");
    void (*body)(Work) = choice == Choice::WithAccount ? &_threadConfigureExsitedMerivaneAccount
                         : choice == Choice::NoAccount ? &_threadConfigureNewMerivaneAccount
                                                       : &_threadGoNextDirectly;
    // The body is a static function that takes the Work by value and reaches the page only through
    // work.page.
    _hdlThreadSendMerivaneAccountConfiguration = NSThread::initWithBlock([body, work] { body(work); });
    _hdlThreadSendMerivaneAccountConfiguration->start();
}

BOOL QVIpcCloudLoginViewController::_isCameraAlive(Work &work)
{
    // ip starts as the current address and FindCameraAgain overwrites it only on success; the
    // fresh address then goes into the Work and, under the lock, into the page.
    NSString ip = work.targetIP;
    if (!qvcloud::FindCameraAgain(work.kesl, work.webAccount, work.webPassword, work.deviceInfo, ip)) return NO;
    work.targetIP = ip;
    std::lock_guard<std::mutex> hold(_lock);
    _targetIP = ip;
    return YES;
}

void QVIpcCloudLoginViewController::_threadEnded()
{
    auto page = me();
    // The handle and the flag are both cleared on the main thread, where actionNextClicked reads
    // _working; the block is queued after any outcome block of the same thread.
    zov::DispatchMain([page] {
        page->_hdlThreadSendMerivaneAccountConfiguration = nullptr;
        page->_working = false;
    });
}

void QVIpcCloudLoginViewController::_postOutcome(const qvcloud::Outcome &outcome)
{
    auto page = me();
    // The message becomes an NSString and is captured by value along with the readiness, so the
    // block needs nothing from the thread.
    const NSString message(outcome.message);
    const BOOL ready = outcome.nextReady;
    zov::DispatchMain([page, ready, message] {
        page->_setNextButtonEnabled(ready);
        page->sendMessageToDelegate("QVIpcCloudLoginViewMsg_UnBlock");
        page->sendMessageToDelegate(message);
    });
}

void QVIpcCloudLoginViewController::_threadConfigureNewMerivaneAccount(Work work)
{
    auto page = work.page;
    // Without a client, or when the camera is not found again, no command is sent and DevLost is
    // reported.
    if (!work.kesl || !page->_isCameraAlive(work)) {
        page->sendMessageInMainThread("QVIpcViewGeneralMsg_DevLost");
        page->_threadEnded();
        return;
    }
    // The device name comes from the shared record, which _isCameraAlive has just refreshed from
    // the camera's answer.
    const std::int32_t status = qvcloud::RunNewAccount(*work.kesl, work.targetIP, work.userName, work.email,
                                                       work.password, work.deviceInfo->deviceName());
    page->_postOutcome(qvcloud::OutcomeOfNewAccount(status));
    page->_threadEnded();
}

void QVIpcCloudLoginViewController::_threadConfigureExsitedMerivaneAccount(Work work)
{
    auto page = work.page;
    if (!work.kesl || !page->_isCameraAlive(work)) {
        page->sendMessageInMainThread("QVIpcViewGeneralMsg_DevLost");
        page->_threadEnded();
        return;
    }
    // The login name goes to BIND as typed, with the kept password and the refreshed device name.
    const std::int32_t status = qvcloud::RunExistingAccount(*work.kesl, work.targetIP, work.loginName, work.password,
                                                            work.deviceInfo->deviceName());
    page->_postOutcome(qvcloud::OutcomeOfExistingAccount(status));
    page->_threadEnded();
}

void QVIpcCloudLoginViewController::_threadGoNextDirectly(Work work)
{
    auto page = work.page;
    // Waits 10 ms before the search.
    NSThread::sleepForTimeInterval(0.01);
    const BOOL alive = work.kesl && page->_isCameraAlive(work);
    // No account command is sent for the no-cloud choice: finding the camera again gives "Next",
    // otherwise DevLost.
    page->sendMessageInMainThread(alive ? "Next" : "QVIpcViewGeneralMsg_DevLost");
    page->_threadEnded();
}
