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
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/tests/shown_window.h"
#include "platform/display/tests/window_manager.h"
#include "platform/display/tests/xtest_keyboard.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/socket.h>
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
    ::Window Named(const std::string &title) const { return xtest::WindowTitled(x_, title); }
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
    // The child of the root that holds `w` (under a manager, its frame).
    ::Window TopOf(::Window w) const {
        for (;;) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x_, w, &root, &parent, &children, &count)) return 0;
            if (children) XFree(children);
            if (parent == root) return w;
            w = parent;
        }
    }
    ::Window Focus() const {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(x_, &focus, &revert);
        return focus;
    }
    // The server's time now: a property changed on a window of this client
    // reports it.
    ::Time ServerTime() const {
        const ::Window probe = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(x_, probe, PropertyChangeMask);
        XChangeProperty(x_, probe, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>("t"), 1);
        ::Time t = 0;
        XEvent e;
        XIfEvent(
            x_, &e,
            [](::Display *, XEvent *ev, XPointer w) -> int {
                return ev->type == PropertyNotify && ev->xproperty.window == *reinterpret_cast<::Window *>(w);
            },
            reinterpret_cast<XPointer>(const_cast<::Window *>(&probe)));
        t = e.xproperty.time;
        XDestroyWindow(x_, probe);
        XSync(x_, False);
        return t;
    }

private:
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

    // Pumps the display's events until `done` holds or 30 s pass (the limit
    // only ends a hang); `seen` gets every event.
    template <class Pred>
    bool Await(Pred done, std::vector<display::Event> *seen = nullptr) {
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
            if (done()) return true;
            display::Event e;
            if (display_->WaitEvent(e, 50) && seen) seen->push_back(e);
        }
        return done();
    }
    // The X window titled `title` once it is shown (and, under the manager,
    // managed); 0 when it never is.
    ::Window ShownX(const Client &other, const std::string &title) {
        ::Window xw = 0;
        Await([&] {
            xw = other.Named(title);
            return xw && other.Viewable(xw) && (!wm_ || wm_->ClientNamed(title) == xw);
        });
        return xw && other.Viewable(xw) ? xw : 0;
    }
    // The X window titled `title` once one other than `gone` is shown; 0
    // when none comes.
    ::Window CameBack(const Client &other, const std::string &title, ::Window gone) {
        ::Window again = 0;
        return Await([&] {
            again = other.Named(title);
            return again && again != gone && other.Viewable(again);
        })
                   ? again
                   : 0;
    }
    // Where the window's content is on the screen, as the X server has it.
    static bool Origin(const Client &other, ::Window w, int &x, int &y) {
        ::Window child = 0;
        return XTranslateCoordinates(*other, w, DefaultRootWindow(*other), 0, 0, &x, &y, &child) != 0;
    }
    // Every event queued before a fence has been taken (the limit only ends
    // a hang).
    bool Fenced(std::uint64_t token) {
        if (!display_->InjectFence(token)) return false;
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
            display::Event e;
            if (display_->WaitEvent(e, 50) && e.type == display::EventType::Fence && e.fence == token) return true;
        }
        return false;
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

// A window made again where it was: its content lands where the old one's
// was, each time, whatever frame the manager puts around it.
TEST_P(SdlGoneWindows, AWindowMadeAgainComesBackWhereItWas) {
    Client other;
    auto main = Make("again-main", 320, 200, display::WindowKind::Normal);
    auto origin = [&](::Window w, int &x, int &y) {
        ::Window child = 0;
        return XTranslateCoordinates(*other, w, DefaultRootWindow(*other), 0, 0, &x, &y, &child) != 0;
    };
    ::Window xw = ShownX(other, "again-main");
    ASSERT_NE(xw, 0u);
    int x0 = 0, y0 = 0;
    ASSERT_TRUE(Await([&] { return origin(xw, x0, y0) && main->Position().x == x0 && main->Position().y == y0; }))
        << "the display does not know where its window is";
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        other.Destroy(xw);
        const ::Window again = CameBack(other, "again-main", xw);
        ASSERT_NE(again, 0u) << "the window did not come back";
        ASSERT_TRUE(Await([&] { return !wm_ || wm_->ClientNamed("again-main") == again; })) << "it is not managed";
        int x = 0, y = 0;
        EXPECT_TRUE(Await([&] { return origin(again, x, y) && x == x0 && y == y0; }))
            << "it came back at (" << x << ", " << y << "), not at (" << x0 << ", " << y0 << ")";
        xw = again;
    }
}

