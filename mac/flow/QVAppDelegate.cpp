/*
 * Runs the setup wizard's pages as one hub. At launch it builds one page object per wizard index
 * through a replaceable page maker, opens the client and shows the welcome page. Pages report
 * string messages to informToSuperviewWithMessageFromSender, which answers only the page on screen
 * through the routine for the current index. That routine hands the page shared state, shows an
 * alert or block, or switches pages. Data gathered on a page is copied into the delegate before
 * switching away, because the copying helpers read the page still on screen.
 */
#include "mac/flow/QVAppDelegate.h"

#include <signal.h>

#include <cstring>
#include <mutex>

#include "mac/cloud/QVIpcCameraNameViewController.h"
#include "mac/cloud/QVIpcCloudLoginViewController.h"
#include "mac/cloud/QVIpcCloudRegisteringViewController.h"
#include "mac/cloud/QVIpcFinalMerivaneViewController.h"
#include "mac/cloud/QVIpcFinalVerifyViewController.h"
#include "mac/cloud/QVIpcFinalWithoutInternetViewController.h"
#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/flow/QVIpcConnectionConfigViewController.h"
#include "mac/flow/QVIpcHardwareViewController.h"
#include "mac/flow/QVIpcLoginFailViewController.h"
#include "mac/flow/QVIpcLoginViewController.h"
#include "mac/flow/QVIpcMerivaneConnectingViewController.h"
#include "mac/flow/QVIpcSearchViewController.h"
#include "mac/flow/QVIpcWelcomeViewController.h"
#include "mac/flow/QVIpcWifiSettingViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "mac/uikit/QVIpcBlockingViewController.h"
#include "mac/uikit/ZovTools.h"

namespace {

// The lock guards only the page maker below. Function-local statics are created on first use, so
// they exist before any call needs them.
std::mutex &MakerLock() {
    static std::mutex lock;
    return lock;
}
// An empty maker means the default one; another is set through setPageMaker.
QVAppDelegate::PageMaker &Maker() {
    static QVAppDelegate::PageMaker maker;
    return maker;
}
// Held weakly, so shared() gives null before launch has run or once the delegate is gone, without
// keeping it alive.
std::weak_ptr<QVAppDelegate> &Shared() {
    static std::weak_ptr<QVAppDelegate> shared;
    return shared;
}

// Does nothing, and is installed for SIGPIPE so a write to a closed socket does not end the
// process through the signal's default action.
void staticSignalCatcher(int) {}

template <class T>
std::shared_ptr<T> As(const std::shared_ptr<QVViewController> &page) {
    // Gives null when the page is null or of another type, which is how the hub routines tell
    // which page is current.
    return std::dynamic_pointer_cast<T>(page);
}

bool Is(const NSString &message, const char *literal) { return message.isEqualToString(literal); }

} // namespace

QVAppDelegate::QVAppDelegate() = default;
QVAppDelegate::~QVAppDelegate() = default;

// The delegate must already be owned by a std::shared_ptr; otherwise shared_from_this throws
// std::bad_weak_ptr.
std::shared_ptr<QVAppDelegate> QVAppDelegate::self() {
    return std::static_pointer_cast<QVAppDelegate>(shared_from_this());
}

std::shared_ptr<QVAppDelegate> QVAppDelegate::shared() { return Shared().lock(); }

// Replaces the maker for pages made from now on; pages already built stay as they are.
void QVAppDelegate::setPageMaker(PageMaker maker) {
    std::lock_guard guard(MakerLock());
    Maker() = std::move(maker);
}

