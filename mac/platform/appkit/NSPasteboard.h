// NSPasteboard: the general pasteboard, for plain text only, over the
// display's clipboard (platform/display): the desktop's clipboard in a real
// window, one kept in memory otherwise. Other pasteboards and types are not
// held; every call is safe from any thread.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSPasteboard;
using NSPasteboardRef = std::shared_ptr<NSPasteboard>;

using NSPasteboardType = NSString;
// Plain text (UTF-8 on the clipboard): the one type held.
inline const NSPasteboardType NSPasteboardTypeString = "public.utf8-plain-text";

class NSPasteboard : public NSObject {
public:
    const char *className() const override { return "NSPasteboard"; }
    static NSPasteboardRef generalPasteboard();

    // Empties the clipboard; answers the new change count.
    NSInteger clearContents();
    // Puts the text on the clipboard in place of what it held. NO for nil
    // text and for a type other than NSPasteboardTypeString.
    BOOL setStringForType(const NSString &string, const NSPasteboardType &type);
    // The clipboard's text; nil when it holds none (or no valid UTF-8), and
    // for a type other than NSPasteboardTypeString.
    NSString stringForType(const NSPasteboardType &type) const;
    // Counts this process's clearContents calls.
    NSInteger changeCount() const;
};