// The other ways a window is made again land it where it was too: destroyed
// while the program had it hidden and then shown, and destroyed and then
// hidden by the program before the loop heard of the destruction, then shown.
TEST_P(SdlGoneWindows, AWindowHiddenAroundItsDestructionComesBackWhereItWas) {
    struct Way {
        const char *name;
        bool hiddenFirst;  // hidden (and the hide taken) before the destruction; else hidden right after it
    };
    for (const Way &way : {Way{"destroyed while hidden", true}, Way{"hidden before the loop heard", false}}) {
        SCOPED_TRACE(way.name);
        Client other;
        const std::string title = std::string("hidden-") + (way.hiddenFirst ? "first" : "after");
        auto w = Make(title, 320, 200, display::WindowKind::Normal);
        const ::Window xw = ShownX(other, title);
        ASSERT_NE(xw, 0u);
        int x0 = 0, y0 = 0;
        ASSERT_TRUE(Await([&] { return Origin(other, xw, x0, y0) && w->Position().x == x0 && w->Position().y == y0; }))
            << "the display does not know where its window is";
        if (way.hiddenFirst) {
            w->Show(false);
            ASSERT_TRUE(Await([&] { return !other.Viewable(xw); }));
            other.Destroy(xw);
            ASSERT_TRUE(Fenced(11));  // the display has taken the destruction
        } else {
            other.Destroy(xw);
            w->Show(false);
        }
        w->Show(true);
        const ::Window again = CameBack(other, title, xw);
        ASSERT_NE(again, 0u) << "the window did not come back";
        int x = 0, y = 0;
        EXPECT_TRUE(Await([&] { return Origin(other, again, x, y) && x == x0 && y == y0; }))
            << "it came back at (" << x << ", " << y << "), not at (" << x0 << ", " << y0 << ")";
    }
}

// A window made again comes back as the program had it: a popup without the
// keys (they stay with the window that had them, where no manager places
// the focus), a minimised window minimised.
TEST_P(SdlGoneWindows, AWindowMadeAgainKeepsItsFocusAndItsMinimisedState) {
    Client other;
    auto owner = Make("state-owner", 100, 100, display::WindowKind::Normal);
    const ::Window ownerX = ShownX(other, "state-owner");
    ASSERT_NE(ownerX, 0u);
    if (!wm_) {
        ASSERT_TRUE(Await([&] { return other.Focus() == ownerX; }));
        auto popup = Make("state-popup", 130, 260, display::WindowKind::Popup, owner->Id());
        const ::Window popupX = ShownX(other, "state-popup");
        ASSERT_NE(popupX, 0u);
        ASSERT_EQ(other.Focus(), ownerX);
        other.Destroy(popupX);
        ASSERT_NE(CameBack(other, "state-popup", popupX), 0u) << "the popup did not come back";
        EXPECT_EQ(other.Focus(), ownerX) << "the popup that came back took the keys";
        return;
    }
    owner->Minimize();
    ASSERT_TRUE(Await([&] { return !other.Viewable(ownerX); })) << "the manager did not minimise the window";
    other.Destroy(ownerX);
    ::Window again = 0;
    ASSERT_TRUE(Await([&] {
        again = other.Named("state-owner");
        return again && again != ownerX && wm_->ClientNamed("state-owner") == again;
    })) << "the minimised window did not come back";
    EXPECT_TRUE(Await([&] { return !other.Viewable(again); })) << "it came back not minimised";
    EXPECT_TRUE(owner->Minimized());

    // Destroyed as the program restores it, before the loop heard of it:
    // the restore, which waits for the window's map, returns, and the
    // window comes back shown.
    ASSERT_TRUE(Fenced(13));  // SDL has taken the minimisation
    other.Destroy(again);
    owner->Restore();

    const ::Window restored = CameBack(other, "state-owner", again);
    EXPECT_NE(restored, 0u) << "the window destroyed as it was restored did not come back shown";
    EXPECT_FALSE(owner->Minimized());
}

