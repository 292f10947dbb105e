/*
 * Runs the portal launcher. QVTarnMain sets the workspace's opener command from the settings, then
 * runs NSApplicationMain with QVTarnLoadMainNib as the source of the main nib's objects. The
 * loader instantiates "MainMenu" from the main bundle, picks the delegate and the first view among
 * its top-level objects, and wraps that view in a window that is never shown. Once launching has
 * finished, the delegate opens the portal address and terminates the application at once.
 */
#include "launcher/QVTarnAppDelegate.h"

#include <vector>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/NSURL.h"
#include "mac/platform/appkit/NSNib.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "settings/settings.h"

CORVEX_NIB_CLASS(QVTarnAppDelegate, NSObject) {}

NSString QVTarnPortalAddress() { return NSString(CORVEX_PORTAL_URL); }

void QVTarnAppDelegate::applicationDidFinishLaunching(const NSNotification &)
{
    NSWorkspace::sharedWorkspace()->openURL(NSURL::URLWithString(QVTarnPortalAddress()));
    // Terminating right after the open request means no window is ever shown.
    NSApplication::sharedApplication()->terminate(shared_from_this());
}

BOOL QVTarnAppDelegate::applicationShouldTerminateAfterLastWindowClosed(const std::shared_ptr<NSApplication> &)
{
    return YES;
}

std::shared_ptr<NSObject> QVTarnLoadMainNib()
{
    // Keeps the window and the nib's top-level objects alive for the program's life; the delegate
    // holds its window only weakly.
    static std::vector<std::shared_ptr<NSObject>> objects;
    auto bundle = NSBundle::mainBundle();
    auto nib = bundle ? NSNib::nibWithNibNamedInFolder("MainMenu", bundle->resourcePath().UTF8String()) : nullptr;
    std::vector<std::shared_ptr<NSObject>> topLevel;
    if (!nib || !nib->valid() || !nib->instantiateWithOwnerTopLevelObjects(NSApplication::sharedApplication(), &topLevel)) {
        NSLog("The launcher's main nib could not be loaded; opening the portal without it.");
        // A bare delegate still opens the portal when launching finishes.
        return std::make_shared<QVTarnAppDelegate>();
    }
    std::shared_ptr<QVTarnAppDelegate> delegate;
    NSViewRef content;
    for (const auto &object : topLevel) {
        // With several delegates in the nib the last one wins, while the view taken is the first
        // one found.
        if (auto d = std::dynamic_pointer_cast<QVTarnAppDelegate>(object)) delegate = d;
        if (auto v = std::dynamic_pointer_cast<NSView>(object); v && !content) content = v;
    }
    if (!delegate) delegate = std::make_shared<QVTarnAppDelegate>();
    if (content) {
        auto window = std::make_shared<NSWindow>(content->frame(), NSWindowStyleMaskTitled, NSBackingStoreBuffered, NO);
        window->setContentView(content);
        delegate->setWindow(window);
        objects.push_back(window);
    }
    objects.insert(objects.end(), topLevel.begin(), topLevel.end());
    return delegate;
}

int QVTarnMain(int argc, const char **argv)
{
    // The layers' configuration from the settings (the text encoding goes
    // with the first read).
    NSWorkspace::setOpenerConfig({.command = corvex::Settings::Get().String(corvex::keys::kOpener, "xdg-open")});
    return NSApplicationMain(argc, argv, [] { return QVTarnLoadMainNib(); });
}
