// The display loop over a real window (SDL on a virtual X server): wakes,
// the settle fence through SDL's own queue, and the window options the
// seam passes on.
#include <gtest/gtest.h>

#include <thread>

#include "platform/display/display.h"
#include "platform/loop/loop.h"

using namespace corvex;
using namespace corvex::loop;
using namespace std::chrono_literals;

TEST(LoopOverSdl, PostWakesTheDisplayWaitAndSettleCrossesSdlsQueue) {
    auto display = display::Display::Make("sdl");
    ASSERT_EQ(display->Name(), "sdl") << "no X server";
    gfx::Rect screen = display->ScreenBounds();
    gfx::Rect usable = display->UsableBounds();
    EXPECT_FALSE(screen.Empty());
    EXPECT_EQ(usable.Intersect(screen), usable);
    EXPECT_EQ(display->ScreenSize(), (gfx::Size{usable.width, usable.height}));

    auto owner = display->CreateWindow({10, 10, 200, 100, "owner"});
    display::WindowOptions o{20, 20, 80, 40, "tip", true, display::WindowKind::Tooltip, owner->Id(), 0.5};
    auto tip = display->CreateWindow(o);
    owner->Show(true);
    tip->Show(true);
    EXPECT_DOUBLE_EQ(tip->Opacity(), 0.5);
    tip->SetOpacity(-1);
    EXPECT_DOUBLE_EQ(tip->Opacity(), 0.0);

    Loop &l = Loop::Current();
    l.ClaimDisplay(display.get());
    bool ran = false;
    std::thread poster([&] { l.Post([&] { ran = true; }); });
    // The limits only end a hang.
    EXPECT_TRUE(l.RunUntil([&] { return ran; }, Clock::now() + 30s));
    poster.join();

    // The waiter's fence comes through SDL's queue while this thread pumps;
    // the waiter posts its answer back.
    bool answered = false, settled = false;
    std::thread waiter([&] {
        bool ok = Loop::Settle(30s);
        l.Post([&, ok] {
            answered = true;
            settled = ok;
        });
    });
    EXPECT_TRUE(l.RunUntil([&] { return answered; }, Clock::now() + 60s));  // outlasts the waiter's
    waiter.join();
    EXPECT_TRUE(settled);
    l.ReleaseDisplay();
    tip.reset();
    owner.reset();
}
