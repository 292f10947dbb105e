// The wizards as programs, started the way a desktop, a terminal or a service
// manager starts them: SIGTERM and SIGINT end them as the end of the desktop
// session does, in a real window (the virtual X server this test runs on)
// and headless; where no window can open they say what is missing and end,
// and so do the scripted walks asked for a window; a real window is drawn
// without a GL driver, and when its X server ends (a log-out) the program
// says so and ends, even when its standard error is a pipe nobody reads any
// more; Corvexmac without its main nib says so and ends. Each program runs
// as a child process of its own, in the rig's private network (the pages may
// search), with the test's own settings, never the user's.
#include <gtest/gtest.h>

#include "platform/display/tests/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kCorvexwin = CORVEXWIN_PROGRAM;
// The build's shipped settings file: the settings every child gets.
const std::string kShippedSettings = CORVEX_SHIPPED_SETTINGS;
const std::string kCorvexmac = std::string(CORVEXMAC_BUNDLE) + "/Contents/MacOS/Corvexmac";

// Only ends a hang, and generous: the goal (ended within a second) is not
// what these tests time. A program whose own end never comes after a signal
// is told by this wait running out, since the forced end comes later
// (CORVEX_END_GRACE, set in Program), or by the line of a forced end
// (EndedByTheSignalOnItsOwn), not by the time it took.
constexpr auto kDeadline = std::chrono::seconds(60);

