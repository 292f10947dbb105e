// NSWorkspace: opening a web address in the user's browser through the
// platform's opener (platform/shell): the configured command runs with the
// address as one argument, never through a shell. Only absolute addresses
// with a scheme are opened.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"
#include "platform/shell/shell.h"

class NSURL;
using NSURLRef = std::shared_ptr<NSURL>;
class NSWorkspace;
using NSWorkspaceRef = std::shared_ptr<NSWorkspace>;

class NSWorkspace : public NSObject {
public:
    const char *className() const override { return "NSWorkspace"; }
    static NSWorkspaceRef sharedWorkspace();
    // YES when the opener was started for the address; NO for nil, for an
    // address without a scheme, and when the opener cannot be started.
    BOOL openURL(const NSURLRef &url);
    // The same for the address's text (what openURL hands on).
    BOOL openURLString(const NSString &address);

    // The opener the workspace starts: the program sets it at start from its
    // settings (tests record instead); until then the shell's default.
    static void setOpenerConfig(corvex::shell::OpenerConfig config);
    static corvex::shell::OpenerConfig openerConfig();
};