// An unmap is no minimisation: a window that another client unmapped (SDL
// reports every unmap it dispatches as minimised, the first half of a
// destruction's among them, which can come in a pump of its own) is not
// reported minimised, and once destroyed it comes back shown, where it was
// last shown, wherever it was moved while unmapped (some managers park an
// unmapped window where its frame was).
TEST_P(SdlGoneWindows, AWindowUnmappedThenDestroyedComesBackShown) {
    Client other;
    auto w = Make("unmapped", 150, 150, display::WindowKind::Normal);
    const ::Window xw = ShownX(other, "unmapped");
    ASSERT_NE(xw, 0u);
    int x0 = 0, y0 = 0;
    ASSERT_TRUE(Await([&] { return Origin(other, xw, x0, y0) && w->Position().x == x0 && w->Position().y == y0; }));
    XUnmapWindow(*other, xw);
    XSync(*other, False);
    ASSERT_TRUE(Await([&] { return !other.Viewable(xw); }));
    std::vector<display::Event> seen;
    ASSERT_TRUE(Await([&] {
        int x = 0, y = 0;
        ::Window child = 0;
        // Parked 37 pixels up, as metacity does.
        if (!XTranslateCoordinates(*other, xw, DefaultRootWindow(*other), 0, 0, &x, &y, &child)) return false;
        if (y != y0 - 37) XMoveWindow(*other, other.TopOf(xw), x0, y0 - 37);
        XSync(*other, False);
        return y == y0 - 37;
    }, &seen));
    ASSERT_TRUE(Fenced(9));  // the display has taken the unmap and the move
    EXPECT_FALSE(w->Minimized());
    for (const auto &e : seen) EXPECT_NE(e.type, display::EventType::Minimized) << "an unmap reported as minimised";
    other.Destroy(xw);
    const ::Window again = CameBack(other, "unmapped", xw);
    ASSERT_NE(again, 0u) << "the window did not come back shown";
    int x = 0, y = 0;
    EXPECT_TRUE(Await([&] { return Origin(other, again, x, y) && x == x0 && y == y0; }))
        << "it came back at (" << x << ", " << y << "), not where it was last shown (" << x0 << ", " << y0 << ")";
}

// A window that another client unmapped and the program showed again is
// where it is shown: a move is reported again, whether the program showed it
// straight away or hid it and showed it. (Under a manager, SDL takes the
// manager's letting go of the unmapped window for a reparent and still
// counts it shown; there the program hides it and shows it.)
TEST_P(SdlGoneWindows, AWindowUnmappedByAnotherClientAndShownAgainReportsItsMoves) {
    struct Way {
        const char *name;
        bool hideFirst;
    };
    int round = 0;
    for (const Way &way : {Way{"shown", false}, Way{"hidden and shown", true}}) {
        if (wm_ && !way.hideFirst) continue;
        SCOPED_TRACE(way.name);
        ++round;
        Client other;
        const std::string title = std::string("remapped-") + (way.hideFirst ? "hidden" : "shown");
        auto w = Make(title, 150, 150, display::WindowKind::Normal);
        const ::Window xw = ShownX(other, title);
        ASSERT_NE(xw, 0u);
        XUnmapWindow(*other, xw);
        XSync(*other, False);
        ASSERT_TRUE(Await([&] { return !other.Viewable(xw); }));
        ASSERT_TRUE(Fenced(20 + round));  // the display has taken the unmap
        if (way.hideFirst) w->Show(false);
        w->Show(true);
        ASSERT_TRUE(Await([&] { return other.Viewable(xw) && (!wm_ || wm_->ClientNamed(title) == xw); }))
            << "the program's show did not map the window again";
        const int toX = 400 + 10 * round, toY = 300;
        if (wm_) {
            wm_->Move(xw, toX, toY);
        } else {
            XMoveWindow(*other, xw, toX, toY);
            XSync(*other, False);
        }
        std::vector<display::Event> seen;
        auto reported = [&] {
            for (const auto &e : seen)
                if (e.type == display::EventType::Moved && e.window == w->Id() && e.x == toX && e.y == toY)
                    return true;
            return false;
        };
        EXPECT_TRUE(Await(reported, &seen)) << "the move to (" << toX << ", " << toY << ") was not reported";
        EXPECT_EQ(w->Position().x, toX);
        EXPECT_EQ(w->Position().y, toY);
    }
}

// A window destroyed with an ancestor (under a manager, its frame) gets no
// unmap of its own from the X server, which SDL would wait for when it
// hides or destroys it: the window comes back all the same, and hiding,
// showing and destroying it afterwards wait for nothing.
TEST_P(SdlGoneWindows, AWindowDestroyedWithItsFrameComesBackAndGoes) {
    Client other;
    auto w = Make("framed", 150, 150, display::WindowKind::Normal);
    const ::Window xw = ShownX(other, "framed");
    ASSERT_NE(xw, 0u);
    other.Destroy(other.TopOf(xw));
    const ::Window again = CameBack(other, "framed", xw);
    ASSERT_NE(again, 0u) << "the window destroyed with its frame did not come back";
    w->Show(false);
    EXPECT_TRUE(Await([&] { return !other.Viewable(again); }));
    w->Show(true);
    EXPECT_TRUE(Await([&] { return other.Viewable(again); }));
    w.reset();
    EXPECT_TRUE(Await([&] { return other.Named("framed") == 0; }));
}