QVAppDelegate::PageMaker QVAppDelegate::defaultPageMaker() {
    // Maps each wizard index to its page class. An index without a case gives null, which the rest
    // of the delegate treats as an empty slot.
    return [](NSUInteger index) -> std::shared_ptr<QVViewController> {
        std::shared_ptr<NSBundle> bundle = NSBundle::mainBundle();
        switch (index) {
        case QVWizardPageWelcome: return QVIpcWelcomeViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageHardware: return QVIpcHardwareViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageSearch: return QVIpcSearchViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageLogin: return QVIpcLoginViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageLoginFail: return QVIpcLoginFailViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageConnectionConfig:
            return QVIpcConnectionConfigViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageWifiSetting: return QVIpcWifiSettingViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageMerivaneConnecting:
            return QVIpcMerivaneConnectingViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageCloudLogin: return QVIpcCloudLoginViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageCameraName: return QVIpcCameraNameViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageCloudRegistering:
            return QVIpcCloudRegisteringViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageFinalVerify: return QVIpcFinalVerifyViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageFinalMerivane: return QVIpcFinalMerivaneViewController::initWithDefaultNibWithBundle(bundle);
        case QVWizardPageFinalWithoutInternet:
            return QVIpcFinalWithoutInternetViewController::initWithDefaultNibWithBundle(bundle);
        default: return nullptr;
        }
    };
}

std::shared_ptr<QVViewController> QVAppDelegate::makePage(NSUInteger index) {
    // The maker is copied under the lock and called outside it. So a maker may itself call
    // setPageMaker without a deadlock, and a swap during the call leaves this call's maker
    // unchanged.
    PageMaker maker;
    {
        std::lock_guard guard(MakerLock());
        maker = Maker();
    }
    if (!maker) maker = defaultPageMaker();
    return maker(index);
}

std::shared_ptr<QVViewController> QVAppDelegate::pageAtIndex(NSUInteger index) const {
    // An index past the array gives null instead of reading out of range.
    return index < _viewControllerArray.size() ? _viewControllerArray[index] : nullptr;
}

// ---- start-up ---------------------------------------------------------------------

void QVAppDelegate::applicationDidFinishLaunching(const NSNotification &) {
    // Publishes the delegate for shared() before anything else, so code reached from the steps
    // below can find it.
    Shared() = self();
    _currentMerivaneAccount = NSString();
    _arrayForElementsToDisable.clear();
    _arrayForElementsToDisable.reserve(16);

    singalRegisterForSIGPIPE();

    // A failed start still shows the welcome page as usual; only its start button is disabled at
    // the end.
    BOOL failed = NO;
    _keslDelegate = std::make_shared<QVIpcameraKeslDelegate>();
    _kesl = QVKesl::keslWithDelegate(_keslDelegate);
    if (!_keslDelegate || !_kesl) failed = YES;
    // A client without its socket cannot search or ask anything: that is a
    // failed start too, not a wizard that silently finds nothing.
    if (_kesl && _kesl->status() != QVKeslStatusSuccess) {
        NSLog("The KESL client could not open its socket (%s); the setup cannot start.",
              _kesl->keslStatusString().UTF8String().c_str());
        failed = YES;
    }

    auto window = _window.lock();
    // With no window, this step and the window setup further down are skipped.
    if (window) window->setDragableHeight(60);

    std::shared_ptr<NSBundle> bundle = NSBundle::mainBundle();
    _alertViewController = QVIpcAlertViewController::initWithDefaultNibWithBundle(bundle);
    _blockViewController = QVIpcBlockingViewController::initWithDefaultNibWithBundle(bundle);
    // The alert and block views answer to this delegate, so an alert's answer comes back through
    // informToSuperviewWithMessageFromSender.
    if (_alertViewController) _alertViewController->setDelegate(self());
    if (_blockViewController) _blockViewController->setDelegate(self());

    _viewControllerArray.clear();
    // Each index gets one slot, null for a page the maker did not make, so slot numbers always
    // match wizard indices. checkViewControllerIndex is true when the array holds exactly index +
    // 1 entries.
    for (NSUInteger i = 0; i < QVWizardPageCount; ++i) {
        _viewControllerArray.push_back(makePage(i));
        checkViewControllerIndex(i);
    }
    // Nothing is on screen yet, so loadViewAtIndex below has no old view to remove.
    _currentViewController = nullptr;
    _currentViewIndex = 0;
    _shouldSkipConnectionConfig = NO;
    // Delegates are set only after every page exists, and null slots are skipped.
    for (const auto &page : _viewControllerArray)
        if (page) page->setDelegate(self());

    if (window) {
        window->setKeyEventDelegate(self());
        ZovTools::windowSetCenteredInVisableScreen(window);
    }
    loadViewAtIndex(QVWizardPageWelcome);

    if (failed) {
        // The user can still see the welcome page but cannot begin a setup without a working
        // client.
        if (auto welcome = As<QVIpcWelcomeViewController>(pageAtIndex(QVWizardPageWelcome)))
            if (auto start = welcome->buttonStartSetup()) start->setEnabled(NO);
    }
}

