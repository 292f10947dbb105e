// The connection page: wired or wireless choice, the Wi-Fi scan and its
// list, the input rules, the Wi-Fi set-up with its checks, the internet check.
#include "mac/flow/QVIpcConnectionConfigViewController.h"

#include <cstdio>
#include <string>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/flow/QVIpcConnectionSteps.h"
#include "mac/flow/QVIpcLoginSteps.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/appkit/NSAccessibility.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/dispatch.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/QVOutlets.h"
#include "mac/uikit/ZovTools.h"

namespace {

// The scan thread tries at most this many passes per Scan click. A pass ends the loop early when
// it answers with at least one network, is refused or cancelled, or finds the camera gone.
constexpr int kScanPasses = 5;
// Messages the hub reads by name. Block and UnBlock raise and lower its overlay, through setSpin
// or straight from the workers.
constexpr char kMsgBlock[] = "QVIpcConnectionConfigViewMessage_Block";
constexpr char kMsgUnBlock[] = "QVIpcConnectionConfigViewMessage_UnBlock";
// Sent when _isCameraAlive cannot find the camera again by its MAC. The scan thread sends it only
// while the page's view still has a superview.
constexpr char kMsgDevLost[] = "QVIpcViewGeneralMsg_DevLost";
constexpr char kMsgWifiClosed[] = "QVIpcConnectionConfigViewMessage_WifiClosed";
constexpr char kMsgWifiConnFailed[] = "QVIpcConnectionConfigViewMessage_WifiConnFailed";
constexpr char kMsgTimeout[] = "QVIpcConnectionConfigViewMessage_Timeout";

using qvoutlet::Enable;
using qvoutlet::SetText;
using qvoutlet::Show;
using qvoutlet::TextOf;

// The answer's bytes for a message: printable ASCII as is, the rest as \xNN.
std::string Printable(const QVKeslDeviceInfoRef &answer)
{
    // The raw data is read as NUL-terminated, so its length counts one byte more than is shown. A
    // length of 0 or 1 gives "(none)". For example, data "OK\0" with length 3 gives n = 2 and the
    // result "OK".
    const QVKeslDeviceExtInfoRef raw = answer ? answer->getRawData() : nullptr;
    if (!raw || !raw->cInfoData() || raw->cInfoDataLen() <= 1) return "(none)";
    // Only the first 96 bytes are written out; a longer answer ends with "...".
    constexpr std::size_t kShown = 96;
    const std::uint64_t n = raw->cInfoDataLen() - 1;
    std::string out;
    for (std::uint64_t i = 0; i < n && i < kShown; ++i) {
        const unsigned char c = raw->cInfoData()[i];
        // A backslash is escaped too, so each \xNN in the output comes from a byte and never from
        // a literal backslash. For example, byte 0x0A becomes "\x0A".
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // "\x%02X" of one unsigned char is always four characters, so five bytes hold it with
            // the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (n > kShown) out += "...";
    return out;
}

} // namespace

QVIpcConnectionConfigViewController::QVIpcConnectionConfigViewController(const NSString &nibName,
                                                                         const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle)
{
}

std::shared_ptr<QVIpcConnectionConfigViewController>
QVIpcConnectionConfigViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    // Every page made this way loads the nib "ConnectionConfig".
    return std::make_shared<QVIpcConnectionConfigViewController>("ConnectionConfig", bundle);
}

std::shared_ptr<QVIpcConnectionConfigViewController> QVIpcConnectionConfigViewController::me()
{
    // The lambdas and threads below capture this shared pointer, so the page stays alive until the
    // queued work has run.
    return self<QVIpcConnectionConfigViewController>();
}

// ---- what the hub hands -----------------------------------------------------------------

void QVIpcConnectionConfigViewController::setDeviceInfo(const QVKeslDeviceInfoRef &info)
{
    // The bound flag comes from the record's kQVExtInfoIsMerivaneBinded entry and is YES only when
    // its data reads exactly "YES". A null record, a missing entry or null data leaves it NO.
    // threadCheckInternetConnection later picks its path by this flag.
    BOOL bound = NO;
    if (info) {
        const QVKeslDeviceExtInfoRef ext = info->getExtInfoWithName(kQVExtInfoIsMerivaneBinded);
        bound = ext && ext->cInfoData() &&
                NSString(reinterpret_cast<const char *>(ext->cInfoData())).isEqualToString("YES");
    }
    // Record and flag change together under _lock, so the internet-check thread, which reads the
    // flag under the same lock, never pairs a new record with the old flag.
    std::lock_guard<std::mutex> hold(_lock);
    _deviceInfo = info;
    _isMerivaneBinded = bound;
}