// Events that SDL pumped outside the loop's own poll (SDL pumps in calls of
// its own: a clipboard wait for another program's answer) are taken at once,
// never left behind the poll's end marker while the loop waits on a quiet
// connection.
TEST_P(SdlGoneWindows, EventsPumpedOutsideTheLoopsPollAreTakenAtOnce) {
    Client other;
    auto b = Make("pumped-b", 400, 100, display::WindowKind::Normal);
    const ::Window bx = ShownX(other, "pumped-b");
    ASSERT_NE(bx, 0u);
    // Nothing left to take or to wake the loop (a fence would leave its
    // wake-up counted, and that would end the wait below whatever the
    // queue holds); then a close request, which the loop's poll takes from
    // the X connection with its end marker behind it.
    display::Event e;
    while (display_->WaitEvent(e, 200)) {
    }
    auto closeRequest = [&] {
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
            if (!display_->WaitEvent(e, 30000)) return false;  // a wait with the request still queued: the fault
            if (e.type == display::EventType::CloseRequest && e.window == b->Id()) return true;
        }
        return false;
    };
    xtest::AskToClose(bx);
    ASSERT_TRUE(closeRequest());
    // Another, pumped by SDL outside the loop's poll: it lands behind that marker.
    xtest::AskToClose(bx);
    for (auto end = Clock::now() + std::chrono::seconds(30); !SDL_HasEvent(SDL_WINDOWEVENT) && Clock::now() < end;)
        SDL_PumpEvents();
    ASSERT_TRUE(SDL_HasEvent(SDL_WINDOWEVENT)) << "the close request never reached SDL";
    // The loop waits without a limit: only a watchdog, long after, would
    // wake it where it waited with the request still queued. The request is
    // taken at once where nothing is wrong: the watchdog's limit only ends a
    // hang, and no stall of a busy machine reaches it.
    std::mutex m;
    std::condition_variable cv;
    bool taken = false;
    std::atomic<bool> woke{false};
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return taken; })) {
            woke = true;
            display_->Wake();
        }
    });
    bool closed = false;
    for (int i = 0; i < 100 && !closed && !woke; ++i)
        closed = display_->WaitEvent(e, -1) && e.type == display::EventType::CloseRequest && e.window == b->Id();
    {
        std::lock_guard lock(m);
        taken = true;
    }
    cv.notify_all();
    watchdog.join();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(woke.load()) << "the close request waited in SDL's queue until something else woke the loop";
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
    // What the display asked so far (the box brought back above its owner
    // as they came) is done with: a round trip on its own connection comes
    // after it, and the watcher drops it.
    display_->ManagesWindows();
    XSync(*watcher, False);
    while (XPending(*watcher)) {
        XEvent drop;
        XNextEvent(*watcher, &drop);
    }

    // The server's time just before the click.
    const ::Time before = watcher.ServerTime();

    // A click on the owner, beside the box. The manager's click-to-focus may
    // focus the owner before the press reaches the display: the box is
    // brought back on that focus already, with the time of the input before
    // the click, which is the latest the display knows then. The request the
    // press brings is the last: once the display has handed the press out,
    // a round trip on its own connection puts every request it sent before
    // into the watcher's queue.
    int ox = 0, oy = 0;
    ASSERT_TRUE(wm_->ContentOrigin(wm_->ClientNamed("time-owner"), ox, oy));
    kb.Click(ox + 20, oy + 20);
    std::vector<display::Event> seen;
    ASSERT_TRUE(Await(
        [&] {
            for (const display::Event &e : seen)
                if (e.type == display::EventType::MouseDown && e.window == owner->Id()) return true;
            return false;
        },
        &seen))
        << "the click never reached the owner";
    display_->ManagesWindows();
    XSync(*watcher, False);
    std::vector<::Time> sent;
    while (XPending(*watcher)) {
        XEvent e;
        XNextEvent(*watcher, &e);
        if (e.type == ClientMessage && e.xclient.message_type == active && e.xclient.window == boxX &&
            e.xclient.data.l[0] == 1)
            sent.push_back(static_cast<::Time>(e.xclient.data.l[1]));
    }
    ASSERT_FALSE(sent.empty()) << "the click brought no activation request for the box";
    EXPECT_NE(sent.back(), 0u) << "the activation carried no time (0 is what a manager calls buggy)";
    EXPECT_GE(sent.back(), before) << "the activation after the click carried a time older than the click";
}

