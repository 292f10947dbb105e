// A program's display and its end. SIGTERM and SIGINT (a desktop's log-out,
// a service manager, Control-C in the starting terminal) reach the program
// as the end of its desktop session: a SessionEnd event on the process's
// display (Display::Get()), which each platform layer answers by its own way
// out, the same in every display mode. While the first signal is being
// answered, a second one ends the process at once (its default action).
#pragma once

namespace corvex::display {

// From now on SIGTERM and SIGINT post SessionEnd to the process's display.
// A signal the process was started with ignored (a background job's SIGINT)
// stays ignored. Once per process; later calls do nothing.
void DeliverSignalsAsSessionEnd();

// Opens the program's display (Display::Open), installs it, and delivers the
// signals as above. Where no window can open, writes "<program>: <what is
// missing>" as one line on stderr and returns false (the program then ends
// with a non-zero status).
bool OpenProgramDisplay(const char *program);

} // namespace corvex::display