bool AwaitTrue(const std::function<bool()> &done, Clock::duration limit = kDeadline) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string Slurp(const fs::path &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where a child's standard error goes: a file the test reads, or a pipe
// whose reader the test can end (as `Corvexwin 2>&1 | tee log` after `tee`
// ended).
enum class ErrorOutput { kFile, kPipe };

// A program started as a child process with `args`: its environment is this
// process's with `set` set and `unset` removed, and with the test's own
// settings: the user's settings files and CORVEX_* variables are none of its
// (no CORVEX_* variable of this process, no XDG_CONFIG_HOME; the shipped
// file of the build and no user file), so that a mistake in them adds no
// line to what the program says. Its output goes to files in a folder of its
// own, which is also its runtime folder (where Corvexwin keeps its
// single-copy lock) and its home.
class Program {
public:
    Program(const std::string &path, std::map<std::string, std::string> set, std::vector<std::string> unset = {},
            std::vector<std::string> args = {}, ErrorOutput errTo = ErrorOutput::kFile)
        : dir_(fs::temp_directory_path() / ("corvex-startup-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(next_++))),
          errTo_(errTo) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        // The test's own settings (what a case sets wins).
        std::map<std::string, std::string> own = {
            {"XDG_RUNTIME_DIR", dir_.string()},
            {"HOME", (dir_ / "home").string()},
            {"CORVEX_DESKTOP_DIR", (dir_ / "home").string()},
            {"CORVEX_SYSTEM_CONFIG", kShippedSettings},
            {"CORVEX_CONFIG", (dir_ / "none.conf").string()},
            // The forced end after a signal comes later than this test waits
            // for the end (kDeadline): a slow end on a loaded machine is
            // never cut short, and an end that never comes fails the wait.
            {"CORVEX_END_GRACE", "300"},
        };
        set.merge(own);
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool drop = set.count(name) > 0 || name.rfind("CORVEX_", 0) == 0 || name == "XDG_CONFIG_HOME";
            for (const auto &u : unset) drop = drop || u == name;
            if (!drop) env.push_back(entry);
        }
        for (const auto &u : unset) set.erase(u);
        for (const auto &[name, value] : set) env.push_back(name + "=" + value);
        std::vector<char *> envp;
        for (auto &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = (dir_ / "stdout").string(), err = (dir_ / "stderr").string();
        int errPipe[2] = {-1, -1};
        if (errTo == ErrorOutput::kPipe && ::pipe2(errPipe, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // The signals as a desktop's program gets them: caught where
            // the program catches them, never inherited as ignored (SIGPIPE
            // too, as a shell's pipeline leaves it).
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            ::sigaction(SIGTERM, &dfl, nullptr);
            ::sigaction(SIGINT, &dfl, nullptr);
            ::sigaction(SIGPIPE, &dfl, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            int in = ::open("/dev/null", O_RDONLY);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = errTo == ErrorOutput::kPipe ? errPipe[1] : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || o < 0 || e < 0) ::_exit(126);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            std::vector<char *> argv{const_cast<char *>(path.c_str())};
            for (auto &a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        if (errTo == ErrorOutput::kPipe) {
            ::close(errPipe[1]);
            errReader_ = errPipe[0];
        }
    }
    ~Program() {
        EndStderrReader();
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    pid_t Pid() const { return pid_; }
    const fs::path &Dir() const { return dir_; }
    std::string Stderr() const { return errTo_ == ErrorOutput::kPipe ? "(a pipe)" : Slurp(dir_ / "stderr"); }
    std::string Stdout() const { return Slurp(dir_ / "stdout"); }

    // With its stderr a pipe: ends the pipe's one reader, as `tee` ending
    // does; from then on the program's writes to stderr meet no reader.
    void EndStderrReader() {
        if (errReader_ < 0) return;
        ::close(errReader_);
        errReader_ = -1;
    }

    bool Ended() {
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    bool AwaitEnd() {
        return AwaitTrue([this] { return Ended(); });
    }
    int RawStatus() const { return status_; }
    std::string Describe() const {
        std::ostringstream s;
        if (WIFEXITED(status_))
            s << "exit " << WEXITSTATUS(status_);
        else if (WIFSIGNALED(status_))
            s << "signal " << WTERMSIG(status_);
        s << "; stderr: " << Stderr();
        return s.str();
    }

    // Whether the program has its handlers for SIGTERM and SIGINT in place
    // (a signal before that would take the default way).
    bool CatchesSignals() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigCgt:", 0) == 0) {
                unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                const unsigned long long want = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1));
                return (mask & want) == want;
            }
        return false;
    }

private:
    static inline int next_ = 0;
    fs::path dir_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    ErrorOutput errTo_ = ErrorOutput::kFile;
    int errReader_ = -1;  // the read end of the stderr pipe while it is open
};

// The X windows of a process that are on the screen (SDL marks its windows
// with _NET_WM_PID).
int IgnoreXError(::Display *, XErrorEvent *) { return 0; }  // a window that went away meanwhile

std::vector<::Window> ShownWindowsOf(pid_t pid, const char *display = nullptr) {
    std::vector<::Window> found;
    XSetErrorHandler(IgnoreXError);
    ::Display *x = XOpenDisplay(display);
    if (!x) return found;
    const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    ::Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success &&
                data && items == 1 && format == 32 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == pid) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable) found.push_back(children[i]);
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(x);
    return found;
}

// Has the X server paint the window over in magenta and tell its program it
// was exposed, right after what `first` sends it. The program handles its X
// events in order and paints an exposed window again through its surface,
// so once no magenta is left on the window it has handled what came first
// and presented since. False when the window went away or was never painted
// again.
bool PaintOverThenFence(::Window w, const char *display,
                        const std::function<void(::Display *, ::Window)> &first = {}) {
    XSetErrorHandler(IgnoreXError);
    ::Display *x = XOpenDisplay(display);
    if (!x) return false;
    bool fenced = false;
    XWindowAttributes a{};
    int left = 0, top = 0;
    ::Window child = 0;
    if (XGetWindowAttributes(x, w, &a) &&
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child)) {
        if (first) first(x, w);
        const unsigned long magenta = 0xff00ff;
        XSetWindowBackground(x, w, magenta);
        XClearArea(x, w, 0, 0, 0, 0, True);
        XSync(x, False);
        // The part on the screen (a window manager may place a window
        // partly off it).
        const int right = std::min(left + a.width, DisplayWidth(x, DefaultScreen(x)));
        const int bottom = std::min(top + a.height, DisplayHeight(x, DefaultScreen(x)));
        left = std::max(left, 0);
        top = std::max(top, 0);
        const int width = right - left, height = bottom - top;
        auto magentaLeft = [&] {
            if (width <= 0 || height <= 0) return false;
            XImage *image = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), AllPlanes, ZPixmap);
            if (!image) return true;
            int count = 0;
            for (int row = 0; row < height; ++row)
                for (int col = 0; col < width; ++col)
                    if ((XGetPixel(image, col, row) & 0xffffff) == magenta) ++count;
            XDestroyImage(image);
            return count > 0;
        };
        fenced = AwaitTrue([&] { return !magentaLeft(); });
    }
    XCloseDisplay(x);
    return fenced;
}

