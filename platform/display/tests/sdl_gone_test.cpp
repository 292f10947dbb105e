// The SDL display when a window's X window goes from under it, on a
// virtual X server, with and without a window manager: an X error about a
// window that has gone never ends the program; a shown window that another
// client destroyed comes back; the loop's wake-ups never aim at a window
// that is being destroyed; an X error that does end the process ends it,
// without waiting on the server for a window that has gone. Where the
// manager activates a window for the display, the request carries the time
// of the person's latest input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/tests/shown_window.h"
#include "platform/display/tests/window_manager.h"
#include "platform/display/tests/xtest_keyboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#undef FocusIn
#undef FocusOut

using namespace corvex;
using Clock = std::chrono::steady_clock;

namespace {

// Another X client: the test's own connection.
class Client {
public:
    Client() : x_(XOpenDisplay(nullptr)) {}
    ~Client() {
        if (x_) XCloseDisplay(x_);
    }
    ::Display *operator*() const { return x_; }

    // The window titled `title` anywhere in the tree (under a manager the
    // client window sits in its frame); 0: none.
    ::Window Named(const std::string &title) const { return Find(DefaultRootWindow(x_), title); }
    bool Viewable(::Window w) const {
        XWindowAttributes a{};
        auto previous = XSetErrorHandler([](::Display *, XErrorEvent *) { return 0; });
        const bool ok = XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable;
        XSync(x_, False);
        XSetErrorHandler(previous);
        return ok;
    }
    void Destroy(::Window w) const {
        XDestroyWindow(x_, w);
        XSync(x_, False);
    }

private:
    ::Window Find(::Window w, const std::string &title) const {
        char *name = nullptr;
        if (XFetchName(x_, w, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match) return w;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(x_, w, &root, &parent, &children, &count)) {
            for (unsigned i = count; i-- > 0 && !found;) found = Find(children[i], title);
            if (children) XFree(children);
        }
        return found;
    }

    ::Display *x_;
};

class SdlGoneWindows : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
        if (GetParam()) {
            wm_ = std::make_unique<xtest::WindowManager>();
            ASSERT_TRUE(wm_->Ok()) << wm_->Log();
        }
        display_ = display::Display::Make("sdl");
        ASSERT_EQ(display_->Name(), "sdl");
    }
    void TearDown() override {
        display_.reset();
        wm_.reset();
    }

    // Pumps the display's events until `done` holds or 20 s pass; `seen`
    // gets every event.
    template <class Pred>
    bool Await(Pred done, std::vector<display::Event> *seen = nullptr) {
        for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
            if (done()) return true;
            display::Event e;
            if (display_->WaitEvent(e, 50) && seen) seen->push_back(e);
        }
        return done();
    }
    std::unique_ptr<display::Window> Make(const std::string &title, int x, int y, display::WindowKind kind,
                                          display::WindowId owner = 0, bool modal = false) {
        return display::testing::ShowWindow(*display_, title, x, y, kind, owner, modal);
    }

    std::unique_ptr<xtest::WindowManager> wm_;
    std::unique_ptr<display::Display> display_;
};

