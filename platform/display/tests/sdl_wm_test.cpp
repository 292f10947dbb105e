// The SDL display under a window manager (openbox, as desktops run one) on
// a virtual X server: a modal window is told to the manager as its owner's
// dialog and stays above its owner when the owner is brought forward; the
// window's content origin as the manager put it comes as Moved; whether a
// manager runs is asked of the X server.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/tests/shown_window.h"
#include "platform/display/tests/window_manager.h"
#include "platform/display/tests/xtest_keyboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef FocusIn
#undef FocusOut

using namespace corvex;
using Clock = std::chrono::steady_clock;

namespace {

class SdlWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
        display_ = display::Display::Make("sdl");
        ASSERT_EQ(display_->Name(), "sdl");
    }

    // Pumps the display's events until `done` holds or 30 s pass (the limit
    // only ends a hang).
    template <class Pred>
    bool Await(Pred done) {
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
            if (done()) return true;
            display::Event e;
            if (!display_->WaitEvent(e, 50)) continue;
            if (e.type == display::EventType::Moved) moves_.push_back(e);
        }
        return done();
    }
    std::unique_ptr<display::Window> Make(const std::string &title, int x, int y, display::WindowKind kind,
                                          display::WindowId owner = 0, bool modal = false) {
        return display::testing::ShowWindow(*display_, title, x, y, kind, owner, modal);
    }
    // The position of `id` that the last Moved event for it reported.
    std::optional<gfx::Point> LastMove(display::WindowId id) const {
        for (auto it = moves_.rbegin(); it != moves_.rend(); ++it)
            if (it->window == id) return gfx::Point{it->x, it->y};
        return std::nullopt;
    }

    std::unique_ptr<display::Display> display_;
    std::vector<display::Event> moves_;
};

TEST_F(SdlWindowManager, WhetherAManagerRunsIsAskedOfTheServer) {
    EXPECT_FALSE(display_->ManagesWindows());
    {
        xtest::WindowManager wm;
        ASSERT_TRUE(wm.Ok()) << wm.Log();
        EXPECT_TRUE(display_->ManagesWindows());
        // Asked again with a window of the display's own connection.
        auto w = Make("asker", 60, 60, display::WindowKind::Normal);
        EXPECT_TRUE(display_->ManagesWindows());
    }
    EXPECT_TRUE(Await([&] { return !display_->ManagesWindows(); })) << "the manager's end went unseen";
}

TEST_F(SdlWindowManager, AModalWindowIsItsOwnersDialogAndStaysAboveIt) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << wm.Log();
    auto owner = Make("owner", 100, 100, display::WindowKind::Normal);
    ASSERT_TRUE(Await([&] { return wm.ClientNamed("owner") != 0; }));
    auto box = Make("box", 160, 160, display::WindowKind::Dialog, owner->Id(), true);
    ASSERT_TRUE(Await([&] { return wm.ClientNamed("box") != 0 && wm.Modal(wm.ClientNamed("box")); }))
        << "the box never carried the modal state";
    const unsigned long ownerX = wm.ClientNamed("owner"), boxX = wm.ClientNamed("box");
    EXPECT_EQ(wm.TransientFor(boxX), ownerX);

    auto above = [&] {
        auto s = wm.Stacking();
        auto o = std::find(s.begin(), s.end(), ownerX), b = std::find(s.begin(), s.end(), boxX);
        return o != s.end() && b != s.end() && b > o;
    };
    // The owner brought forward as the task bar or a click on its title
    // bar does: the box comes back above it and is the active window.
    for (int round = 0; round < 2; ++round) {
        wm.Activate(ownerX);
        EXPECT_TRUE(Await([&] { return above() && wm.Active() == boxX; }))
            << "round " << round << ": the owner stayed above its modal box (active window " << wm.Active() << ")";
    }

    // A manager that knows no transient windows raises the owner over its
    // box all the same (here: the hint and the modal state taken away behind the display's
    // back); the display brings the box back above it.
    {
        ::Display *x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        XDeleteProperty(x, boxX, XA_WM_TRANSIENT_FOR);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = boxX;
        e.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 0;  // remove
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MODAL", False));
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XCloseDisplay(x);
    }
    ASSERT_TRUE(Await([&] { return wm.TransientFor(boxX) == 0 && !wm.Modal(boxX); }));
    wm.Activate(ownerX);
    EXPECT_TRUE(Await([&] { return above() && wm.Active() == boxX; }))
        << "a manager that knows no transient windows left the owner above its modal box";

    // Belonging to nobody any more: no transient-for, no modal state.
    box->SetOwner(0, false);
    EXPECT_TRUE(Await([&] { return !wm.Modal(boxX) && wm.TransientFor(boxX) == 0; }));
    // And given an owner while shown.
    box->SetOwner(owner->Id(), true);
    EXPECT_TRUE(Await([&] { return wm.Modal(boxX) && wm.TransientFor(boxX) == ownerX; }));
}

TEST_F(SdlWindowManager, MovedTellsWhereTheManagerPutTheContent) {
    xtest::WindowManager wm;
    ASSERT_TRUE(wm.Ok()) << wm.Log();
    auto w = Make("framed", 100, 100, display::WindowKind::Normal);
    unsigned long client = 0;
    ASSERT_TRUE(Await([&] { return (client = wm.ClientNamed("framed")) != 0; }));
    int fx = 0, fy = 0, fw = 0, fh = 0;
    ASSERT_TRUE(Await([&] { return wm.Frame(client, fx, fy, fw, fh); })) << "the manager never framed the window";
    // The content as the X server has it, once the manager has framed it.
    auto content = [&] {
        int x = 0, y = 0;
        wm.ContentOrigin(client, x, y);
        return gfx::Point{x, y};
    };
    EXPECT_TRUE(Await([&] { return LastMove(w->Id()) == content() && content() != gfx::Point{100, 100}; }))
        << "content at " << content().x << "," << content().y << "; no Moved event told it";
    EXPECT_EQ(w->Position(), content());

    // Moved by the person (the end of a drag of its title bar).
    const gfx::Point before = content();
    wm.Move(client, 400, 300);
    EXPECT_TRUE(Await([&] { return content() != before && LastMove(w->Id()) == content(); }))
        << "content at " << content().x << "," << content().y;
    EXPECT_EQ(w->Position(), content());
}

// The pointer where the X server has it, however it got there (XTEST
// moves it without raw device input, which SDL's own state waits for).
TEST_F(SdlWindowManager, ThePointerIsWhereTheServerHasIt) {
    xtest::Keyboard kb;
    ASSERT_TRUE(kb.Ok());
    auto w = Make("pointer", 100, 100, display::WindowKind::Normal);
    const gfx::Point places[] = {{150, 150}, {700, 500}, {5, 790}};
    for (const gfx::Point &p : places) {
        kb.MoveMouse(p.x, p.y);
        EXPECT_EQ(display_->CursorPosition(), p);
    }
}

} // namespace
