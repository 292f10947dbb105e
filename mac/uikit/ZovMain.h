// The kit's hold on the main thread, the main queue, run-loop timers, step
// threads and the system log, over platform/loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mac/platform/NSString.h"

namespace zov {

// The application's main thread: the display loop's thread, or (before any
// loop drives the display) the thread that started the program.
bool IsMainThread();
// dispatch_async to the main queue: FIFO, run by the main thread's loop.
void DispatchMain(std::function<void()> fn);
// A one-shot timer on the calling thread's run loop.
void ScheduleOnCurrentRunLoop(double seconds, std::function<void()> fn);
// A short-lived thread of its own that ends by itself.
void DetachThread(std::function<void()> body);

// The main bundle's text for the key from the default strings table, with
// "" as the default value (a key without an entry reads as itself).
NSString Localized(const NSString &key);

// NSLog of a format with "%@" (NSString) and the printf conversions of the
// other arguments; the format is the kit's own literal, an argument never
// becomes a format.
void Log(const std::string &text);
template <class... A>
void Log(const char *format, const A &...args);

// "%@" becomes the text's UTF-8; %ld, %.03f and %s take their argument.
std::string Format(const char *format, const std::vector<std::string> &args);
inline std::string FormatArg(const NSString &s) { return s.UTF8String(); }
std::string FormatArg(long value);
std::string FormatArg(double value);
inline std::string FormatArg(const char *s) { return s ? s : ""; }

template <class... A>
void Log(const char *format, const A &...args)
{
    Log(Format(format, {FormatArg(args)...}));
}

} // namespace zov
