// QVIpcTools: the wizard's text colour for the labels of a page.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSView.h"

class QVIpcTools final {
public:
    QVIpcTools() = delete;
    // setAllTextOfView:inFontColor: every direct subview that is a text
    // field (labels, fields, secure fields, link labels) takes the colour;
    // text in nested views keeps its own.
    static void setAllTextOfViewInFontColor(const NSViewRef &view, const NSColorRef &color);
    // setAllTextOfViewInDefaultTextColor: the same in (38, 38, 38).
    static void setAllTextOfViewInDefaultTextColor(const NSViewRef &view);
};
