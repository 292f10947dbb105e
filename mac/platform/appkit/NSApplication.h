// NSApplication: the one application object and its run loop.
//
// run() claims the display for the calling (main) thread and turns the
// display loop (platform/loop): display events become NSEvents and go
// through sendEvent to their windows, posted work (the main queue) and timers
// run, and in the present phase every window draws and presents its dirty
// rectangles. A modal run (runModalForWindow) is a nested run of the same
// loop that keeps pumping all of these; while it runs, mouse and key events
// of other windows are dropped, and a click on another window, or the
// desktop activating one, brings the modal window forward as key again.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSResponder.h"

namespace corvex::display {
struct Event;
}

class NSNotification;
class NSApplication;
class NSWindow;
using NSWindowRef = std::shared_ptr<NSWindow>;

using NSModalResponse = NSInteger;
inline constexpr NSModalResponse NSModalResponseOK = 1;
inline constexpr NSModalResponse NSModalResponseCancel = 0;
inline constexpr NSModalResponse NSModalResponseStop = -1000;
inline constexpr NSModalResponse NSModalResponseAbort = -1001;
inline constexpr NSModalResponse NSModalResponseContinue = -1002;

enum NSApplicationTerminateReply : NSUInteger { NSTerminateCancel = 0, NSTerminateNow = 1, NSTerminateLater = 2 };

inline const NSString NSApplicationWillFinishLaunchingNotification = "NSApplicationWillFinishLaunchingNotification";
inline const NSString NSApplicationDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification";
inline const NSString NSApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";
inline const NSString NSApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";
inline const NSString NSApplicationDidResignActiveNotification = "NSApplicationDidResignActiveNotification";

// NSApplicationDelegate: the optional methods the application calls. The
// delegate object derives from NSObject and this class and names the methods
// it implements in respondsToSelector ("applicationDidFinishLaunching:",
// "applicationShouldTerminateAfterLastWindowClosed:",
// "applicationShouldTerminate:", "applicationWillTerminate:").
class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching(const NSNotification &notification);
    virtual void applicationDidFinishLaunching(const NSNotification &notification);
    virtual BOOL applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<NSApplication> &sender);
    virtual NSApplicationTerminateReply applicationShouldTerminate(const std::shared_ptr<NSApplication> &sender);
    virtual void applicationWillTerminate(const NSNotification &notification);
};

class NSApplication : public NSResponder {
public:
    // The application, made on first use; NSApp afterwards.
    static std::shared_ptr<NSApplication> sharedApplication();

    const char *className() const override { return "NSApplication"; }

    // Not retained (NSApplicationMain keeps the delegate it made).
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSObject> &delegate) { delegate_ = delegate; }

    // Sends applicationWillFinishLaunching / DidFinishLaunching (once) and
    // makes the calling thread the display loop's.
    void finishLaunching();
    // finishLaunching, then turns the loop until stop or terminate.
    void run();
    BOOL isRunning() const { return running_; }
    // Ends run() after the event or task being handled (a modal run is not
    // ended by it).
    void stop(const std::shared_ptr<NSObject> &sender);
    // Asks the delegate (applicationShouldTerminate), sends
    // applicationWillTerminate, ends run() and ends the process through the
    // termination handler (std::quick_exit(0) after flushing by default).
    void terminate(const std::shared_ptr<NSObject> &sender);
    // Replaces what terminate does last (tests): the handler gets the exit
    // code; an empty handler restores the default.
    static void setTerminationHandler(std::function<void(int)> handler);

    // ---- modal runs --------------------------------------------------------
    // Shows the window (key and front) and runs a nested loop until
    // stopModal, stopModalWithCode or abortModal; answers the code. While it
    // runs the display keeps the window above its owner (the window that was
    // key, else the main window) and tells the desktop it is modal; when it
    // is closed its owner becomes key again, its first responder as it was.
    NSModalResponse runModalForWindow(const NSWindowRef &window);
    void stopModal();
    void stopModalWithCode(NSModalResponse code);
    void abortModal();
    NSWindowRef modalWindow() const;

    // ---- windows and events -----------------------------------------------
    // The visible windows, back to front.
    std::vector<NSWindowRef> windows() const;
    NSWindowRef keyWindow() const { return keyWindow_.lock(); }
    NSWindowRef mainWindow() const { return mainWindow_.lock(); }
    // The event being dispatched (nil outside dispatch).
    NSEventRef currentEvent() const { return currentEvent_; }
    // Hands the event to its window (sendEvent); events of windows other
    // than the modal window are dropped during a modal run.
    virtual void sendEvent(const NSEventRef &event);
    void activateIgnoringOtherApps(BOOL) {}
    // Whether one of the application's windows has the desktop's keyboard
    // focus (YES until the display says otherwise). When the focus leaves
    // them all (the display's FocusOut, no FocusIn of another of them among
    // the events that came with it, and, where the display can tell, the
    // focus on none of its windows now), the key window resigns and
    // NSApplicationDidResignActiveNotification goes to the default center;
    // the next FocusIn makes it active again (DidBecomeActive) and its
    // window key.
    BOOL isActive() const { return active_; }
    // Turns a display event into NSEvents and sends them (the loop's event
    // handler; tests may call it directly).
    void handleDisplayEvent(const corvex::display::Event &event);
    // Draws and presents every window's dirty rectangles (the loop's present
    // phase; also before a snapshot).
    void presentWindows();

private:
    friend class NSWindow;
    NSApplication() = default;
    void windowBecameVisible(const NSWindowRef &window);
    void windowWentAway(NSWindow *window, BOOL closed);
    void windowBecameKey(NSWindow *window);
    // During a modal run: the modal window forward and key again.
    void bringModalForward();
    void flushPendingKey();
    void focusCame();
    void focusLeft(const NSWindowRef &window);
    void install();

    struct Pending;
    std::weak_ptr<NSObject> delegate_;
    BOOL launched_ = NO;
    BOOL running_ = NO;
    BOOL stopRequested_ = NO;
    std::vector<NSWindowRef> visibleWindows_;  // back to front, retained
    std::weak_ptr<NSWindow> keyWindow_;
    std::weak_ptr<NSWindow> mainWindow_;
    NSEventRef currentEvent_;
    struct Modal {
        std::weak_ptr<NSWindow> window;
        std::weak_ptr<NSWindow> owner;
        BOOL done = NO;
        NSModalResponse code = NSModalResponseStop;
    };
    std::vector<Modal *> modals_;
    std::shared_ptr<Pending> pending_;
    BOOL installed_ = NO;
    BOOL active_ = YES;
    unsigned long focusChanges_ = 0;  // FocusIn and FocusOut events seen
};

// The application object; made when the program starts (before main), so
// never null.
extern NSApplication *NSApp;

// Makes the application, makes its delegate with the factory (as the main
// nib would), sets it, runs, and answers 0 when the run ends; answers 1 at
// once when the factory makes nothing (what the program needs could not be
// loaded).
int NSApplicationMain(int argc, const char **argv, const std::function<std::shared_ptr<NSObject>()> &delegateFactory);
