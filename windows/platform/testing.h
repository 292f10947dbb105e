// Seams of the platform layer for tests only.
#pragma once

#include <cstdint>

#include "windows/platform/windef.h"

namespace corvex::win::testing {
// Shifts GetTickCount() by a constant, e.g. to run code across the 32-bit wrap.
void SetTickOffset(std::uint32_t offset);

// What one thread asked of the timed waits: how many pauses and time-outs,
// and how long each was to be. Load changes how long a wait takes, never
// what was asked, so a test bounds code's own timing by these from above
// (and by the clock from below).
struct AskedWaits {
    std::uint32_t sleeps = 0;       // calls of Sleep
    std::uint64_t sleptMs = 0;      // the milliseconds they asked for
    std::uint32_t timedSelects = 0; // calls of select with a time-out (not a null one)
    std::uint64_t selectMs = 0;     // those time-outs, in milliseconds
};
// Of a thread that CreateThread started, read through its handle while that
// is open (zeros for a handle that names no thread).
AskedWaits AskedBy(HANDLE thread);
// Of the calling thread, whoever started it.
AskedWaits AskedByThisThread();
// Winsock's select notes each time-out it is given here.
void NoteSelectTimeout(std::uint64_t milliseconds);
} // namespace corvex::win::testing