void QVIpcConnectionConfigViewController::setUsername(const NSString &name)
{
    // Each setter and getter takes _lock. Workers read through the getters and get their own copy
    // of the value.
    std::lock_guard<std::mutex> hold(_lock);
    _username = name;
}

void QVIpcConnectionConfigViewController::setPassword(const NSString &password)
{
    std::lock_guard<std::mutex> hold(_lock);
    _password = password;
}

void QVIpcConnectionConfigViewController::setTargetIP(const NSString &ip)
{
    std::lock_guard<std::mutex> hold(_lock);
    _targetIP = ip;
}

void QVIpcConnectionConfigViewController::setKesl(const std::shared_ptr<QVKesl> &kesl)
{
    std::lock_guard<std::mutex> hold(_lock);
    _kesl = kesl;
}

QVKeslDeviceInfoRef QVIpcConnectionConfigViewController::deviceInfo() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _deviceInfo;
}

NSString QVIpcConnectionConfigViewController::username() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _username;
}

NSString QVIpcConnectionConfigViewController::password() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _password;
}

NSString QVIpcConnectionConfigViewController::targetIP() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _targetIP;
}

std::shared_ptr<QVKesl> QVIpcConnectionConfigViewController::kesl() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _kesl;
}

BOOL QVIpcConnectionConfigViewController::isWorking() const
{
    // YES while any of the three thread handles is set. Each handle is cleared on the main queue,
    // by _scanEnded or _threadEnded, so this can stay YES for a moment after a worker's last line.
    return _hdlThreadScanNetwork || _hdlThreadSendConfig || _hdlThreadCheckInternet;
}

// ---- show and hide ------------------------------------------------------------------------