BOOL QVAppDelegate::applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<NSApplication> &) {
    return YES;
}

BOOL QVAppDelegate::windowShouldClose(const NSWindowRef &) { return YES; }

void QVAppDelegate::singalRegisterForSIGPIPE() {
    // A zeroed sigaction with an empty mask and no flags; the previous handler is not kept.
    struct sigaction action {};
    action.sa_handler = staticSignalCatcher;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGPIPE, &action, nullptr);
}

BOOL QVAppDelegate::checkViewControllerIndex(NSUInteger index) {
    return _viewControllerArray.size() == index + 1;
}

// ---- page switching ---------------------------------------------------------------

void QVAppDelegate::loadViewAtIndex(NSUInteger index) {
    // Page switches must run on the main thread. A call from another thread re-posts itself there
    // asynchronously, holding a strong pointer to the delegate, and returns before the switch
    // happens.
    if (!ZovTools::isInMainThread()) {
        auto me = self();
        dispatch_async(dispatch_get_main_queue(), [me, index] { me->loadViewAtIndex(index); });
        return;
    }
    // Any block is lifted before the index is checked, so even a rejected index leaves the UI
    // unblocked.
    _unblockUI();
    // Going to the login page forgets the cloud account, so the connection-config routing later
    // sees no account taken.
    if (index == QVWizardPageLogin) _currentMerivaneAccount = NSString();
    // An index past the array is logged and leaves the current page on screen.
    if (index >= _viewControllerArray.size()) {
        NSLog("Error loading view index %ld.", static_cast<long>(index));
        return;
    }
    // The old view comes off before the new one goes on. A null slot leaves the content empty
    // while the index still changes.
    if (_currentViewController) _currentViewController->removeViewFromSuperview();
    _currentViewController = _viewControllerArray[index];
    _currentViewIndex = static_cast<std::int32_t>(index);
    if (_currentViewController) _currentViewController->addViewToSuperview(_subview.lock());
}

void QVAppDelegate::reAllocDeviceListView() {
    // Does nothing once the array is too short, as after closeRootWindow. Otherwise the login page
    // object is replaced with a new one, or with null if the maker makes none. Callers switch away
    // first, so late messages from the old object no longer match the page on screen and are
    // dropped.
    if (_viewControllerArray.size() <= QVWizardPageLogin) return;
    std::shared_ptr<QVViewController> fresh = makePage(QVWizardPageLogin);
    if (fresh) fresh->setDelegate(self());
    _viewControllerArray[QVWizardPageLogin] = fresh;
}

void QVAppDelegate::closeRootWindow() {
    // Drops the client, the cloud config and every page before closing the window. Afterwards
    // loadViewAtIndex rejects every index because the array is empty.
    _kesl = nullptr;
    _merivaneConf = nullptr;
    if (_currentViewController) _currentViewController->removeViewFromSuperview();
    _currentViewController = nullptr;
    _viewControllerArray.clear();
    if (auto window = _window.lock()) window->close();
}

// ---- the hub -------------------------------------------------------------------------

