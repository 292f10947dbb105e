// The local date and time of the Windows system information API.
#include <ctime>

#include <chrono>

#include "windows/platform/sysinfoapi.h"

// tm counts years from 1900 and months from 0, so both are shifted to the calendar values
// SYSTEMTIME holds; tm_wday already counts from Sunday as 0.
void GetLocalTime(LPSYSTEMTIME time)
{
    if (!time)
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Sub-second part of the epoch count: 1700000000123 ms gives 123; a clock before the epoch
    // gives a negative remainder, which is clamped to 0 below.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ms < 0 ? 0 : ms);
}
