// Tick counts: milliseconds of a monotonic clock.
#pragma once

#include "windows/platform/windef.h"

// Wraps after about 49.7 days, like the original; compare ticks as unsigned differences.
DWORD GetTickCount();
std::uint64_t GetTickCount64();

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME *;

// The local date and time (the process's time zone).
void GetLocalTime(LPSYSTEMTIME time);
