#include <gtest/gtest.h>

#include <thread>

#include "platform/display/headless.h"
#include "platform/gfx/paint.h"

using namespace corvex;
using namespace corvex::display;

TEST(HeadlessDisplay, InjectedMouseEventsFindTheirWindowAndScreenPoint) {
    HeadlessDisplay d({800, 600});
    auto back = d.CreateWindow({0, 0, 800, 600, "back", false});
    auto front = d.CreateWindow({100, 50, 200, 100, "front", true});
    back->Show(true);
    front->Show(true);

    Event e;
    e.type = EventType::MouseDown;
    e.button = MouseButton::Left;
    e.screenX = 150;
    e.screenY = 60;
    d.Inject(e);
    Event got;
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.window, front->Id());
    EXPECT_EQ(got.x, 50);
    EXPECT_EQ(got.y, 10);

    front->Move(400, 400);
    e = Event{};
    e.window = front->Id();
    e.x = 5;
    e.y = 6;
    d.Inject(e);
    EXPECT_NE(d.CursorPosition(), (gfx::Point{405, 406}));  // not seen yet
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.screenX, 405);
    EXPECT_EQ(got.screenY, 406);
    EXPECT_EQ(d.CursorPosition(), (gfx::Point{405, 406}));

    front->Show(false);  // hidden windows get no mouse
    e = Event{};
    e.screenX = 410;
    e.screenY = 410;
    d.Inject(e);
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.window, back->Id());
}

TEST(HeadlessDisplay, WakeFromAnotherThreadEndsTheWait) {
    HeadlessDisplay d;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        d.Wake();
    });
    Event e;
    EXPECT_FALSE(d.WaitEvent(e, -1));
    t.join();
    EXPECT_FALSE(d.WaitEvent(e, 0));  // a wake is consumed once
}

TEST(HeadlessDisplay, SnapshotKeepsPresentedPixelsInsideTheShape) {
    HeadlessDisplay d;
    auto w = d.CreateWindow({0, 0, 8, 8, "w", true});
    w->Show(true);
    gfx::Surface s(8, 8);
    gfx::Fill(gfx::Canvas::Of(s), s.Bounds(), {10, 20, 30, 255});
    w->Present(s, {});
    gfx::Fill(gfx::Canvas::Of(s), s.Bounds(), {200, 0, 0, 255});
    w->Present(s, {0, 0, 2, 2});  // only this corner is shown again
    gfx::Surface mask(8, 8);
    gfx::Fill(gfx::Canvas::Of(mask), {1, 0, 7, 8}, {0, 0, 0, 255});
    w->SetShape(std::move(mask));
    gfx::Surface snap = d.Snapshot(w->Id());
    ASSERT_TRUE(snap.Valid());
    EXPECT_EQ(snap.ColorAt(0, 0).a, 0);                       // outside the shape
    EXPECT_EQ(snap.ColorAt(1, 1), (gfx::Color{200, 0, 0, 255}));  // dirty corner
    EXPECT_EQ(snap.ColorAt(5, 5), (gfx::Color{10, 20, 30, 255})); // not presented again
    EXPECT_EQ(d.Windows().at(0).presents, 2);
    EXPECT_EQ(d.Screenshot().Dimensions(), d.ScreenSize());
}
