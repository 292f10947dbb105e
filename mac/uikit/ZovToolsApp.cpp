// ZovTools: the application, window and thread operations.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mac/platform/appkit/NSResponder.h"
#include "mac/platform/appkit/NSScreen.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/ZovTools.h"

std::shared_ptr<ZovTools> ZovTools::alloc()
{
    zov::Log("*** WARNING: %s should NEVER be called!", "+[ZovTools alloc]");
    return nullptr;
}

NSString ZovTools::homeDirectory()
{
    if (const char *home = std::getenv("HOME"); home && *home) return NSString::stringWithUTF8(home);
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) return NSString::stringWithUTF8(pw->pw_dir);
    return NSString("/");
}

NSString ZovTools::strError()
{
    const int error = errno;
    char buffer[256];
    // The GNU form returns the text (which may not be the buffer).
    const char *text = strerror_r(error, buffer, sizeof buffer);
    NSString result = NSString::stringWithUTF8(text ? text : "");
    errno = error;
    return result;
}

BOOL ZovTools::isInMainThread()
{
    return zov::IsMainThread();
}

void ZovTools::windowSetCenteredInVisableScreen(const std::shared_ptr<NSWindow> &window)
{
    if (!window) return;
    NSScreenRef screen = NSScreen::mainScreen();
    const NSRect v = screen ? screen->visibleFrame() : NSZeroRect;
    NSRect f = window->frame();
    // Centred on the visible frame's width measured from the screen's left
    // edge (a Dock at the left does not move it), and on its height above the
    // visible frame's bottom (above a Dock at the bottom). The size stays.
    f.origin.x = (v.size.width - f.size.width) / 2;
    f.origin.y = (v.size.height - f.size.height) / 2 + v.origin.y;
    window->setFrameDisplay(f, YES);
}

std::vector<std::shared_ptr<NSResponder>> ZovTools::firstResponderTrainForWindow(const std::shared_ptr<NSWindow> &window)
{
    std::vector<std::shared_ptr<NSResponder>> train;
    if (!window) return train;
    for (NSResponderRef r = window->firstResponder(); r; r = r->nextResponder()) {
        // A chain that loops back ends where it meets itself.
        bool seen = false;
        for (const auto &t : train) seen = seen || t == r;
        if (seen) break;
        train.push_back(r);
    }
    return train;
}

void ZovTools::windowSetFirstResponderTrain(const std::shared_ptr<NSWindow> &window,
                                            const std::vector<std::shared_ptr<NSResponder>> &train)
{
    if (train.empty()) return;
    NSResponderRef current = train[0];
    for (std::size_t i = 1; i < train.size(); ++i) {
        current->setNextResponder(train[i]);
        current = current->nextResponder();
        if (!current) current = train[i];
    }
    if (window) window->makeFirstResponder(train[0]);
}

void ZovTools::openWebSite(const NSString &url)
{
    // A text that is no absolute address opens nothing; the outcome is not
    // reported.
    if (url.isNil()) return;
    NSWorkspace::sharedWorkspace()->openURLString(url);
}