void QVIpcConnectionConfigViewController::addViewToSuperview(const NSViewRef &view)
{
    QVViewController::addViewToSuperview(view);
    QVIpcTools::setAllTextOfViewInDefaultTextColor(this->view());
    // Both radios get the same image set, with the checked image for both the enabled and the
    // disabled checked states.
    for (const auto &radio : {_radioWired.lock(), _radioWireless.lock()}) {
        if (!radio) continue;
        radio->setImageNameEnChkEnNchkDisChkDisNchk("Radio Checked", "Radio Unchecked", "Radio Checked",
                                                   "Radio Unchecked");
    }
    if (auto radio = _radioWired.lock()) radio->setActionHolder("actionSelectWired:", me());
    if (auto radio = _radioWireless.lock()) radio->setActionHolder("actionSelectWireless:", me());
    ZovTools::setTextFieldTextColor(_labelTitle.lock(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
    sendMessageToDelegate("KESL");

    auto page = me();
    // The DevInfo request is queued, so the hub gets it only after this method has finished
    // setting the page up.
    dispatch_async(dispatch_get_main_queue(),
                   [page] { page->sendMessageToDelegate("QVIpcConnectionConfigViewRequest_DevInfo"); });

    Enable(_buttonPrev, YES);
    sendMessageToDelegate("IP");

    // Every show starts in wired mode with Next enabled. selectWired also cancels any scan still
    // running.
    selectWired(nullptr);
    setSpin(NO);

    SetText(_inputWifiName, "");
    SetText(_inputPassword, "");
    _lastPassword = NSString::string();
    _wifiNameArray.clear();
    _wifiSecutityArray.clear();
    // reloadData makes the combo box ask numberOfItemsInComboBox again, which now answers 0.
    if (auto box = _inputWifiName.lock()) box->reloadData();
    Show(_labelWifiPasswordError, NO);
    const NSString tip = ZovTools::localize("ConnectionConfig_WifiPasswordError");
    // An empty localization leaves the label's nib text in place.
    if (tip.length() > 0) SetText(_labelWifiPasswordError, tip);

    sendMessageToDelegate("QVIpcConnectionConfigViewMessage_Username");
}

void QVIpcConnectionConfigViewController::removeViewFromSuperview()
{
    // Cancel only marks the thread; the scan sees the mark at its next poll. The handle stays set,
    // so _scanEnded still matches it, clears it and, with no superview, touches nothing else. The
    // set-up and internet-check threads are not cancelled here.
    if (_hdlThreadScanNetwork) _hdlThreadScanNetwork->cancel();
    // The list is closed and the fields give up focus before the view leaves its window.
    _setListExpanded(NO);
    _resignFields();
    QVViewController::removeViewFromSuperview();
}

// ---- the choice -------------------------------------------------------------------------------

void QVIpcConnectionConfigViewController::actionSelectWired(const std::shared_ptr<NSObject> &)
{
    selectWired(nullptr);
}

void QVIpcConnectionConfigViewController::actionSelectWireless(const std::shared_ptr<NSObject> &)
{
    // When the wireless radio reads checked at this point, the list and both fields are emptied,
    // Next is disabled and a new scan starts. Otherwise the Wi-Fi controls are only shown again
    // and the current list is kept.
    auto radio = _radioWireless.lock();
    if (radio && radio->isChecked()) {
        _wifiNameArray.clear();
        _wifiSecutityArray.clear();
        SetText(_inputWifiName, "");
        SetText(_inputPassword, "");
        Enable(_buttonNext, NO);
        selectWireless(nullptr);
        actionScanClicked(nullptr);
    } else {
        selectWireless(nullptr);
    }
}

void QVIpcConnectionConfigViewController::selectWired(const std::shared_ptr<NSObject> &)
{
    // The wired choice needs no input, so every Wi-Fi control is hidden and Next is enabled. The
    // scan is cancelled after the overlay has been told to lower.
    if (auto radio = _radioWired.lock()) radio->setChecked(YES);
    if (auto radio = _radioWireless.lock()) radio->setChecked(NO);
    Show(_labelWifiTitle, NO);
    Show(_labelWifiName, NO);
    Show(_labelPassword, NO);
    Show(_inputWifiName, NO);
    Show(_inputPassword, NO);
    Enable(_inputWifiName, NO);
    Show(_buttonScan, NO);
    Enable(_buttonNext, YES);
    Enable(_buttonPrev, YES);
    Show(_labelWifiPasswordError, NO);
    setSpin(NO);
    if (_hdlThreadScanNetwork) _hdlThreadScanNetwork->cancel();
}

void QVIpcConnectionConfigViewController::selectWireless(const std::shared_ptr<NSObject> &)
{
    if (auto radio = _radioWired.lock()) radio->setChecked(NO);
    if (auto radio = _radioWireless.lock()) radio->setChecked(YES);
    Show(_labelWifiTitle, YES);
    Show(_labelWifiName, YES);
    Show(_labelPassword, YES);
    Show(_inputWifiName, YES);
    Show(_inputPassword, YES);
    Enable(_inputWifiName, YES);
    Show(_buttonScan, YES);
    Enable(_buttonPrev, YES);
    _makeFirstResponder(_inputPassword.lock());
    // selectWireless does not set Next itself. This call runs the input rules on the current text
    // and decides it. A null note skips the name-matching step.
    controlTextDidChange(nullptr);
    if (auto v = view()) v->setNeedsDisplay(YES);
}

void QVIpcConnectionConfigViewController::setSpin(BOOL spin)
{
    // The message always goes through the main queue, so any thread may call this. It reaches the
    // hub only after the main thread's current work has finished.
    sendMessageToDelegateInMainQueue(spin ? kMsgBlock : kMsgUnBlock);
}

void QVIpcConnectionConfigViewController::sendMessageToDelegateInMainQueue(const NSString &message)
{
    auto page = me();
    dispatch_async(dispatch_get_main_queue(), [page, message] { page->sendMessageToDelegate(message); });
}

void QVIpcConnectionConfigViewController::actionPrevClicked(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("Prev");
}

// ---- helpers of the views -----------------------------------------------------------------------

void QVIpcConnectionConfigViewController::_makeFirstResponder(const std::shared_ptr<NSResponder> &responder)
{
    auto v = view();
    // Does nothing without a loaded view, a window or a responder.
    if (!v || !responder) return;
    if (auto window = v->window()) window->makeFirstResponder(responder);
}

void QVIpcConnectionConfigViewController::_resignFields()
{
    auto v = view();
    auto window = v ? v->window() : nullptr;
    // Focus is taken away only when the first responder is one of the two fields or one field's
    // editor; any other control keeps it.
    if (!window) return;
    auto first = window->firstResponder();
    if (!first) return;
    auto name = _inputWifiName.lock();
    auto pass = _inputPassword.lock();
    // A field being edited has its field editor as first responder.
    auto owns = [&](const std::shared_ptr<NSTextField> &field) {
        if (!field) return false;
        if (first == field) return true;
        auto editor = field->currentEditor();
        // Editor and responder have different static types, so both are compared as NSObject
        // pointers.
        return editor && std::static_pointer_cast<NSObject>(editor) == std::static_pointer_cast<NSObject>(first);
    };
    if (owns(name) || owns(pass)) window->makeFirstResponder(nullptr);
}

void QVIpcConnectionConfigViewController::_setPasswordShown(BOOL shown)
{
    // Label and field hide and show together. Other methods read the label's hidden state to mean
    // that the chosen network is open.
    Show(_inputPassword, shown);
    Show(_labelPassword, shown);
}

void QVIpcConnectionConfigViewController::_setListExpanded(BOOL expanded)
{
    auto box = _inputWifiName.lock();
    if (!box) return;
    auto element =
        std::dynamic_pointer_cast<NSAccessibilityElement>(NSAccessibilityUnignoredDescendant(box));
    // Nothing happens when the combo box's unignored descendant is not an NSAccessibilityElement.
    if (element) element->accessibilitySetValueForAttribute(expanded, NSAccessibilityExpandedAttribute);
}

// ---- the network field and the input rules -------------------------------------------------------

NSInteger QVIpcConnectionConfigViewController::numberOfItemsInComboBox(const NSComboBoxRef &)
{
    // This reads the main thread's arrays only. The scan builds its own list and hands it to
    // _scanEnded on the main queue.
    return static_cast<NSInteger>(_wifiNameArray.size());
}

NSString QVIpcConnectionConfigViewController::comboBoxObjectValueForItemAtIndex(const NSComboBoxRef &, NSInteger index)
{
    // An index out of range gives an empty string. For example, index 3 with three names returns
    // "".
    if (index < 0 || static_cast<std::size_t>(index) >= _wifiNameArray.size()) return NSString("");
    return _wifiNameArray[index];
}

void QVIpcConnectionConfigViewController::_applyWifiChoice(QVIpcWifiChoice choice)
{
    switch (choice) {
    case QVIpcWifiChoice::OutOfList:
        SetText(_inputWifiName, "");
        SetText(_inputPassword, "");
        break;
    case QVIpcWifiChoice::NoSecurity:
        Enable(_buttonNext, NO);
        break;
    case QVIpcWifiChoice::Open:
        SetText(_inputPassword, "");
        _setPasswordShown(NO);
        Enable(_buttonNext, YES);
        break;
    case QVIpcWifiChoice::Secured:
        SetText(_inputPassword, "");
        _setPasswordShown(YES);
        Enable(_buttonNext, NO);
        _makeFirstResponder(_inputPassword.lock());
        break;
    }
}

void QVIpcConnectionConfigViewController::comboBoxSelectionDidChange(const NSNotificationRef &)
{
    Show(_labelWifiPasswordError, NO);
    auto box = _inputWifiName.lock();
    // -1, when the combo box is gone, is handed on as the index.
    const NSInteger index = box ? box->indexOfSelectedItem() : -1;
    _applyWifiChoice(QVIpcWifiChoiceFor(_wifiNameArray, _wifiSecutityArray, index));
}

void QVIpcConnectionConfigViewController::controlTextDidChange(const NSNotificationRef &note)
{
    Show(_labelWifiPasswordError, NO);
    auto nameField = _inputWifiName.lock();
    // A name typed by hand that is exactly a listed network's takes that
    // network's password state; the password is emptied only when it hides.
    if (note && nameField && note->object() == std::static_pointer_cast<NSObject>(nameField)) {
        const NSInteger index = QVIpcWifiIndexOfName(_wifiNameArray, nameField->stringValue());
        const QVIpcWifiChoice choice = QVIpcWifiChoiceFor(_wifiNameArray, _wifiSecutityArray, index);
        auto label = _labelPassword.lock();
        const BOOL hidden = label && label->isHidden();
        // The state changes only when it differs from what is shown, so typing inside one
        // network's name does not empty the password again and again.
        if (choice == QVIpcWifiChoice::Open && !hidden) {
            SetText(_inputPassword, "");
            _setPasswordShown(NO);
        } else if (choice == QVIpcWifiChoice::Secured && hidden) {
            _setPasswordShown(YES);
        }
    }
    auto label = _labelPassword.lock();
    const QVIpcWifiInputVerdict v =
        QVIpcApplyWifiInputRules({TextOf(_inputWifiName), TextOf(_inputPassword), _lastPassword, label && label->isHidden()});
    // The field is rewritten only when the verdict's password differs from what it holds.
    if (!TextOf(_inputPassword).isEqualToString(v.password)) SetText(_inputPassword, v.password);
    // The next edit is checked against this value. Each show resets it to empty.
    _lastPassword = v.lastPassword;
    Enable(_buttonNext, v.nextEnabled);
}

// ---- the Wi-Fi scan ------------------------------------------------------------------------------

void QVIpcConnectionConfigViewController::actionScanClicked(const std::shared_ptr<NSObject> &)
{
    // An earlier scan (called off by the wired choice) ends at its next poll;
    // the new one waits for it, so that only one uses the client.
    if (_hdlThreadScanNetwork) _hdlThreadScanNetwork->cancel();
    // The handle is cleared at once. An older scan's _scanEnded then finds a different handle and
    // returns without touching the page.
    _hdlThreadScanNetwork = nullptr;
    // All inputs except Prev stay disabled until _refreshAfterScan, or the lost-camera block,
    // enables them again.
    Enable(_buttonNext, NO);
    Enable(_buttonScan, NO);
    Enable(_radioWired, NO);
    Enable(_radioWireless, NO);
    Enable(_inputWifiName, NO);
    Enable(_inputPassword, NO);
    setSpin(YES);
    _wifiNameArray.clear();
    _wifiSecutityArray.clear();
    SetText(_inputWifiName, "");
    SetText(_inputPassword, "");
    auto page = me();
    // The block needs its own NSThread to poll for cancel, and that thread exists only once
    // initWithBlock returns, so it gets it through a holder filled in afterwards. The holder is
    // weak, so thread and block do not own each other. If the thread is gone when the block runs,
    // no scan happens.
    auto holder = std::make_shared<std::weak_ptr<NSThread>>();
    std::shared_ptr<NSThread> thread = NSThread::initWithBlock([page, holder] {
        if (auto self = holder->lock()) page->threadScanNetwork(self);
    });
    *holder = thread;
    // The handle is set before start, so this thread's _scanEnded can match it.
    _hdlThreadScanNetwork = thread;
    thread->start();
}

void QVIpcConnectionConfigViewController::threadScanNetwork(const std::shared_ptr<NSThread> &thread)
{
    // The lock is held for the whole scan, so a new scan's thread waits here until a cancelled one
    // returns.
    std::lock_guard<std::mutex> turn(_scanTurn);
    auto page = me();
    const std::shared_ptr<QVKesl> client = kesl();
    NSArray<QVIpcWifiNetwork> networks;
    BOOL refused = NO;
    BOOL refresh = YES;
    for (int pass = 0; pass < kScanPasses; ++pass) {
        if (thread->isCancelled()) break;
        // Each pass first finds the camera again, which can move targetIP to the camera's current
        // address before the scan request goes out.
        if (!client || !_isCameraAlive()) {
            dispatch_async(dispatch_get_main_queue(), [page] {
                Enable(page->_buttonScan, YES);
                Enable(page->_inputWifiName, YES);
                Enable(page->_inputPassword, YES);
                page->_resignFields();
                const NSViewRef v = page->view();
                // The hub hears of the lost camera only while the page is still on screen.
                if (v && v->superview()) page->sendMessageToDelegate(kMsgDevLost);
            });
            // The user's own scan ends here without a refresh; a repeat
            // refreshes with what the user's scan has (nothing).
            refresh = pass > 0;
            break;
        }
        const QVIpcScanPass result =
            QVIpcScanWifiOnce(*client, targetIP(), [thread] { return thread->isCancelled(); });
        if (result.kind == QVIpcScanPass::Kind::Cancelled) break;
        if (result.kind == QVIpcScanPass::Kind::Refused) {
            // Only the user's own scan reports the refusal.
            refused = pass == 0;
            break;
        }
        // An answer with no networks counts as a failed pass and the loop tries again. After five
        // such passes, networks stays empty.
        if (result.kind == QVIpcScanPass::Kind::Answered && !result.networks.empty()) {
            networks = result.networks;
            break;
        }
    }
    dispatch_async(dispatch_get_main_queue(),
                   [page, thread, networks, refused, refresh] { page->_scanEnded(thread, networks, refused, refresh); });
}

void QVIpcConnectionConfigViewController::_scanEnded(const std::shared_ptr<NSThread> &thread,
                                                     const NSArray<QVIpcWifiNetwork> &networks, BOOL refused,
                                                     BOOL refresh)
{
    if (_hdlThreadScanNetwork != thread) return; // an older scan: its page state is gone
    // The handle is cleared before the on-screen check, so a scan that ends after the page has
    // left still stops counting in isWorking.
    _hdlThreadScanNetwork = nullptr;
    // A page that has left the screen tells the hub nothing: the hub would
    // read the message by the table of the page shown now.
    const NSViewRef v = view();
    // With refresh NO, the first pass lost the camera. The list stays as actionScanClicked emptied
    // it, and the controls as the lost-camera block left them.
    if (!refresh || !v || !v->superview()) return;
    _wifiNameArray.clear();
    _wifiSecutityArray.clear();
    // Names and securities are pushed in the same loop, so index i of one pairs with index i of
    // the other and both arrays always have the same length.
    for (const QVIpcWifiNetwork &n : networks) {
        _wifiNameArray.push_back(n.name);
        _wifiSecutityArray.push_back(n.security);
    }
    _refreshAfterScan();
    if (refused) {
        _resignFields();
        // WifiClosed is queued, so it reaches the hub after the empty list is already in place.
        sendMessageToDelegateInMainQueue(kMsgWifiClosed);
    }
}

void QVIpcConnectionConfigViewController::_refreshAfterScan()
{
    auto box = _inputWifiName.lock();
    const BOOL any = !_wifiNameArray.empty();
    if (box) {
        // The order matters: reload, select the first network, apply its choice, then run the
        // input rules, which settle Next from the fields.
        box->reloadData();
        if (any) {
            box->selectItemAtIndex(0);
            // The choice of the first network, whether or not the field tells
            // its delegate about a selection made by code.
            _applyWifiChoice(QVIpcWifiChoiceFor(_wifiNameArray, _wifiSecutityArray, 0));
        }
        // The list scrolls to the top even when it is empty.
        box->scrollItemAtIndexToTop(0);
    }
    Enable(_buttonPrev, YES);
    controlTextDidChange(nullptr);
    Enable(_radioWired, YES);
    Enable(_radioWireless, YES);
    Enable(_buttonScan, YES);
    Enable(_inputWifiName, YES);
    Enable(_inputPassword, YES);
    // The overlay is lowered only after every control is enabled again.
    setSpin(NO);
    // With networks, the list opens and focus goes to the password. Without any, both fields are
    // emptied and focus is dropped.
    if (any) {
        _setListExpanded(YES);
        _makeFirstResponder(_inputPassword.lock());
    } else {
        _setListExpanded(NO);
        SetText(_inputWifiName, "");
        SetText(_inputPassword, "");
        _resignFields();
    }
}

// ---- finding the camera again -----------------------------------------------------------------------

BOOL QVIpcConnectionConfigViewController::_isCameraAlive()
{
    const std::shared_ptr<QVKesl> client = kesl();
    const QVKeslDeviceInfoRef record = deviceInfo();
    // Needs both a client and a record, else NO. A new search tool is made on each call.
    if (!client || !record) return NO;
    auto tool = QVIpcCameraExistanceTool::initWithKesl(client);
    if (!tool) return NO;
    tool->setUsernamePassword(username(), password());
    QVKeslDeviceInfoRef found = tool->deviceInfoWithMacAddress(record->deviceMac());
    if (!found) return NO;
    const NSString ip = found->deviceIp();
    // The record is the same object setDeviceInfo stored, so the hub's record sees the new
    // address, name and web port.
    record->setDeviceIp(ip);
    record->setDeviceName(found->deviceName());
    record->setDeviceWebPort(found->deviceWebPort());
    // Only _targetIP is written under the lock here. The getters above each took the lock on their
    // own.
    std::lock_guard<std::mutex> hold(_lock);
    _targetIP = ip;
    return YES;
}

BOOL QVIpcConnectionConfigViewController::checkWifiConfigWithKESLResponse(const QVKeslDeviceInfoRef &answer) const
{
    // A null answer gives NO.
    return answer && QVIpcAnswerSaysYes(answer);
}

// ---- Next: the set-up -----------------------------------------------------------------------------------

void QVIpcConnectionConfigViewController::actionNextClicked(const std::shared_ptr<NSObject> &)
{
    auto next = _buttonNext.lock();
    // Ignored while Next is disabled. Disabling it at once makes a second click before the thread
    // starts do nothing.
    if (!next || !next->isEnabled()) return;
    next->setEnabled(NO);
    Show(_labelWifiPasswordError, NO);
    // The choice is made: the network list closes.
    _setListExpanded(NO);
    // On this return Next stays disabled.
    if (_hdlThreadSendConfig) {
        NSLog("Error, connection config thread is running!");
        return;
    }
    SetupInput input;
    auto radio = _radioWireless.lock();
    // The input is taken here on the main thread. The worker uses only these copies, never the
    // fields.
    input.wireless = radio && radio->isChecked();
    input.name = TextOf(_inputWifiName);
    input.password = TextOf(_inputPassword);
    auto label = _labelPassword.lock();
    // A hidden password label means the chosen network is open.
    input.open = label && label->isHidden();
    // Only a wireless set-up is checked: the name must be usable, the password must hold no line
    // break or NUL, and it must be at most kQVWifiPasswordMax long.
    if (input.wireless && (!QVIpcWifiNameIsUsable(input.name) || qvipc::HasLineBreakOrNul(input.password) ||
                           input.password.length() > kQVWifiPasswordMax)) {
        // Nothing that could change the request's shape leaves the page.
        controlTextDidChange(nullptr);
        return;
    }
    auto page = me();
    _hdlThreadSendConfig = NSThread::initWithBlock([page, input] { page->threadSendConfig(input); });
    _hdlThreadSendConfig->start();
}

void QVIpcConnectionConfigViewController::_threadEnded(std::shared_ptr<NSThread> QVIpcConnectionConfigViewController::*field)
{
    auto page = me();
    dispatch_async(dispatch_get_main_queue(), [page, field] { (*page).*field = nullptr; });
}

void QVIpcConnectionConfigViewController::_cameraLostOnMainQueue(BOOL onlyNext)
{
    auto page = me();
    dispatch_async(dispatch_get_main_queue(), [page, onlyNext] {
        Enable(page->_buttonNext, YES);
        if (!onlyNext) {
            Enable(page->_buttonPrev, YES);
            Enable(page->_buttonScan, YES);
            page->_resignFields();
        }
        page->sendMessageToDelegate(kMsgDevLost);
    });
}

void QVIpcConnectionConfigViewController::threadSendConfig(const SetupInput &input)
{
    auto page = me();
    const QVKeslDeviceInfoRef record = deviceInfo();
    if (!input.wireless) {
        // A wired set-up drops the cable mark that an earlier wireless run may have left, then
        // goes straight to the internet check.
        if (record) record->removeExtInfoWithName(kQVExtInfoShouldRemoveCable);
        _startCheckingMerivane();
        _threadEnded(&QVIpcConnectionConfigViewController::_hdlThreadSendConfig);
        return;
    }

    // The overlay goes up before the camera is looked for again.
    sendMessageToDelegateInMainQueue(kMsgBlock);
    // The settings go to the address the camera answers from now.
    if (!_isCameraAlive()) {
        _cameraLostOnMainQueue(NO);
        _threadEnded(&QVIpcConnectionConfigViewController::_hdlThreadSendConfig);
        return;
    }
    const std::shared_ptr<QVKesl> client = kesl();
    const QVIpcReply reply =
        client ? QVIpcSendWifiSettings(*client, targetIP(), input.name, input.password) : QVIpcReply{};

    // No response: the page stays on wireless with the password field shown unless the network is
    // open. The password error is raised, the overlay comes down, then Timeout is sent.
    if (reply.status == QVKeslStatusNoResponce) {
        const BOOL open = input.open;
        dispatch_async(dispatch_get_main_queue(), [page, open] {
            page->selectWireless(nullptr);
            page->_setPasswordShown(!open);
            page->_raiseWifiPasswordError_UISafe();
            page->sendMessageToDelegate(kMsgUnBlock);
            page->sendMessageToDelegate(kMsgTimeout);
        });
    } else if (reply.status != QVKeslStatusSuccess && reply.status != QVKeslStatusMD5Error) {
        const std::string bytes = Printable(reply.answer);
        NSLog("Unknown error, status %d, answer %s", static_cast<int>(reply.status), bytes.c_str());
        // For example, status 7 with an answer "AB\n" and its NUL gives "Unknown error: status 7,
        // answer AB\x0A".
        const NSString message = NSString::stringWithUTF8("Unknown error: status " + std::to_string(reply.status) +
                                                          ", answer " + bytes);
        dispatch_async(dispatch_get_main_queue(), [page, message] {
            page->selectWireless(nullptr);
            Enable(page->_buttonNext, YES);
            // The overlay goes before the alert.
            page->sendMessageToDelegate(kMsgUnBlock);
            page->sendMessageToDelegate(message);
        });
    } else if (qvipc::ReplyInfoOf(reply.answer) != 0) {
        _raiseWifiPasswordError_UISafe();
    } else if (checkWifiConfigWithKESLResponse(reply.answer) && checkWifiConnectivity(input.open)) {
        if (record)
            record->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
                kQVExtInfoShouldRemoveCable, nullptr, 0, "YES", 3));
        _startCheckingMerivane();
    } else {
        _raiseWifiPasswordError_UISafe();
    }
    // Every path that gets this far clears the handle here; the early returns above each clear it
    // themselves.
    _threadEnded(&QVIpcConnectionConfigViewController::_hdlThreadSendConfig);
}

