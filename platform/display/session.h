// A program's display and its end. SIGTERM and SIGINT (a desktop's log-out,
// a service manager, Control-C in the starting terminal) reach the program
// as the end of its desktop session: a SessionEnd event on the process's
// display (Display::Get()), which each platform layer answers by its own way
// out, the same in every display mode. While the first signal is being
// answered, a second one ends the process at once (its default action).
#pragma once

#include <chrono>
#include <memory>

#include "platform/display/display.h"

namespace corvex::display {

// From now on SIGTERM and SIGINT post SessionEnd to the process's display.
// A signal the process was started with ignored (a background job's SIGINT)
// stays ignored. Once per process; later calls do nothing.
void DeliverSignalsAsSessionEnd();

// How long a program's end may take after the signal before it ends all the
// same (OpenProgramDisplay). CORVEX_END_GRACE (whole seconds, 1 to 3600)
// sets another: the tests that signal a program give a loaded machine more
// time than they themselves wait for its end. It is taken in digits only
// ("+5", " 5" or "5 " are not); empty counts as unset. Any other value
// leaves this grace in force, said in one line on stderr when the display
// opens: "<program>: CORVEX_END_GRACE="<value>" is not a whole number of
// seconds from 1 to 3600; 10 s is used instead" (a byte that is no
// printable character shown as \xNN).
inline constexpr std::chrono::seconds kProgramEndGrace{10};

// Opens the program's display (Display::Open), installs it, and delivers the
// signals as above; a program still running kProgramEndGrace (or
// CORVEX_END_GRACE) seconds after the signal (something inside it waits for
// ever) writes "<program>: still running <seconds> s after the signal;
// ended" and ends with status 0, as a normal end does. Where no window can open, writes "<program>: <what is
// missing>" as one line on stderr and returns false (the program then ends
// with a non-zero status). A real window lost with its X server (a log-out
// ends the server) ends the program with a line of this kind and status 1
// (sdl.h).
bool OpenProgramDisplay(const char *program);

// The real window whatever CORVEX_DISPLAY says (Display::OpenWindow), for a
// program that was asked for one (the scripted walks' --window); not
// installed, signals untouched. Where none can open, writes the same one
// line as above and gives null.
std::unique_ptr<Display> OpenProgramWindow(const char *program);

} // namespace corvex::display
