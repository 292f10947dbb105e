// NSCursor: the mouse pointer's look, one of the display's cursors. set()
// shows it on the application's windows at once; cursor rectangles and
// cursor-update tracking areas set it as the mouse moves.
#pragma once

#include <memory>

#include "mac/platform/objc.h"
#include "platform/display/display.h"

class NSCursor;
using NSCursorRef = std::shared_ptr<NSCursor>;

class NSCursor : public NSObject {
public:
    explicit NSCursor(corvex::display::Cursor shape) : shape_(shape) {}
    const char *className() const override { return "NSCursor"; }

    static NSCursorRef arrowCursor();
    static NSCursorRef pointingHandCursor();
    static NSCursorRef IBeamCursor();
    static NSCursorRef operationNotAllowedCursor();
    // The one set last (the arrow at first).
    static NSCursorRef currentCursor();

    void set() const;
    // push: remembers the current cursor and sets this one; pop puts the
    // remembered one back (nothing when none is remembered).
    void push() const;
    void pop() const { popCursor(); }
    static void popCursor();
    static void hide() {}
    static void unhide() {}

    corvex::display::Cursor shape() const { return shape_; }

private:
    corvex::display::Cursor shape_;
};
