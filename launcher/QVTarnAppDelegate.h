// QVTarnAppDelegate: the delegate of the portal launcher. When launching
// has finished it asks the workspace to open the portal address (fixed when
// the launcher is built) and terminates the application; it shows no window.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/objc_table.h"

// The portal address the launcher opens.
NSString QVTarnPortalAddress();

class QVTarnAppDelegate : public NSObject, public NSApplicationDelegate {
public:
    const char *className() const override { return "QVTarnAppDelegate"; }

    void applicationDidFinishLaunching(const NSNotification &notification) override;
    BOOL applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<NSApplication> &sender) override;

    // The main nib's window (not owned; nothing uses it).
    NSWindowRef window() const { return _window.lock(); }
    void setWindow(const NSWindowRef &window) { _window = window; }

    CORVEX_OBJC(QVTarnAppDelegate, NSObject,
                CORVEX_RESPONDS("applicationDidFinishLaunching:"),
                CORVEX_RESPONDS("applicationShouldTerminateAfterLastWindowClosed:"))

private:
    std::weak_ptr<NSWindow> _window;
};

// What the main nib stands for: loads "MainMenu" from the main bundle (the
// launcher's own), makes its delegate and the window around the nib's view
// (never shown). The delegate, or nil when the nib cannot be loaded (a bare
// delegate then still opens the portal).
std::shared_ptr<NSObject> QVTarnLoadMainNib();
// The program: hands the workspace its opener from the settings, then
// NSApplicationMain with the main nib.
int QVTarnMain(int argc, const char **argv);
