// NSLog: a diagnostic line to the system log (syslog), to stderr, and to
// every NSLogCapture alive (tests).
//
// The format is printf's, checked by the compiler against the arguments, and
// it must be a literal: a text from outside (a camera's name, a typed word)
// is always an argument ("%s"), never the format. Objective-C's %@ has no
// place here: pass an NSString as "%s" with UTF8String().c_str().
//
// The line written to syslog and stderr has its control characters escaped
// (a newline becomes "\n"), so that a text from outside cannot forge further
// log lines; a capture sees the message as it was formatted.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

void NSLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

// Collects the messages that NSLog writes while it lives (from any thread).
class NSLogCapture {
public:
    NSLogCapture();
    ~NSLogCapture();
    NSLogCapture(const NSLogCapture &) = delete;
    NSLogCapture &operator=(const NSLogCapture &) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view part) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Where NSLog writes besides the captures; both on by default. Tests that
// log on purpose may turn them off.
void NSLogSetOutputs(bool toSyslog, bool toStderr);
