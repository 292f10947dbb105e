// A scripted walk through the running macOS wizard, by mouse and key input
// as a user would go: the demo's headless run and the end-to-end tests use
// it (corvexmac-walk). The wizard runs on the main thread; the walker runs
// on another thread, hands input events to the display (headless) or to the
// application (a real window), waits until the wizard has taken them, and
// reads the wizard's state through the main queue. Each page it reaches and
// each alert is reported.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSView.h"
#include "platform/display/display.h"

class NSTextField;
class NSViewController;
class QVAppDelegate;

namespace corvex::macwalk {

// What the walker answers on the way (later pages add their choices).
struct Plan {
    // Presses the alert's button when an alert stops the walk, and reports
    // the page that follows.
    bool dismissAlerts = false;
    // How long the search may take before the walk gives up: only a hang
    // reaches it (the camera's round trips add up).
    std::chrono::seconds searchLimit{60};
    // Closes the window with its close button while the search runs.
    bool closeDuringSearch = false;
};

// Where the walk stopped.
struct Outcome {
    int page = -1;              // the page on screen at the end
    std::string alertTitle;     // the alert's title key, when one stopped the walk
    std::vector<std::string> cameras;  // "name ip mac" of the camera list handed to the login page
};

class Walker {
public:
    // inject: hands one input event to the display (nil: the walker hands
    // events to the application on the main queue, as a real window's loop
    // would).
    using Inject = std::function<void(const display::Event &)>;
    explicit Walker(Inject inject) : inject_(std::move(inject)) {}

    // Walks from the page on screen as far as the wizard goes today: the
    // welcome page, the hardware page, the search, the login page's list.
    // True when it reached the login page with cameras.
    bool Walk(const Plan &plan);
    const Outcome &Result() const { return outcome_; }
    const std::string &Error() const { return error_; }

    // One line for each page reached and each step taken.
    std::function<void(const std::string &line)> report;
    // Called when a page or an alert is shown and settled: screenshots.
    // `what` names it: "page-N" and the steps' own names for pages,
    // "alert-<title>" for an alert (AlertName).
    std::function<void(const std::string &what)> onShown;

    // ---- input and state, for callers that look on their own --------------------
    // Runs fn on the main thread and waits for it.
    static void Sync(const std::function<void()> &fn);
    static bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit);
    // The delegate the wizard runs with (nil before its start).
    static std::shared_ptr<QVAppDelegate> Delegate();
    // The page on screen as that controller class: nil before the start or
    // when another page is shown (main thread).
    template <class P>
    static std::shared_ptr<P> Current()
    {
        return std::dynamic_pointer_cast<P>(CurrentController());
    }
    static std::shared_ptr<NSViewController> CurrentController();
    // Clicks the middle of the view (main thread finds where it is).
    bool Click(const std::function<NSViewRef()> &find, const std::string &what);
    void Key(int key);
    // Hands one input event to the display, or to the application on the
    // main queue when the walker has no display to hand it to.
    void Send(const display::Event &e);
    // Selects what the field holds and types the text over it as the
    // display's text input (find runs on the main thread); true once the
    // field holds the text, within 5 s.
    bool TypeOver(const std::function<std::shared_ptr<NSTextField>()> &find, const std::string &text);
    // The page index on screen (-1 before the start), the alert's title key
    // ("" when no alert is shown).
    static int Page();
    static std::string AlertTitle();
    // The button of the page on screen with that title (main thread).
    static NSViewRef ButtonTitled(const char *title);
    // The first shown button with that title in the view or below it (main
    // thread).
    static NSViewRef ButtonIn(const NSViewRef &view, const NSString &title);
    // Reports the alert that is up ("alert <title key> over page N") and
    // hands it to onShown once it is drawn, before anything dismisses it.
    void MetAlert(const std::string &title, int page);

private:
    // An alert's name for onShown: "alert-" and its title key in small
    // letters, without "_Title", each run of other characters one "-"
    // ("Camera Connection Lost_Title": "alert-camera-connection-lost").
    static std::string AlertName(const std::string &title);
    bool Fail(const std::string &why);
    void Say(const std::string &line) {
        if (report) report(line);
    }
    void Shown(const std::string &what);
    void Settle();
    bool ReachPage(int page, std::chrono::milliseconds limit);
    // Reports a page that is shown (or was shown a moment ago).
    void Arrived(int page);
    bool Search(const Plan &plan);

    Inject inject_;
    Outcome outcome_;
    std::string error_;
};

} // namespace corvex::macwalk