void QVAppDelegate::informToSuperviewWithMessageFromSender(const NSString &message,
                                                           const std::shared_ptr<NSObject> &sender) {
    // An alert's answer is handled whatever page is on screen, ahead of the on-screen check below.
    if (std::dynamic_pointer_cast<QVIpcAlertViewController>(sender)) {
        _handleAlertReturn();
        return;
    }
    // Only the page on screen is answered: a page that has left (or a page
    // object that was replaced) may still have a worker posting to it.
    if (!sender || sender.get() != static_cast<NSObject *>(_currentViewController.get())) {
        NSLog("Message \"%s\" from a page that is not on screen (index %d on screen) dropped.",
              message.UTF8String().c_str(), _currentViewIndex);
        return;
    }
    // Routing follows the index on screen, not the sender's class; an index without a routine
    // ignores the message.
    switch (_currentViewIndex) {
    case QVWizardPageWelcome: hubWelcome(message); break;
    case QVWizardPageHardware: hubHardware(message); break;
    case QVWizardPageSearch: hubSearch(message); break;
    case QVWizardPageLogin: hubLogin(message); break;
    case QVWizardPageLoginFail: hubLoginFail(message); break;
    case QVWizardPageConnectionConfig: hubConnectionConfig(message); break;
    case QVWizardPageWifiSetting: hubWifiSetting(message); break;
    case QVWizardPageMerivaneConnecting: hubMerivaneConnecting(message); break;
    case QVWizardPageCloudLogin: hubCloudLogin(message); break;
    case QVWizardPageCameraName: hubCameraName(message); break;
    case QVWizardPageCloudRegistering: hubCloudRegistering(message); break;
    case QVWizardPageFinalVerify: hubFinalVerify(message); break;
    case QVWizardPageFinalMerivane: hubFinalMerivane(message); break;
    case QVWizardPageFinalWithoutInternet: hubFinalWithoutInternet(message); break;
    default: break;
    }
}

// Builds the alert's three keys from one stem: "Search Failed" gives "Search Failed_Title",
// "Search Failed_Text" and "Search Failed_Button".
void QVAppDelegate::showAlertNamed(const char *name) {
    std::string stem = name;
    _showErrorWithTitleTextButton(NSString((stem + "_Title").c_str()), NSString((stem + "_Text").c_str()),
                                  NSString((stem + "_Button").c_str()));
}

void QVAppDelegate::internalError(const NSString &message) {
    // The message is the alert's text key; a message that could not be
    // formed shows an empty text.
    _showErrorWithTitleTextButton("Internal Error", message.isNil() ? NSString("") : message, "OK");
}

void QVAppDelegate::deviceLost() {
    // Lifts any block before showing the lost-camera alert, the same alert a connection-config
    // timeout shows.
    _unblockUI();
    showAlertNamed("Camera Connection Lost");
}

void QVAppDelegate::takeTheLogin() {
    // Copies the login page's user name, password, address and camera info into the delegate. It
    // acts only while the login page is current, so callers run it before switching away.
    auto login = As<QVIpcLoginViewController>(_currentViewController);
    if (!login) return;
    _userName = login->userName();
    _password = login->password();
    _targetIp = login->targetIP();
    _currentCameraInfo = login->currentDeviceInfo();
}

void QVAppDelegate::accountTextFromPage() {
    // Takes the new account's e-mail, falling back to the existing account's login name when the
    // e-mail is empty. It also reads the page on screen, so it must run before the switch.
    auto cloud = As<QVIpcCloudLoginViewController>(_currentViewController);
    if (!cloud) return;
    _currentMerivaneAccount = cloud->email();
    if (ZovTools::stringIsEmpty(_currentMerivaneAccount)) _currentMerivaneAccount = cloud->loginName();
}

void QVAppDelegate::setSearchLayout(BOOL list) {
    // Sets the layout on the stored search page even when it is not on screen, so callers set it
    // before loading that page. YES picks the device-login layout and NO the hardware-connection
    // one.
    auto search = As<QVIpcSearchViewController>(pageAtIndex(QVWizardPageSearch));
    if (!search) return;
    if (list)
        search->setUIAsDeviceLoginStyle();
    else
        search->setUIAsHarwareConnectionStyle();
}

// The web login: the camera's user name and password, to the page on screen.
void QVAppDelegate::handWebLogin() {
    // Only the four page types below take the camera's credentials; any other page is left alone.
    auto page = _currentViewController;
    if (auto p = As<QVIpcCloudLoginViewController>(page)) {
        p->setWebAccount(_userName);
        p->setWebPassword(_password);
    } else if (auto f11 = As<QVIpcFinalVerifyViewController>(page)) {
        f11->setWebAccount(_userName);
        f11->setWebPassword(_password);
    } else if (auto f12 = As<QVIpcFinalMerivaneViewController>(page)) {
        f12->setWebAccount(_userName);
        f12->setWebPassword(_password);
    } else if (auto f13 = As<QVIpcFinalWithoutInternetViewController>(page)) {
        f13->setWebAccount(_userName);
        f13->setWebPassword(_password);
    }
}