// Asks the window to close as a task bar or Alt+F4 does (WM_DELETE_WINDOW),
// then fences as above: true once the program has handled the close.
bool CloseLikeTheTaskBarThenFence(::Window w) {
    return PaintOverThenFence(w, nullptr, [](::Display *, ::Window window) { corvex::xtest::AskToClose(window); });
}

// Whether a lock file is free: nobody holds it.
bool LockFree(const fs::path &path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

std::vector<fs::path> LockFiles(const fs::path &dir) {
    std::vector<fs::path> locks;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".lock") locks.push_back(e.path());
    return locks;
}

struct Wizard {
    const char *name;
    std::string path;
    std::vector<std::string> args;
};
const Wizard kWizards[] = {{"Corvexwin", kCorvexwin, {}}, {"Corvexmac", kCorvexmac, {}}};
// The scripted walks, asked for a real window.
const Wizard kWalksInAWindow[] = {{"corvexwin-walk", CORVEXWIN_WALK, {"--window"}},
                                  {"corvexmac-walk", CORVEXMAC_WALK, {"--window"}}};
const int kSignals[] = {SIGTERM, SIGINT};

bool HaveX() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

// An X server of the test's own, on a display number it finds free (Xvfb
// -displayfd), that the test can end as a log-out ends the desktop's.
class XServer {
public:
    XServer() {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::dup(ready[1]);  // kept across exec: Xvfb writes its number there
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string number = std::to_string(fd);
            // -noreset: the test's own short connections (looking for the
            // window) must not reset the server while the program connects.
            ::execlp("Xvfb", "Xvfb", "-displayfd", number.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        const auto end = Clock::now() + kDeadline;
        while (Clock::now() < end) {
            pollfd wait{ready[0], POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(ready[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(ready[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XServer() { End(); }

    // ":N"; empty when the server did not start.
    const std::string &Name() const { return name_; }

    // Ends the server (SIGTERM, as a session's end does) and waits for it.
    void End() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// What a GL driver brings into a process: GLVND's vendor libraries
// (libGLX_mesa), Mesa's DRI drivers and libglapi, libGL and EGL. libGLX and
// libGLdispatch alone come with other libraries' links and load no driver.
std::set<std::string> GlDriverMaps(pid_t pid) {
    std::set<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::string file = fs::path(path).filename().string();
        if (path.find("/dri/") != std::string::npos || file.rfind("libGLX_", 0) == 0 ||
            file.rfind("libGL.so", 0) == 0 || file.rfind("libEGL", 0) == 0 || file.rfind("libglapi", 0) == 0)
            found.insert(path);
    }
    return found;
}

// Sends `sig` to the program `name` and awaits its end: the signal ended it
// by the program's own way out, with status 0, and not by the end forced
// after the signal where that way out never comes (which also gives status
// 0, but writes "<name>: still running <seconds> s after the signal;
// ended"). Every other line on its stderr must be one `allowed` lets be;
// without `allowed`, stderr must be empty.
void EndedByTheSignalOnItsOwn(Program &p, const std::string &name, int sig,
                              const std::function<bool(const std::string &)> &allowed = {}) {
    ASSERT_EQ(::kill(p.Pid(), sig), 0);
    ASSERT_TRUE(p.AwaitEnd()) << "still running after " << strsignal(sig);
    ASSERT_TRUE(WIFEXITED(p.RawStatus())) << p.Describe();
    EXPECT_EQ(WEXITSTATUS(p.RawStatus()), 0) << p.Describe();
    const std::string forcedStart = name + ": still running ", forcedEnd = " s after the signal; ended";
    std::istringstream lines(p.Stderr());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(forcedStart, 0) == 0 && line.size() > forcedEnd.size() &&
            line.compare(line.size() - forcedEnd.size(), forcedEnd.size(), forcedEnd) == 0)
            ADD_FAILURE() << "its own end never came after " << strsignal(sig)
                          << ", only the forced end stopped it: " << line;
        else
            EXPECT_TRUE(allowed && allowed(line)) << "on stderr: " << line;
    }
}

// Starts the wizard, sends the signal once it is up, and checks that it ended
// by itself as a normal end does: status 0, nothing on stderr, Corvexwin's
// single-copy lock left free.
void SignalEndsIt(const Wizard &wizard, int sig, bool window) {
    SCOPED_TRACE(std::string(wizard.name) + " " + strsignal(sig) + (window ? " in a window" : " headless"));
    std::map<std::string, std::string> env;
    if (!window) env["CORVEX_DISPLAY"] = "headless";
    Program p(wizard.path, env, window ? std::vector<std::string>{"CORVEX_DISPLAY"} : std::vector<std::string>{});
    ASSERT_TRUE(AwaitTrue([&] { return p.Ended() || p.CatchesSignals(); })) << "never caught the signals";
    ASSERT_FALSE(p.Ended()) << p.Describe();
    if (window) {
        ASSERT_TRUE(AwaitTrue([&] { return p.Ended() || !ShownWindowsOf(p.Pid()).empty(); })) << "no window";
        if (std::string(wizard.name) == "Corvexwin") {
            // Its close rules: the task bar's close leaves it open. The
            // frame's first X window can give way to a second one while it
            // starts: the close goes to whichever is shown until one of
            // them stays through the fence.
            bool stayed = false;
            while (!stayed && !p.Ended()) {
                std::vector<::Window> shown;
                ASSERT_TRUE(AwaitTrue([&] {
                    shown = ShownWindowsOf(p.Pid());
                    return p.Ended() || !shown.empty();
                })) << "closed by the task bar";
                if (p.Ended()) break;
                stayed = CloseLikeTheTaskBarThenFence(shown[0]) && ShownWindowsOf(p.Pid()) == shown;
            }
            ASSERT_FALSE(p.Ended()) << "closed by the task bar: " << p.Describe();
        }
    }
    ASSERT_FALSE(p.Ended()) << p.Describe();
    ASSERT_NO_FATAL_FAILURE(EndedByTheSignalOnItsOwn(p, wizard.name, sig));
    if (std::string(wizard.name) == "Corvexwin") {
        auto locks = LockFiles(p.Dir());
        ASSERT_EQ(locks.size(), 1u) << "the single-copy lock";
        EXPECT_TRUE(LockFree(locks[0]));
    }
}

// The X windows of a process anywhere in the tree below `w` and `w` itself
// (under a window manager they sit in its frames); `shownOnly`: those on
// the screen only.
void ClientsBelow(::Display *x, ::Window w, Atom pidAtom, pid_t pid, bool shownOnly, std::vector<::Window> &found) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == pid) {
        XWindowAttributes a{};
        if (!shownOnly || (XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable)) found.push_back(w);
    }
    if (data) XFree(data);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, w, &root, &parent, &children, &count))
        for (unsigned i = 0; i < count; ++i) ClientsBelow(x, children[i], pidAtom, pid, shownOnly, found);
    if (children) XFree(children);
}
std::vector<::Window> ShownClientsOf(pid_t pid) {
    std::vector<::Window> found;
    XSetErrorHandler(IgnoreXError);
    ::Display *x = XOpenDisplay(nullptr);
    if (!x) return found;
    ClientsBelow(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WM_PID", False), pid, true, found);
    XCloseDisplay(x);
    return found;
}

// SIGTERM ends the wizard by itself with status 0; its stderr says at most
// that an X request about a window that has gone was let be.
void EndsOnTermAfterItsWindowWent(Program &p, const Wizard &wizard) {
    EndedByTheSignalOnItsOwn(p, wizard.name, SIGTERM, [](const std::string &line) {
        return line.find("about a window that has gone failed") != std::string::npos;
    });
}

} // namespace

// Under a window manager, another X client destroys the wizard's shown
// window (any client may). The wizard goes on: the window comes back and
// is painted, and SIGTERM still ends the wizard by itself (not by the end
// forced after the signal) with status 0. Its stderr says at most that an X
// request about a window that has gone was let be.
TEST(WizardWindowGone, AWindowAnotherClientDestroysComesBackAndTheWizardStillEndsOnTerm) {
    if (!HaveX()) GTEST_SKIP() << "needs an X server (xvfb-run)";
    corvex::xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << wm.Log();
    for (const Wizard &wizard : kWizards) {
        SCOPED_TRACE(wizard.name);
        Program p(wizard.path, {}, {"CORVEX_DISPLAY"});
        ASSERT_TRUE(AwaitTrue([&] { return p.Ended() || p.CatchesSignals(); })) << "never caught the signals";
        // Shown, and painted through its surface (the frame's first X
        // window can give way to a second one while it starts).
        ::Window shown = 0;
        ASSERT_TRUE(AwaitTrue([&] {
            const auto windows = ShownClientsOf(p.Pid());
            shown = windows.empty() ? 0 : windows.front();
            return p.Ended() || (shown && PaintOverThenFence(shown, nullptr) && ShownClientsOf(p.Pid()) == windows);
        })) << "no window";
        ASSERT_FALSE(p.Ended()) << p.Describe();

        ::Display *other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XDestroyWindow(other, shown);
        XCloseDisplay(other);
        ::Window again = 0;
        EXPECT_TRUE(AwaitTrue([&] {
            const auto windows = ShownClientsOf(p.Pid());
            again = windows.empty() || windows.front() == shown ? 0 : windows.front();
            return p.Ended() || (again && PaintOverThenFence(again, nullptr));
        })) << "the window did not come back";
        ASSERT_FALSE(p.Ended()) << "ended when its window was destroyed: " << p.Describe();

        EndsOnTermAfterItsWindowWent(p, wizard);
    }
}

// Another X client that destroys each X window of a process as soon as it
// is shown, `times` times in all, then lets its windows be: without a
// manager on the window's MapNotify; under a manager as soon as the manager
// has taken the window into its frame, before it maps it, and as soon as the
// frame maps. Made before the program starts, so that it sees the first
// window too; Start tells it the program.
class DestroyEachShownWindow {
public:
    explicit DestroyEachShownWindow(int times) : times_(times), left_(times) {
        x_ = XOpenDisplay(nullptr);
        if (!x_) return;
        XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
        XSync(x_, False);
    }
    void Start(pid_t pid) {
        pid_ = pid;
        if (x_) thread_ = std::thread([this] { Run(); });
    }
    ~DestroyEachShownWindow() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (x_) XCloseDisplay(x_);
    }
    bool Ok() const { return x_ != nullptr; }
    bool Done() const { return left_ == 0; }
    int Destroyed() const { return times_ - left_; }

private:
    void Run() {
        XSetErrorHandler(IgnoreXError);
        const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", False);
        while (!stop_ && left_ > 0) {
            if (!XPending(x_)) {
                pollfd wait{ConnectionNumber(x_), POLLIN, 0};
                ::poll(&wait, 1, 50);  // looks at stop_ again
                continue;
            }
            XEvent e;
            XNextEvent(x_, &e);
            ::Window shown = 0;
            if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(x_))
                shown = e.xmap.window;  // a top-level window, or a manager's frame
            else if (e.type == ReparentNotify && e.xreparent.parent != DefaultRootWindow(x_))
                shown = e.xreparent.window;  // taken into a frame, about to be mapped
            if (!shown) continue;
            std::vector<::Window> ours;
            ClientsBelow(x_, shown, pidAtom, pid_, false, ours);
            for (::Window w : ours)
                if (left_ > 0) {
                    XDestroyWindow(x_, w);
                    --left_;
                }
            XSync(x_, False);
        }
    }
    pid_t pid_ = 0;
    const int times_;
    std::atomic<int> left_;
    std::atomic<bool> stop_{false};
    ::Display *x_ = nullptr;
    std::thread thread_;
};

