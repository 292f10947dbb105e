/*
 * Thin wrappers that forward the main-thread check, main-queue dispatch, one-shot timers and
 * detached threads to the platform layer. Logging goes through a small formatter that drops
 * already-rendered argument texts into the format in order.
 */
#include "mac/uikit/ZovMain.h"

#include <cstdio>

#include "mac/platform/NSLog.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/NSTimer.h"
#include "mac/platform/dispatch.h"

namespace zov {

bool IsMainThread()
{
    return NSThread::isMainThread();
}

void DispatchMain(std::function<void()> fn)
{
    dispatch_async(dispatch_get_main_queue(), std::move(fn));
}

void ScheduleOnCurrentRunLoop(double seconds, std::function<void()> fn)
{
    NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(seconds, NO,
                                                         [fn = std::move(fn)](const std::shared_ptr<NSTimer> &) { fn(); });
}

void DetachThread(std::function<void()> body)
{
    NSThread::detachNewThreadWithBlock(std::move(body));
}

void Log(const std::string &text)
{
    NSLog("%s", text.c_str());
}

std::string FormatArg(long value)
{
    return std::to_string(value);
}

std::string FormatArg(double value)
{
    char text[64];
    // Three decimals, e.g. 2.5 becomes "2.500".
    std::snprintf(text, sizeof text, "%.03f", value);
    return text;
}

std::string Format(const char *format, const std::vector<std::string> &args)
{
    std::string out;
    std::size_t next = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        // A conversion: up to its letter (or "@").
        const char *q = p + 1;
        while (*q && !(*q == '@' || *q == 's' || *q == 'd' || *q == 'f' || *q == 'u' || *q == '%')) ++q;
        // A '%' with no conversion letter after it ends the output there, dropping the rest of the
        // format.
        if (!*q) break;
        if (*q == '%')
            out.push_back('%');
        else if (next < args.size())
            out += args[next++];
        p = q;
    }
    return out;
}

} // namespace zov
