// Seams of the platform layer for tests only.
#pragma once

#include <cstdint>

namespace corvex::win::testing {
// Shifts GetTickCount() by a constant, e.g. to run code across the 32-bit wrap.
void SetTickOffset(std::uint32_t offset);
} // namespace corvex::win::testing
