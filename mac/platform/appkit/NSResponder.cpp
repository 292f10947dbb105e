#include "mac/platform/appkit/NSResponder.h"

// Each event method hands the event to the next responder; the end of the
// chain drops it.
#define CORVEX_FORWARD(method)                                  \
    void NSResponder::method(const NSEventRef &event) {         \
        if (auto next = nextResponder()) next->method(event);   \
    }

CORVEX_FORWARD(mouseDown)
CORVEX_FORWARD(mouseDragged)
CORVEX_FORWARD(mouseUp)
CORVEX_FORWARD(mouseMoved)
CORVEX_FORWARD(mouseEntered)
CORVEX_FORWARD(mouseExited)
CORVEX_FORWARD(rightMouseDown)
CORVEX_FORWARD(rightMouseDragged)
CORVEX_FORWARD(rightMouseUp)
CORVEX_FORWARD(otherMouseDown)
CORVEX_FORWARD(otherMouseDragged)
CORVEX_FORWARD(otherMouseUp)
CORVEX_FORWARD(scrollWheel)
CORVEX_FORWARD(cursorUpdate)
CORVEX_FORWARD(keyDown)
CORVEX_FORWARD(keyUp)
CORVEX_FORWARD(flagsChanged)
CORVEX_FORWARD(tabletPoint)
CORVEX_FORWARD(tabletProximity)

#undef CORVEX_FORWARD
