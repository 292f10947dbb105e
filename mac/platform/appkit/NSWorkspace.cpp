/*
 * Opens addresses through the shell opener using one process-wide configuration guarded by a
 * mutex. Each open takes its own copy of the configuration under the lock, so a later
 * setOpenerConfig does not change an open already under way.
 */
#include "mac/platform/appkit/NSWorkspace.h"

#include <mutex>

#include "mac/platform/NSURL.h"

namespace {

std::mutex gMutex;
corvex::shell::OpenerConfig gConfig;

} // namespace

NSWorkspaceRef NSWorkspace::sharedWorkspace() {
    // Made on the first call and never destroyed, so every caller gets the same workspace.
    static auto *workspace = new NSWorkspaceRef(std::make_shared<NSWorkspace>());
    return *workspace;
}

void NSWorkspace::setOpenerConfig(corvex::shell::OpenerConfig config) {
    std::lock_guard lock(gMutex);
    gConfig = std::move(config);
}

corvex::shell::OpenerConfig NSWorkspace::openerConfig() {
    std::lock_guard lock(gMutex);
    return gConfig;
}

BOOL NSWorkspace::openURLString(const NSString &address) {
    if (address.isNil()) return NO;
    return corvex::shell::OpenUrl(openerConfig(), address.UTF8String()) == corvex::shell::OpenResult::Opened;
}

BOOL NSWorkspace::openURL(const NSURLRef &url) {
    // A relative reference has no scheme: nothing to open.
    if (!url || url->scheme().isNil() || url->scheme().length() == 0) return NO;
    return openURLString(url->absoluteString());
}