// Another client destroys a shown modal box (any client may). The program
// goes on, and the box comes back: a new X window, shown, still its owner's,
// and the program is told to paint it. Then everything the program does
// with it works, down to its end.
TEST_P(SdlGoneWindows, AShownBoxThatAnotherClientDestroysComesBack) {
    Client other;
    ASSERT_NE(*other, nullptr);
    auto owner = Make("gone-owner", 100, 100, display::WindowKind::Normal);
    auto box = Make("gone-box", 160, 160, display::WindowKind::Dialog, owner->Id(), true);
    ::Window first = 0, ownerX = 0;
    ASSERT_TRUE(Await([&] {
        first = other.Named("gone-box");
        ownerX = other.Named("gone-owner");
        return first && ownerX && other.Viewable(first);
    }));

    other.Destroy(first);
    std::vector<display::Event> seen;
    ::Window again = 0;
    ASSERT_TRUE(Await(
        [&] {
            again = other.Named("gone-box");
            return again && again != first && other.Viewable(again);
        },
        &seen))
        << "the destroyed box never came back";
    EXPECT_TRUE(Await([&] {
        for (const auto &e : seen)
            if (e.type == display::EventType::Exposed && e.window == box->Id()) return true;
        return false;
    }, &seen)) << "the program was not told to paint the box again";
    if (wm_) {
        EXPECT_TRUE(Await([&] { return wm_->Modal(again) && wm_->TransientFor(again) == ownerX; }))
            << "the box came back without its owner or its modal state";
    }

    // What the program does next with the box, its owner and new windows.
    gfx::Surface pixels(240, 140);
    box->Present(pixels, {});
    box->Raise();
    owner->Raise();
    box->Show(false);
    ASSERT_TRUE(Await([&] { return !other.Viewable(again); }));
    box->Show(true);
    ASSERT_TRUE(Await([&] { return other.Viewable(again); }));
    box.reset();
    auto next = Make("gone-next", 200, 200, display::WindowKind::Dialog, owner->Id(), true);
    EXPECT_TRUE(Await([&] {
        const ::Window w = other.Named("gone-next");
        return w && other.Viewable(w);
    }));

    // A hidden window destroyed by another client is made anew when shown.
    next->Show(false);
    ::Window hidden = other.Named("gone-next");
    ASSERT_TRUE(Await([&] { return !other.Viewable(hidden); }));
    other.Destroy(hidden);
    next->Show(true);
    EXPECT_TRUE(Await([&] {
        const ::Window w = other.Named("gone-next");
        return w && w != hidden && other.Viewable(w);
    })) << "the hidden window destroyed by another client did not show again";
}

// Boxes shown and destroyed one after another while other threads wake the
// loop as fast as they can: a wake-up must never be sent to a box that is
// going (an X error that used to end the program).
TEST_P(SdlGoneWindows, BoxesComeAndGoWhileOtherThreadsWakeTheLoop) {
    auto owner = Make("wake-owner", 100, 100, display::WindowKind::Normal);
    std::atomic<bool> stop{false};
    std::vector<std::thread> wakers;
    for (int i = 0; i < 3; ++i)
        wakers.emplace_back([&] {
            while (!stop) {
                display_->Wake();
                std::this_thread::yield();
            }
        });
    const int rounds = GetParam() ? 60 : 300;
    for (int round = 0; round < rounds; ++round) {
        auto box = Make("wake-box", 160 + round % 40, 160, display::WindowKind::Dialog, owner->Id(), true);
        // The loop waits (and is woken) while the box is its newest window.
        display::Event e;
        for (int i = 0; i < 3; ++i) display_->WaitEvent(e, 2);
        box->Raise();
        box.reset();
        display_->WaitEvent(e, 1);
    }
    stop = true;
    for (auto &t : wakers) t.join();
    // Still running, and its windows still work.
    auto last = Make("wake-last", 200, 200, display::WindowKind::Normal);
    Client other;
    EXPECT_TRUE(Await([&] {
        const ::Window w = other.Named("wake-last");
        return w && other.Viewable(w);
    }));
}

// The request to activate a window that the display sends the manager (a
// modal box brought back above its owner after a click on the owner)
// carries the X server time of that click, not 0.
class SdlActivation : public SdlGoneWindows {};