// At the start, before any event told the display a time, the first
// activation it asks of the manager carries the server's time, not 0 (which
// managers log as a buggy client's), and no time older than the start.
TEST_P(SdlActivation, TheFirstActivationCarriesTheServersTimeAtTheStart) {
    Client watcher;
    XSelectInput(*watcher, DefaultRootWindow(*watcher), SubstructureNotifyMask);
    const Atom active = XInternAtom(*watcher, "_NET_ACTIVE_WINDOW", False);
    XSync(*watcher, False);
    const ::Time before = watcher.ServerTime();
    display::WindowOptions o;
    o.x = 100, o.y = 100, o.width = 240, o.height = 140, o.title = "start-main";
    auto w = display_->CreateWindow(o);
    w->Show(true);
    w->Raise();  // as a program brings its first window forward, before any event
    bool seen = false;
    ::Time sent = 0;
    ASSERT_TRUE(Await([&] {
        while (!seen && XPending(*watcher)) {
            XEvent e;
            XNextEvent(*watcher, &e);
            if (e.type == ClientMessage && e.xclient.message_type == active && e.xclient.data.l[0] == 1) {
                seen = true;
                sent = static_cast<::Time>(e.xclient.data.l[1]);
            }
        }
        return seen;
    })) << "no activation request";
    EXPECT_NE(sent, 0u) << "the first activation carried time 0";
    EXPECT_GE(sent, before) << "the first activation carried a time older than the start";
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
// let go of as usual (status 0). The failed free of a pixmap (or context)
// is let be only where what it frees was made for a window that had gone
// (a shape set on the window just destroyed); after the window came back,
// a pixmap freed that is none is a double free and ends the process as any
// other error does.
TEST(SdlXErrors, TheProcessEndsWhileAWindowHasJustGone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    enum class Then { kXError, kOwnEnd, kShapeThenOwnEnd, kCameBackThenDoubleFree };
    struct Case {
        const char *name;
        Then then;
        int status;
    };
    for (const Case &c : {Case{"an X error", Then::kXError, 1}, Case{"its own end", Then::kOwnEnd, 0},
                          Case{"a shape set on it, then its own end", Then::kShapeThenOwnEnd, 0},
                          Case{"a double free after it came back", Then::kCameBackThenDoubleFree, 1}}) {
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
            const ::Window gone = other.Named("ends-with-error");
            other.Destroy(gone);
            if (c.then == Then::kXError) {
                XGetAtomName(*other, 0x7fffffff);  // BadAtom: Xlib's handler ends the process for it
                XSync(*other, False);
                _exit(3);  // not reached
            }
            if (c.then == Then::kShapeThenOwnEnd) {
                gfx::Surface mask(100, 80);
                mask.SetPixel(10, 10, 0xFF000000u);
                w->SetShape(std::move(mask));
            }
            if (c.then == Then::kShapeThenOwnEnd || c.then == Then::kCameBackThenDoubleFree) {
                // The loop takes the destruction, and the window comes back.
                bool back = false;
                for (auto end = Clock::now() + std::chrono::seconds(30); !back && Clock::now() < end;) {
                    display::Event e;
                    d.WaitEvent(e, 50);
                    const ::Window again = other.Named("ends-with-error");
                    back = again && again != gone && other.Viewable(again);
                }
                if (!back) _exit(4);
            }
            if (c.then == Then::kCameBackThenDoubleFree) {
                XFreePixmap(*other, DefaultRootWindow(*other));  // BadPixmap: no pixmap of that name
                XSync(*other, False);
                _exit(3);  // not reached
            }
            w.reset();
            display::Display::Install(nullptr);
            _exit(0);
        }
        int status = 0;
        pid_t done = 0;
        // The limit only ends a hang: it covers the child's start and its
        // window made again, and outlasts the child's own wait.
        for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end && done == 0;) {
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

// The X server may end (a log-out) between Xlib's look at the connection
// and its write (libxcb polls, then writes): the write meets a connection
// whose other end has gone. With SIGPIPE at its default, as a shell's
// pipeline leaves it, that write would end the process before Xlib sees the
// loss and says so (one line, status 1). Once the SDL display is open, a
// write to a closed connection fails instead.
TEST(SdlXErrors, AWriteThatMeetsAClosedConnectionDoesNotEndTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);
        auto d = display::Display::Make("sdl");
        if (d->Name() != "sdl") _exit(5);
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) _exit(6);
        close(ends[1]);  // the other end has gone
        const char c = 0;
        const bool failed = write(ends[0], &c, 1) < 0 && errno == EPIPE;
        _exit(failed ? 0 : 7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