// Another X client destroys the wizard's window as soon as it is shown, and
// again each time it comes back, from the first window on, without a window
// manager and under one. The wizard lives through it: once the destroyer
// stops, its window is shown and painted, and SIGTERM ends it by itself
// with status 0 (whatever the wizard was doing), as in the case above.
TEST(WizardWindowGone, AWindowDestroyedAsSoonAsItIsShownComesBackAndTheWizardEndsOnTerm) {
    if (!HaveX()) GTEST_SKIP() << "needs an X server (xvfb-run)";
    for (const bool managed : {false, true}) {
        std::unique_ptr<corvex::xtest::WindowManager> wm;
        if (managed) {
            wm = std::make_unique<corvex::xtest::WindowManager>();
            ASSERT_TRUE(wm->Ok()) << wm->Log();
        }
        for (const Wizard &wizard : kWizards) {
            SCOPED_TRACE(std::string(wizard.name) + (managed ? " under openbox" : " without a window manager"));
            DestroyEachShownWindow destroyer(10);
            ASSERT_TRUE(destroyer.Ok());
            Program p(wizard.path, {}, {"CORVEX_DISPLAY"});
            destroyer.Start(p.Pid());
            const bool cameBack = AwaitTrue([&] { return p.Ended() || destroyer.Done(); });
            EXPECT_TRUE(cameBack) << "the window came back no more after " << destroyer.Destroyed()
                                  << " destructions";
            ASSERT_FALSE(p.Ended()) << "ended when its window was destroyed: " << p.Describe();
            ::Window shown = 0;
            if (cameBack) {
                EXPECT_TRUE(AwaitTrue([&] {
                    const auto windows = ShownClientsOf(p.Pid());
                    shown = windows.empty() ? 0 : windows.front();
                    return p.Ended() || (shown && PaintOverThenFence(shown, nullptr));
                })) << "the window did not come back";
                ASSERT_FALSE(p.Ended()) << "ended when its window was destroyed: " << p.Describe();
            }
            ASSERT_TRUE(p.CatchesSignals());
            EndsOnTermAfterItsWindowWent(p, wizard);
        }
    }
}

