// The walk's way over a final page, as a user goes: wait for the camera's
// live picture, press Next on the remove-cable overlay when it is up,
// optionally rename the camera (edit button, type, OK) and wait for the
// rename's end, leave or clear the shortcut check box, and press Finish,
// which ends the program. Each step is reported; the preview's colours are
// read from the window's pixels.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "mac/flow/walk/QVFlowWalk.h"

namespace corvex::macwalk {

struct FinalPlan {
    std::string rename;     // typed into the name editor when not empty
    bool shortcut = true;   // leave the shortcut box checked
    std::chrono::seconds limit{60};
    // Called just before the Finish click (the program may end at once).
    std::function<void()> beforeFinish;
};

struct FinalOutcome {
    int page = -1;
    bool preview = false;      // the picture view showed the stream's pictures
    bool removeCable = false;  // the remove-cable overlay was up
    std::string nameShown;     // the name label after the rename
    std::string alertTitle;    // an alert after the rename
};

// From a final page (11, 12 or 13). True when Finish was pressed.
bool WalkFinal(Walker &walker, const FinalPlan &plan, FinalOutcome &outcome);

} // namespace corvex::macwalk