BOOL QVIpcConnectionConfigViewController::checkWifiConnectivity(BOOL open)
{
    const std::shared_ptr<QVKesl> client = kesl();
    if (!client) return NO;
    // The address is a callback, so each poll reads the current targetIP. The re-find callback can
    // change it between polls.
    return QVIpcCheckWifiConnectivity(*client, [this] { return targetIP(); }, open, [this] { (void)_isCameraAlive(); },
                                      QVIpcConnectivityTiming{});
}

void QVIpcConnectionConfigViewController::_raiseWifiPasswordError_UISafe()
{
    // A call from a worker posts itself again to the main queue and returns.
    if (!NSThread::isMainThread()) {
        auto page = me();
        dispatch_async(dispatch_get_main_queue(), [page] { page->_raiseWifiPasswordError_UISafe(); });
        return;
    }
    sendMessageToDelegate(kMsgWifiConnFailed);
    // Next is enabled again so the user can retry.
    Enable(_buttonNext, YES);
}

// ---- the internet check ------------------------------------------------------------------------------------

void QVIpcConnectionConfigViewController::_startCheckingMerivane()
{
    auto page = me();
    // The thread is made on the caller's thread, which may be a worker. If it cannot be made, the
    // overlay is lowered and no check runs.
    auto thread = NSThread::initWithBlock([page] { page->threadCheckInternetConnection(); });
    if (!thread) {
        sendMessageToDelegateInMainQueue(kMsgUnBlock);
        return;
    }
    // The field is the main thread's: set it there, then start.
    dispatch_async(dispatch_get_main_queue(), [page, thread] {
        page->_hdlThreadCheckInternet = thread;
        thread->start();
    });
}