TEST_P(SdlActivation, CarriesTheTimeOfTheLatestInput) {
    xtest::Keyboard kb;
    ASSERT_TRUE(kb.Ok());
    Client watcher;
    // Activation requests go to the root with the substructure masks: a
    // client that selects one of them sees them too.
    XSelectInput(*watcher, DefaultRootWindow(*watcher), SubstructureNotifyMask | PropertyChangeMask);
    const Atom active = XInternAtom(*watcher, "_NET_ACTIVE_WINDOW", False);
    auto owner = Make("time-owner", 100, 100, display::WindowKind::Normal);
    ASSERT_TRUE(Await([&] { return wm_->ClientNamed("time-owner") != 0; }));
    auto box = Make("time-box", 400, 400, display::WindowKind::Dialog, owner->Id(), true);
    unsigned long boxX = 0;
    ASSERT_TRUE(Await([&] { return (boxX = wm_->ClientNamed("time-box")) != 0 && wm_->Active() == boxX; }));
    XSync(*watcher, False);
    while (XPending(*watcher)) {
        XEvent drop;
        XNextEvent(*watcher, &drop);
    }

    // The server's time just before the click: a property changed on a
    // window of the watcher's reports it.
    const ::Window probe = XCreateSimpleWindow(*watcher, DefaultRootWindow(*watcher), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(*watcher, probe, PropertyChangeMask);
    XChangeProperty(*watcher, probe, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>("t"), 1);
    XSync(*watcher, False);
    ::Time before = 0;
    for (XEvent e; !before;) {
        XNextEvent(*watcher, &e);
        if (e.type == PropertyNotify && e.xproperty.window == probe) before = e.xproperty.time;
    }

    // A click on the owner, beside the box.
    int ox = 0, oy = 0;
    ASSERT_TRUE(wm_->ContentOrigin(wm_->ClientNamed("time-owner"), ox, oy));
    kb.Click(ox + 20, oy + 20);
    ::Time sent = 0;
    ASSERT_TRUE(Await([&] {
        while (XPending(*watcher)) {
            XEvent e;
            XNextEvent(*watcher, &e);
            if (e.type == ClientMessage && e.xclient.message_type == active && e.xclient.window == boxX &&
                e.xclient.data.l[0] == 1)
                sent = static_cast<::Time>(e.xclient.data.l[1]);
        }
        return sent != 0;
    })) << "no activation request for the box carried a time (0 is what a manager calls buggy)";
    EXPECT_GE(sent, before) << "the activation carried a time older than the click";
    XDestroyWindow(*watcher, probe);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAManager, SdlGoneWindows, ::testing::Values(false, true),
                         [](const auto &p) { return p.param ? "Openbox" : "NoManager"; });
// Without a manager nothing is asked to activate a window.
INSTANTIATE_TEST_SUITE_P(UnderAManager, SdlActivation, ::testing::Values(true),
                         [](const auto &) { return "Openbox"; });

// How a program ends while its shown window was destroyed by another client
// a moment before, unheard of yet: it ends, at once, with its own status,
// never waiting on the X server for that window's unmap. By an X error of
// another kind, Xlib's handler ends it (its message, status 1) and the
// exit leaves the server alone; by its own end, its window and display are
// let go of as usual (status 0).
TEST(SdlXErrors, TheProcessEndsWhileAWindowHasJustGone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    struct Case {
        const char *name;
        bool error;  // ended by an X error; otherwise by the program itself
        int status;
    };
    for (const Case &c : {Case{"an X error", true, 1}, Case{"its own end", false, 0}}) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            display::Display::Install(display::Display::Make("sdl"));
            display::Display &d = display::Display::Get();
            display::WindowOptions o;
            o.x = 50, o.y = 50, o.width = 100, o.height = 80, o.title = "ends-with-error";
            static std::unique_ptr<display::Window> w;  // still shown at the exit
            w = d.CreateWindow(o);
            w->Show(true);
            Client other;
            other.Destroy(other.Named("ends-with-error"));
            if (c.error) {
                XGetAtomName(*other, 0x7fffffff);  // BadAtom: Xlib's handler ends the process for it
                XSync(*other, False);
                _exit(3);  // not reached
            }
            w.reset();
            display::Display::Install(nullptr);
            _exit(0);
        }
        int status = 0;
        pid_t done = 0;
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end && done == 0;) {
            done = waitpid(child, &status, WNOHANG);
            if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the process did not end (it waits on the X server for the window that has gone)";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
}

} // namespace