// The welcome page has one way: on to the hardware page, whatever it says.
void QVAppDelegate::hubWelcome(const NSString &) { loadViewAtIndex(QVWizardPageHardware); }

void QVAppDelegate::hubHardware(const NSString &message) {
    // Anything but "Next" goes back to the welcome page.
    if (Is(message, "Next")) {
        setSearchLayout(NO);
        loadViewAtIndex(QVWizardPageSearch);
    } else {
        loadViewAtIndex(QVWizardPageWelcome);
    }
}

void QVAppDelegate::hubSearch(const NSString &message) {
    // Both failures return to the hardware page first and then show the alert, so the alert comes
    // up over that page.
    if (Is(message, "QVIpcSearchView_NoNetwork")) {
        loadViewAtIndex(QVWizardPageHardware);
        showAlertNamed("No Network Available");
    } else if (Is(message, "QVIpcSearchView_NoClient")) {
        loadViewAtIndex(QVWizardPageHardware);
        showAlertNamed("Search Failed");
    } else if (Is(message, "QVIpcSearchView_Unblock")) {
        _unblockUI();
    } else if (Is(message, "QVIpcSearchView_Block")) {
        _blockUI();
    } else if (Is(message, "QVIpcSearchView_NoCamera")) {
        showAlertNamed("No Camera Found");
    } else if (Is(message, "QVIpcSearchView_PopNotFoundHelp")) {
        showAlertNamed("Cannot Find Your Camera");
    } else if (Is(message, "RequestKESL")) {
        // The search page asks for the client with this message, and the hub answers by handing it
        // over.
        if (auto search = As<QVIpcSearchViewController>(_currentViewController)) search->setKesl(_kesl);
    } else if (Is(message, "Prev")) {
        loadViewAtIndex(QVWizardPageHardware);
    } else {
        // "Next", and whatever else the page says: its camera list goes on.
        if (auto search = As<QVIpcSearchViewController>(_currentViewController)) _deviceList = search->deviceList();
        // The device list is copied before the switch because only the search page holds it; the
        // login page asks for it later with "List".
        loadViewAtIndex(QVWizardPageLogin);
    }
}

void QVAppDelegate::hubLogin(const NSString &message) {
    auto login = As<QVIpcLoginViewController>(_currentViewController);
    // Order matters. The login fields are taken while the login page is still current, then the
    // skip flag is set for the cloud page's "Prev". Only after the page switches is the login page
    // replaced.
    auto forward = [&](BOOL skip, NSUInteger page) {
        takeTheLogin();
        _shouldSkipConnectionConfig = skip;
        loadViewAtIndex(page);
        reAllocDeviceListView();
    };
    if (Is(message, "KESL")) {
        if (login) login->setKesl(_kesl);
    } else if (Is(message, "List")) {
        if (login) login->setDeviceList(_deviceList);
    } else if (Is(message, "Prev")) {
        loadViewAtIndex(QVWizardPageHardware);
        reAllocDeviceListView();
    } else if (Is(message, "Next")) {
        forward(NO, QVWizardPageConnectionConfig);
    } else if (Is(message, "AlreadyBinded")) {
        showAlertNamed("Registed");
    } else if (Is(message, "PopNotFoundHelp")) {
        showAlertNamed("Cannot Find Your Camera");
    } else if (Is(message, "ToFinal")) {
        // ToFinal, ToMerivane and FinalNoMerivane skip the connection-config page; the flag makes
        // the cloud page's "Prev" return to the search page instead.
        forward(YES, QVWizardPageFinalVerify);
    } else if (Is(message, "ToMerivane")) {
        forward(YES, QVWizardPageCloudLogin);
    } else if (Is(message, "Block")) {
        _blockUI();
    } else if (Is(message, "UnBlock")) {
        _unblockUI();
    } else if (Is(message, "FinalNoMerivane")) {
        forward(YES, QVWizardPageFinalWithoutInternet);
    } else if (Is(message, "NotInSubnet")) {
        showAlertNamed("Not in subnet");
    } else if (Is(message, "QVIpcViewGeneralMsg_DevLost")) {
        deviceLost();
    } else if (Is(message, "Timeout")) {
        // A timeout returns to the search page in its device-login layout, with a fresh login page
        // for the next try.
        _unblockUI();
        setSearchLayout(YES);
        loadViewAtIndex(QVWizardPageSearch);
        reAllocDeviceListView();
    } else {
        // "Failed", "BackupWebAccount" and anything else: the page goes on.
        _unblockUI();
    }
}

