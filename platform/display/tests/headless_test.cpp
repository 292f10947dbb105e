/*
 * Tests HeadlessDisplay, the display with no screen. Injected mouse events go to the shown window
 * under the screen point, with window-relative coordinates. Enter and leave crossings are made as
 * the point moves between windows. Wake ends a wait, and presented and kept pictures end up in
 * snapshots and screenshots, clipped by a shape and blended by opacity. Fences keep their place in
 * the queue, and screen bounds, window kinds, owners and opacities are kept as given.
 * WaitPastCrossings lets the routing test look only at the event it injected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/display/headless.h"
#include "platform/gfx/paint.h"

using namespace corvex;
using namespace corvex::display;

namespace {
// The next event that is not a crossing (enter, leave).
bool WaitPastCrossings(HeadlessDisplay &d, Event &got) {
    // A zero timeout never blocks: the loop ends with false once the queue is empty.
    while (d.WaitEvent(got, 0))
        if (got.type != EventType::MouseEnter && got.type != EventType::MouseLeave) return true;
    return false;
}
} // namespace

TEST(HeadlessDisplay, InjectedMouseEventsFindTheirWindowAndScreenPoint) {
    HeadlessDisplay d({800, 600});
    auto back = d.CreateWindow({0, 0, 800, 600, "back", false});
    // Both windows contain the point (150, 60); the event goes to front, the window created and
    // shown last.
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
    ASSERT_TRUE(WaitPastCrossings(d, got));
    EXPECT_EQ(got.window, front->Id());
    // 150 − 100 = 50 and 60 − 50 = 10: window-relative to front's origin.
    EXPECT_EQ(got.x, 50);
    EXPECT_EQ(got.y, 10);

    // The next event gives only the window and a point in it; the display works out the screen
    // point, 400 + 5 = 405 and 400 + 6 = 406.
    front->Move(400, 400);
    e = Event{};
    e.window = front->Id();
    e.x = 5;
    e.y = 6;
    d.Inject(e);
    // The cursor follows an event only when WaitEvent hands it out, not when it is injected.
    EXPECT_NE(d.CursorPosition(), (gfx::Point{405, 406}));  // not seen yet
    ASSERT_TRUE(WaitPastCrossings(d, got));
    EXPECT_EQ(got.screenX, 405);
    EXPECT_EQ(got.screenY, 406);
    EXPECT_EQ(d.CursorPosition(), (gfx::Point{405, 406}));

    // (410, 410) lies inside front's rectangle at (400, 400) and inside back's; with front hidden,
    // back gets it.
    front->Show(false);  // hidden windows get no mouse
    e = Event{};
    e.screenX = 410;
    e.screenY = 410;
    d.Inject(e);
    ASSERT_TRUE(WaitPastCrossings(d, got));
    EXPECT_EQ(got.window, back->Id());
}

TEST(HeadlessDisplay, WakeFromAnotherThreadEndsTheWait) {
    HeadlessDisplay d;
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        d.Wake();
    });
    Event e;
    // −1 waits with no deadline; the wake ends it with false and no event.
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
    // An empty rectangle presents the whole surface, as the pixel at (5, 5) shows below.
    w->Present(s, {});
    gfx::Fill(gfx::Canvas::Of(s), s.Bounds(), {200, 0, 0, 255});
    w->Present(s, {0, 0, 2, 2});  // only this corner is shown again
    gfx::Surface mask(8, 8);
    // The mask is opaque from x = 1 to 7; column 0 is outside it, so (0, 0) comes out fully
    // transparent.
    gfx::Fill(gfx::Canvas::Of(mask), {1, 0, 7, 8}, {0, 0, 0, 255});
    w->SetShape(std::move(mask));
    gfx::Surface snap = d.Snapshot(w->Id());
    ASSERT_TRUE(snap.Valid());
    EXPECT_EQ(snap.ColorAt(0, 0).a, 0);                       // outside the shape
    EXPECT_EQ(snap.ColorAt(1, 1), (gfx::Color{200, 0, 0, 255}));  // dirty corner
    EXPECT_EQ(snap.ColorAt(5, 5), (gfx::Color{10, 20, 30, 255})); // not presented again
    // presents counts Present calls, whatever rectangle each one covered.
    EXPECT_EQ(d.Windows().at(0).presents, 2);
    EXPECT_EQ(d.Screenshot().Dimensions(), d.ScreenSize());
}

// A picture given to keep is shown as it is and let go of at the next
// present; a copying present afterwards goes on from it.
TEST(HeadlessDisplay, KeptPicturesAreShownUntilTheNextPresent) {
    HeadlessDisplay d;
    auto w = d.CreateWindow({0, 0, 6, 4, "w", true});
    w->Show(true);
    auto picture = [](gfx::Color c) {
        auto s = std::make_shared<gfx::Surface>(6, 4);
        gfx::Fill(gfx::Canvas::Of(*s), s->Bounds(), c);
        return s;
    };
    const gfx::Color red{200, 0, 0, 255}, blue{0, 0, 200, 255}, green{0, 200, 0, 255};
    std::shared_ptr<gfx::Surface> first = picture(red), second = picture(blue);
    // The window keeps a reference of its own rather than copying, so use_count is 2.
    ASSERT_TRUE(w->PresentKept(first, first->Bounds()));
    EXPECT_EQ(first.use_count(), 2);  // the window holds it
    EXPECT_EQ(d.Snapshot(w->Id()).ColorAt(5, 3), red);
    // Although the rectangle is 1×1, the whole kept picture is shown: (5, 3) turns blue.
    ASSERT_TRUE(w->PresentKept(second, {0, 0, 1, 1}));
    EXPECT_EQ(first.use_count(), 1);  // let go of inside the present
    EXPECT_EQ(d.Snapshot(w->Id()).ColorAt(5, 3), blue);
    // An empty surface is refused and the picture kept before stays.
    EXPECT_FALSE(w->PresentKept(std::make_shared<gfx::Surface>(), {}));  // no picture: nothing kept

    std::shared_ptr<gfx::Surface> third = picture(green);
    // A copying present draws its 2×2 corner onto the kept blue picture, which the window then
    // lets go of.
    w->Present(*third, {0, 0, 2, 2});
    EXPECT_EQ(second.use_count(), 1);
    gfx::Surface snap = d.Snapshot(w->Id());
    EXPECT_EQ(snap.ColorAt(1, 1), green);  // the copied corner
    EXPECT_EQ(snap.ColorAt(5, 3), blue);   // the rest as kept before
    // Three presents: the refused PresentKept is not counted.
    EXPECT_EQ(d.Windows().at(0).presents, 3);
}

TEST(HeadlessDisplay, CrossingsComeBeforeTheFirstEventOverAnotherWindow) {
    HeadlessDisplay d({800, 600});
    // a spans x 0–99 and b spans x 200–299; the y range is the same for both.
    auto a = d.CreateWindow({0, 0, 100, 100, "a"});
    auto b = d.CreateWindow({200, 0, 100, 100, "b"});
    a->Show(true);
    b->Show(true);
    auto move = [&](int x, int y) {
        Event e;
        e.screenX = x;
        e.screenY = y;
        // Every event, the made crossings included, carries the injected event's modifiers.
        e.modifiers = kShift;
        d.Inject(e);
    };
    move(10, 10);
    move(20, 20);
    move(210, 10);
    move(500, 500);  // over no window
    struct Want {
        EventType type;
        WindowId window;
        int x;
    };
    // Leave events carry x 0. Enter and move carry the window-relative x, so 210 over b gives 10.
    // A point over no window ends in a MouseMove with window 0.
    const Want want[] = {
        {EventType::MouseEnter, a->Id(), 10}, {EventType::MouseMove, a->Id(), 10},
        {EventType::MouseMove, a->Id(), 20},  {EventType::MouseLeave, a->Id(), 0},
        {EventType::MouseEnter, b->Id(), 10}, {EventType::MouseMove, b->Id(), 10},
        {EventType::MouseLeave, b->Id(), 0},  {EventType::MouseMove, 0, 0},
    };
    for (const Want &w : want) {
        Event got;
        ASSERT_TRUE(d.WaitEvent(got, 0));
        EXPECT_EQ(got.type, w.type);
        EXPECT_EQ(got.window, w.window);
        EXPECT_EQ(got.x, w.x);
        EXPECT_EQ(got.modifiers, unsigned{kShift});  // the event's own modifiers
    }
    Event none;
    EXPECT_FALSE(d.WaitEvent(none, 0));
}

TEST(HeadlessDisplay, FenceQueuesBehindEarlierInput) {
    HeadlessDisplay d;
    Event key;
    key.type = EventType::KeyDown;
    // The keypad Enter stays apart from Return, and the repeat flag passes through.
    key.key = key::kKeypadEnter;
    key.repeat = true;
    key.window = 1;
    d.Inject(key);
    EXPECT_TRUE(d.InjectFence(42));
    Event got;
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.key, key::kKeypadEnter);
    EXPECT_NE(got.key, key::kReturn);
    EXPECT_TRUE(got.repeat);
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::Fence);
    EXPECT_EQ(got.fence, 42u);
}

TEST(HeadlessDisplay, ScreenBoundsKeepTheirOriginAndWindowsTheirKindOwnerAndOpacity) {
    HeadlessDisplay d({1024, 768});
    EXPECT_EQ(d.ScreenBounds(), (gfx::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(d.UsableBounds(), d.ScreenBounds());
    d.SetScreenBounds({1920, 0, 1280, 1024}, {1920, 24, 1280, 1000});
    EXPECT_EQ(d.ScreenBounds(), (gfx::Rect{1920, 0, 1280, 1024}));
    EXPECT_EQ(d.UsableBounds(), (gfx::Rect{1920, 24, 1280, 1000}));
    // ScreenSize is the usable area's size, 1280×1000, not the full bounds.
    EXPECT_EQ(d.ScreenSize(), (gfx::Size{1280, 1000}));

    auto main = d.CreateWindow({1930, 30, 10, 10, "main"});
    // Fields in order: position, size, title, a flag, kind, owner window, opacity.
    WindowOptions tip{1935, 35, 5, 5, "tip", true, WindowKind::Tooltip, main->Id(), 0.5};
    auto tooltip = d.CreateWindow(tip);
    EXPECT_DOUBLE_EQ(tooltip->Opacity(), 0.5);
    // Opacity is clamped to 1.0.
    main->SetOpacity(3.0);  // clamped
    EXPECT_DOUBLE_EQ(main->Opacity(), 1.0);
    tooltip->SetOpacity(0.25);
    auto info = d.Windows();
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].kind, WindowKind::Normal);
    EXPECT_EQ(info[1].kind, WindowKind::Tooltip);
    EXPECT_EQ(info[1].owner, main->Id());
    EXPECT_DOUBLE_EQ(info[1].opacity, 0.25);

    main->Show(true);
    gfx::Surface s(10, 10);
    gfx::Fill(gfx::Canvas::Of(s), s.Bounds(), {255, 0, 0, 255});
    main->Present(s, {});
    gfx::Surface shot = d.Screenshot();
    // The screenshot covers the full ScreenBounds, 1280×1024, with the usable area's top strip
    // included.
    EXPECT_EQ(shot.Dimensions(), (gfx::Size{1280, 1024}));
    // The window at (1930, 30) lands at (10, 30) once the 1920 origin is taken off.
    EXPECT_EQ(shot.ColorAt(10, 30), (gfx::Color{255, 0, 0, 255}));  // screen-relative

    // A see-through window is blended over what lies under it.
    tooltip->SetOpacity(0.5);
    tooltip->Show(true);
    gfx::Surface white(5, 5);
    gfx::Fill(gfx::Canvas::Of(white), white.Bounds(), {255, 255, 255, 255});
    tooltip->Present(white, {});
    // (16, 36) is inside the tooltip, whose x range is 15–19 after the origin is taken off, and
    // over main below it. White at 0.5 over red gives r 255 and g, b about 255 × 0.5 ≈ 128.
    gfx::Color mixed = d.Screenshot().ColorAt(16, 36);
    EXPECT_NEAR(mixed.r, 255, 2);
    EXPECT_NEAR(mixed.g, 128, 3);
    EXPECT_NEAR(mixed.b, 128, 3);
    // Blending happens only in the screenshot; the window's own snapshot keeps its unblended
    // pixels.
    EXPECT_EQ(d.Snapshot(tooltip->Id()).ColorAt(1, 1), (gfx::Color{255, 255, 255, 255}));  // its own pixels stay
}
