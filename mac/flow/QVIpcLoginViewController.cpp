// The login page: camera rows, selection with the subnet test and the
// default-credential probe, the credential rules, the login and the internet
// check.
#include "mac/flow/QVIpcLoginViewController.h"

#include <cstring>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/flow/QVIpcLoginSteps.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/QVOutlets.h"

namespace {

// A thread on a body; the thread object is started by the caller.
std::shared_ptr<NSThread> MakeWorker(std::function<void()> body) { return NSThread::initWithBlock(std::move(body)); }

using qvoutlet::Show;

// Internet check of the login page: one question may wait 15 s.
constexpr QVIpcInternetTiming kLoginInternetTiming{std::chrono::milliseconds(15000), std::chrono::milliseconds(15000),
                                                   std::chrono::milliseconds(1000)};

} // namespace

QVIpcLoginViewController::QVIpcLoginViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle)
{
}

// Builds the page from the nib named "Login" in the given bundle.
std::shared_ptr<QVIpcLoginViewController>
QVIpcLoginViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcLoginViewController>("Login", bundle);
}

// Gives a shared pointer to this page. Worker closures and queued main-queue blocks capture it, so
// the page lives until the last of them has run.
std::shared_ptr<QVIpcLoginViewController> QVIpcLoginViewController::me()
{
    return self<QVIpcLoginViewController>();
}

// ---- what the hub hands and reads ----------------------------------------------------

void QVIpcLoginViewController::setKesl(const std::shared_ptr<QVKesl> &kesl)
{
    // _lock guards _kesl, _deviceList, _indexSelected and _currentDeviceInfo, because the probe,
    // login and internet worker threads read them while the main thread changes them.
    std::lock_guard<std::mutex> hold(_lock);
    _kesl = kesl;
}

std::shared_ptr<QVKesl> QVIpcLoginViewController::kesl() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _kesl;
}

void QVIpcLoginViewController::setDeviceList(const std::shared_ptr<QVIpcDeviceList> &list)
{
    std::lock_guard<std::mutex> hold(_lock);
    _deviceList = list;
}

std::shared_ptr<QVIpcDeviceList> QVIpcLoginViewController::deviceList() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _deviceList;
}

// Reads the field itself, not the value the rules accepted. It gives an empty string once the
// outlet is gone.
NSString QVIpcLoginViewController::userName() const
{
    auto field = _inputUserName.lock();
    return field ? field->stringValue() : NSString();
}

NSString QVIpcLoginViewController::password() const
{
    auto field = _inputPassword.lock();
    return field ? field->stringValue() : NSString();
}

// Gives an empty string when there is no list or the selection is out of range. For example, an
// index of -1 after a failed subnet test gives an empty string. The internet check uses this as
// its address on every question.
NSString QVIpcLoginViewController::targetIP() const
{
    std::lock_guard<std::mutex> hold(_lock);
    if (!_deviceList || _indexSelected < 0 || static_cast<std::size_t>(_indexSelected) >= _deviceList->size())
        return NSString();
    return (*_deviceList)[_indexSelected]->deviceIp();
}

QVKeslDeviceInfoRef QVIpcLoginViewController::currentDeviceInfo() const
{
    std::lock_guard<std::mutex> hold(_lock);
    return _currentDeviceInfo;
}

// Runs the credential rules again, so that _lastUserName and the Next button follow the new text
// just as they would after typing.
void QVIpcLoginViewController::setUserName(const NSString &name)
{
    if (auto field = _inputUserName.lock()) field->setStringValue(name);
    controlTextDidChange(nullptr);
}

void QVIpcLoginViewController::setPassword(const NSString &password)
{
    if (auto field = _inputPassword.lock()) field->setStringValue(password);
    controlTextDidChange(nullptr);
}

void QVIpcLoginViewController::setTargetIP(const NSString &ip)
{
    // Looks the camera up and changes nothing (the login-failed page, never
    // shown, is the only way here).
    std::lock_guard<std::mutex> hold(_lock);
    if (!_deviceList) return;
    for (const QVKeslDeviceInfoRef &entry : *_deviceList)
        if (entry->deviceIp().isEqualToString(ip)) break;
}

// The password field is hidden when the probe accepted the default credential, so focus moves only
// when the user has to type.
void QVIpcLoginViewController::focusOnInput(const std::shared_ptr<NSObject> &)
{
    auto field = _inputPassword.lock();
    if (!field || field->isHidden()) return;
    if (auto window = field->window()) window->makeFirstResponder(field);
}

