/*
 * Drives the wizard from another thread by building mouse and key events and polling the wizard's
 * state on the main thread. Every read of the delegate goes through Sync, which runs the reader on
 * the main thread, directly when already there. WaitUntil repeats such a read every 20 ms until it
 * holds or its limit passes. Click and Key build events, Send hands them to the inject callback or
 * queues them on the main queue, and Settle waits until they are handled. Walk chains these steps
 * from the welcome page through the hardware page and the search, recording each page and alert in
 * outcome_ and the first failure in error_.
 */
#include "mac/flow/walk/QVFlowWalk.h"

#include <cctype>
#include <future>
#include <thread>

#include "mac/flow/QVAppDelegate.h"
#include "mac/flow/QVFlowViews.h"
#include "mac/flow/QVIpcSearchViewController.h"
#include "mac/flow/QVIpcWelcomeViewController.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/dispatch.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "platform/loop/loop.h"

namespace corvex::macwalk {

using namespace std::chrono_literals;

// Depth-first search: a hidden view is skipped together with all its subviews, so a button under a
// hidden container is never returned, and the first match in subview order wins.
NSViewRef Walker::ButtonIn(const NSViewRef &view, const NSString &title) {
    if (!view || view->isHidden()) return nullptr;
    if (auto button = std::dynamic_pointer_cast<NSButton>(view); button && button->title().isEqualToString(title))
        return view;
    for (const NSViewRef &sub : view->subviews())
        if (NSViewRef found = ButtonIn(sub, title)) return found;
    return nullptr;
}

void Walker::Sync(const std::function<void()> &fn) {
    // Calling fn directly lets main-thread callers use Sync too, without queuing work behind
    // themselves.
    if (NSThread::isMainThread()) {
        fn();
        return;
    }
    dispatch_sync(dispatch_get_main_queue(), fn);
}

// The predicate is checked before the deadline, so it always runs at least once; a limit of 0
// gives exactly one check, and 30 s gives roughly 1500 checks at 20 ms apart.
bool Walker::WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        bool ok = false;
        Sync([&] { ok = pred(); });
        if (ok) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        // The sleep happens off the main thread, which stays free to advance the wizard between
        // polls.
        std::this_thread::sleep_for(20ms);
    }
}

std::shared_ptr<QVAppDelegate> Walker::Delegate() { return QVAppDelegate::shared(); }

std::shared_ptr<NSViewController> Walker::CurrentController() {
    auto d = Delegate();
    return d ? d->currentViewController() : nullptr;
}

int Walker::Page() {
    // Stays -1 when there is no delegate or no current controller.
    int page = -1;
    Sync([&] {
        auto d = Delegate();
        if (d && d->currentViewController()) page = d->currentViewIndex();
    });
    return page;
}

std::string Walker::AlertTitle() {
    std::string title;
    Sync([&] {
        auto d = Delegate();
        if (d && d->isAlertShown()) title = d->alertViewController()->title().UTF8String();
    });
    return title;
}

// No Sync here: callers run this on the main thread, as Click's find does.
NSViewRef Walker::ButtonTitled(const char *title) {
    auto d = Delegate();
    if (!d || !d->currentViewController()) return nullptr;
    return ButtonIn(QVLoadedView(d->currentViewController()), title);
}

// The limits of the walk's waits only end a hang: 30 s for a step, 60 s
// where the program has just started or the camera's round trips add up.
void Walker::Settle() {
    // With an inject callback the events went to the display, so the display loop is asked to
    // settle; a timeout is only reported and the walk goes on.
    if (inject_) {
        if (!loop::Loop::Settle(30s)) Say("  the input was not handled and painted within 30 s");
    } else {
        // Without one, events were queued on the main queue; an empty Sync returns only after the
        // work queued before it has run.
        Sync([] {});
    }
}

