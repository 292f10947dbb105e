/*
 * Tests the per-thread event loop: work posted from other threads, timers with cancel and repeat,
 * nested runs and how Quit unwinds them, present hooks, and the display loop, which claims a
 * headless display, routes each window's events to the loop that owns the window and answers
 * Settle's fence. LoopThread runs a loop on its own thread and hands back that loop's shared
 * pointer only after its setup has run. Eventually polls from the test thread, and Log records
 * under a lock what callbacks on loop threads saw. The display tests share a fixture that makes an
 * 800x600 headless display and clears the process-wide event handler when each test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/headless.h"
#include "platform/loop/loop.h"

using namespace corvex;
using namespace corvex::loop;
using namespace std::chrono_literals;

namespace {

// A passing test never waits this long, because each wait ends as soon as its condition holds.
constexpr auto kPatience = 30s;  // only ends a hang: the machine is shared

// A thread that runs a loop until the object goes.
class LoopThread {
public:
    // The constructor blocks until the new thread has run setup and published its loop. Hooks,
    // display claims and per-turn limits made in setup are therefore in place before the test
    // injects anything.
    explicit LoopThread(std::function<void(Loop &)> setup = {}) {
        thread_ = std::thread([this, setup] {
            Loop &l = Loop::Current();
            if (setup) setup(l);
            // This is set after setup, so the value the constructor receives means setup is done.
            ready_.set_value(Loop::CurrentShared());
            l.Run();
        });
        // get() blocks until the thread calls set_value.
        loop = ready_.get_future().get();
    }
    // Quit comes first because Run returns only after it; joining first would hang.
    ~LoopThread() {
        loop->Quit();
        thread_.join();
    }
    std::shared_ptr<Loop> loop;

private:
    // Carries the loop's shared pointer once from the new thread back to the constructor.
    std::promise<std::shared_ptr<Loop>> ready_;
    std::thread thread_;
};

// Waits on a predicate that another thread makes true.
template <typename P> bool Eventually(P done) {
    // It polls every millisecond and returns false once kPatience has passed, so an ASSERT on the
    // result fails instead of hanging.
    auto until = Clock::now() + kPatience;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Records, under a lock, what a test's callbacks saw.
template <typename T> struct Log {
    std::mutex mutex;
    std::vector<T> items;
    void Add(T t) {
        std::lock_guard lock(mutex);
        items.push_back(std::move(t));
    }
    std::vector<T> Get() {
        std::lock_guard lock(mutex);
        return items;
    }
    std::size_t Size() {
        std::lock_guard lock(mutex);
        return items.size();
    }
};

} // namespace

// Four senders each post 500 tasks. All 2000 must run on the runner's thread, and each sender's
// indices must arrive in order, although the senders interleave with one another.
TEST(Loop, PostedWorkRunsOnTheLoopThreadInOrderPerSender) {
    LoopThread runner;
    constexpr int kSenders = 4, kEach = 500;
    Log<std::pair<int, int>> log;
    std::atomic<bool> wrongThread{false};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(runner.loop->Post([&, s, i] {
                    // This is atomic because the task sets it on the loop thread and the test
                    // thread reads it after the join.
                    if (!runner.loop->IsCurrent()) wrongThread = true;
                    log.Add({s, i});
                }));
        });
    for (auto &t : senders) t.join();
    ASSERT_TRUE(Eventually([&] { return log.Size() == kSenders * kEach; }));
    EXPECT_FALSE(wrongThread);
    // next[s] is the index expected next from sender s. For example, (0,0), (1,0), (0,1) passes,
    // but (0,1) before (0,0) fails on sender 0.
    std::vector<int> next(kSenders, 0);
    for (auto [s, i] : log.Get()) EXPECT_EQ(i, next[s]++) << "sender " << s;
}

// The timers are added out of due order (60, 20, 30 and 40 ms), and the 30 ms one is cancelled, so
// they fire a(20), b(40), c(60). A second cancel of the same id returns false, and so does id 0.
TEST(Loop, TimersFireInDueOrderAndCancelHolds) {
    Loop &l = Loop::Current();
    std::vector<std::string> fired;
    l.AddTimer(60ms, [&] { fired.push_back("c"); });
    l.AddTimer(20ms, [&] { fired.push_back("a"); });
    TimerId gone = l.AddTimer(30ms, [&] { fired.push_back("cancelled"); });
    l.AddTimer(40ms, [&] { fired.push_back("b"); });
    EXPECT_TRUE(l.CancelTimer(gone));
    EXPECT_FALSE(l.CancelTimer(gone));
    EXPECT_FALSE(l.CancelTimer(0));
    // RunUntil pumps this thread's own loop until the predicate holds and returns true, or returns
    // false at the deadline.
    ASSERT_TRUE(l.RunUntil([&] { return fired.size() == 3; }, Clock::now() + kPatience));
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));

    // A timer waits its delay at least (a lower bound: a busy machine only
    // makes the wait longer).
    auto start = Clock::now();
    bool done = false;
    l.AddTimer(50ms, [&] { done = true; });
    ASSERT_TRUE(l.RunUntil([&] { return done; }, Clock::now() + kPatience));
    EXPECT_GE(Clock::now() - start, 50ms);
}

TEST(Loop, RepeatingTimerStopsWhenCancelledFromItsOwnCallback) {
    Loop &l = Loop::Current();
    int ticks = 0;
    TimerId id = 0;
    // id is assigned before the callback can run, because callbacks run only inside RunUntil on
    // this same thread. The last argument, 1ms, is the repeat period.
    id = l.AddTimer(
        1ms,
        [&] {
            if (++ticks == 3) {
                EXPECT_TRUE(l.CancelTimer(id));
            }
        },
        1ms);
    ASSERT_TRUE(l.RunUntil([&] { return ticks == 3; }, Clock::now() + kPatience));
    // Well past several periods, a later timer shows the repeats have ended.
    bool later = false;
    // 30 ms covers about thirty 1 ms periods, so any repeat left running would have pushed ticks
    // past 3.
    l.AddTimer(30ms, [&] { later = true; });
    ASSERT_TRUE(l.RunUntil([&] { return later; }, Clock::now() + kPatience));
    EXPECT_EQ(ticks, 3);
}

TEST(Loop, TimerCancelledFromAnotherThreadNeverFires) {
    LoopThread runner;
    std::atomic<int> fired{0};
    // The timer is added and cancelled from the test thread while the runner's thread runs the
    // loop. The marker fires 40 ms after the cancelled one would have, and += 100 makes any firing
    // visible.
    TimerId id = runner.loop->AddTimer(40ms, [&] { fired += 100; });
    EXPECT_TRUE(runner.loop->CancelTimer(id));
    std::atomic<bool> marker{false};
    runner.loop->AddTimer(80ms, [&] { marker = true; });
    ASSERT_TRUE(Eventually([&] { return marker.load(); }));
    EXPECT_EQ(fired, 0);
}

// Trace: the queue starts as [modal, queued behind]. The modal task runs first; the other thread's
// post joins the queue after "queued behind". The nested RunUntil then runs both tasks, then the
// 10 ms timer, which posts the task that sets closed. Only then does the nested run return and
// "modal ended" get added.
TEST(Loop, NestedRunKeepsPumpingPostedWorkAndTimers) {
    Loop &l = Loop::Current();
    std::vector<std::string> seen;
    bool closed = false;
    bool nestedResult = false;
    int depthInside = 0;
    l.Post([&] {
        seen.push_back("modal");
        std::thread other([&] { l.Post([&] { seen.push_back("from other thread"); }); });
        other.join();
        l.AddTimer(10ms, [&] {
            seen.push_back("timer");
            // Depth is 2 here: one for the outer RunUntil and one for the nested run.
            depthInside = l.Depth();
            l.Post([&] { closed = true; });
        });
        // With no deadline, the nested run returns true once closed holds.
        nestedResult = l.RunUntil([&] { return closed; });
        seen.push_back("modal ended");
    });
    l.Post([&] { seen.push_back("queued behind"); });
    ASSERT_TRUE(l.RunUntil([&] { return seen.size() == 5; }, Clock::now() + kPatience));
    EXPECT_TRUE(nestedResult);
    EXPECT_EQ(depthInside, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"modal", "queued behind", "from other thread", "timer", "modal ended"}));
}

// Quit(7) comes from another thread while the nested run is active. The nested RunUntil returns
// false, the outer Run then returns 7, and afterwards Quitting is false again, so later runs on
// this thread still work.
TEST(Loop, QuitUnwindsNestedRunsThenEndsRun) {
    Loop &l = Loop::Current();
    bool nested = true;
    l.Post([&] {
        l.Post([&] { std::thread([&] { l.Quit(7); }).join(); });
        nested = l.RunUntil([] { return false; });
    });
    EXPECT_EQ(l.Run(), 7);
    EXPECT_FALSE(nested);
    EXPECT_FALSE(l.Quitting());
    // A deadline ends a nested run too (the run's own limit is the subject:
    // a predicate that never holds, so a busy machine only makes it later).
    EXPECT_FALSE(l.RunUntil([] { return false; }, Clock::now() + 20ms));
}

// RunOnce(0ms) takes one turn without waiting: first posted tasks, then timers already due (the 0
// ms one), then present hooks.
TEST(Loop, PresentHooksRunAfterTheTurnsWork) {
    Loop &l = Loop::Current();
    std::vector<std::string> order;
    HookId h = l.AddPresentHook([&] { order.push_back("present"); });
    l.Post([&] { order.push_back("task"); });
    l.AddTimer(0ms, [&] { order.push_back("timer"); });
    l.RunOnce(0ms);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "timer", "present"}));
    l.RemovePresentHook(h);
    order.clear();
    // Once the hook is removed, a turn with nothing queued records nothing.
    l.RunOnce(0ms);
    EXPECT_TRUE(order.empty());
}

// The thread ends as soon as it has taken its loop, so the loop is not alive, Post returns false
// and the task is dropped unrun.
TEST(Loop, PostToAnEndedThreadIsRefused) {
    std::shared_ptr<Loop> gone;
    std::thread([&] { gone = Loop::CurrentShared(); }).join();
    EXPECT_FALSE(gone->Alive());
    EXPECT_FALSE(gone->Post([] { ADD_FAILURE() << "ran on an ended loop"; }));
}

// ---- the display loop --------------------------------------------------

namespace {

struct DisplayLoopFixture : ::testing::Test {
    DisplayLoopFixture() {
        screen = std::make_shared<display::HeadlessDisplay>(gfx::Size{800, 600});
    }
    // The event handler is process-wide and captures test locals by reference. Clearing it keeps
    // later tests from calling into a finished test.
    ~DisplayLoopFixture() override { Loop::SetEventHandler({}); }

    // Builds a left-button MouseDown at (x, y) in window w, for Inject.
    display::Event Click(display::WindowId w, int x, int y) {
        display::Event e;
        e.type = display::EventType::MouseDown;
        e.button = display::MouseButton::Left;
        e.window = w;
        e.x = x;
        e.y = y;
        return e;
    }

    std::shared_ptr<display::HeadlessDisplay> screen;
};

} // namespace

// Clicks on front are handled on the ui thread, which drives the display, and clicks on the
// worker's window on the owner loop's thread. Settle, called from a thread that runs no loop,
// returns only once all injected events have been handled and the loops have presented.
TEST_F(DisplayLoopFixture, EventsGoToTheOwnersThreadAndSettleWaitsForThemAndThePresent) {
    auto front = screen->CreateWindow({0, 0, 100, 100, "ui"});
    auto worker = screen->CreateWindow({200, 0, 100, 100, "worker's dialog", false, display::WindowKind::Dialog,
                                        front->Id()});
    front->Show(true);
    worker->Show(true);

    struct Seen {
        display::WindowId window;
        display::EventType type;
        std::thread::id thread;
    };
    Log<Seen> events;
    Loop::SetEventHandler([&](const display::Event &e) { events.Add({e.window, e.type, std::this_thread::get_id()}); });

    std::atomic<int> uiPresents{0}, workerPresents{0};
    std::atomic<int> uiHandledAtPresent{-1};
    LoopThread workerLoop([&](Loop &l) { l.AddPresentHook([&] { ++workerPresents; }); });
    LoopThread ui([&](Loop &l) {
        l.ClaimDisplay(screen.get());
        l.AddPresentHook([&] {
            ++uiPresents;
            uiHandledAtPresent = static_cast<int>(events.Size());
        });
    });
    // DisplayLoop is the loop that claimed the display inside ui's setup.
    EXPECT_EQ(Loop::DisplayLoop(), ui.loop);
    Loop::SetWindowOwner(worker->Id(), workerLoop.loop);
    EXPECT_EQ(Loop::WindowOwner(worker->Id()), workerLoop.loop);

    for (int i = 0; i < 20; ++i) {
        screen->Inject(Click(front->Id(), 5, 5));
        screen->Inject(Click(worker->Id(), 5, 5));
    }
    // A snapshot taken before Settle, to show that the owner loop presented after handling its
    // share.
    int workerBefore = workerPresents;
    ASSERT_TRUE(Loop::Settle(kPatience));
    // Everything injected was handled (with the crossings the display adds).
    auto all = events.Get();
    int fronts = 0, workers = 0;
    for (auto &s : all) {
        if (s.type != display::EventType::MouseDown) continue;
        if (s.window == front->Id()) {
            ++fronts;
            EXPECT_EQ(s.thread, ui.loop->Thread());
        } else {
            ++workers;
            EXPECT_EQ(s.thread, workerLoop.loop->Thread());
        }
    }
    EXPECT_EQ(fronts, 20);
    EXPECT_EQ(workers, 20);
    EXPECT_GT(workerPresents, workerBefore);
    // At least one ui present ran after an event had been handled.
    EXPECT_GE(uiHandledAtPresent, 1);

    // Given back: the display loop handles the window's events again.
    Loop::SetWindowOwner(worker->Id(), nullptr);
    // With no owner set, the event is handled on the display loop's thread.
    screen->Inject(Click(worker->Id(), 1, 1));
    ASSERT_TRUE(Loop::Settle(kPatience));
    EXPECT_EQ(events.Get().back().thread, ui.loop->Thread());
    // ReleaseDisplay is called on the ui loop's own thread, so it is posted there, and the test
    // thread waits until the display loop is cleared.
    ui.loop->Post([&] { Loop::Current().ReleaseDisplay(); });
    ASSERT_TRUE(Eventually([&] { return Loop::DisplayLoop() == nullptr; }));
}

// Here the test thread itself drives the display. The posted task injects two clicks from another
// thread and then runs a nested RunUntil, which must handle display events for clicks to reach 2.
TEST_F(DisplayLoopFixture, NestedRunOnTheDisplayLoopHandlesEventsAndSettleFromItRunsTurns) {
    Loop &l = Loop::Current();
    l.ClaimDisplay(screen.get());
    auto w = screen->CreateWindow({0, 0, 50, 50, "modal"});
    w->Show(true);
    int clicks = 0;
    Loop::SetEventHandler([&](const display::Event &e) {
        if (e.type == display::EventType::MouseDown) ++clicks;
    });
    bool modalDone = false;
    l.Post([&] {
        std::thread([&] {
            screen->Inject(Click(w->Id(), 1, 1));
            screen->Inject(Click(w->Id(), 2, 2));
        }).join();
        modalDone = l.RunUntil([&] { return clicks == 2; }, Clock::now() + kPatience);
    });
    ASSERT_TRUE(l.RunUntil([&] { return modalDone; }, Clock::now() + kPatience));

    // On the display thread itself Settle runs turns until its fence is through.
    screen->Inject(Click(w->Id(), 3, 3));
    // Settle, called on the display thread, runs turns itself, so the third click is handled by
    // the time it returns.
    EXPECT_TRUE(Loop::Settle(kPatience));
    EXPECT_EQ(clicks, 3);
    l.ReleaseDisplay();
    EXPECT_FALSE(l.IsDisplayLoop());
}

// The test thread holds the display but is blocked in join, so nothing pumps and the other
// thread's Settle reaches its time-point deadline.
TEST_F(DisplayLoopFixture, SettleGivesUpAtTheDeadlineWhenNobodyPumps) {
    Loop::Current().ClaimDisplay(screen.get());
    bool result = true;
    // Settle's own deadline is the subject: nobody pumps, so no answer can
    // come however long the machine takes.
    std::thread([&] { result = Loop::Settle(Clock::now() + 50ms); }).join();
    EXPECT_FALSE(result);
    Loop::Current().ReleaseDisplay();
}

// RunUntil waits inside the display. The post from another thread must wake that wait for ran to
// become true.
TEST_F(DisplayLoopFixture, WakeFromAnotherThreadEndsTheDisplayWait) {
    Loop &l = Loop::Current();
    l.ClaimDisplay(screen.get());
    bool ran = false;
    std::thread poster([&] { l.Post([&] { ran = true; }); });
    ASSERT_TRUE(l.RunUntil([&] { return ran; }, Clock::now() + kPatience));
    poster.join();
    l.ReleaseDisplay();
}

// The owner is the loop of a thread that has already ended. Its window's events are neither run
// there nor passed to the display loop, yet Settle still completes.
TEST_F(DisplayLoopFixture, EventsOfAWindowWhoseOwnerEndedAreDropped) {
    auto w = screen->CreateWindow({0, 0, 50, 50, "orphan"});
    w->Show(true);
    std::atomic<int> handled{0};
    Loop::SetEventHandler([&](const display::Event &e) {
        if (e.type == display::EventType::MouseDown) ++handled;
    });
    std::shared_ptr<Loop> ended;
    std::thread([&] { ended = Loop::CurrentShared(); }).join();
    Loop::SetWindowOwner(w->Id(), ended);
    Loop &l = Loop::Current();
    l.ClaimDisplay(screen.get());
    screen->Inject(Click(w->Id(), 1, 1));
    EXPECT_TRUE(Loop::Settle(kPatience));
    EXPECT_EQ(handled, 0);
    Loop::SetWindowOwner(w->Id(), nullptr);
    l.ReleaseDisplay();
}

// Both loops handle one event per turn. Each present records how many of its loop's events had
// been handled, and a count of 1, 2 and 3 must each appear, which means a present followed every
// event.
TEST_F(DisplayLoopFixture, OneEventPerTurnPresentsAfterEachEventOnTheDisplayLoopAndOnAnOwner) {
    auto front = screen->CreateWindow({0, 0, 100, 100, "ui"});
    auto dialog = screen->CreateWindow({200, 0, 100, 100, "worker's dialog"});
    front->Show(true);
    dialog->Show(true);
    std::atomic<int> fronts{0}, dialogs{0};
    Loop::SetEventHandler([&](const display::Event &e) {
        if (e.type != display::EventType::MouseDown) return;
        ++(e.window == front->Id() ? fronts : dialogs);
    });
    // What each loop had handled at each of its presents.
    Log<int> frontPresents, dialogPresents;
    // Setup runs before the loop is published, so the limit and hook are in place before any click
    // is injected.
    LoopThread worker([&](Loop &l) {
        l.SetMaxEventsPerTurn(1);
        l.AddPresentHook([&] { dialogPresents.Add(dialogs); });
    });
    LoopThread ui([&](Loop &l) {
        l.SetMaxEventsPerTurn(1);
        l.ClaimDisplay(screen.get());
        l.AddPresentHook([&] { frontPresents.Add(fronts); });
    });
    Loop::SetWindowOwner(dialog->Id(), worker.loop);
    for (int i = 0; i < 3; ++i) {
        screen->Inject(Click(front->Id(), 5, 5));
        screen->Inject(Click(dialog->Id(), 5, 5));
    }
    ASSERT_TRUE(Loop::Settle(kPatience));
    EXPECT_EQ(fronts, 3);
    EXPECT_EQ(dialogs, 3);
    for (auto *presents : {&frontPresents, &dialogPresents}) {
        auto seen = presents->Get();
        for (int n = 1; n <= 3; ++n)
            EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << "no present right after event " << n;
    }
    Loop::SetWindowOwner(dialog->Id(), nullptr);
    ui.loop->Post([] { Loop::Current().ReleaseDisplay(); });
    ASSERT_TRUE(Eventually([&] { return Loop::DisplayLoop() == nullptr; }));
}

// With a limit of one event per turn, turns should go KeyDown+Text (2), KeyUp (3), KeyDown+Text
// (5), KeyUp (6) and MouseDown (7). The pair can share a turn, but no present may fall between
// them.
TEST_F(DisplayLoopFixture, AKeyPressAndItsTextAreOneTurnEvenAtOneEventPerTurn) {
    auto w = screen->CreateWindow({0, 0, 100, 100, "typed into"});
    w->Show(true);
    std::vector<display::EventType> handled;
    Loop::SetEventHandler([&](const display::Event &e) {
        // Fence events are left out, so handled counts only the seven injected events.
        if (e.type != display::EventType::Fence) handled.push_back(e.type);
    });
    Loop &l = Loop::Current();
    l.SetMaxEventsPerTurn(1);
    l.ClaimDisplay(screen.get());
    std::vector<std::size_t> atPresents;  // how many events were handled at each present
    HookId hook = l.AddPresentHook([&] { atPresents.push_back(handled.size()); });
    using T = display::EventType;
    for (T type : {T::KeyDown, T::Text, T::KeyUp, T::KeyDown, T::Text, T::KeyUp, T::MouseDown}) {
        display::Event e;
        e.type = type;
        e.window = w->Id();
        e.text = type == T::Text ? "-" : "";
        screen->Inject(e);
    }
    ASSERT_TRUE(l.RunUntil([&] { return handled.size() == 7; }, Clock::now() + kPatience));
    // One more turn, so the present after the seventh event is recorded too.
    l.RunOnce(std::chrono::milliseconds(0));  // the present after the last
    for (std::size_t n : atPresents) {
        if (n > 0) {
            // handled[n - 1] is the last event before this present. A KeyDown there would mean its
            // text arrived in a later turn.
            EXPECT_NE(handled[n - 1], T::KeyDown) << "a present between a key press and its text, after event " << n;
        }
    }
    EXPECT_NE(std::find(atPresents.begin(), atPresents.end(), 2u), atPresents.end()) << "press and text in one turn";
    EXPECT_NE(std::find(atPresents.begin(), atPresents.end(), 3u), atPresents.end()) << "still one event per turn otherwise";
    l.RemovePresentHook(hook);
    // The main thread's loop is shared with later tests, so its hook and limit are put back to 64
    // before the display is released.
    l.SetMaxEventsPerTurn(64);
    l.ReleaseDisplay();
}

// WantDisplay(true) asks for the display: first takes it and second waits. When first lets go,
// second takes it. When second's thread ends, first, which wants it again, takes over. At the end
// nobody holds it.
TEST_F(DisplayLoopFixture, LoopsThatWantTheDisplayTakeItOverWhenItsDriverLetsGoOrEnds) {
    auto w = screen->CreateWindow({0, 0, 50, 50, "shared"});
    w->Show(true);
    Log<std::thread::id> handlers;
    Loop::SetEventHandler([&](const display::Event &e) {
        if (e.type == display::EventType::MouseDown) handlers.Add(std::this_thread::get_id());
    });
    auto first = std::make_unique<LoopThread>([&](Loop &l) { l.WantDisplay(true, screen.get()); });
    ASSERT_EQ(Loop::DisplayLoop(), first->loop);
    LoopThread second([&](Loop &l) { l.WantDisplay(true, screen.get()); });
    EXPECT_EQ(Loop::DisplayLoop(), first->loop) << "a claim that holds is not taken away";

    first->loop->Post([] { Loop::Current().WantDisplay(false); });
    ASSERT_TRUE(Eventually([&] { return Loop::DisplayLoop() == second.loop; }));
    screen->Inject(Click(w->Id(), 1, 1));
    ASSERT_TRUE(Loop::Settle(kPatience));
    ASSERT_EQ(handlers.Size(), 1u);
    EXPECT_EQ(handlers.Get().back(), second.loop->Thread());

    // The driver's thread ends: a loop that wants the display again drives it.
    first->loop->Post([&] { Loop::Current().WantDisplay(true, screen.get()); });
    second.loop->Post([] { Loop::Current().Quit(); });
    ASSERT_TRUE(Eventually([&] { return Loop::DisplayLoop() == first->loop; }));
    screen->Inject(Click(w->Id(), 2, 2));
    ASSERT_TRUE(Loop::Settle(kPatience));
    EXPECT_EQ(handlers.Get().back(), first->loop->Thread());
    first->loop->Post([] { Loop::Current().WantDisplay(false); });
    ASSERT_TRUE(Eventually([&] { return Loop::DisplayLoop() == nullptr; }));
    // Resetting quits first's loop and joins its thread.
    first.reset();
}

TEST(LoopDeathTest, SecondThreadClaimingTheDisplayStops) {
    // The threadsafe style runs the death statement in a freshly started process instead of a fork
    // of this one, which already has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto screen = std::make_shared<display::HeadlessDisplay>();
    EXPECT_DEATH(
        {
            Loop::Current().ClaimDisplay(screen.get());
            std::thread([&] { Loop::Current().ClaimDisplay(screen.get()); }).join();
        },
        "second thread claims the display");
}
