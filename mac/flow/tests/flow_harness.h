// The wizard's delegate with stand-in pages that record what the hub asks
// of them: the real main nib (delegate, window, content views), the real
// alert sheet and blocking overlay from the bundle, a headless display, and
// for each index a subclass of that index's page class whose view is made in
// code and whose hub-facing operations write one line each to a log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "mac/cloud/QVIpcCameraNameViewController.h"
#include "mac/cloud/QVIpcCloudLoginViewController.h"
#include "mac/cloud/QVIpcCloudRegisteringViewController.h"
#include "mac/cloud/QVIpcFinalMerivaneViewController.h"
#include "mac/cloud/QVIpcFinalVerifyViewController.h"
#include "mac/cloud/QVIpcFinalWithoutInternetViewController.h"
#include "mac/flow/QVAppDelegate.h"
#include "mac/flow/QVAppMainNib.h"
#include "mac/flow/QVIpcConnectionConfigViewController.h"
#include "mac/flow/QVIpcHardwareViewController.h"
#include "mac/flow/QVIpcLoginFailViewController.h"
#include "mac/flow/QVIpcLoginViewController.h"
#include "mac/flow/QVIpcMerivaneConnectingViewController.h"
#include "mac/flow/QVIpcSearchViewController.h"
#include "mac/flow/QVIpcWelcomeViewController.h"
#include "mac/flow/QVIpcWifiSettingViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "mac/uikit/QVIpcBlockingViewController.h"
#include "platform/display/display.h"

namespace flow_test {

using Log = std::vector<std::string>;

// A stand-in of page index N over the page class Base: a plain view with an
// editable text field at the top level and one inside a box, and a log line
// for each show, hide and Return.
template <class Base>
class Recording : public Base {
public:
    Recording(int index, std::shared_ptr<Log> log) : Base(NSString(), nullptr), index_(index), log_(std::move(log)) {}
    const char *className() const override { return Base::className(); }

    // The view has the main window's size. field sits directly in root, and inner sits one level
    // down inside box.
    void loadView() override {
        auto root = std::make_shared<NSView>(NSMakeRect(0, 0, kQVMainWindowWidth, kQVMainWindowHeight));
        field = NSTextField::textFieldWithString("typed");
        field->setFrame(NSMakeRect(20, 20, 200, 24));
        root->addSubview(field);
        auto box = std::make_shared<NSView>(NSMakeRect(20, 60, 300, 60));
        inner = NSTextField::textFieldWithString("inner");
        box->addSubview(inner);
        root->addSubview(box);
        this->setView(root);
    }
    // Logs, then calls QVViewController's version directly, so any override in the page class
    // itself does not run.
    void addViewToSuperview(const NSViewRef &view) override {
        say("show");
        QVViewController::addViewToSuperview(view);
    }
    void removeViewFromSuperview() override {
        say("hide");
        QVViewController::removeViewFromSuperview();
    }
    // The page's Return hook, as the delegate reaches it by name.
    void recordEnter() { say("enterPressed"); }
    // A log line is the index, a dot and the event: page 5 hiding writes "5.hide".
    void say(const std::string &what) { log_->push_back(std::to_string(index_) + "." + what); }

