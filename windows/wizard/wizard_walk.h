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

// Input to a running wizard and its state, from a thread of its own: the
// walk and the tests drive the program through this one class. Input goes in
// through the display, the wizard's state is read on its UI thread only
// (Sync, WaitUntil), and Settle() is the display's fence.
class WizardInput {
public:
    using Inject = std::function<void(const display::Event &)>;
    // inject: hands an input event to the display; done: the wizard has
    // ended; frame: finds the wizard's frame window (null while it has none).
    WizardInput(Inject inject, const std::atomic<bool> &done, std::function<HWND()> frame)
        : inject_(std::move(inject)), done_(done), frame_(std::move(frame)) {}

    // The frame window; null once the wizard has ended.
    HWND Frame() const;
    // Runs fn on the wizard's UI thread and waits for it; nothing runs once
    // the wizard has ended.
    void Sync(const std::function<void()> &fn);
    // Waits until pred, run on the UI thread, holds; false at the limit and
    // when the wizard ends first.
    bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The page shown now (its template id); 0 once the wizard has ended.
    UINT Page();
    // What the wizard is doing now, in one line for a failure: the page
    // shown, whether a worker (the search among them) runs, whether the
    // frame is dimmed, and the message box up, by its picture.
    std::string State();

    // A click at the middle of a window, or at a point of its window
    // rectangle, in the top-level window that holds it. settle: each event
    // is handled before the next is given (not for a click that ends the
    // wizard).
    void Click(HWND hwnd, POINT at = {-1, -1}, bool settle = true);
    // A click at a point of the window's client area.
    void Click(HWND hwnd, int x, int y);
    void ClickScreen(HWND root, POINT screen, bool settle = true);
    // One mouse event at a point of the window's client area, handled before
    // this returns.
    void Mouse(HWND hwnd, display::EventType type, int x, int y, unsigned mods = 0, int wheel = 0);
    // One mouse event at a screen point: the display hands it to the topmost
    // window there (the frame, or a message box over it).
    void MouseAt(display::EventType type, POINT screen, unsigned mods = 0);
    // A key pressed and let go in the window that takes keys now (the
    // message box shown, else the frame), then settled.
    void Key(int key, unsigned mods = 0);
    // Typed text, whole characters, as a keyboard's text input hands them
    // over, then settled.
    void Type(const std::string &text);
    // Waits until the input given so far is handled and the windows are
    // painted and presented (the display's fence); true also when the wizard
    // has ended on the way (then nothing takes the fence). False only after
    // thirty seconds.
    bool Settle();

protected:
    const std::atomic<bool> &DoneFlag() const { return done_; }

private:
    // A click (move, press, release) at a screen point of a top-level
    // window whose place `top` was read with the point, in one turn.
    void ClickAt(display::WindowId window, RECT top, POINT screen, bool settle);

    Inject inject_;
    const std::atomic<bool> &done_;
    std::function<HWND()> frame_;
};

// The walk from the page shown now to the end of the wizard.
class Walker : public WizardInput {
public:
    Walker(Inject inject, const std::atomic<bool> &done, HWND frame)
        : WizardInput(std::move(inject), done, [frame] { return frame; }) {}

    // Walks from the page shown now to the end of the wizard.
    bool Walk(const Plan &plan);
    const std::string &Error() const { return error_; }

    // One line for each page reached and each step taken.
    std::function<void(const std::string &line)> report;
    // Called when a page is shown and settled (page template id, activation
    // code where the page keeps it, else -1): screenshots, checks.
    std::function<void(UINT page, int code)> onPage;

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

    std::string error_;
};

} // namespace corvex::walk