TEST(WizardSignals, EndTheWizardHeadless) {
    for (const Wizard &w : kWizards)
        for (int sig : kSignals) SignalEndsIt(w, sig, false);
}

TEST(WizardSignals, EndTheWizardInARealWindow) {
    if (!HaveX()) GTEST_SKIP() << "needs an X server (xvfb-run)";
    for (const Wizard &w : kWizards)
        for (int sig : kSignals) SignalEndsIt(w, sig, true);
}

// Where no window can open, one line on stderr says what is missing and the
// status is not 0, for the wizards and for the walks asked for a window;
// headless runs wherever it is asked for.
TEST(WizardDisplay, NoWindowSaysWhatIsMissingAndEnds) {
    struct Case {
        const char *what;
        std::map<std::string, std::string> set;
        std::vector<std::string> unset;
        const char *says;  // a part of the line
        bool walksToo;     // a walk's --window does not look at CORVEX_DISPLAY
    };
    const Case cases[] = {
        {"unreachable X server", {{"DISPLAY", ":99999"}}, {"CORVEX_DISPLAY"}, "\":99999\"", true},
        {"no display at all", {}, {"DISPLAY", "WAYLAND_DISPLAY", "CORVEX_DISPLAY"}, "DISPLAY is not set", true},
        {"Wayland only", {{"WAYLAND_DISPLAY", "wayland-0"}}, {"DISPLAY", "CORVEX_DISPLAY"}, "XWayland", true},
        {"unknown display mode", {{"CORVEX_DISPLAY", "wayland"}}, {}, "CORVEX_DISPLAY=wayland", false},
    };
    std::vector<std::pair<Wizard, bool>> programs;  // the program, whether it is a walk
    for (const Wizard &w : kWizards) programs.emplace_back(w, false);
    for (const Wizard &w : kWalksInAWindow) programs.emplace_back(w, true);
    for (const auto &[w, walk] : programs)
        for (const Case &c : cases) {
            if (walk && !c.walksToo) continue;
            SCOPED_TRACE(std::string(w.name) + ": " + c.what);
            Program p(w.path, c.set, c.unset, w.args);
            ASSERT_TRUE(p.AwaitEnd()) << "runs without a window";
            ASSERT_TRUE(WIFEXITED(p.RawStatus())) << p.Describe();
            EXPECT_NE(WEXITSTATUS(p.RawStatus()), 0);
            const std::string err = p.Stderr();
            EXPECT_EQ(err.rfind(std::string(w.name) + ": ", 0), 0u) << err;
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
            ASSERT_FALSE(err.empty());
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
            EXPECT_TRUE(LockFiles(p.Dir()).empty()) << "started before it knew it had no window";
        }
}