void QVAppDelegate::hubLoginFail(const NSString &) {
    // The login page is loaded and refilled from the stored login, since an earlier switch may
    // have replaced the login page object with an empty one.
    loadViewAtIndex(QVWizardPageLogin);
    if (auto login = As<QVIpcLoginViewController>(_currentViewController)) {
        login->setUserName(_userName);
        login->setPassword(_password);
        login->setTargetIP(_targetIp);
    }
}

void QVAppDelegate::hubConnectionConfig(const NSString &message) {
    auto conn = As<QVIpcConnectionConfigViewController>(_currentViewController);
    // An account already taken sends both "ToMerivane" and "Final" straight to the final cloud
    // page.
    BOOL accountSet = !_currentMerivaneAccount.isNil();
    if (Is(message, "QVIpcConnectionConfigViewMessage_Block")) {
        _blockUI();
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_UnBlock")) {
        _unblockUI();
    } else if (Is(message, "QVIpcConnectionConfigViewRequest_DevInfo")) {
        if (conn) conn->setDeviceInfo(_currentCameraInfo);
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_Username")) {
        if (conn) {
            conn->setUsername(_userName);
            conn->setPassword(_password);
        }
    } else if (Is(message, "IP")) {
        if (conn) conn->setTargetIP(_targetIp);
    } else if (Is(message, "KESL")) {
        if (conn) conn->setKesl(_kesl);
    } else if (Is(message, "Prev")) {
        setSearchLayout(YES);
        loadViewAtIndex(QVWizardPageSearch);
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_ToMerivane")) {
        loadViewAtIndex(accountSet ? QVWizardPageFinalMerivane : QVWizardPageCloudLogin);
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_Final")) {
        loadViewAtIndex(accountSet ? QVWizardPageFinalMerivane : QVWizardPageFinalVerify);
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_NoMerivane")) {
        loadViewAtIndex(QVWizardPageFinalWithoutInternet);
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_Timeout")) {
        _unblockUI();
        showAlertNamed("Camera Connection Lost");
    } else if (Is(message, "QVIpcViewGeneralMsg_DevLost")) {
        deviceLost();
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_WifiClosed")) {
        _unblockUI();
        showAlertNamed("Camera Wifi Closed");
    } else if (Is(message, "QVIpcConnectionConfigViewMessage_WifiConnFailed")) {
        _unblockUI();
        showAlertNamed("Wifi connection failed");
    } else if (Is(message, "Next to Wifi Connecting View")) {
        // The connection page is still held in conn after the switch, so it is told it has been
        // switched off.
        loadViewAtIndex(QVWizardPageWifiSetting);
        if (conn) conn->setIsViewSwitchedOff(YES);
    } else {
        // Unknown messages become an internal error whose text key is the message itself.
        internalError(message);
    }
}

// The Wi-Fi setting page leads back to the welcome page whatever it says.
void QVAppDelegate::hubWifiSetting(const NSString &) { loadViewAtIndex(QVWizardPageWelcome); }

void QVAppDelegate::hubMerivaneConnecting(const NSString &message) {
    // Only this exact message goes on to the cloud page; any other goes back to connection config.
    if (Is(message, "Next to Cloud Connecting View"))
        loadViewAtIndex(QVWizardPageCloudLogin);
    else
        loadViewAtIndex(QVWizardPageConnectionConfig);
}