// The rules run again only while a camera is selected. The rows are unlocked either way.
void QVIpcLoginViewController::recoverInputStatus()
{
    if (_indexSelected >= 0) controlTextDidChange(nullptr);
    _setRowsSelectable(YES);
}

// A view that has a superview counts as the page now shown. Probe and internet results use this to
// decide whether to message the hub.
BOOL QVIpcLoginViewController::_isOnScreen()
{
    const NSViewRef v = view();
    return v && v->superview();
}

void QVIpcLoginViewController::setIndexSelected(NSInteger index)
{
    std::lock_guard<std::mutex> hold(_lock);
    _indexSelected = index;
}

// Each handle is cleared on the main queue when its job ends, so this stays YES from the start of
// a job until its outcome has been handled.
BOOL QVIpcLoginViewController::isWorking() const
{
    return _hdlThreadCheckPassword || _hdlThreadLogin || _hdlThreadCheckInternet;
}

// ---- show and hide --------------------------------------------------------------------

void QVIpcLoginViewController::addViewToSuperview(const NSViewRef &view)
{
    QVViewController::addViewToSuperview(view);
    QVIpcTools::setAllTextOfViewInDefaultTextColor(this->view());
    ZovTools::setTextFieldTextColor(_labelTitle.lock(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
    ZovTools::setTextFieldTextColor(_labelMACTip.lock(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
    ZovTools::setTextFieldTextColor(_linkNotFind.lock(), ZovTools::colorWithRedGreenBlue(243, 152, 0));
    // The rows built below come from deviceList(). Whatever list is set by the time
    // updateScrollerPosition runs is the one shown.
    sendMessageToDelegate("KESL");
    if (auto scroll = _scrollView.lock()) {
        scroll->setDrawsBackground(NO);
        _scrolledContentView = scroll->documentView();
    }
    if (auto link = _linkNotFind.lock()) {
        link->setShouldShowUnderlineInNormal(YES);
        link->setActionWithObject("actionClickURL:", me());
    }
    // Rows of an earlier show go with their table.
    for (const auto &row : _deviceCellTable) row->removeViewFromSuperview();
    // updateScrollerPosition only appends rows, so the table must be empty before it runs.
    _deviceCellTable.clear();
    if (auto label = _labelInvalidPassword.lock()) {
        label->setTextColor(NSColor::redColor());
        const NSString tip = ZovTools::localize("Login_InvalidPassword");
        if (tip.length() > 0) label->setStringValue(tip);
    }

    // Empty last values make the rules treat the placeholder text below as fresh input rather than
    // as an earlier accepted pair.
    _lastUserName = NSString::string();
    _lastPassword = NSString::string();
    sendMessageToDelegate("List");

    Show(_labelMACTip, YES);
    Show(_imageMAC, YES);
    _setCredentialFieldsShown(NO);
    updateScrollerPosition();
    // With no selection, updateNextButtonStat keeps Next disabled whatever the placeholder fields
    // hold.
    setIndexSelected(-1);
    if (auto field = _inputPassword.lock()) field->setStringValue("password");
    if (auto field = _inputUserName.lock()) field->setStringValue("UserName");
    _isLoginInfoCorrect = NO;
    Show(_labelInvalidPassword, NO);
    updateNextButtonStat();
    // Return in the password field calls the Next action, which checks the button's enabled state
    // and the running jobs itself.
    if (auto field = _inputPassword.lock()) {
        field->setTarget(me());
        field->setAction("actionButtonNextClick:");
    }
    // Local interfaces are read once for each show. Every subnet test until the next show uses
    // this snapshot.
    _localIPInfo = ZovTools::localIPInformation();
}

void QVIpcLoginViewController::removeViewFromSuperview()
{
    if (auto v = view()) {
        if (auto window = v->window()) {
            // The view is made to give up first-responder status only when it is the first
            // responder itself.
            if (auto first = window->firstResponder(); first && first == v) window->makeFirstResponder(nullptr);
        }
    }
    QVViewController::removeViewFromSuperview();
    sendMessageToDelegate("BackupWebAccount");
    // Only the login handle is dropped. A login worker that is still running holds the page
    // through its captured pointer and still posts its outcome.
    _hdlThreadLogin = nullptr;
    _lastPassword = NSString();
    _lastUserName = NSString();
}

// ---- rows -------------------------------------------------------------------------------

void QVIpcLoginViewController::updateScrollerPosition()
{
    auto content = _scrolledContentView.lock();
    const std::shared_ptr<QVIpcDeviceList> list = deviceList();
    const std::size_t n = list ? list->size() : 0;
    // Two or more rows make the content exactly n rows tall. Zero or one row fills the visible
    // height.
    const CGFloat height = n >= 2 ? kRowHeight * static_cast<CGFloat>(n) : kVisibleHeight;
    if (content) content->setFrameSize(NSMakeSize(content->frame().size.width, height));
    for (std::size_t i = 0; i < n; ++i) {
        auto row = QVIpcDeviceCellViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
        if (!row) continue;
        if (content) row->addViewToSuperview(content);
        row->initViewContent();
        _deviceCellTable.push_back(row);
        const QVKeslDeviceInfoRef &entry = (*list)[i];
        row->setDeviceName(entry->deviceName());
        row->setDeviceIP(entry->deviceIp());
        row->setDeviceMAC(entry->deviceMac());
        // The row keeps its list position. actionACheckboxClicked maps a click back to the list
        // entry through it.
        row->setIndexAtList(i);
        row->setCheckBoxActionWithObject("actionACheckboxClicked:", me());
        if (i % 2 == 1)
            row->setEven();
        else
            row->setOdd();
        row->setMerivaneBinded(_isCameraBindedMerivaneAtIndex(static_cast<NSInteger>(i)));
        // With n <= 2, row 0 sits at y = kRowHeight and row 1 at y = 0. Otherwise row i sits at
        // (n-i-1) rows, so with n = 4 row 0 gets y = 3 rows, the highest.
        const CGFloat y = n <= 2 ? kRowHeight * (1 - static_cast<CGFloat>(i))
                                 : kRowHeight * static_cast<CGFloat>(n - i - 1);
        const CGFloat width = content ? content->frame().size.width : 0;
        row->setViewFrame(NSMakeRect(0, y, width, kRowHeight));
    }
    if (auto scroll = _scrollView.lock()) {
        if (auto clip = scroll->contentView()) {
            // With more than two rows the clip scrolls to height - kVisibleHeight, the top of the
            // content, where row 0 sits.
            clip->scrollToPoint(NSMakePoint(0, n > 2 ? height - kVisibleHeight : 0));
            scroll->reflectScrolledClipView(clip);
        }
        scroll->setNeedsDisplay(YES);
    }
    if (auto v = view()) v->setNeedsDisplay(YES);
}

// YES only when the named extra info exists and holds exactly the C string "YES". A missing
// record, missing info or any other text gives NO.
BOOL QVIpcLoginViewController::_recordSays(const QVKeslDeviceInfoRef &record, const char *extInfoName)
{
    if (!record) return NO;
    const QVKeslDeviceExtInfoRef info = record->getExtInfoWithName(extInfoName);
    if (!info || !info->cInfoData()) return NO;
    return std::strcmp(reinterpret_cast<const char *>(info->cInfoData()), "YES") == 0;
}

BOOL QVIpcLoginViewController::_isCameraBindedMerivaneAtIndex(NSInteger index) const
{
    std::lock_guard<std::mutex> hold(_lock);
    if (!_deviceList || index < 0 || static_cast<std::size_t>(index) >= _deviceList->size()) return NO;
    return _recordSays((*_deviceList)[index], kQVExtInfoIsMerivaneBinded);
}

// Reads the record chosen at selection, or the one isCurrentDeviceAlive stored later, rather than
// the list entry.
BOOL QVIpcLoginViewController::_isSelectedCameraBindedMerivane() const
{
    return _recordSays(currentDeviceInfo(), kQVExtInfoIsMerivaneBinded);
}

// Reads the list entry at the selection. isCurrentDeviceAlive writes the same found record into
// the list and into _currentDeviceInfo, so the two agree after a refresh.
BOOL QVIpcLoginViewController::_isSelectedCameraWireless() const
{
    std::lock_guard<std::mutex> hold(_lock);
    if (!_deviceList || _indexSelected < 0 || static_cast<std::size_t>(_indexSelected) >= _deviceList->size())
        return NO;
    return _recordSays((*_deviceList)[_indexSelected], kQVExtInfoIsWireless);
}

// The six credential controls are always shown or hidden together.
void QVIpcLoginViewController::_setCredentialFieldsShown(BOOL shown)
{
    Show(_labelEnterUsername, shown);
    Show(_imageKey, shown);
    Show(_labelUsername, shown);
    Show(_labelPassword, shown);
    Show(_inputUserName, shown);
    Show(_inputPassword, shown);
}

void QVIpcLoginViewController::_setRowsSelectable(BOOL enabled)
{
    for (const auto &row : _deviceCellTable) row->setSelectionEnabled(enabled);
}

// ---- selection and the probe ------------------------------------------------------------

BOOL QVIpcLoginViewController::_isIPWithinSubnet(const NSString &ip) const
{
    // YES as soon as any local interface shares its subnet mask with the camera. With no
    // interfaces in the snapshot every camera fails the test.
    const NSUInteger count = ZovTools::ipCountInIPInformation(_localIPInfo);
    for (NSUInteger i = 0; i < count; ++i) {
        if (ZovTools::isIPv4AndIPv4AtTheSameSubnetMask(ip, ZovTools::ipAddressInInformationAtIndex(_localIPInfo, i),
                                                      ZovTools::subnetMaskAddressInInformationAtIndex(_localIPInfo, i)))
            return YES;
    }
    return NO;
}

// Checking a row selects its camera and starts the default-credential probe on a worker thread. It
// is refused while a probe runs, when the camera is off every local subnet, or when the row's
// index no longer fits the list.
void QVIpcLoginViewController::actionACheckboxClicked(const std::shared_ptr<NSObject> &sender)
{
    auto row = std::dynamic_pointer_cast<QVIpcDeviceCellViewController>(sender);
    if (!row) return;
    if (row->isChecked()) {
        if (_hdlThreadCheckPassword) {
            // A probe runs (its rows are locked): never a second one.
            row->setCheck(NO);
            return;
        }
        if (!_isIPWithinSubnet(row->deviceIP())) {
            row->setCheck(NO);
            setIndexSelected(-1);
            sendMessageToDelegate("NotInSubnet");
            return;
        }
        QVKeslDeviceInfoRef record;
        {
            std::lock_guard<std::mutex> hold(_lock);
            // The index was stored when the rows were built. The bounds check covers a list
            // replaced since then.
            const std::uint64_t index = row->indexAtList();
            if (!_deviceList || index >= _deviceList->size()) {
                row->setCheck(NO);
                return;
            }
            // Set directly because _lock is already held here. Calling setIndexSelected would lock
            // the non-recursive mutex a second time.
            _indexSelected = static_cast<NSInteger>(index);
            record = (*_deviceList)[index];
            _currentDeviceInfo = record;
        }
        // Only one row stays checked. Every other row is cleared.
        for (const auto &other : _deviceCellTable)
            if (other != row) other->setCheck(NO);
        _isMerivanebinded = _isSelectedCameraBindedMerivane();
        // The probe owns the client until it ends: rows and Next wait.
        _setRowsSelectable(NO);
        if (auto next = _buttonNext.lock()) next->setEnabled(NO);
        auto page = me();
        // The record was taken under the lock, so the worker probes this camera even if the list
        // entry changes meanwhile.
        _hdlThreadCheckPassword = MakeWorker([page, row, record] { page->_threadCheckPasswordAndUpdateUI(row, record); });
        _hdlThreadCheckPassword->start();
    }
    // A click that unchecked the row also lands here and checks it again. The selection only moves
    // when another row is checked.
    row->setCheck(YES);
}

void QVIpcLoginViewController::_threadCheckPasswordAndUpdateUI(const std::shared_ptr<QVIpcDeviceCellViewController> &row,
                                                              const QVKeslDeviceInfoRef &record)
{
    auto page = me();
    const std::shared_ptr<QVKesl> client = kesl();
    QVIpcProbeFlags flags;
    if (client && record) {
        // The callback runs only after the quick 100 ms exchange has timed out. It posts "Block"
        // for the longer probe, but only if the page is still on screen when the block runs.
        flags = QVIpcProbeDefaultCredential(*client, record->deviceIp(), QVIpcDefaultCredential(), [page] {
            dispatch_async(dispatch_get_main_queue(), [page] {
                if (page->_isOnScreen()) page->sendMessageToDelegate("Block");
            });
        });
    }
    // The end is posted even when there is no client or record, so the handle is always cleared
    // and the rows always unlock.
    dispatch_async(dispatch_get_main_queue(), [page, row, record, flags] { page->_probeEnded(row, record, flags); });
}

void QVIpcLoginViewController::_probeEnded(const std::shared_ptr<QVIpcDeviceCellViewController> &row,
                                           const QVKeslDeviceInfoRef &record, QVIpcProbeFlags flags)
{
    // The handle is cleared first because updateNextButtonStat, reached through
    // controlTextDidChange below, keeps Next disabled while it is set.
    _hdlThreadCheckPassword = nullptr;
    _setRowsSelectable(YES);
    // A page that has left the screen tells the hub nothing: the hub would
    // read the message by the table of the page shown now.
    if (!_isOnScreen()) {
        row->setCheck(NO);
        setIndexSelected(-1);
        return;
    }
    // "UnBlock" is sent even when the quick exchange answered and no "Block" was posted.
    sendMessageToDelegate("UnBlock");
    // A camera that stayed silent through every exchange is handled as lost. Its row and the
    // selection are cleared.
    if (flags.timedOut) {
        row->setCheck(NO);
        setIndexSelected(-1);
        _isMerivanebinded = NO;
        if (auto next = _buttonNext.lock()) next->setEnabled(NO);
        identifyDeviceLost();
        return;
    }
    // If the probe was accepted, both fields hold the default credential and stay hidden behind
    // the MAC tip. If it was refused, the user name keeps the default, the password is emptied,
    // and the fields are shown and focused.
    const NSString credential = QVIpcDefaultCredential();
    if (auto field = _inputUserName.lock()) field->setStringValue(credential);
    if (auto field = _inputPassword.lock()) field->setStringValue(flags.accepted ? credential : NSString(""));
    Show(_labelMACTip, flags.accepted);
    Show(_imageMAC, flags.accepted);
    _setCredentialFieldsShown(!flags.accepted);
    // The rules run on the values just written, so _last* and Next match them.
    controlTextDidChange(nullptr);
    if (!flags.accepted) focusOnInput(nullptr);
    Show(_labelInvalidPassword, NO);
    // A camera already bound keeps its row locked and Next disabled, and the hub is told
    // "AlreadyBinded".
    _isMerivanebinded = _recordSays(record, kQVExtInfoIsMerivaneBinded);
    if (_isMerivanebinded) {
        row->setSelectionEnabled(NO);
        if (auto next = _buttonNext.lock()) next->setEnabled(NO);
        if (auto field = _inputPassword.lock()) {
            if (auto window = field->window(); window && window->firstResponder() == field)
                window->makeFirstResponder(nullptr);
        }
        sendMessageToDelegate("AlreadyBinded");
    }
}

// ---- input rules --------------------------------------------------------------------------

void QVIpcLoginViewController::controlTextDidChange(const NSNotificationRef &)
{
    Show(_labelInvalidPassword, NO);
    auto user = _inputUserName.lock();
    auto pass = _inputPassword.lock();
    // The rules take the field text together with the last accepted pair. They return the pair to
    // write back, the new last values and whether the credentials are acceptable.
    const QVIpcCredentialVerdict v = QVIpcApplyCredentialRules(
        {user ? user->stringValue() : NSString(""), pass ? pass->stringValue() : NSString(""), _lastUserName,
         _lastPassword});
    // A field is written only when the rules changed its text.
    if (user && !user->stringValue().isEqualToString(v.state.userName)) user->setStringValue(v.state.userName);
    if (pass && !pass->stringValue().isEqualToString(v.state.password)) pass->setStringValue(v.state.password);
    // Next sends these accepted values, not the raw field text.
    _lastUserName = v.state.lastUserName;
    _lastPassword = v.state.lastPassword;
    _isLoginInfoCorrect = v.ok;
    updateNextButtonStat();
}

void QVIpcLoginViewController::updateNextButtonStat()
{
    // Work posted from a worker thread runs again on the main queue, where the button is touched.
    if (!NSThread::isMainThread()) {
        auto page = me();
        dispatch_async(dispatch_get_main_queue(), [page] { page->updateNextButtonStat(); });
        return;
    }
    // Never while a probe owns the client.
    const BOOL enabled = _isLoginInfoCorrect && _indexSelected >= 0 && !_hdlThreadCheckPassword;
    if (auto next = _buttonNext.lock()) next->setEnabled(enabled);
}

// ---- actions -------------------------------------------------------------------------------

void QVIpcLoginViewController::actionButtonPrevClick(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("Prev");
}

void QVIpcLoginViewController::actionTest(const std::shared_ptr<NSObject> &)
{
    if (auto scroll = _scrollView.lock()) {
        if (auto clip = scroll->contentView()) {
            clip->scrollToPoint(NSMakePoint(0, 0));
            scroll->reflectScrolledClipView(clip);
        }
    }
}

void QVIpcLoginViewController::actionClickURL(const std::shared_ptr<NSObject> &)
{
    // Next stays off after the help opens until a text change or a probe result runs the rules
    // again.
    if (auto next = _buttonNext.lock()) next->setEnabled(NO);
    sendMessageToDelegate("PopNotFoundHelp");
}

void QVIpcLoginViewController::actionButtonNextClick(const std::shared_ptr<NSObject> &)
{
    auto next = _buttonNext.lock();
    // A second press while a login or probe runs, or with no selection, is ignored.
    if (!next || !next->isEnabled() || _indexSelected < 0 || _hdlThreadLogin || _hdlThreadCheckPassword) return;
    // The credentials as the rules accepted them, taken now for every run.
    if (qvipc::HasLineBreakOrNul(_lastUserName) || qvipc::HasLineBreakOrNul(_lastPassword)) return;
    // The user name and password leave as one text joined by a carriage return. The check above
    // keeps a line break or NUL in either part from blurring where they join.
    const NSString loginText = QVIpcJoinWithCarriageReturn(_lastUserName, _lastPassword);
    _loginThreadMsg = NSString();
    // The hub is blocked from here until the outcome is handled.
    sendMessageToDelegate("Block");
    next->setEnabled(NO);
    auto page = me();
    // The index is copied, so the worker keeps reading this camera's entry even if the selection
    // changes.
    const NSInteger index = _indexSelected;
    _hdlThreadLogin = MakeWorker([page, index, loginText] { page->threadLogin(index, loginText); });
    _hdlThreadLogin->start();
}

// ---- the login --------------------------------------------------------------------------------

BOOL QVIpcLoginViewController::isCurrentDeviceAlive()
{
    // Searches for the selected camera again by its MAC address. A hit with a valid IPv4 address
    // replaces both _currentDeviceInfo and the list entry, so the next login run's address() reads
    // the camera's new IP. No client, no record or no hit gives NO and changes nothing.
    const std::shared_ptr<QVKesl> client = kesl();
    const QVKeslDeviceInfoRef record = currentDeviceInfo();
    if (!client || !record) return NO;
    auto tool = QVIpcCameraExistanceTool::initWithKesl(client);
    if (!tool) return NO;
    QVKeslDeviceInfoRef found = tool->deviceInfoWithMacAddress(record->deviceMac());
    if (!found || !ZovTools::stringIsValidIPv4(found->deviceIp())) return NO;
    std::lock_guard<std::mutex> hold(_lock);
    _currentDeviceInfo = found;
    if (_deviceList && _indexSelected >= 0 && static_cast<std::size_t>(_indexSelected) < _deviceList->size())
        (*_deviceList)[_indexSelected] = found;
    return YES;
}

void QVIpcLoginViewController::threadLogin(NSInteger index, const NSString &loginText)
{
    const std::shared_ptr<QVKesl> client = kesl();
    QVIpcLoginOutcome outcome = QVIpcLoginOutcome::Lost;
    if (client) {
        // Reads the entry for the index taken at the press, under the lock. It gives an empty
        // string when that index no longer fits, and the send then refuses it.
        auto address = [this, index]() -> NSString {
            std::lock_guard<std::mutex> hold(_lock);
            if (!_deviceList || index < 0 || static_cast<std::size_t>(index) >= _deviceList->size())
                return NSString();
            return (*_deviceList)[index]->deviceIp();
        };
        outcome = QVIpcRunLogin(*client, loginText, address, [this] { return isCurrentDeviceAlive(); });
    }
    // Each outcome handler moves itself to the main queue.
    switch (outcome) {
    case QVIpcLoginOutcome::LoggedIn: identifyLoginOK(); break;
    case QVIpcLoginOutcome::Refused: identifyLoginFailed(); break;
    case QVIpcLoginOutcome::Lost: identifyDeviceLost(); break;
    }
}

void QVIpcLoginViewController::identifyLoginOK()
{
    if (!NSThread::isMainThread()) {
        auto page = me();
        dispatch_async(dispatch_get_main_queue(), [page] { page->identifyLoginOK(); });
        return;
    }
    // A wired camera goes on with "Next". A wireless camera that is already bound goes with
    // "ToFinal". A wireless camera that is not bound starts the internet check and sends nothing
    // now, because that worker posts its own message.
    const BOOL bound = _isSelectedCameraBindedMerivane();
    const BOOL wireless = _isSelectedCameraWireless();
    NSString message;
    if (!wireless) {
        message = "Next";
    } else if (bound) {
        message = "ToFinal";
    } else {
        auto page = me();
        _hdlThreadCheckInternet = MakeWorker([page] { page->threadCheckInternetConnection(); });
        if (_hdlThreadCheckInternet)
            _hdlThreadCheckInternet->start();
        else
            message = "ToFinal";
    }
    // The login handle is cleared only here, so isWorking stays YES until the next step is chosen.
    _hdlThreadLogin = nullptr;
    _loginThreadMsg = message;
    if (!message.isNil()) sendMessageToDelegate(message);
}

void QVIpcLoginViewController::identifyLoginFailed()
{
    if (!NSThread::isMainThread()) {
        auto page = me();
        dispatch_async(dispatch_get_main_queue(), [page] { page->identifyLoginFailed(); });
        return;
    }
    // Next stays disabled from the press. It comes back only when the user edits the text and the
    // rules run.
    sendMessageToDelegate("Failed");
    Show(_labelMACTip, NO);
    Show(_imageMAC, NO);
    _setCredentialFieldsShown(YES);
    _loginThreadMsg = "Failed";
    Show(_labelInvalidPassword, YES);
    if (auto field = _inputPassword.lock()) {
        if (auto window = field->window()) window->makeFirstResponder(field);
        // The whole password is selected, so typing replaces it.
        ZovTools::setTextFieldSelection(field, NSMakeRange(0, field->stringValue().length()));
    }
    _hdlThreadLogin = nullptr;
}

void QVIpcLoginViewController::identifyLoginTimeout()
{
    if (!NSThread::isMainThread()) {
        auto page = me();
        dispatch_async(dispatch_get_main_queue(), [page] { page->identifyLoginTimeout(); });
        return;
    }
    // The message is kept in _loginThreadMsg as well as sent.
    _loginThreadMsg = "Timeout";
    sendMessageToDelegate(_loginThreadMsg);
}

void QVIpcLoginViewController::identifyDeviceLost()
{
    if (!NSThread::isMainThread()) {
        auto page = me();
        dispatch_async(dispatch_get_main_queue(), [page] { page->identifyDeviceLost(); });
        return;
    }
    // Both handles are cleared, because this path ends a login and an internet check alike.
    _hdlThreadLogin = nullptr;
    _hdlThreadCheckInternet = nullptr;
    // With a camera still selected Next starts a new login; with none it
    // does nothing.
    if (auto next = _buttonNext.lock()) next->setEnabled(YES);
    _loginThreadMsg = "QVIpcViewGeneralMsg_DevLost";
    sendMessageToDelegate(_loginThreadMsg);
}

// ---- the internet check ---------------------------------------------------------------------------

void QVIpcLoginViewController::threadCheckInternetConnection()
{
    auto page = me();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto post = [page](const char *message) {
        const NSString text = message;
        dispatch_async(dispatch_get_main_queue(), [page, text] { page->sendMessageToDelegate(text); });
    };
    // The hub stays blocked for the whole check.
    post("Block");
    const std::shared_ptr<QVKesl> client = kesl();
    const BOOL online =
        client && QVIpcCheckInternet(*client, [this] { return targetIP(); }, {}, kLoginInternetTiming);
    auto finish = [page](const char *message) {
        const NSString text = message;
        dispatch_async(dispatch_get_main_queue(), [page, text] {
            // The handle is cleared and the message recorded on the main queue, before "Block" and
            // the result go to the hub.
            page->_hdlThreadCheckInternet = nullptr;
            page->_loginThreadMsg = text;
            page->sendMessageToDelegate("Block");
            page->sendMessageToDelegate(text);
        });
    };
    if (online) {
        finish("ToMerivane");
    } else if (isCurrentDeviceAlive()) {
        finish("FinalNoMerivane");
    } else {
        identifyDeviceLost();
    }
}
