// A scripted walk through the running wizard, from the welcome page to the
// end, by mouse and key input through the display, as a user would go: the
// demo's headless run and the end-to-end tests use it. Each page it reaches
// is reported; a message box or a page it cannot pass ends the walk with an
// error.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/driven.h"
#include "windows/platform/afxwin.h"

namespace corvex::walk {

// What the walker answers on the way.
struct Plan {
    std::string cameraName;              // the row to tick; empty: the first
    std::string cameraPassword;          // typed when the camera refuses its default password
    std::string wifiNetwork;             // empty: keep the cable
    std::string wifiPassword;
    enum class Cloud { SignUp, SignIn, None } cloud = Cloud::SignUp;
    std::string account = "ann@example.com";
    std::string userName = "ann";
    std::string accountPassword = "secret1";
    std::string newName;                 // renames the camera on the last page when set
    bool keepShortcut = true;            // leaves the desktop shortcut ticked
    bool finish = true;                  // presses Finish at the end
};

// The text split into whole UTF-8 characters, one typed-text event each, as
// a keyboard's text input hands them over; bytes that are not part of a
// whole character stand alone.
std::vector<std::string> TextCharacters(const std::string &text);

// The scripted display lives in platform/display.
using display::DrivenDisplay;

class Walker {
public:
    using Inject = std::function<void(const display::Event &)>;
    // inject: hands an input event to the display; done: the wizard has
    // ended; frame: the wizard's frame window.
    Walker(Inject inject, const std::atomic<bool> &done, HWND frame)
        : inject_(std::move(inject)), done_(done), frame_(frame) {}

    // Walks from the page shown now to the end of the wizard.
    bool Walk(const Plan &plan);
    const std::string &Error() const { return error_; }

    // One line for each page reached and each step taken.
    std::function<void(const std::string &line)> report;
    // Called when a page is shown and settled (page template id, activation
    // code where the page keeps it, else -1): screenshots, checks.
    std::function<void(UINT page, int code)> onPage;

    // Input and state, for callers that look on their own.
    HWND Frame() const;
    void Sync(const std::function<void()> &fn);
    bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit);
    // settle: waits until the UI thread has taken each event (not for a
    // click that ends the wizard).
    void Click(HWND hwnd, POINT at = {-1, -1}, bool settle = true);
    void ClickScreen(HWND root, POINT screen, bool settle = true);
    void Key(int key);
    void Type(const std::string &text);
    // Waits until the input given so far is handled and the windows are
    // painted and presented (the display's fence), or the wizard has ended.
    void Settle();
    UINT Page();

private:
    bool Fail(const std::string &why);
    void Say(const std::string &line) {
        if (report) report(line);
    }
    void Shown(UINT page, int code);
    bool Idle(std::chrono::milliseconds limit);
    // Waits until the page differs from `from` (a message box ends the walk).
    bool NextPage(UINT from, std::chrono::milliseconds limit);
    bool CameraList(const Plan &plan);
    bool Connection(const Plan &plan);
    bool CloudAccount(const Plan &plan);
    bool Completion(const Plan &plan);

    Inject inject_;
    const std::atomic<bool> &done_;
    HWND frame_;
    std::string error_;
};

} // namespace corvex::walk
