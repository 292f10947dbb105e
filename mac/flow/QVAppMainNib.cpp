#include "mac/flow/QVAppMainNib.h"

#include <vector>

#include "mac/flow/QVAppDelegate.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSNib.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "mac/uikit/QVWindow.h"
#include "mac/uikit/ZovUIKitNibClasses.h"
#include "settings/settings.h"

// The delegate is made by the main nib.
CORVEX_NIB_CLASS(QVAppDelegate, NSObject) {}

std::shared_ptr<NSObject> QVAppLoadMainNib() {
    ZovUIKitRegisterNibClasses();
    // The main nib's objects, the window among them, live as long as the
    // process, as the main nib's objects do: never destroyed, so that no
    // static destructor tears the window down under the layer at exit.
    static auto &objects = *new std::vector<std::shared_ptr<NSObject>>;
    auto bundle = NSBundle::mainBundle();
    auto nib = NSNib::nibWithNibNamedInFolder("MainMenu", bundle->resourcePath().UTF8String());
    auto app = NSApplication::sharedApplication();
    std::vector<std::shared_ptr<NSObject>> topLevel;
    if (!nib->valid() || !nib->instantiateWithOwnerTopLevelObjects(app, &topLevel)) {
        // Outside a bundle the program's own folder stands in for one.
        const bool inBundle = bundle->resourcePath() != bundle->bundlePath();
        NSLog("The main nib could not be loaded: %s%s", nib->lastError().c_str(),
              inBundle ? "" : " (the program is in no .app bundle)");
        return nullptr;
    }
    std::shared_ptr<QVAppDelegate> delegate;
    NSViewRef content;
    for (const auto &object : topLevel) {
        if (auto d = std::dynamic_pointer_cast<QVAppDelegate>(object)) delegate = d;
        if (auto v = std::dynamic_pointer_cast<NSView>(object); v && !content) content = v;
    }
    if (!delegate || !content) {
        NSLog("The main nib holds no application delegate or no content view.");
        return nullptr;
    }
    NSRect frame = NSMakeRect(0, 0, kQVMainWindowWidth, kQVMainWindowHeight);
    auto window = std::make_shared<QVWindow>(frame, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                        NSWindowStyleMaskMiniaturizable,
                                             NSBackingStoreBuffered, NO);
    window->setTitle("Camera Setup");
    window->setContentView(content);
    window->setDelegate(delegate);
    delegate->setWindow(window);
    objects = topLevel;
    objects.push_back(window);
    window->makeKeyAndOrderFront(nullptr);
    return delegate;
}

int QVAppMain(int argc, const char **argv) {
    // The layers' configuration from the settings (the text encoding goes
    // with the first read).
    NSWorkspace::setOpenerConfig({.command = corvex::Settings::Get().String(corvex::keys::kOpener, "xdg-open")});
    return NSApplicationMain(argc, argv, [] { return QVAppLoadMainNib(); });
}