void QVAppDelegate::hubCloudLogin(const NSString &message) {
    auto cloud = As<QVIpcCloudLoginViewController>(_currentViewController);
    if (Is(message, "QVIpcCloudLoginViewMsg_Block")) {
        _blockUI();
    } else if (Is(message, "QVIpcCloudLoginViewMsg_UnBlock")) {
        _unblockUI();
    } else if (Is(message, "QVIpcCloudLoginViewMsg_BlockNoSpin")) {
        _blockUISimply();
    } else if (Is(message, "QVIpcCloudLoginViewReq_DevInfo")) {
        if (cloud) cloud->setDeviceInfo(_currentCameraInfo);
    } else if (Is(message, "QVIpcCloudLoginViewMsg_AccountError")) {
        showAlertNamed("Merivane registration failed");
    } else if (Is(message, "QVIpcCloudLoginViewMsg_AccountNotExist")) {
        showAlertNamed("Merivane account not existed");
    } else if (Is(message, "QVIpcCloudLoginViewMsg_UsernameExisted")) {
        showAlertNamed("Merivane username existed");
    } else if (Is(message, "QVIpcCloudLoginViewMsg_EmailExisted")) {
        showAlertNamed("Merivane Email existed");
    } else if (Is(message, "QVIpcCloudLoginViewMsge_MerivaneServerError")) {
        showAlertNamed("Merivane server error");
    } else if (Is(message, "QVIpcViewGeneralMsg_DevLost")) {
        deviceLost();
    } else if (Is(message, "NextMerivane")) {
        // Both ways forward save the account text before switching, because accountTextFromPage
        // reads the page on screen.
        accountTextFromPage();
        loadViewAtIndex(QVWizardPageFinalMerivane);
    } else if (Is(message, "NextVerify")) {
        accountTextFromPage();
        loadViewAtIndex(QVWizardPageFinalVerify);
    } else if (Is(message, "Prev")) {
        // Back goes to the search page in device-login layout when the login skipped connection
        // config, and to connection config otherwise.
        if (_shouldSkipConnectionConfig) {
            setSearchLayout(YES);
            loadViewAtIndex(QVWizardPageSearch);
        } else {
            loadViewAtIndex(QVWizardPageConnectionConfig);
        }
    } else if (Is(message, "Next")) {
        // Here "Next" means no cloud account. The account is cleared, and the without-internet
        // page gets its no-cloud layout after it is loaded.
        _currentMerivaneAccount = NSString();
        loadViewAtIndex(QVWizardPageFinalWithoutInternet);
        if (auto final13 = As<QVIpcFinalWithoutInternetViewController>(_currentViewController))
            final13->setUIAsDoNotWantMerivane();
    } else if (Is(message, "IP")) {
        if (cloud) cloud->setTargetIP(_targetIp);
    } else if (Is(message, "KESL")) {
        if (cloud) cloud->setKesl(_kesl);
        // The page's request for the client is also answered with the camera's web login.
        handWebLogin();
    } else {
        internalError(message);
    }
}

void QVAppDelegate::hubCameraName(const NSString &message) {
    auto page = As<QVIpcCameraNameViewController>(_currentViewController);
    // Both directions keep the page's cloud config, and going back hands it to the cloud page.
    if (Is(message, "Next") || Is(message, "Prev")) {
        if (page) _merivaneConf = page->merivaneConf();
        if (Is(message, "Next")) {
            loadViewAtIndex(QVWizardPageCloudRegistering);
        } else {
            loadViewAtIndex(QVWizardPageCloudLogin);
            if (auto cloud = As<QVIpcCloudLoginViewController>(_currentViewController))
                cloud->setMerivaneConfig(_merivaneConf);
        }
    } else if (Is(message, "IP")) {
        if (page) page->setTargetIP(_targetIp);
    } else if (Is(message, "Merivane")) {
        if (page) page->setMerivaneConf(_merivaneConf);
    } else {
        internalError(message);
    }
}