void QVIpcConnectionConfigViewController::threadCheckInternetConnection()
{
    auto page = me();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    BOOL bound;
    {
        // The flag is read under _lock because setDeviceInfo writes it there.
        std::lock_guard<std::mutex> hold(_lock);
        bound = _isMerivaneBinded;
    }
    // A bound camera skips the internet check. It only has to be found again before Final is sent.
    if (bound) {
        sendMessageToDelegateInMainQueue(kMsgBlock);
        if (_isCameraAlive()) {
            sendMessageToDelegateInMainQueue(kMsgUnBlock);
            sendMessageToDelegateInMainQueue("QVIpcConnectionConfigViewMessage_Final");
        } else {
            _cameraLostOnMainQueue(YES);
        }
        _threadEnded(&QVIpcConnectionConfigViewController::_hdlThreadCheckInternet);
        return;
    }
    sendMessageToDelegateInMainQueue(kMsgBlock);
    const std::shared_ptr<QVKesl> client = kesl();
    // The current address and the re-find are both callbacks, so the check follows the camera if
    // its address changes.
    const BOOL online = client && QVIpcCheckInternet(*client, [this] { return targetIP(); },
                                                     [this] { return _isCameraAlive(); }, QVIpcInternetTiming{});
    // Online sends ToMerivane. Offline but still found sends NoMerivane, and this _isCameraAlive
    // also refreshes the address. If the camera is lost, the controls are enabled again and the
    // overlay drops before DevLost.
    if (online) {
        sendMessageToDelegateInMainQueue(kMsgUnBlock);
        sendMessageToDelegateInMainQueue("QVIpcConnectionConfigViewMessage_ToMerivane");
    } else if (_isCameraAlive()) {
        sendMessageToDelegateInMainQueue(kMsgUnBlock);
        sendMessageToDelegateInMainQueue("QVIpcConnectionConfigViewMessage_NoMerivane");
    } else {
        dispatch_async(dispatch_get_main_queue(), [page] {
            Enable(page->_buttonNext, YES);
            Enable(page->_buttonPrev, YES);
            Enable(page->_buttonScan, YES);
            page->_resignFields();
            page->sendMessageToDelegate(kMsgUnBlock);
            page->sendMessageToDelegate(kMsgDevLost);
        });
    }
    // Every path that does not return earlier clears the handle here on the main queue.
    _threadEnded(&QVIpcConnectionConfigViewController::_hdlThreadCheckInternet);
}
