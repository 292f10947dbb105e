/*
 * The general pasteboard, which keeps plain text on the display's clipboard and counts
 * clearContents calls in one process-wide atomic counter.
 */
#include "mac/platform/appkit/NSPasteboard.h"

#include <atomic>

#include "platform/display/display.h"

namespace {

std::atomic<NSInteger> gChangeCount{0};

} // namespace

NSPasteboardRef NSPasteboard::generalPasteboard() {
    // Made once, thread-safely, and never freed, so it still exists during static destruction at
    // exit.
    static auto *pasteboard = new NSPasteboardRef(std::make_shared<NSPasteboard>());
    return *pasteboard;
}

NSInteger NSPasteboard::clearContents() {
    corvex::display::Display::Get().SetClipboardText(std::string());
    // Only clearContents changes the count; setStringForType leaves it alone.
    return ++gChangeCount;
}

BOOL NSPasteboard::setStringForType(const NSString &string, const NSPasteboardType &type) {
    if (string.isNil() || !type.isEqualToString(NSPasteboardTypeString)) return NO;
    corvex::display::Display::Get().SetClipboardText(string.UTF8String());
    return YES;
}

NSString NSPasteboard::stringForType(const NSPasteboardType &type) const {
    if (!type.isEqualToString(NSPasteboardTypeString)) return NSString();
    const std::string text = corvex::display::Display::Get().ClipboardText();
    // An empty clipboard and no clipboard text both answer nil.
    if (text.empty()) return NSString();
    return NSString::stringWithUTF8(text);
}

NSInteger NSPasteboard::changeCount() const { return gChangeCount.load(); }
