#include "platform/display/tests/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>

extern char **environ;

namespace corvex::xtest {

namespace {

// One short connection per question: the manager's state is read as the
// server has it now, and no event of ours lingers.
class Conn {
public:
    explicit Conn(const std::string &name) : dpy_(XOpenDisplay(name.empty() ? nullptr : name.c_str())) {}
    ~Conn() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    Display *operator*() const { return dpy_; }
    explicit operator bool() const { return dpy_ != nullptr; }

private:
    Display *dpy_;
};

int Ignore(Display *, XErrorEvent *) { return 0; }

std::vector<unsigned long> WindowList(Display *dpy, Window w, const char *property) {
    std::vector<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    auto previous = XSetErrorHandler(Ignore);
    const Atom atom = XInternAtom(dpy, property, False);
    if (XGetWindowProperty(dpy, w, atom, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        auto *v = reinterpret_cast<unsigned long *>(data);  // format 32 comes as longs
        out.assign(v, v + count);
    }
    if (data) XFree(data);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return out;
}

std::string Title(Display *dpy, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string out;
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char *>(data), count);
    if (data) XFree(data);
    if (!out.empty()) return out;
    char *name = nullptr;
    if (XFetchName(dpy, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
}

} // namespace

WindowManager::WindowManager(const char *display) {
    const char *env = display ? display : std::getenv("DISPLAY");
    name_ = env ? env : "";
    if (name_.empty()) return;
    char dir[] = "/tmp/corvex-wm-XXXXXX";
    if (!mkdtemp(dir)) return;
    configDir_ = dir;
    logPath_ = configDir_ + "/openbox.log";
    // openbox's own defaults (rc.xml from /etc/xdg), no session manager;
    // its output goes to a file the failure messages can show.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    std::vector<std::string> envs;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) envs.emplace_back(*e);
    envs.push_back("DISPLAY=" + name_);
    envs.push_back("XDG_CONFIG_HOME=" + configDir_);  // no user configuration of this machine
    std::vector<char *> envp;
    for (auto &e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    char arg0[] = "openbox", arg1[] = "--sm-disable";
    char *argv[] = {arg0, arg1, nullptr};
    if (posix_spawnp(&pid_, "openbox", &files, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    if (pid_ < 0) return;
    // The limit only ends a hang: it covers starting a process on a busy
    // machine and the manager's first window framed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Ended()) return;
        if (Running(name_.c_str()) && Manages(deadline)) {
            running_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool WindowManager::Ended() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ < 0;
}

// Whether the manager takes a new window now: it names its check window
// before it has finished starting, and a map request that reaches it then
// may be dropped. A probe window is mapped and must come back framed
// (reparented); while it does not, its map is asked for again every 250 ms.
// It is waited for until the deadline or the manager's end, never dropped
// for a new probe: a busy machine may take long over the first frame.
bool WindowManager::Manages(std::chrono::steady_clock::time_point deadline) {
    Conn c(name_);
    if (!c) return false;
    Display *dpy = *c;
    const Window root = DefaultRootWindow(dpy);
    const Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 8, 8, 0, 0, 0);
    bool framed = false;
    auto ask = std::chrono::steady_clock::now();
    for (;;) {
        if (std::chrono::steady_clock::now() >= ask) {
            XMapWindow(dpy, probe);  // none while it is mapped or managed already
            XSync(dpy, False);
            ask = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        }
        Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy, probe, &r, &parent, &children, &count)) framed = parent != root;
        if (children) XFree(children);
        if (framed || Ended() || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    return framed;
}

WindowManager::~WindowManager() {
    if (pid_ > 0) {
        // A stopped manager (a test that failed between Pause(true) and
        // Pause(false)) holds SIGTERM pending until it goes on.
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!configDir_.empty()) {
        std::remove(logPath_.c_str());
        rmdir(configDir_.c_str());
    }
}

std::string WindowManager::Log() const {
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WindowManager::Running(const char *display) {
    Conn c(display ? display : "");
    if (!c) return false;
    auto check = WindowList(*c, DefaultRootWindow(*c), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty() || !check[0]) return false;
    auto self = WindowList(*c, check[0], "_NET_SUPPORTING_WM_CHECK");
    return !self.empty() && self[0] == check[0];
}

std::vector<unsigned long> WindowManager::Stacking() const {
    Conn c(name_);
    if (!c) return {};
    return WindowList(*c, DefaultRootWindow(*c), "_NET_CLIENT_LIST_STACKING");
}

unsigned long WindowManager::Active() const {
    Conn c(name_);
    if (!c) return 0;
    auto a = WindowList(*c, DefaultRootWindow(*c), "_NET_ACTIVE_WINDOW");
    return a.empty() ? 0 : a[0];
}

unsigned long WindowManager::ClientNamed(const std::string &title) const {
    Conn c(name_);
    if (!c) return 0;
    auto list = WindowList(*c, DefaultRootWindow(*c), "_NET_CLIENT_LIST_STACKING");
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (Title(*c, *it) == title) return *it;
    return 0;
}

bool WindowManager::ContentOrigin(unsigned long client, int &x, int &y) const {
    Conn c(name_);
    if (!c) return false;
    auto previous = XSetErrorHandler(Ignore);
    Window child = 0;
    bool ok = XTranslateCoordinates(*c, client, DefaultRootWindow(*c), 0, 0, &x, &y, &child);
    XSync(*c, False);
    XSetErrorHandler(previous);
    return ok;
}

bool WindowManager::Frame(unsigned long client, int &x, int &y, int &width, int &height) const {
    Conn c(name_);
    if (!c) return false;
    auto previous = XSetErrorHandler(Ignore);
    Window w = client, root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool ok = false;
    // The frame is the client's ancestor that is a child of the root.
    while (XQueryTree(*c, w, &root, &parent, &children, &count)) {
        if (children) XFree(children);
        children = nullptr;
        if (parent == root) {
            XWindowAttributes a{};
            ok = w != client && XGetWindowAttributes(*c, w, &a);
            if (ok) {
                x = a.x;
                y = a.y;
                width = a.width + 2 * a.border_width;
                height = a.height + 2 * a.border_width;
            }
            break;
        }
        w = parent;
    }
    XSync(*c, False);
    XSetErrorHandler(previous);
    return ok;
}

bool WindowManager::Modal(unsigned long client) const {
    Conn c(name_);
    if (!c) return false;
    const Atom modal = XInternAtom(*c, "_NET_WM_STATE_MODAL", False);
    for (unsigned long a : WindowList(*c, client, "_NET_WM_STATE"))
        if (a == modal) return true;
    return false;
}

unsigned long WindowManager::TransientFor(unsigned long client) const {
    Conn c(name_);
    if (!c) return 0;
    Window owner = 0;
    auto previous = XSetErrorHandler(Ignore);
    if (!XGetTransientForHint(*c, client, &owner)) owner = 0;
    XSync(*c, False);
    XSetErrorHandler(previous);
    return owner;
}

namespace {

// A request to the manager about a client, as a pager sends it.
void AskManager(const std::string &name, unsigned long client, const char *type, std::initializer_list<long> data) {
    Conn c(name);
    if (!c) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = client;
    e.xclient.message_type = XInternAtom(*c, type, False);
    e.xclient.format = 32;
    int i = 0;
    for (long v : data) e.xclient.data.l[i++] = v;
    XSendEvent(*c, DefaultRootWindow(*c), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(*c, False);
}

} // namespace

void WindowManager::Activate(unsigned long client) const {
    AskManager(name_, client, "_NET_ACTIVE_WINDOW", {2 /* a pager: the person asked */, CurrentTime});
}

void WindowManager::Destroy(unsigned long client) const {
    Conn c(name_);
    if (!c) return;
    XDestroyWindow(*c, client);
    XSync(*c, False);
}

bool WindowManager::Fence() const {
    Conn c(name_);
    if (!c) return false;
    // The manager's answer is a property change on the probe, which this
    // connection hears of.
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    const ::Window probe = XCreateWindow(*c, DefaultRootWindow(*c), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                         CopyFromParent, CWEventMask, &a);
    const Atom extents = XInternAtom(*c, "_NET_FRAME_EXTENTS", False);
    XSync(*c, False);
    AskManager(name_, probe, "_NET_REQUEST_FRAME_EXTENTS", {});
    bool answered = false;
    // The limit only ends a hang (a manager that never answers).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered) {
        while (!answered && XPending(*c)) {
            XEvent e;
            XNextEvent(*c, &e);
            answered = e.type == PropertyNotify && e.xproperty.window == probe && e.xproperty.atom == extents;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (answered || left <= 0) break;
        pollfd fd{ConnectionNumber(*c), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
    XDestroyWindow(*c, probe);
    XSync(*c, False);
    return answered;
}

void AskToClose(unsigned long client) {
    Conn c("");
    if (!c) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = client;
    e.xclient.message_type = XInternAtom(*c, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(*c, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(*c, client, False, NoEventMask, &e);
    XSync(*c, False);
}

void WindowManager::Pause(bool paused) const {
    if (pid_ > 0) kill(pid_, paused ? SIGSTOP : SIGCONT);
}

void WindowManager::Move(unsigned long client, int x, int y) const {
    // x and y, from a pager
    AskManager(name_, client, "_NET_MOVERESIZE_WINDOW", {StaticGravity | (1L << 8) | (1L << 9) | (2L << 12), x, y});
}

} // namespace corvex::xtest