namespace {

// The wizards and the walks in a window.
std::vector<Wizard> ProgramsInAWindow() {
    std::vector<Wizard> programs(std::begin(kWizards), std::end(kWizards));
    programs.insert(programs.end(), std::begin(kWalksInAWindow), std::end(kWalksInAWindow));
    return programs;
}

// Starts the program in a real window on an X server of the test's own,
// waits until the window is shown and presented through its surface since
// (no GL driver loaded meanwhile), then ends the server as a log-out does:
// the program ends by itself with status 1 (not killed by a signal), its
// locks free. With its stderr a file, that holds one line naming the program
// and the display; with its stderr a pipe, the pipe's reader ends before the
// server does, so the line meets no reader.
void EndedWithItsXServer(const Wizard &w, ErrorOutput errTo) {
    SCOPED_TRACE(std::string(w.name) + (errTo == ErrorOutput::kPipe ? ", stderr a pipe without reader" : ""));
    XServer server;
    ASSERT_FALSE(server.Name().empty()) << "Xvfb did not start";
    Program p(w.path, {{"DISPLAY", server.Name()}}, {"CORVEX_DISPLAY"}, w.args, errTo);
    // Shown and presented through its surface since.
    ASSERT_TRUE(AwaitTrue([&] {
        if (p.Ended()) return true;
        const auto shown = ShownWindowsOf(p.Pid(), server.Name().c_str());
        return !shown.empty() && PaintOverThenFence(shown[0], server.Name().c_str());
    })) << "no window painted";
    ASSERT_FALSE(p.Ended()) << p.Describe() << "; stdout: " << p.Stdout();
    const std::set<std::string> gl = GlDriverMaps(p.Pid());
    std::string loaded;
    for (const auto &file : gl) loaded += " " + file;
    EXPECT_TRUE(gl.empty()) << "a GL driver is loaded:" << loaded;

    p.EndStderrReader();  // `tee` has ended (nothing with stderr a file)
    server.End();
    ASSERT_TRUE(p.AwaitEnd()) << "still running after its X server ended";
    ASSERT_TRUE(WIFEXITED(p.RawStatus())) << p.Describe();
    EXPECT_EQ(WEXITSTATUS(p.RawStatus()), 1) << p.Describe();
    if (errTo == ErrorOutput::kFile) {
        const std::string err = p.Stderr();
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_EQ(err.rfind(std::string(w.name) + ": ", 0), 0u) << err;
        EXPECT_NE(err.find("\"" + server.Name() + "\""), std::string::npos) << "names the display: " << err;
    }
    const auto locks = LockFiles(p.Dir());
    if (std::string(w.name) == "Corvexwin") {
        EXPECT_EQ(locks.size(), 1u) << "the single-copy lock";
    }
    for (const auto &lock : locks) EXPECT_TRUE(LockFree(lock)) << lock;
}

} // namespace

