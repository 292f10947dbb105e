// QVAppDelegate: the application delegate of Corvexmac. It owns what outlives
// one page: the fourteen wizard pages (by QVWizardPageIndex), the page on
// screen, the one KESL client with its reply parser, the alert sheet and the
// blocking overlay, and the data one page hands to the next. Pages never
// switch themselves: they send message strings to the hub
// (informToSuperviewWithMessageFromSender), which answers by the index of the
// page on screen. The main nib makes the one instance and the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mac/flow/QVIpcSearchRun.h"
#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/objc.h"
#include "mac/platform/objc_table.h"
#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "mac/protocols/QVKesl.h"
#include "mac/uikit/QVViewController.h"
#include "mac/uikit/QVWindow.h"

class NSBundle;
class NSTextField;
class QVIpcAlertViewController;
class QVIpcBlockingViewController;
class QVMerivaneConfig;

// The position of a page in the page list, fixed at start-up.
enum QVWizardPageIndex : int {
    QVWizardPageWelcome = 0,
    QVWizardPageHardware = 1,
    QVWizardPageSearch = 2,
    QVWizardPageLogin = 3,
    QVWizardPageLoginFail = 4,
    QVWizardPageConnectionConfig = 5,
    QVWizardPageWifiSetting = 6,
    QVWizardPageMerivaneConnecting = 7,
    QVWizardPageCloudLogin = 8,
    QVWizardPageCameraName = 9,
    QVWizardPageCloudRegistering = 10,
    QVWizardPageFinalVerify = 11,
    QVWizardPageFinalMerivane = 12,
    QVWizardPageFinalWithoutInternet = 13,
    QVWizardPageCount = 14,
};

class QVAppDelegate : public NSObject,
                      public NSApplicationDelegate,
                      public NSWindowDelegate,
                      public QVViewControllerDelegate,
                      public QVEventNotificationDelegate {
public:
    QVAppDelegate();
    ~QVAppDelegate() override;

    const char *className() const override { return "QVAppDelegate"; }

    // ---- NSApplicationDelegate, NSWindowDelegate ------------------------------
    void applicationDidFinishLaunching(const NSNotification &notification) override;
    BOOL applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<NSApplication> &sender) override;
    BOOL windowShouldClose(const NSWindowRef &sender) override;

    // ---- pages ----------------------------------------------------------------
    // Shows page index; from another thread the switch is posted to the main
    // queue and happens later.
    void loadViewAtIndex(NSUInteger index);
    // Replaces page 3 by a fresh login page.
    void reAllocDeviceListView();
    // The orderly end of the wizard ("Finish" on the final pages).
    void closeRootWindow();
    void singalRegisterForSIGPIPE();
    BOOL checkViewControllerIndex(NSUInteger index);

    // ---- the hub ---------------------------------------------------------------
    void informToSuperviewWithMessageFromSender(const NSString &message,
                                                const std::shared_ptr<NSObject> &sender) override;
    // informToSuperviewWithMessage:withKey:fromSender: (empty; nothing calls it).
    void informToSuperviewWithMessageWithKeyFromSender(const NSString &, const NSString &,
                                                       const std::shared_ptr<QVViewController> &) {}

    // ---- overlays, alerts, keys --------------------------------------------------
    void _blockUI();
    void _blockUISimply();
    void _unblockUI();
    void _showErrorWithTitleTextButton(const NSString &title, const NSString &text, const NSString &button);
    void _cacheUpTextFields();
    void _restoreTextFields();
    // The field that had the keyboard when an overlay or alert came (noted
    // as the fields are disabled) gets it back, its caret where it was,
    // where it went to nobody (the window itself) meanwhile: the overlay
    // holds the keyboard and hands it to no view, and an alert cannot give
    // it back to a field still disabled.
    void _giveKeysBack();
    void _handleAlertReturn();
    void eventOccurredSender(const NSEventRef &event, const std::shared_ptr<NSObject> &sender) override;
    void performKey(unichar key);
    void performEnterKey();
    void performEscapeKey();

    // ---- outlets (set by the main nib; not owned) -----------------------------------
    std::shared_ptr<QVWindow> window() const { return _window.lock(); }
    void setWindow(const std::shared_ptr<QVWindow> &window) { _window = window; }
    NSViewRef subview() const { return _subview.lock(); }
    void setSubview(const NSViewRef &view) { _subview = view; }
    NSViewRef rootView() const { return _rootView.lock(); }
    void setRootView(const NSViewRef &view) { _rootView = view; }

    // ---- for the walk and the tests ---------------------------------------------------
    // Makes the page of an index (start-up and the login page's renewal);
    // the default makes the wizard's own page classes from the main bundle.
    using PageMaker = std::function<std::shared_ptr<QVViewController>(NSUInteger index)>;
    static void setPageMaker(PageMaker maker);
    static PageMaker defaultPageMaker();
    // The delegate that the application runs with (nil before start-up).
    static std::shared_ptr<QVAppDelegate> shared();
    int currentViewIndex() const { return _currentViewIndex; }
    std::shared_ptr<QVViewController> currentViewController() const { return _currentViewController; }
    std::shared_ptr<QVViewController> pageAtIndex(NSUInteger index) const;
    NSUInteger pageCount() const { return _viewControllerArray.size(); }
    std::shared_ptr<QVIpcAlertViewController> alertViewController() const { return _alertViewController; }
    std::shared_ptr<QVIpcBlockingViewController> blockViewController() const { return _blockViewController; }
    BOOL isAlertShown() const;
    BOOL isBlockShown() const;
    std::shared_ptr<QVKesl> kesl() const { return _kesl; }
    std::shared_ptr<QVIpcDeviceList> deviceList() const { return _deviceList; }
    NSString userName() const { return _userName; }
    NSString password() const { return _password; }
    NSString targetIp() const { return _targetIp; }
    QVKeslDeviceInfoRef currentCameraInfo() const { return _currentCameraInfo; }
    BOOL shouldSkipConnectionConfig() const { return _shouldSkipConnectionConfig; }
    NSString currentMerivaneAccount() const { return _currentMerivaneAccount; }
    void setCurrentMerivaneAccount(const NSString &account) { _currentMerivaneAccount = account; }
    const std::vector<std::shared_ptr<NSTextField>> &disabledTextFields() const { return _arrayForElementsToDisable; }

    CORVEX_OBJC(QVAppDelegate, NSObject,
                CORVEX_OUTLET("window", _window),
                CORVEX_OUTLET("subview", _subview),
                CORVEX_OUTLET("rootView", _rootView),
                CORVEX_RESPONDS("applicationDidFinishLaunching:"),
                CORVEX_RESPONDS("applicationShouldTerminateAfterLastWindowClosed:"),
                CORVEX_RESPONDS("windowShouldClose:"),
                CORVEX_RESPONDS("informToSuperviewWithMessage:fromSender:"),
                CORVEX_RESPONDS("eventOccurred:sender:"))