bool Walker::Click(const std::function<NSViewRef()> &find, const std::string &what) {
    display::Event down;
    bool found = false;
    // Geometry is read on the main thread: the middle of the bounds is converted to window
    // coordinates, then to display pixels; bounds at (0,0) sized 80 by 24 give the local point
    // (40,12).
    Sync([&] {
        NSViewRef view = find();
        if (!view || !view->window()) return;
        NSRect b = view->bounds();
        NSPoint middle = view->convertPointToView(NSMakePoint(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2),
                                                  nullptr);
        int px = 0, py = 0;
        view->window()->pixelForPoint(middle, px, py);
        // The window id stays 0 when the window has no display window.
        down.window = view->window()->displayWindow() ? view->window()->displayWindow()->Id() : 0;
        down.x = px;
        down.y = py;
        found = true;
    });
    if (!found) return Fail("no " + what + " to click");
    Say("  click " + what);
    // move is copied before the button fields are set, so it carries no button; the release keeps
    // the position but clears the modifier.
    display::Event move = down;
    move.type = display::EventType::MouseMove;
    down.type = display::EventType::MouseDown;
    down.button = display::MouseButton::Left;
    down.modifiers = display::kLeftButton;
    display::Event up = down;
    up.type = display::EventType::MouseUp;
    up.modifiers = 0;
    for (const display::Event &e : {move, down, up}) Send(e);
    Settle();
    return true;
}

void Walker::Key(int key) {
    display::Event down;
    down.type = display::EventType::KeyDown;
    down.key = key;
    Sync([&] {
        auto d = Delegate();
        // Key events are aimed at the delegate's window; the id stays 0 when it has no display
        // window.
        if (d && d->window() && d->window()->displayWindow()) down.window = d->window()->displayWindow()->Id();
    });
    display::Event up = down;
    up.type = display::EventType::KeyUp;
    for (const display::Event &e : {down, up}) Send(e);
    Settle();
}

void Walker::Send(const display::Event &e) {
    if (inject_)
        inject_(e);
    else
        dispatch_async(dispatch_get_main_queue(), [e] { NSApplication::sharedApplication()->handleDisplayEvent(e); });
}

bool Walker::TypeOver(const std::function<std::shared_ptr<NSTextField>()> &find, const std::string &text) {
    display::Event e;
    e.type = display::EventType::Text;
    e.text = text;
    // Selecting the field's contents first makes the text event replace them instead of adding to
    // them.
    Sync([&] {
        auto field = find();
        if (!field) return;
        if (auto editor = field->currentEditor()) editor->selectAll(nullptr);
        if (auto w = field->window(); w && w->displayWindow()) e.window = w->displayWindow()->Id();
    });
    Send(e);
    const NSString want = NSString::stringWithUTF8(text);
    // Success means the field's string equals the text, polled for up to 30 s.
    return WaitUntil([&] {
        auto field = find();
        return field && field->stringValue().isEqualToString(want);
    }, 30s);
}

bool Walker::Fail(const std::string &why) {
    // Only the first failure is kept in error_; later ones are still reported.
    if (error_.empty()) error_ = why;
    Say("error: " + why);
    return false;
}

void Walker::Shown(const std::string &what) {
    // Settling first makes a screenshot show the state after the input was handled.
    Settle();
    if (onShown) onShown(what);
}

std::string Walker::AlertName(const std::string &title) {
    std::string key = title;
    const std::string suffix = "_Title";
    // The suffix is stripped only when the key is longer than it, so a key that is exactly
    // "_Title" stays whole; "No Camera Found_Title" becomes "No Camera Found", then
    // "alert-no-camera-found".
    if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
        key.resize(key.size() - suffix.size());
    std::string name = "alert";
    // gap starts true so the first letter or digit gets a "-" after "alert"; trailing punctuation
    // adds nothing.
    bool gap = true;
    for (const char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            gap = true;
            continue;
        }
        if (gap) name += '-';
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        gap = false;
    }
    return name;
}

void Walker::MetAlert(const std::string &title, int page) {
    Say("alert " + title + " over page " + std::to_string(page));
    Shown(AlertName(title));
}

bool Walker::ReachPage(int page, std::chrono::milliseconds limit) {
    if (!WaitUntil([page] {
            auto d = Delegate();
            return d && d->currentViewController() && d->currentViewIndex() == page;
        }, limit))
        return Fail("page " + std::to_string(page) + " did not come (page " + std::to_string(Page()) + " is shown)");
    Arrived(page);
    return true;
}

void Walker::Arrived(int page) {
    std::string name;
    Sync([&] {
        auto d = Delegate();
        if (d && d->currentViewController()) name = d->currentViewController()->className();
    });
    Say("page " + std::to_string(page) + " " + name);
    // outcome_.page follows every reported page.
    outcome_.page = page;
    Shown("page-" + std::to_string(page));
}