// A real window on an X server of the test's own: drawn (presented since it
// was shown) without a GL driver; when the server ends (what a log-out does), the program writes
// one line naming itself and the display and ends by itself with status 1,
// its single-copy lock free. The wizards and the walks in a window alike.
TEST(WizardWindow, DrawnWithoutGlAndEndedWithItsXServer) {
    for (const Wizard &w : ProgramsInAWindow()) EndedWithItsXServer(w, ErrorOutput::kFile);
}

// The same with the program's stderr a pipe whose reader has gone (started
// as `Corvexwin 2>&1 | tee log`, and `tee` ended before the X server did):
// the line on the lost connection meets no reader, and the program still
// ends with status 1, not killed by SIGPIPE.
TEST(WizardWindow, EndedWithItsXServerWhenItsStderrReaderHasGone) {
    for (const Wizard &w : ProgramsInAWindow()) EndedWithItsXServer(w, ErrorOutput::kPipe);
}

// CORVEX_DISPLAY=headless runs the wizard even where DISPLAY names a server
// that cannot be reached: it starts, and SIGTERM ends it by itself with
// status 0 and nothing on stderr.
TEST(WizardDisplay, HeadlessWhereAskedForEvenWithAnUnreachableServer) {
    for (const Wizard &w : kWizards) {
        SCOPED_TRACE(w.name);
        Program p(w.path, {{"DISPLAY", ":99999"}, {"CORVEX_DISPLAY", "headless"}});
        ASSERT_TRUE(AwaitTrue([&] { return p.Ended() || p.CatchesSignals(); }));
        ASSERT_FALSE(p.Ended()) << p.Describe();
        EndedByTheSignalOnItsOwn(p, w.name, SIGTERM);
    }
}