private:
    std::shared_ptr<QVAppDelegate> self();
    std::shared_ptr<QVViewController> makePage(NSUInteger index);
    // The hub's table of each page index.
    void hubWelcome(const NSString &message);
    void hubHardware(const NSString &message);
    void hubSearch(const NSString &message);
    void hubLogin(const NSString &message);
    void hubLoginFail(const NSString &message);
    void hubConnectionConfig(const NSString &message);
    void hubWifiSetting(const NSString &message);
    void hubMerivaneConnecting(const NSString &message);
    void hubCloudLogin(const NSString &message);
    void hubCameraName(const NSString &message);
    void hubCloudRegistering(const NSString &message);
    void hubFinalVerify(const NSString &message);
    void hubFinalMerivane(const NSString &message);
    void hubFinalWithoutInternet(const NSString &message);
    // Shared answers.
    void showAlertNamed(const char *name);
    void internalError(const NSString &message);
    void deviceLost();
    void takeTheLogin();
    void accountTextFromPage();
    void setSearchLayout(BOOL list);
    void handWebLogin();
    void _blockWith(BOOL spin);

    std::vector<std::shared_ptr<QVViewController>> _viewControllerArray;
    std::shared_ptr<QVViewController> _currentViewController;
    std::int32_t _currentViewIndex = 0;
    std::shared_ptr<QVIpcameraKeslDelegate> _keslDelegate;
    std::shared_ptr<QVKesl> _kesl;
    QVKeslDeviceInfoRef _currentCameraInfo;
    std::shared_ptr<QVIpcDeviceList> _deviceList;
    NSString _userName;
    NSString _password;
    NSString _targetIp;
    std::shared_ptr<QVMerivaneConfig> _merivaneConf;
    std::shared_ptr<QVIpcAlertViewController> _alertViewController;
    std::shared_ptr<QVIpcBlockingViewController> _blockViewController;
    BOOL _shouldSkipConnectionConfig = NO;
    NSString _currentMerivaneAccount;
    std::vector<std::shared_ptr<NSTextField>> _arrayForElementsToDisable;
    std::weak_ptr<NSTextField> _fieldWithKeys;
    NSRange _fieldWithKeysSelection;
    std::weak_ptr<QVWindow> _window;
    std::weak_ptr<NSView> _subview;
    std::weak_ptr<NSView> _rootView;
};
