// The real-window display over SDL2 (see display.h).
#pragma once

#include <memory>

#include "platform/display/display.h"

namespace corvex::display {

// Starts SDL's video system; null when it cannot (no desktop). From then
// on, when the process's connection to the X server is lost (the server
// ended, as at a log-out), the process writes "<program>: the connection to
// the X display "<name>" was lost" as one line on stderr and ends at once
// with status 1.
std::unique_ptr<Display> MakeSdlDisplay();

// The program's name in that line and the display's others
// (OpenProgramDisplay sets it); the name the process was started by until set.
void SetProgramName(const char *program);
const char *ProgramName();

} // namespace corvex::display
