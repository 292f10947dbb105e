// The SDL display's X errors: the process's handler of X protocol errors,
// the free traps and quiet probes it heeds, and the end where the connection
// to the X server is lost; the program's name in what they write.
#include "platform/display/sdl_internal.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace corvex::display {

// ---- X errors -------------------------------------------------------------------------------------
//
// Xlib's own handler ends the process on any protocol error. An error about
// a window that has gone is no reason to: a request can be on its way while
// the window goes (ours, or one another client destroyed), and toolkits let
// such errors be. The display installs one handler for the process's life;
// it lets those errors be and hands any other to the handler it replaced.

namespace {

// The program's name in the lines below (ProgramName).
char g_program[64] = "";

std::atomic<bool> g_goneErrorTold{false};

// The requests, by their serials on one connection, in which the free of a
// graphics context or pixmap made for a window may fail because that window
// had gone when it was made (asked for on a window that had gone, it never
// was: BadDrawable, let be), as toolkits' error traps go: SDL's end of a
// window whose X window has gone, SDL's remake of a window's picture, a
// shape's mask. Outside them such a failure is a double free, and ends the
// process as any other error does.
struct FreeTrap {
    ::Display *x;
    unsigned long first, last;  // last: ULONG_MAX while the requests are still being made
};
std::mutex g_freeTrapsLock;  // never held around an Xlib call (the handler takes it inside Xlib's)
std::vector<FreeTrap> g_freeTraps;

bool InFreeTrap(const XErrorEvent &e) {
    std::lock_guard hold(g_freeTrapsLock);
    return std::any_of(g_freeTraps.begin(), g_freeTraps.end(), [&](const FreeTrap &t) {
        return t.x == e.display && e.serial >= t.first && e.serial <= t.last;
    });
}

// Whether the error is one that a window which has gone (destroyed, or no
// longer mapped) causes, or the freeing of what was made for it (see
// FreeTrap).
bool AboutAGoneWindow(const XErrorEvent &e) {
    switch (e.error_code) {
    case BadWindow:
    case BadDrawable: return true;
    case BadMatch: return e.request_code == X_SetInputFocus;  // the window is no longer viewable
    case BadGC: return e.request_code == X_FreeGC && InFreeTrap(e);
    case BadPixmap: return e.request_code == X_FreePixmap && InFreeTrap(e);
    default: return false;
    }
}

} // namespace

namespace sdl_detail {

FreesForGoneWindowsLetBe::FreesForGoneWindowsLetBe(::Display *x) : x_(x) {
    if (!x_) return;
    first_ = XNextRequest(x_);
    const unsigned long answered = XLastKnownRequestProcessed(x_);
    std::lock_guard hold(g_freeTrapsLock);
    // The traps whose every answer has come are done with.
    std::erase_if(g_freeTraps, [&](const FreeTrap &t) { return t.x == x_ && t.last <= answered; });
    g_freeTraps.push_back({x_, first_, ULONG_MAX});
}

FreesForGoneWindowsLetBe::~FreesForGoneWindowsLetBe() {
    if (!x_) return;
    const unsigned long next = XNextRequest(x_);
    std::lock_guard hold(g_freeTrapsLock);
    for (auto it = g_freeTraps.begin(); it != g_freeTraps.end(); ++it) {
        if (it->x != x_ || it->first != first_ || it->last != ULONG_MAX) continue;
        if (next == first_)
            g_freeTraps.erase(it);  // nothing was asked
        else
            it->last = next - 1;
        break;
    }
}

// The connection has closed: its serials start again on the next one.
void ForgetFreeTraps(::Display *x) {
    std::lock_guard hold(g_freeTrapsLock);
    std::erase_if(g_freeTraps, [&](const FreeTrap &t) { return t.x == x; });
}

int OnXError(::Display *x, XErrorEvent *e) {
    const bool gone = AboutAGoneWindow(*e);
    if (t_quietX > 0) return 0;
    if (gone) {
        if (!g_goneErrorTold.exchange(true)) {
            char name[80] = "";
            XGetErrorText(x, e->error_code, name, sizeof name);
            std::fprintf(stderr, "%s: an X request (%d) about a window that has gone failed (%s); let be\n",
                         ProgramName(), e->request_code, name);
        }
        return 0;
    }
    g_xEnding = true;
    return g_previousXError ? g_previousXError(x, e) : 0;
}

// Whether the X window still exists.
bool XWindowExists(::Display *x, ::Window xw) {
    QuietX quiet(x);
    XWindowAttributes a{};
    return XGetWindowAttributes(x, xw, &a) != 0;
}

// Gives the X input focus to `to` if it is still shown. Without a window
// manager nobody else does: SDL focuses each window it shows, and when that
// window goes the X server leaves the focus on no window at all, where no
// key reaches any program. The window may be unmapped meanwhile by another
// client: the failed call is then let be.
bool FocusIfViewable(::Display *x, ::Window to) {
    if (!to || to == PointerRoot) return false;
    XWindowAttributes a{};
    QuietX quiet(x);
    bool viewable = XGetWindowAttributes(x, to, &a) && a.map_state == IsViewable;
    if (viewable) XSetInputFocus(x, to, RevertToParent, CurrentTime);
    return viewable;
}

// Xlib calls this when a connection to the X server breaks (the server
// ended, as at a log-out, or the link to it went): on whichever thread made
// the call, maybe on several at once, maybe inside Xlib's locks, and it must
// not return (Xlib would then end the process with exit(), whose handlers
// and destructors call into the broken connection again). Nothing of the
// process can be shown any more: it says so in one line, written at once
// without stdio, and ends the process with status 1 without running
// anything more of it; the kernel frees its locks and descriptors.
int OnConnectionLost(::Display *x) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) pause();  // another thread is writing the line and ending the process
    }
    const char *program = ProgramName();
    const char *name = x ? DisplayString(x) : nullptr;
    if (!name) name = "";
    char line[512];
    std::size_t n = 0;
    auto add = [&](const char *text) {
        for (; *text && n < sizeof line - 1; ++text) line[n++] = *text;
    };
    add(program);
    add(": the connection to the X display \"");
    add(name);
    add("\" was lost");
    line[n++] = '\n';
    // Where stderr is a pipe whose reader has gone (the terminal of a
    // `| tee` closed with the session), the write fails instead of ending
    // the process by SIGPIPE: the status stays 1.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = write(STDERR_FILENO, line + done, n - done);
        if (w > 0) done += static_cast<std::size_t>(w);
        else if (w < 0 && errno == EINTR) continue;
        else break;
    }
    _exit(1);
}

} // namespace sdl_detail

const char *ProgramName() { return g_program[0] ? g_program : program_invocation_short_name; }

void SetProgramName(const char *program) {
    std::strncpy(g_program, program, sizeof g_program - 1);
    g_program[sizeof g_program - 1] = '\0';
}

} // namespace corvex::display
