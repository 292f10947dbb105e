// Seams of the platform layer for tests only.
#pragma once

#include <cstdint>

namespace corvex::win::testing {
// Shifts GetTickCount() by a constant, e.g. to run code across the 32-bit wrap.
void SetTickOffset(std::uint32_t offset);
// The milliseconds asked of Sleep so far, by every thread of the process:
// a test tells a pause that code asked for from one that load made.
std::uint64_t SleptMilliseconds();
} // namespace corvex::win::testing
