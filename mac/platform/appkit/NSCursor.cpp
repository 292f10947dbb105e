/*
 * Keeps one shared cursor object per display shape, the cursor currently shown, and a stack for
 * push and pop. Setting a cursor sends its shape to every window's display window.
 */
#include "mac/platform/appkit/NSCursor.h"

#include <vector>

#include "mac/platform/appkit/NSWindow.h"

namespace {

NSCursorRef Shared(corvex::display::Cursor shape) {
    // The objects are created lazily, one per shape slot, so each factory returns the same object
    // on every call.
    static NSCursorRef cursors[4];
    auto &c = cursors[static_cast<int>(shape)];
    if (!c) c = std::make_shared<NSCursor>(shape);
    return c;
}

NSCursorRef &Current() {
    static NSCursorRef current;
    return current;
}

std::vector<NSCursorRef> &Stack() {
    static std::vector<NSCursorRef> stack;
    return stack;
}

} // namespace

NSCursorRef NSCursor::arrowCursor() { return Shared(corvex::display::Cursor::Arrow); }
NSCursorRef NSCursor::pointingHandCursor() { return Shared(corvex::display::Cursor::Hand); }
NSCursorRef NSCursor::IBeamCursor() { return Shared(corvex::display::Cursor::IBeam); }
// This shares the Arrow object, so it is the same pointer as arrowCursor.
NSCursorRef NSCursor::operationNotAllowedCursor() { return Shared(corvex::display::Cursor::Arrow); }

NSCursorRef NSCursor::currentCursor() { return Current() ? Current() : arrowCursor(); }

void NSCursor::set() const {
    // Current stores the shared object for the shape rather than this one.
    Current() = Shared(shape_);
    // The display keeps a cursor per window: every window of the
    // application shows the current one.
    for (auto &window : NSWindow::allWindows())
        if (auto *w = window->displayWindow()) w->SetCursor(shape_);
}

void NSCursor::push() const {
    // When nothing has been set, the saved cursor is the arrow, so a later pop shows the arrow.
    Stack().push_back(currentCursor());
    set();
}

void NSCursor::popCursor() {
    if (Stack().empty()) return;
    NSCursorRef previous = Stack().back();
    Stack().pop_back();
    previous->set();
}
