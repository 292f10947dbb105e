/*
 * Tests DrivenDisplay, which wraps an inner display. Events injected through the wrapper come out
 * ahead of what the inner display queued, and the cursor follows a scripted move as soon as it is
 * injected. A fence queues behind scripted events, and an inject from another thread ends a wait.
 * Every question about the desktop, and the clipboard, passes through to the inner display.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/display/driven.h"
#include "platform/display/headless.h"

using namespace corvex;
using namespace corvex::display;

TEST(DrivenDisplay, ScriptedEventsComeFirstAndMoveTheCursor) {
    auto inner = std::make_unique<HeadlessDisplay>(gfx::Size{640, 480});
    HeadlessDisplay *real = inner.get();
    DrivenDisplay d(std::move(inner));
    EXPECT_EQ(d.Name(), real->Name());
    EXPECT_EQ(d.ScreenSize(), real->ScreenSize());
    auto w = d.CreateWindow({10, 20, 100, 50, "w", true});
    w->Show(true);

    Event real_key;
    real_key.type = EventType::KeyDown;
    real_key.window = w->Id();
    real_key.key = 'A';
    // The key goes into the inner display first, so it is queued before the scripted move; the
    // wrapper still hands out the scripted move first.
    real->Inject(real_key);
    Event scripted;
    scripted.type = EventType::MouseMove;
    scripted.window = w->Id();
    scripted.screenX = 30;
    scripted.screenY = 40;
    d.Inject(scripted);
    // Unlike HeadlessDisplay, where the cursor moves only once the event is taken, the wrapper
    // updates it at inject time.
    EXPECT_EQ(d.CursorPosition(), (gfx::Point{30, 40}));  // as soon as it is queued

    Event got;
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::MouseMove);
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::KeyDown);
    // Both queues are drained now: a zero-timeout wait returns false at once.
    EXPECT_FALSE(d.WaitEvent(got, 0));

    // The settle fence comes behind what the script queued before it.
    d.Inject(scripted);
    // The fence's number, 7 here, comes back on the Fence event so a script can tell which settle
    // it waited for.
    ASSERT_TRUE(d.InjectFence(7));
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::MouseMove);
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::Fence);
    EXPECT_EQ(got.fence, 7u);
    // Bounds come from the inner display, not from the wrapper.
    EXPECT_EQ(d.ScreenBounds(), real->ScreenBounds());
    EXPECT_EQ(d.UsableBounds(), real->UsableBounds());

    // Text stays whole, as the script typed it.
    Event typed;
    typed.type = EventType::Text;
    typed.window = w->Id();
    typed.text = "p\xC3\xA4ss\xE2\x82\xAC";
    d.Inject(typed);
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.text, typed.text);
}

TEST(DrivenDisplay, InjectFromAnotherThreadEndsAWait) {
    DrivenDisplay d(std::make_unique<HeadlessDisplay>(gfx::Size{640, 480}));
    Event e;
    e.type = EventType::KeyDown;
    e.key = 'B';
    // The 60000 ms deadline only ends a hang; the wait normally ends as soon as the other thread
    // injects.
    std::thread script([&] { d.Inject(e); });
    // Only the injected event (or its wake) ends the wait before the deadline.
    Event got;
    bool have = d.WaitEvent(got, 60000);
    script.join();
    ASSERT_TRUE(have);
    EXPECT_EQ(got.key, 'B');
}

// Every answer about the desktop is the inner display's: a scripted walk in
// a real window under a window manager knows that one runs.
TEST(DrivenDisplay, AnswersAsTheInnerDisplay) {
    // A stub whose answers all differ from HeadlessDisplay's (an origin left of zero, a window
    // manager, a settable focus), so each value the wrapper passes through can be told apart.
    class Desktop final : public Display {
    public:
        std::string Name() const override { return "desk"; }
        std::unique_ptr<Window> CreateWindow(const WindowOptions &) override { return nullptr; }
        bool WaitEvent(Event &, int) override { return false; }
        void Wake() override {}
        bool PostSessionEnd() override { return true; }
        gfx::Size ScreenSize() const override { return {1920, 1080}; }
        gfx::Rect ScreenBounds() const override { return {-1920, 0, 3840, 1080}; }
        gfx::Rect UsableBounds() const override { return {-1920, 32, 3840, 1048}; }
        gfx::Point CursorPosition() const override { return {-5, 7}; }
        bool ManagesWindows() const override { return true; }
        // focus is public so the test can change it between calls; the loop below shows the
        // wrapper asks every time.
        std::optional<bool> KeyboardFocusHere() const override { return focus; }
        std::optional<bool> focus = true;
    };
    auto inner = std::make_unique<Desktop>();
    Desktop *desk = inner.get();
    DrivenDisplay d(std::move(inner));
    EXPECT_EQ(d.Name(), "desk");
    EXPECT_TRUE(d.PostSessionEnd());
    EXPECT_EQ(d.ScreenSize(), (gfx::Size{1920, 1080}));
    EXPECT_EQ(d.ScreenBounds(), (gfx::Rect{-1920, 0, 3840, 1080}));
    EXPECT_EQ(d.UsableBounds(), (gfx::Rect{-1920, 32, 3840, 1048}));
    EXPECT_EQ(d.CursorPosition(), (gfx::Point{-5, 7}));
    EXPECT_TRUE(d.ManagesWindows());
    // All three states are checked: focus here, elsewhere, and unknown (empty optional).
    for (std::optional<bool> focus : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        desk->focus = focus;
        EXPECT_EQ(d.KeyboardFocusHere(), focus);
    }
    // Desktop overrides no clipboard method, so the text set through the wrapper is read back from
    // the inner display's inherited one.
    d.SetClipboardText("Corvex-Home");
    EXPECT_EQ(desk->ClipboardText(), "Corvex-Home");
    EXPECT_EQ(d.ClipboardText(), "Corvex-Home");
}
