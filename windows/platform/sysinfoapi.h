// Tick counts: milliseconds of a monotonic clock.
#pragma once

#include "windows/platform/windef.h"

// Wraps after about 49.7 days, like the original; compare ticks as unsigned differences.
DWORD GetTickCount();
std::uint64_t GetTickCount64();