bool Walker::Search(const Plan &plan) {
    // The search ends in the login page, or in an alert over the search page
    // or the hardware page.
    if (!WaitUntil([] {
            auto d = Delegate();
            return d && (d->currentViewIndex() != QVWizardPageSearch || d->isAlertShown());
        }, std::chrono::duration_cast<std::chrono::milliseconds>(plan.searchLimit)))
        return Fail("the search did not end");
    // An alert wins over a page change: when one is up, the walk stops there even if the page
    // index also moved.
    std::string alert = AlertTitle();
    if (!alert.empty()) {
        outcome_.alertTitle = alert;
        outcome_.page = Page();
        MetAlert(alert, outcome_.page);
        if (plan.dismissAlerts) {
            Say("  press Return");
            // Return is sent to the delegate's window, and the page after the alert is reported.
            Key(display::key::kReturn);
            WaitUntil([] { return !Delegate()->isAlertShown(); }, 30s);
            outcome_.page = Page();
            Say("page " + std::to_string(outcome_.page) + " after the alert");
            Shown("page-" + std::to_string(outcome_.page));
        }
        // The result is false whether or not the alert was dismissed: an alert always ends the
        // walk unsuccessfully.
        return false;
    }
    if (!ReachPage(QVWizardPageLogin, 30s)) return false;
    Sync([&] {
        auto d = Delegate();
        // Each camera in the delegate's list becomes "name ip mac"; an absent or empty list makes
        // the search return false.
        if (auto list = d->deviceList())
            for (const auto &camera : *list)
                outcome_.cameras.push_back(camera->deviceName().UTF8String() + " " + camera->deviceIp().UTF8String() +
                                           " " + camera->deviceMac().UTF8String());
    });
    Say("cameras: " + std::to_string(outcome_.cameras.size()));
    for (const std::string &c : outcome_.cameras) Say("  camera " + c);
    return !outcome_.cameras.empty();
}

bool Walker::Walk(const Plan &plan) {
    if (!ReachPage(QVWizardPageWelcome, 60s)) return false;  // the program has just started
    // Start is clicked only when it exists and is enabled.
    BOOL canStart = NO;
    Sync([&] {
        auto welcome = std::dynamic_pointer_cast<QVIpcWelcomeViewController>(Delegate()->currentViewController());
        canStart = welcome && welcome->buttonStartSetup() && welcome->buttonStartSetup()->isEnabled();
    });
    if (!canStart) return Fail("the Start button is disabled (the wizard could not start)");
    if (!Click([] {
            auto welcome = std::dynamic_pointer_cast<QVIpcWelcomeViewController>(Delegate()->currentViewController());
            return welcome ? NSViewRef(welcome->buttonStartSetup()) : nullptr;
        }, "Start"))
        return false;
    if (!ReachPage(QVWizardPageHardware, 30s)) return false;
    if (!Click([] { return ButtonTitled("Next"); }, "Next")) return false;
    // Without a network the search page comes and goes at once, and the
    // hardware page is back with its alert: that is where the search ends.
    bool alertAlready = false;
    // Waits for either the search page or an alert over another page; alertAlready tells which one
    // ended the wait.
    if (!WaitUntil([&] {
            auto d = Delegate();
            if (!d) return false;
            alertAlready = d->isAlertShown() && d->currentViewIndex() != QVWizardPageSearch;
            return alertAlready || (d->currentViewController() && d->currentViewIndex() == QVWizardPageSearch);
        }, 30s))
        return Fail("page " + std::to_string(QVWizardPageSearch) + " did not come (page " + std::to_string(Page()) +
                    " is shown)");
    // Search then finds the alert at once and reports it.
    if (alertAlready) return Search(plan);
    Arrived(QVWizardPageSearch);
    if (plan.closeDuringSearch) {
        if (!WaitUntil([] {
                auto search = std::dynamic_pointer_cast<QVIpcSearchViewController>(Delegate()->currentViewController());
                return search && search->isSearching();
            }, 30s))
            return Fail("the search did not start");
        // A few broadcasts out, then the close button.
        std::this_thread::sleep_for(700ms);
        Say("close the window during the search");
        // Returns true as soon as this is reported, with the search still running and no page
        // left.
        return true;
    }
    return Search(plan);
}

} // namespace corvex::macwalk
