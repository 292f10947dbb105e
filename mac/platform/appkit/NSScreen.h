// NSScreen: the screens, in AppKit's global coordinates (origin at the bottom
// left of the main screen, y up). By default there is one screen, the
// display's: its frame and its visible frame are both the display's usable
// area at the origin. Tests and tools may install other screens.
#pragma once

#include <memory>
#include <vector>

#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"

class NSScreen;
using NSScreenRef = std::shared_ptr<NSScreen>;

class NSScreen : public NSObject {
public:
    NSScreen(NSRect frame, NSRect visibleFrame) : frame_(frame), visibleFrame_(visibleFrame) {}
    const char *className() const override { return "NSScreen"; }

    // The first screen (the one with the menu bar).
    static NSScreenRef mainScreen();
    static std::vector<NSScreenRef> screens();
    // Replaces the screens; an empty list goes back to the display's.
    static void setScreens(std::vector<NSScreenRef> screens);

    NSRect frame() const { return frame_; }
    // The part windows should use (without menu bar and Dock), with its own
    // origin.
    NSRect visibleFrame() const { return visibleFrame_; }
    CGFloat backingScaleFactor() const { return 1.0; }

private:
    NSRect frame_;
    NSRect visibleFrame_;
};
