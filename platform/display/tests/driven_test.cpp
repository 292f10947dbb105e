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
    real->Inject(real_key);
    Event scripted;
    scripted.type = EventType::MouseMove;
    scripted.window = w->Id();
    scripted.screenX = 30;
    scripted.screenY = 40;
    d.Inject(scripted);
    EXPECT_EQ(d.CursorPosition(), (gfx::Point{30, 40}));  // as soon as it is queued

    Event got;
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::MouseMove);
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::KeyDown);
    EXPECT_FALSE(d.WaitEvent(got, 0));

    // The settle fence comes behind what the script queued before it.
    d.Inject(scripted);
    ASSERT_TRUE(d.InjectFence(7));
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::MouseMove);
    ASSERT_TRUE(d.WaitEvent(got, 0));
    EXPECT_EQ(got.type, EventType::Fence);
    EXPECT_EQ(got.fence, 7u);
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
    std::thread script([&] { d.Inject(e); });
    // Only the injected event (or its wake) ends the wait before the deadline.
    Event got;
    bool have = d.WaitEvent(got, 60000);
    script.join();
    ASSERT_TRUE(have);
    EXPECT_EQ(got.key, 'B');
}