void QVAppDelegate::hubCloudRegistering(const NSString &message) {
    auto page = As<QVIpcCloudRegisteringViewController>(_currentViewController);
    auto backToCloud = [&] {
        loadViewAtIndex(QVWizardPageCloudLogin);
        auto cloud = As<QVIpcCloudLoginViewController>(_currentViewController);
        if (cloud) cloud->setMerivaneConfig(_merivaneConf);
        return cloud;
    };
    // Both success messages lead to the final cloud page.
    if (Is(message, "NextMerivane") || Is(message, "NextVerify")) {
        loadViewAtIndex(QVWizardPageFinalMerivane);
    } else if (Is(message, "Merivane")) {
        if (page) page->setConfig(_merivaneConf);
    } else if (Is(message, "IP")) {
        if (page) page->setTargetIP(_targetIp);
    } else if (Is(message, "KESL")) {
        if (page) {
            page->setKesl(_kesl);
            page->setConfig(_merivaneConf);
        }
    } else if (Is(message, "Prev")) {
        backToCloud();
    } else {
        // Any unknown message returns to the cloud page, marks it with setShouldBlockEnterUp and
        // shows an internal error with the message as its text key.
        if (auto cloud = backToCloud()) cloud->setShouldBlockEnterUp(YES);
        internalError(message);
    }
}

void QVAppDelegate::hubFinalVerify(const NSString &message) {
    auto page = As<QVIpcFinalVerifyViewController>(_currentViewController);
    // The page's one request is answered with the config, the client, the camera info and the
    // camera's web login together.
    if (Is(message, "Merivane")) {
        if (page) {
            page->setMerivaneConfig(_merivaneConf);
            page->setKesl(_kesl);
            page->setDevInfo(_currentCameraInfo);
        }
        handWebLogin();
    } else if (Is(message, "QVIpcFinalVerifyViewMsg_Reset")) {
        // This alert has a title key only; its text and button are empty.
        _showErrorWithTitleTextButton("Registed_Description", "", "");
    } else if (Is(message, "QVIpcFinalVerifyViewMsg_Block")) {
        _blockUI();
    } else if (Is(message, "QVIpcFinalVerifyViewMsg_UnBlock")) {
        _unblockUI();
    } else if (Is(message, "QVIpcViewGeneralMsg_DevLost")) {
        deviceLost();
    } else if (Is(message, "QVIpcFinalVerifyViewMsg_PrevToConn")) {
        loadViewAtIndex(QVWizardPageConnectionConfig);
    } else {
        closeRootWindow(); // "Finish", and whatever else a final page says
    }
}

void QVAppDelegate::hubFinalMerivane(const NSString &message) {
    auto page = As<QVIpcFinalMerivaneViewController>(_currentViewController);
    if (Is(message, "Merivane")) {
        if (page) {
            // The saved cloud account text is handed over as the page's e-mail, together with the
            // client, the camera info and the web login.
            page->setEmail(_currentMerivaneAccount);
            page->setKesl(_kesl);
            page->setDeviceInfo(_currentCameraInfo);
        }
        handWebLogin();
    } else if (Is(message, "QVIpcFinalMerivaneViewMsg_Block")) {
        _blockUI();
    } else if (Is(message, "QVIpcFinalMerivaneViewMsg_UnBlock")) {
        _unblockUI();
    } else if (Is(message, "QVIpcViewGeneralMsg_DevLost")) {
        deviceLost();
    } else if (Is(message, "QVIpcFinalMerivaneViewMsg_PreToConn")) {
        loadViewAtIndex(QVWizardPageConnectionConfig);
    } else {
        closeRootWindow(); // "Finish", and whatever else a final page says
    }
}

void QVAppDelegate::hubFinalWithoutInternet(const NSString &message) {
    auto page = As<QVIpcFinalWithoutInternetViewController>(_currentViewController);
    // The device-info request is also answered with the client and the camera's web login.
    if (Is(message, "QVIpcFinalWithoutInternetViewMsg_DevInfo")) {
        if (page) {
            page->setDeviceInfo(_currentCameraInfo);
            page->setKesl(_kesl);
        }
        handWebLogin();
    } else if (Is(message, "QVIpcFinalWithoutInternetViewMsg_Block")) {
        _blockUI();
    } else if (Is(message, "QVIpcFinalWithoutInternetViewMsg_UnBlock")) {
        _unblockUI();
    } else if (Is(message, "QVIpcViewGeneralMsg_DevLost")) {
        deviceLost();
    } else if (Is(message, "QVIpcFinalWithoutInternetViewMsg_PrevToConn")) {
        loadViewAtIndex(QVWizardPageConnectionConfig);
    } else {
        closeRootWindow(); // "Finish", and whatever else a final page says
    }
}