// Corvexmac needs its bundle's main nib: without it, it says so and ends,
// whether it runs from a bundle that lacks the nib or as the bare program
// outside any bundle.
TEST(WizardBundle, CorvexmacWithoutItsMainNibSaysSoAndEnds) {
    const fs::path empty = fs::temp_directory_path() / ("corvex-startup-" + std::to_string(::getpid()) + ".app");
    fs::create_directories(empty / "Contents/Resources");
    struct Case {
        const char *what;
        std::string program;
        std::map<std::string, std::string> set;
        std::string says;  // what was looked for, and where
    };
    const std::string bare = CORVEXMAC_BARE_PROGRAM;
    const Case cases[] = {
        {"a bundle without the nib", kCorvexmac, {{"CORVEX_BUNDLE", empty.string()}},
         "The main nib could not be loaded: MainMenu.nib: no such nib in " + (empty / "Contents/Resources").string() +
             "\n"},
        {"the bare program", bare, {},
         "The main nib could not be loaded: MainMenu.nib: no such nib in " + fs::path(bare).parent_path().string() +
             " (the program is in no .app bundle)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto set = c.set;
        set["CORVEX_DISPLAY"] = "headless";
        Program p(c.program, set, c.set.count("CORVEX_BUNDLE") ? std::vector<std::string>{}
                                                               : std::vector<std::string>{"CORVEX_BUNDLE"});
        ASSERT_TRUE(p.AwaitEnd()) << "hangs without its nib";
        ASSERT_TRUE(WIFEXITED(p.RawStatus())) << p.Describe();
        EXPECT_NE(WEXITSTATUS(p.RawStatus()), 0);
        EXPECT_NE(p.Stderr().find(c.says), std::string::npos) << p.Describe();
    }
    fs::remove_all(empty);
}