    // Both are set only in loadView and stay null until the view is loaded.
    std::shared_ptr<NSTextField> field, inner;

protected:
    int index_;
    std::shared_ptr<Log> log_;
};

// Page classes whose enterPressed the delegate reaches by name.
#define FLOW_TEST_ENTER(Class_) \
    CORVEX_OBJC(Class_, Recording<Base_##Class_>, CORVEX_ACTION("enterPressed", recordEnter))

using Base_Welcome = QVIpcWelcomeViewController;
class Welcome : public Recording<QVIpcWelcomeViewController> {
public:
    using Recording::Recording;
    FLOW_TEST_ENTER(Welcome)
};

using Base_Hardware = QVIpcHardwareViewController;
class Hardware : public Recording<QVIpcHardwareViewController> {
public:
    using Recording::Recording;
    FLOW_TEST_ENTER(Hardware)
};

using Base_Search = QVIpcSearchViewController;
class Search : public Recording<QVIpcSearchViewController> {
public:
    Search(int index, std::shared_ptr<Log> log) : Recording(index, std::move(log)) {
        list = std::make_shared<QVIpcDeviceList>();
    }
    void setUIAsDeviceLoginStyle() override { say("setUIAsDeviceLoginStyle"); }
    void setUIAsHarwareConnectionStyle() override { say("setUIAsHarwareConnectionStyle"); }
    void checkShouldReSpin() override { say("checkShouldReSpin"); }
    void setKesl(const std::shared_ptr<QVKesl> &) override { say("setKesl"); }
    std::shared_ptr<QVIpcDeviceList> deviceList() const override { return list; }
    std::shared_ptr<QVIpcDeviceList> list;
    FLOW_TEST_ENTER(Search)
};

using Base_Login = QVIpcLoginViewController;
class Login : public Recording<QVIpcLoginViewController> {
public:
    using Recording::Recording;
    void setKesl(const std::shared_ptr<QVKesl> &) override { say("setKesl"); }
    void setDeviceList(const std::shared_ptr<QVIpcDeviceList> &list) override {
        say("setDeviceList");
        // Keeps the list the hub hands over, so a test can compare it with the search page's list.
        handedList = list;
    }
    NSString userName() const override { return "admin"; }
    NSString password() const override { return "secret"; }
    NSString targetIP() const override { return "198.18.0.10"; }
    QVKeslDeviceInfoRef currentDeviceInfo() const override { return record; }
    void setUserName(const NSString &v) override { say("setUserName " + v.UTF8String()); }
    void setPassword(const NSString &v) override { say("setPassword " + v.UTF8String()); }
    void setTargetIP(const NSString &v) override { say("setTargetIP " + v.UTF8String()); }
    void focusOnInput(const std::shared_ptr<NSObject> &) override { say("focusOnInput"); }
    void recoverInputStatus() override { say("recoverInputStatus"); }
    std::shared_ptr<QVIpcDeviceList> handedList;
    QVKeslDeviceInfoRef record = QVKeslDeviceInfo::infoWithCNameIpMac("Hall", "198.18.0.10", "02:11:22:33:44:55");
    FLOW_TEST_ENTER(Login)
};

using Base_LoginFail = QVIpcLoginFailViewController;
class LoginFail : public Recording<QVIpcLoginFailViewController> {
public:
    using Recording::Recording;
    FLOW_TEST_ENTER(LoginFail)
};

using Base_Connection = QVIpcConnectionConfigViewController;
class Connection : public Recording<QVIpcConnectionConfigViewController> {
public:
    using Recording::Recording;
    void setDeviceInfo(const QVKeslDeviceInfoRef &) override { say("setDeviceInfo"); }
    void setUsername(const NSString &v) override { say("setUsername " + v.UTF8String()); }
    void setPassword(const NSString &v) override { say("setPassword " + v.UTF8String()); }
    void setTargetIP(const NSString &v) override { say("setTargetIP " + v.UTF8String()); }
    void setKesl(const std::shared_ptr<QVKesl> &) override { say("setKesl"); }
    void setIsViewSwitchedOff(BOOL off) override { say(std::string("setIsViewSwitchedOff ") + (off ? "YES" : "NO")); }
    FLOW_TEST_ENTER(Connection)
};

using Base_WifiSetting = QVIpcWifiSettingViewController;
class WifiSetting : public Recording<QVIpcWifiSettingViewController> {
public:
    using Recording::Recording;
    FLOW_TEST_ENTER(WifiSetting)
};

using Base_MerivaneConnecting = QVIpcMerivaneConnectingViewController;
// The connecting page's show is redefined here with the same log line and base call as
// Recording's.
class MerivaneConnecting : public Recording<QVIpcMerivaneConnectingViewController> {
public:
    using Recording::Recording;
    // No test of the cloud host while the hub's tables are tested.
    void addViewToSuperview(const NSViewRef &view) override {
        say("show");
        QVViewController::addViewToSuperview(view);
    }
    FLOW_TEST_ENTER(MerivaneConnecting)
};

using Base_Cloud = QVIpcCloudLoginViewController;
class Cloud : public Recording<QVIpcCloudLoginViewController> {
public:
    using Recording::Recording;
    void setDeviceInfo(const QVKeslDeviceInfoRef &) override { say("setDeviceInfo"); }
    void setTargetIP(const NSString &v) override { say("setTargetIP " + v.UTF8String()); }
    void setKesl(const std::shared_ptr<QVKesl> &) override { say("setKesl"); }
    void setWebAccount(const NSString &v) override { say("setWebAccount " + v.UTF8String()); }
    void setWebPassword(const NSString &v) override { say("setWebPassword " + v.UTF8String()); }
    NSString email() const override { return emailText; }
    NSString loginName() const override { return "ann"; }
    void setMerivaneConfig(const std::shared_ptr<QVMerivaneConfig> &) override { say("setMerivaneConfig"); }
    void setShouldBlockEnterUp(BOOL) override { say("setShouldBlockEnterUp"); }
    NSString emailText = "ann@example.com";
    FLOW_TEST_ENTER(Cloud)
};

using Base_CameraName = QVIpcCameraNameViewController;
class CameraName : public Recording<QVIpcCameraNameViewController> {
public:
    using Recording::Recording;
    // Writes its line with a fixed "9." prefix rather than through say, which matches the index
    // MakeStandIn gives this page. It returns no configuration.
    std::shared_ptr<QVMerivaneConfig> merivaneConf() const override {
        log_->push_back("9.merivaneConf");
        return nullptr;
    }
    void setMerivaneConf(const std::shared_ptr<QVMerivaneConfig> &) override { say("setMerivaneConf"); }
    void setTargetIP(const NSString &v) override { say("setTargetIP " + v.UTF8String()); }
    FLOW_TEST_ENTER(CameraName)
};

using Base_Registering = QVIpcCloudRegisteringViewController;
class Registering : public Recording<QVIpcCloudRegisteringViewController> {
public:
    using Recording::Recording;
    void setConfig(const std::shared_ptr<QVMerivaneConfig> &) override { say("setConfig"); }
    void setKesl(const std::shared_ptr<QVKesl> &) override { say("setKesl"); }
    void setTargetIP(const NSString &v) override { say("setTargetIP " + v.UTF8String()); }
    FLOW_TEST_ENTER(Registering)
};

// The final pages: web login and escape, whatever else they are handed.
#define FLOW_TEST_FINAL_COMMON                                                                     \
    void setKesl(const std::shared_ptr<QVKesl> &) override { say("setKesl"); }                    \
    void setWebAccount(const NSString &v) override { say("setWebAccount " + v.UTF8String()); }    \
    void setWebPassword(const NSString &v) override { say("setWebPassword " + v.UTF8String()); }  \
    void performEscape(const std::shared_ptr<NSObject> &) override { say("performEscape"); }

using Base_FinalVerify = QVIpcFinalVerifyViewController;
// FinalVerify, FinalMerivane and FinalNoInternet map the action name "performEscape:" to the
// logging performEscape above, in the same way FLOW_TEST_ENTER maps enterPressed.
class FinalVerify : public Recording<QVIpcFinalVerifyViewController> {
public:
    using Recording::Recording;
    FLOW_TEST_FINAL_COMMON
    void setMerivaneConfig(const std::shared_ptr<QVMerivaneConfig> &) override { say("setMerivaneConfig"); }
    void setDevInfo(const QVKeslDeviceInfoRef &) override { say("setDevInfo"); }
    CORVEX_OBJC(FinalVerify, Recording<Base_FinalVerify>, CORVEX_ACTION("performEscape:", performEscape))
};

using Base_FinalMerivane = QVIpcFinalMerivaneViewController;
class FinalMerivane : public Recording<QVIpcFinalMerivaneViewController> {
public:
    using Recording::Recording;
    FLOW_TEST_FINAL_COMMON
    void setEmail(const NSString &v) override { say("setEmail " + (v.isNil() ? std::string("nil") : v.UTF8String())); }
    void setDeviceInfo(const QVKeslDeviceInfoRef &) override { say("setDeviceInfo"); }
    CORVEX_OBJC(FinalMerivane, Recording<Base_FinalMerivane>, CORVEX_ACTION("performEscape:", performEscape))
};

using Base_FinalNoInternet = QVIpcFinalWithoutInternetViewController;
class FinalNoInternet : public Recording<QVIpcFinalWithoutInternetViewController> {
public:
    using Recording::Recording;
    FLOW_TEST_FINAL_COMMON
    void setDeviceInfo(const QVKeslDeviceInfoRef &) override { say("setDeviceInfo"); }
    void setUIAsDoNotWantMerivane() override { say("setUIAsDoNotWantMerivane"); }
    CORVEX_OBJC(FinalNoInternet, Recording<Base_FinalNoInternet>, CORVEX_ACTION("performEscape:", performEscape))
};

inline std::shared_ptr<QVViewController> MakeStandIn(NSUInteger index, const std::shared_ptr<Log> &log) {
    int i = static_cast<int>(index);
    switch (index) {
    case 0: return std::make_shared<Welcome>(i, log);
    case 1: return std::make_shared<Hardware>(i, log);
    case 2: return std::make_shared<Search>(i, log);
    case 3: return std::make_shared<Login>(i, log);
    case 4: return std::make_shared<LoginFail>(i, log);
    case 5: return std::make_shared<Connection>(i, log);
    case 6: return std::make_shared<WifiSetting>(i, log);
    case 7: return std::make_shared<MerivaneConnecting>(i, log);
    case 8: return std::make_shared<Cloud>(i, log);
    case 9: return std::make_shared<CameraName>(i, log);
    case 10: return std::make_shared<Registering>(i, log);
    case 11: return std::make_shared<FinalVerify>(i, log);
    case 12: return std::make_shared<FinalMerivane>(i, log);
    case 13: return std::make_shared<FinalNoInternet>(i, log);
    default: return nullptr;
    }
}

// The wizard started with stand-in pages, the welcome page on screen.
class Wizard {
public:
    using PageMaker = std::function<std::shared_ptr<QVViewController>(NSUInteger, const std::shared_ptr<Log> &)>;
    explicit Wizard(PageMaker maker = MakeStandIn) : log(std::make_shared<Log>()) {
        // The static local runs once per process. It sets the headless display, the bundle path
        // and a termination handler that does nothing, and later Wizards reuse that set-up.
        static const bool once = [] {
            setenv("CORVEX_DISPLAY", "headless", 1);
            corvex::display::Display::Install(corvex::display::Display::Make("headless"));
            NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
            // Closing the last window would end the process.
            NSApplication::setTerminationHandler([](int) {});
            return true;
        }();
        (void)once;
        auto madeLog = log;
        // The maker must be set before the nib loads, so the delegate makes its pages through it.
        // The lambda holds its own reference to the log, so the pages write into this Wizard's
        // log.
        QVAppDelegate::setPageMaker([madeLog, maker](NSUInteger index) { return maker(index, madeLog); });
        delegate = std::dynamic_pointer_cast<QVAppDelegate>(QVAppLoadMainNib());
        // Fails construction when the nib's top object is not a QVAppDelegate, instead of leaving
        // a null delegate.
        if (!delegate) throw std::runtime_error("the main nib gave no delegate");
        delegate->applicationDidFinishLaunching(NSNotification("NSApplicationDidFinishLaunchingNotification", nullptr));
        // Clears the lines written during launch, so a test sees only what follows the welcome
        // page.
        log->clear();
    }
    ~Wizard() {
        // The maker is cleared before the window closes, so no later page comes from this Wizard's
        // maker or writes to its log.
        QVAppDelegate::setPageMaker(nullptr);
        if (auto w = delegate->window()) w->close();
    }

    // The page on screen sends the message.
    void Send(const char *message) {
        // The current page is passed as sender, as if the page on screen had sent the message.
        delegate->informToSuperviewWithMessageFromSender(message, delegate->currentViewController());
    }
    // The alert sheet reports its dismissal.
    void DismissAlert() {
        // The sheet is taken off screen first, and then the delegate hears "RemoveAlert" with the
        // alert as sender, the order in which the sheet itself reports dismissal.
        auto alert = delegate->alertViewController();
        alert->removeViewFromSuperview();
        delegate->informToSuperviewWithMessageFromSender("RemoveAlert", alert);
    }
    std::string Alert() const {
        // Gives an empty string when no alert is shown.
        return delegate->isAlertShown() ? delegate->alertViewController()->title().UTF8String() : std::string();
    }
    template <class T>
    std::shared_ptr<T> Page(int index) const {
        // Gives nullptr when the page at that index is not a T.
        return std::dynamic_pointer_cast<T>(delegate->pageAtIndex(static_cast<NSUInteger>(index)));
    }
    // Lines of the log that start with the prefix, in order.
    std::vector<std::string> Calls(const std::string &prefix = "") const {
        std::vector<std::string> out;
        // rfind at position 0 tests for a prefix. The default empty prefix matches every line.
        for (const auto &l : *log)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    std::shared_ptr<Log> log;
    std::shared_ptr<QVAppDelegate> delegate;
};

// The log without the pages' show and hide lines: what the hub handed them.
inline std::vector<std::string> Handed(const Wizard &w) {
    std::vector<std::string> out;
    for (const auto &l : *w.log)
        if (l.find(".show") == std::string::npos && l.find(".hide") == std::string::npos) out.push_back(l);
    return out;
}

} // namespace flow_test
