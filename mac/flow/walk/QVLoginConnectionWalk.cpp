// The walk through the login and connection pages.
#include "mac/flow/walk/QVLoginConnectionWalk.h"

#include <thread>

#include "mac/flow/QVAppDelegate.h"
#include "mac/flow/QVIpcConnectionConfigViewController.h"
#include "mac/flow/QVIpcLoginViewController.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "mac/uikit/ZovTools.h"
#include "mac/platform/dispatch.h"
#include "platform/display/display.h"

namespace corvex::macwalk {

namespace {

using namespace std::chrono_literals;

// The shown button of the alert sheet with this title (main thread).
NSViewRef AlertButton(const NSString &title)
{
    // nullptr when no alert is up, so a Click on it fails with "no Close to click".
    auto d = Walker::Delegate();
    if (!d || !d->isAlertShown()) return nullptr;
    return Walker::ButtonIn(d->alertViewController()->view(), title);
}

// Helpers bound to one walker and the outcome they fill; Stop only reports and returns false,
// leaving the walker's error untouched.
struct Steps {
    Walker &walker;
    SetupOutcome &outcome;

    void Say(const std::string &line) const
    {
        if (walker.report) walker.report(line);
    }
    // A screenshot of what the page shows now.
    void Shot(const std::string &what) const
    {
        // An empty Sync waits until the main queue has run what was queued before it, so the shot
        // follows pending updates.
        Walker::Sync([] {});
        if (walker.onShown) walker.onShown(what);
    }
    bool Stop(const std::string &why) const
    {
        Say("error: " + why);
        return false;
    }
    // Clicks the field, selects what it holds and types the text over it.
    bool Type(const std::function<std::shared_ptr<NSTextField>()> &find, const std::string &text,
              const std::string &what) const
    {
        // The field is clicked as a user would, then TypeOver selects its contents and replaces
        // them.
        if (!walker.Click([find] { return NSViewRef(find()); }, what)) return false;
        Say("  type into " + what);
        // Stop returns false, so a failed type reports and yields false.
        return walker.TypeOver(find, text) || Stop(what + " did not take the text");
    }
    // Waits until the page on screen is no longer `page`, or an alert is up.
    bool Leave(int page, std::chrono::milliseconds limit)
    {
        // An alert counts as leaving, so a rejected step ends the wait at once instead of running
        // to the limit.
        if (!Walker::WaitUntil([page] {
                auto d = Walker::Delegate();
                return d && (d->currentViewIndex() != page || d->isAlertShown());
            }, limit))
            return Stop("page " + std::to_string(page) + " did not end");
        return Ended();
    }
    // After a wait: an alert ends the walk; otherwise the page is noted.
    bool Ended()
    {
        // Page and alert are read in separate main-thread calls; alertTitle is overwritten each
        // time, so it holds only the latest check.
        outcome.page = Walker::Page();
        outcome.alertTitle = Walker::AlertTitle();
        if (!outcome.alertTitle.empty()) {
            // False tells the caller an alert is up; each caller decides whether that ends the
            // walk.
            walker.MetAlert(outcome.alertTitle, outcome.page);
            return false;
        }
        Say("page " + std::to_string(outcome.page));
        return true;
    }
};

} // namespace

bool WalkLoginAndConnection(Walker &walker, const SetupPlan &plan, SetupOutcome &outcome)
{
    Steps s{walker, outcome};
    if (Walker::Page() != QVWizardPageLogin) return s.Stop("not on the login page");

    // The camera the plan names, else the first; its probe runs until the
    // page is idle again.
    const NSString wanted = NSString::stringWithUTF8(plan.camera);
    std::size_t row = 0;
    // listed starts true when no camera is named, so the loop is skipped and row stays 0;
    // otherwise the first cell with a matching name sets row, so duplicate names pick the
    // earliest.
    bool listed = plan.camera.empty();
    Walker::Sync([&] {
        auto page = Walker::Current<QVIpcLoginViewController>();
        if (!page) return;
        const auto &cells = page->deviceCells();
        for (std::size_t i = 0; i < cells.size() && !listed; ++i)
            if (cells[i]->deviceName().isEqualToString(wanted)) {
                row = i;
                listed = true;
            }
    });
    if (!listed) return s.Stop("no camera named " + plan.camera + " in the list");
    // The checkbox is looked up again at click time and guarded by the row count, since this is a
    // separate main-thread call.
    if (!walker.Click([row] {
            auto page = Walker::Current<QVIpcLoginViewController>();
            return page && row < page->deviceCells().size() ? NSViewRef(page->deviceCells()[row]->checkBox()) : nullptr;
        }, plan.camera.empty() ? std::string("the first camera") : "the camera " + plan.camera))
        return false;
    // Done when the login page is gone, an alert is up, or the page stops working.
    if (!Walker::WaitUntil([] {
            auto page = Walker::Current<QVIpcLoginViewController>();
            auto d = Walker::Delegate();
            return !page || d->isAlertShown() || !page->isWorking();
        }, 60s))  // the probe's own budget (15 s) of round trips runs first
        return s.Stop("the probe did not end");
    // Ended runs in every case; only the "Registed_Title" alert is handled here, by closing it and
    // reading the page again.
    if (!s.Ended() && outcome.alertTitle == "Registed_Title") {
        // A camera bound to a cloud account: close the alert and go on.
        NSString close;
        // The button title is localized on the main thread, like the other wizard reads.
        Walker::Sync([&] { close = ZovTools::localize("Registed_Button_Close"); });
        if (!walker.Click([close] { return AlertButton(close); }, "Close")) return false;
        if (!Walker::WaitUntil([] { return !Walker::Delegate()->isAlertShown(); }, 30s))
            return s.Stop("the alert stayed");
        s.Ended();
    }
    // Any other alert, or any page but the login page, ends the walk with false.
    if (!outcome.alertTitle.empty() || outcome.page != QVWizardPageLogin) return false;

    s.Shot("login-probed");
    if (plan.stopAt == SetupPlan::Stop::LoginProbed) return true;
    BOOL fields = NO;
    Walker::Sync([&] {
        auto page = Walker::Current<QVIpcLoginViewController>();
        fields = page && page->inputPassword() && !page->inputPassword()->isHidden();
    });
    // With the password field shown, the user name is typed only when the plan gives one; the
    // password is always typed, even if empty.
    if (fields) {
        outcome.typedLogin = true;
        s.Say("the camera refused the factory credential");
        if (!plan.userName.empty() &&
            !s.Type([] { return Walker::Current<QVIpcLoginViewController>()->inputUserName(); }, plan.userName, "user name"))
            return false;
        if (!s.Type([] { return std::static_pointer_cast<NSTextField>(Walker::Current<QVIpcLoginViewController>()->inputPassword()); },
                    plan.password, "password"))
            return false;
    }
    if (!walker.Click([] {
            auto page = Walker::Current<QVIpcLoginViewController>();
            return page ? NSViewRef(page->buttonNext()) : nullptr;
        }, "Next"))
        return false;
    // Leave fails on an alert or when the page does not change within plan.limit.
    if (!s.Leave(QVWizardPageLogin, std::chrono::duration_cast<std::chrono::milliseconds>(plan.limit))) return false;
    // Any page other than the connection page returns at once: true only for an index of 8 or
    // above.
    if (outcome.page != QVWizardPageConnectionConfig) return outcome.page >= 8;

    // The connection page: its record arrives through the main queue.
    if (!Walker::WaitUntil([] {
            auto page = Walker::Current<QVIpcConnectionConfigViewController>();
            return page && page->deviceInfo();
        }, 30s))
        return s.Stop("the connection page got no camera record");
    if (plan.wireless) {
        if (!walker.Click([] {
                auto page = Walker::Current<QVIpcConnectionConfigViewController>();
                return page ? NSViewRef(page->radioWireless()) : nullptr;
            }, "Wi-Fi"))
            return false;
        if (!Walker::WaitUntil([] {
                auto page = Walker::Current<QVIpcConnectionConfigViewController>();
                auto d = Walker::Delegate();
                return !page || d->isAlertShown() || !page->isWorking();
            }, 60s))
            return s.Stop("the scan did not end");
        // An alert or a different page after the scan ends the walk with false.
        if (!s.Ended() || outcome.page != QVWizardPageConnectionConfig) return false;
        Walker::Sync([&] {
            // The networks are copied in the page's order and reported one per line.
            for (const NSString &n : Walker::Current<QVIpcConnectionConfigViewController>()->wifiNames())
                outcome.networks.push_back(n.UTF8String());
        });
        for (const std::string &n : outcome.networks) s.Say("  network " + n);
        s.Shot("connection-scanned");
        if (plan.stopAt == SetupPlan::Stop::WifiScanned) return true;
        // The scan leaves the network list open; as on the Mac a click
        // elsewhere would only close it, so the walk closes it first with
        // Escape, which keeps the network the page chose.
        BOOL listOpen = NO;
        Walker::Sync([&] {
            auto box = Walker::Current<QVIpcConnectionConfigViewController>()->inputWifiName();
            listOpen = box && box->isPopUpOpen();
        });
        if (listOpen) {
            s.Say("  close the network list");
            walker.Key(display::key::kEscape);
            if (!Walker::WaitUntil([] {
                    auto page = Walker::Current<QVIpcConnectionConfigViewController>();
                    return !page || !page->inputWifiName() || !page->inputWifiName()->isPopUpOpen();
                }, 30s))
                return s.Stop("the network list did not close");
        }
        // The network is typed only when the plan names one; otherwise the page's own choice
        // stands.
        if (!plan.network.empty() &&
            !s.Type([] { return std::static_pointer_cast<NSTextField>(Walker::Current<QVIpcConnectionConfigViewController>()->inputWifiName()); },
                    plan.network, "network"))
            return false;
        // The Wi-Fi password is typed only while its label is shown; plan.wifiPassword may be
        // empty.
        BOOL needsPassword = NO;
        Walker::Sync([&] {
            auto label = Walker::Current<QVIpcConnectionConfigViewController>()->labelPassword();
            needsPassword = label && !label->isHidden();
        });
        if (needsPassword &&
            !s.Type([] { return std::static_pointer_cast<NSTextField>(Walker::Current<QVIpcConnectionConfigViewController>()->inputPassword()); },
                    plan.wifiPassword, "Wi-Fi password"))
            return false;
    }
    s.Shot("connection-ready");
    // Next is clicked whether or not Wi-Fi was chosen; the wired path goes straight here.
    if (!walker.Click([] {
            auto page = Walker::Current<QVIpcConnectionConfigViewController>();
            return page ? NSViewRef(page->buttonNext()) : nullptr;
        }, "Next"))
        return false;
    if (!s.Leave(QVWizardPageConnectionConfig, std::chrono::duration_cast<std::chrono::milliseconds>(plan.limit)))
        return false;
    // True only when the page after the connection page has index 8 or above.
    return outcome.page >= 8;
}

} // namespace corvex::macwalk
