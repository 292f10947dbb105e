/*
 * Formats each message once, hands the raw text to every live NSLogCapture, then writes an escaped
 * one-line form to syslog and to stderr as two atomic switches allow. Each capture registers a
 * weak pointer to its shared State in a process-wide list guarded by one mutex. NSLogv copies out
 * the live captures and releases that mutex before it locks any capture, so the two kinds of lock
 * are never held together.
 */
#include "mac/platform/NSLog.h"

#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

struct NSLogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {

struct Sinks {
    std::mutex mutex;
    std::vector<std::weak_ptr<NSLogCapture::State>> captures;
};
Sinks &TheSinks() {
    static Sinks &s = *new Sinks;  // NSLog may run while the process exits
    return s;
}
// Both outputs are on until NSLogSetOutputs changes them; they are atomic because other threads
// may be logging when they change.
std::atomic<bool> g_syslog{true}, g_stderr{true};

// Control characters as escapes, so one message stays one line.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string ProgramName() {
    char path[512];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // The name is "corvex" when the link cannot be read; a path longer than 511 bytes is cut.
    if (n <= 0) return "corvex";
    std::string p(path, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

} // namespace

void NSLogv(const char *format, va_list args) {
    if (!format) return;
    va_list again;
    // The arguments are walked twice, first to measure and then to write, and a va_list can be
    // walked only once, so the copy serves the second pass. For n = 5 the buffer holds 6 bytes for
    // the terminator and is then trimmed to 5; a negative or zero n leaves the message empty.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    std::string message;
    if (n > 0) {
        message.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(message.data(), message.size(), format, again);
        message.resize(static_cast<std::size_t>(n));
    }
    va_end(again);

    std::vector<std::shared_ptr<NSLogCapture::State>> captures;
    {
        auto &s = TheSinks();
        std::lock_guard lock(s.mutex);
        for (auto &w : s.captures)
            if (auto c = w.lock()) captures.push_back(std::move(c));
    }
    for (auto &c : captures) {
        std::lock_guard lock(c->mutex);
        // Captures get the message before escaping, with any line breaks it contains.
        c->lines.push_back(message);
    }

    std::string line = OneLine(message);
    static const std::string &program = *new std::string(ProgramName());  // threads may log while the process exits
    if (g_syslog) {
        static std::once_flag opened;
        // openlog runs once per process, with the program name and the pid.
        std::call_once(opened, [] { ::openlog(program.c_str(), LOG_PID, LOG_USER); });
        ::syslog(LOG_NOTICE, "%s", line.c_str());
    }
    if (g_stderr) {
        // "2026-12-14 16:20:00.123 program[pid:thread] message", like the platform.
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm tm{};
        ::localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        std::fprintf(stderr, "%s.%03d %s[%d:%ld] %s\n", stamp, ms, program.c_str(), static_cast<int>(::getpid()),
                     static_cast<long>(::syscall(SYS_gettid)), line.c_str());
    }
}

void NSLog(const char *format, ...) {
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}

void NSLogSetOutputs(bool toSyslog, bool toStderr) {
    g_syslog = toSyslog;
    g_stderr = toStderr;
}

NSLogCapture::NSLogCapture() : state_(std::make_shared<State>()) {
    auto &s = TheSinks();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(state_);
}

NSLogCapture::~NSLogCapture() {
    auto &s = TheSinks();
    std::lock_guard lock(s.mutex);
    auto &c = s.captures;
    // Removes this capture's own entry, and also every entry whose capture is already gone.
    c.erase(std::remove_if(c.begin(), c.end(),
                           [&](auto &w) {
                               auto p = w.lock();
                               return !p || p == state_;
                           }),
            c.end());
}

std::vector<std::string> NSLogCapture::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool NSLogCapture::contains(std::string_view part) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->lines.begin(), state_->lines.end(),
                       [&](const std::string &l) { return l.find(part) != std::string::npos; });
}
