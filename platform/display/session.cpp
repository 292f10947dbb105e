#include "platform/display/session.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/sdl.h"

namespace corvex::display {

namespace {

// The signal handler only writes to this pipe; a thread of its own reads it
// and posts the event (a display's queue takes locks, which a handler may
// not).
int g_pipe[2] = {-1, -1};
// How long, in seconds, a program's end may take after the signal; 0: as
// long as it takes.
std::atomic<int> g_endGraceSeconds{0};
const int kSignals[] = {SIGTERM, SIGINT};
bool g_caught[2] = {false, false};  // which of them the handler took

void OnSignal(int sig) {
    const int saved = errno;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int i = 0; i < 2; ++i)
        if (g_caught[i]) sigaction(kSignals[i], &fallback, nullptr);
    const unsigned char byte = static_cast<unsigned char>(sig);
    (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

void Relay() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = read(g_pipe[0], &byte, 1);
        if (n == 1) {
            // Never to a display that is being replaced or destroyed (its
            // queue and its wake-up counter go with it), and never one made
            // for the purpose.
            Display::PostSessionEndToInstalled();
            if (const int grace = g_endGraceSeconds; grace > 0) {
                // The process ends meanwhile, with this thread. If it has
                // not (something inside it waits for ever, the X server's
                // answer to a window that has gone, say), it ends as the
                // signal asked, with the status of a normal end.
                std::this_thread::sleep_for(std::chrono::seconds(grace));
                char line[160];
                const int length = std::snprintf(line, sizeof line, "%s: still running %d s after the signal; ended\n",
                                                 ProgramName(), grace);
                if (length > 0)
                    (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(std::min<int>(length, sizeof line - 1)));
                _exit(0);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

// kProgramEndGrace, or CORVEX_END_GRACE where it holds a whole number of
// seconds from 1 to 3600, written in digits only: no sign, no blank, as
// CORVEX_DISPLAY takes its names exactly. Empty counts as unset. Any other
// value is named in one line on stderr, and the default holds: a mistyped
// grace must not pass unnoticed, yet it is no reason to refuse to start.
int EndGraceSeconds(const char *program) {
    const int fallback = static_cast<int>(kProgramEndGrace.count());
    const char *text = std::getenv("CORVEX_END_GRACE");
    if (!text || !*text) return fallback;
    const std::string_view value(text);
    unsigned seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error == std::errc{} && end == value.data() + value.size() && seconds >= 1 && seconds <= 3600)
        return static_cast<int>(seconds);
    // The value as it was given, each byte that is no printable character
    // (a line break, say) as \xNN, so that the line stays one line.
    std::string shown;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        }
    }
    std::fprintf(stderr,
                 "%s: CORVEX_END_GRACE=\"%s\" is not a whole number of seconds from 1 to 3600; %d s is used instead\n",
                 program, shown.c_str(), fallback);
    return fallback;
}

} // namespace

void DeliverSignalsAsSessionEnd() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
        // The process ends with this thread blocked in its read.
        std::thread(Relay).detach();
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < 2; ++i) {
            struct sigaction before {};
            if (sigaction(kSignals[i], nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
            g_caught[i] = true;
        }
        for (int i = 0; i < 2; ++i)
            if (g_caught[i]) sigaction(kSignals[i], &action, nullptr);
    });
}

std::unique_ptr<Display> OpenProgramWindow(const char *program) {
    SetProgramName(program);
    std::string missing;
    auto display = Display::OpenWindow(missing);
    if (!display) std::fprintf(stderr, "%s: %s\n", program, missing.c_str());
    return display;
}

bool OpenProgramDisplay(const char *program) {
    SetProgramName(program);
    std::string missing;
    auto display = Display::Open(missing);
    if (!display) {
        std::fprintf(stderr, "%s: %s\n", program, missing.c_str());
        return false;
    }
    Display::Install(std::move(display));
    g_endGraceSeconds = EndGraceSeconds(program);
    DeliverSignalsAsSessionEnd();
    return true;
}

} // namespace corvex::display
