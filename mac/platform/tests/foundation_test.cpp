// Threads, queues, timers, run loops, locks, dates and the log.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mac/platform/NSDate.h"
#include "mac/platform/NSLock.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/NSNotification.h"
#include "mac/platform/NSRunLoop.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/NSTimer.h"
#include "mac/platform/dispatch.h"

using namespace std::chrono_literals;

namespace {

constexpr NSTimeInterval kPatience = 30;  // seconds; only ends a hang: the machine is shared

// Runs the calling thread's loop until done() holds (something that makes it
// true also wakes the loop: a block, a timer) or the patience runs out.
bool PumpUntil(const std::function<bool()> &done) {
    // The deadline is an NSDate kPatience seconds ahead, handed to the loop in its steady-time
    // form. RunUntil's result is returned, so callers assert on it and fail instead of hanging
    // when the patience runs out.
    return corvex::loop::Loop::Current().RunUntil(done, NSDate::dateWithTimeIntervalSinceNow(kPatience).steadyTime());
}

// Waits for a state that another thread sets.
template <typename P> bool Eventually(P done) {
    // Unlike PumpUntil this only sleeps and polls every millisecond and never runs the run loop.
    // While it waits, no main-queue block or timer of this thread can fire, so the state must come
    // from another thread.
    NSDate limit = NSDate::dateWithTimeIntervalSinceNow(kPatience);
    while (!done()) {
        // done() is checked before the deadline, so a state reached just as time runs out still
        // counts as success.
        if (limit.timeIntervalSinceNow() < 0) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The object that threads and timers call into. work records what its thread saw, spin runs until
// its own thread is cancelled, and tick stops its timer on the third firing.
class Target : public NSObject {
public:
    void work(const std::shared_ptr<NSObject> &argument) {
        // The fields are written on the worker thread and read by the test thread under the same
        // mutex once the thread has finished.
        std::lock_guard lock(mutex);
        got = argument;
        onMain = NSThread::isMainThread();
        me = NSThread::currentThread();
    }
    void spin(const std::shared_ptr<NSObject> &) {
        // The body looks up its own thread instead of using the argument, which spin ignores, so
        // cancelling the NSThread object is what ends the loop.
        auto self = NSThread::currentThread();
        while (!self->isCancelled()) std::this_thread::sleep_for(1ms);
        // Set only after the cancel flag is seen; it is atomic because the test thread reads it.
        ended = true;
    }
    void tick(const std::shared_ptr<NSTimer> &timer) {
        // Counts 1, 2, 3; the third call invalidates, so a repeating timer fires exactly three
        // times into this target.
        if (++ticks == 3) timer->invalidate();
    }
    std::mutex mutex;
    std::shared_ptr<NSObject> got;
    // Starts true, so the later check for false passes only if work actually ran off the main
    // thread.
    bool onMain = true;
    std::shared_ptr<NSThread> me;
    std::atomic<bool> ended{false};
    int ticks = 0;
};

} // namespace

TEST(Dispatch, MainQueueIsFifoFromEveryThreadAndNestedRunsPumpIt) {
    // Main-queue blocks run only when this thread pumps its loop, so the test must start on the
    // main thread.
    ASSERT_TRUE(NSThread::isMainThread());
    constexpr int kThreads = 3, kEach = 200;
    // Not locked: every append happens in a main-queue block, and offMain records any that ran
    // elsewhere.
    std::vector<std::pair<int, int>> ran;
    bool offMain = false;
    // -1 means the first block has not returned yet; the final pump waits for it to become
    // non-negative.
    int nestedSaw = -1;
    // The first block runs a nested run loop (a modal one) that keeps
    // draining the queue behind it.
    dispatch_async(dispatch_get_main_queue(), [&] {
        // The outer block is still on the stack here, so the 600 blocks queued behind it can only
        // run if these nested loop runs drain the main queue.
        NSRunLoop::currentRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.05));
        corvex::loop::Loop::Current().RunUntil([&] { return ran.size() == kThreads * kEach; },
                                               NSDate::dateWithTimeIntervalSinceNow(kPatience).steadyTime());
        // A value of 3 × 200 = 600 shows that every sender's block ran inside the nested loop,
        // before the outer block returned.
        nestedSaw = static_cast<int>(ran.size());
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                dispatch_async(dispatch_get_main_queue(), [&, t, i] {
                    if (!NSThread::isMainThread()) offMain = true;
                    ran.emplace_back(t, i);
                });
        });
    // All senders finish queuing before any pumping. The first block was queued before the senders
    // started, so it runs first.
    for (auto &s : senders) s.join();
    ASSERT_TRUE(PumpUntil([&] { return nestedSaw >= 0; }));
    EXPECT_EQ(nestedSaw, kThreads * kEach);
    EXPECT_FALSE(offMain);
    std::vector<int> next(kThreads, 0);
    // Order is checked per sender only: for each t, i must come as 0, 1, …, 199, while blocks from
    // different senders may interleave.
    for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++);
}

TEST(Dispatch, SerialQueueRunsInOrderOnItsOwnThread) {
    auto q = dispatch_queue_create("Terms Window", DISPATCH_QUEUE_SERIAL);
    EXPECT_STREQ(dispatch_queue_get_label(q), "Terms Window");
    std::mutex m;
    std::vector<int> order;
    // concurrent counts blocks inside the body at once and most keeps its peak; a peak of 1 means
    // no two blocks overlapped.
    std::atomic<int> concurrent{0}, most{0};
    std::atomic<bool> onMain{false};
    for (int i = 0; i < 100; ++i)
        dispatch_async(q, [&, i] {
            int now = ++concurrent;
            most = std::max(most.load(), now);
            if (NSThread::isMainThread()) onMain = true;
            {
                std::lock_guard lock(m);
                order.push_back(i);
            }
            --concurrent;
        });
    // dispatch_sync waits for everything queued before it.
    int seen = 0;
    // The test thread blocks until this block runs. The queue is serial and FIFO, so all 100
    // earlier blocks are done and seen reads 100.
    dispatch_sync(q, [&] {
        std::lock_guard lock(m);
        seen = static_cast<int>(order.size());
        // On the queue's own thread a nested sync runs at once.
        dispatch_sync(q, [&] { ++seen; });
    });
    // 100 earlier blocks plus the nested sync's increment makes 101, so the inner block ran before
    // the outer one returned.
    EXPECT_EQ(seen, 101);
    std::lock_guard lock(m);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(most, 1);
    EXPECT_FALSE(onMain);
    dispatch_async(nullptr, [] {});  // nothing happens
    // A null block on a live queue must also be accepted without crashing.
    dispatch_async(q, nullptr);
}

TEST(Dispatch, AfterWaitsItsTimeAndTimesAdd) {
    NSDate start;
    bool ran = false;
    // 40 × NSEC_PER_MSEC is 40,000,000 nanoseconds. The block goes to the main queue, so it only
    // runs while this thread pumps.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 40 * NSEC_PER_MSEC), dispatch_get_main_queue(), [&] {
        ran = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return ran; }));
    // start was read before scheduling, so the elapsed time must be at least the 40 ms delay.
    EXPECT_GE(-start.timeIntervalSinceNow(), 0.040);

    dispatch_time_t now = dispatch_time(DISPATCH_TIME_NOW, 0);
    EXPECT_GT(now, 0u);
    // Away from the limits, the delta is added to the given time as plain nanoseconds.
    EXPECT_EQ(dispatch_time(now, 5), now + 5);
    EXPECT_EQ(dispatch_time(now, -5), now - 5);
    // FOREVER absorbs any delta, including a negative one.
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, -5), DISPATCH_TIME_FOREVER);
    EXPECT_LT(dispatch_time(now, INT64_MAX), DISPATCH_TIME_FOREVER);  // no wrap into "forever"
    // Subtracting a huge amount clamps at 1, keeping the result positive.
    EXPECT_EQ(dispatch_time(5, INT64_MIN), 1u);                        // nor below zero
}

TEST(NSThreadTest, RunsTheTargetsSelectorOffTheMainThreadAndReleasesItAfter) {
    auto target = std::make_shared<Target>();
    auto argument = std::make_shared<NSObject>();
    // The thread holds the target and the argument until its body ends.
    auto thread = NSThread::initWithTargetSelectorObject(target, &Target::work, argument);
    ASSERT_TRUE(thread);
    EXPECT_FALSE(thread->isExecuting());
    std::weak_ptr<Target> weakTarget = target;
    std::weak_ptr<NSThread> weakThread = thread;
    thread->start();
    // The second start is ignored; work runs once.
    thread->start();  // once only
    thread.reset();   // nobody keeps it: it runs to its end all the same
    target.reset();
    // Both local owners were reset, so the target expires only when the finished thread lets go of
    // it.
    ASSERT_TRUE(Eventually([&] { return weakTarget.expired(); }));  // released when the body ended
    EXPECT_TRUE(Eventually([&] { return weakThread.expired(); }));

    // This time the thread is kept in t2 so its state can be read after it finishes.
    auto kept = std::make_shared<Target>();
    auto t2 = NSThread::initWithTargetSelectorObject(kept, &Target::work, argument);
    t2->setName(NSString("worker"));
    t2->start();
    // Waiting for isFinished and then taking the target's mutex makes work's writes visible here.
    ASSERT_TRUE(Eventually([&] { return t2->isFinished(); }));
    std::lock_guard lock(kept->mutex);
    EXPECT_EQ(kept->got, argument);
    EXPECT_FALSE(kept->onMain);
    // currentThread inside the body returned the very NSThread object the test holds.
    EXPECT_EQ(kept->me, t2);
    EXPECT_FALSE(t2->isMain());
    EXPECT_EQ(t2->name().UTF8String(), "worker");
    EXPECT_TRUE(NSThread::isMainThread());
    EXPECT_TRUE(NSThread::mainThread()->isMain());
    // On the main thread, currentThread and mainThread give the same object.
    EXPECT_EQ(NSThread::currentThread(), NSThread::mainThread());
}

TEST(NSThreadTest, CancelIsAFlagTheBodyReads) {
    auto target = std::make_shared<Target>();
    auto thread = NSThread::initWithTargetSelectorObject(target, &Target::spin, std::shared_ptr<NSObject>());
    thread->start();
    // Waiting until the thread runs ensures cancel reaches a live body; ended stays false because
    // spin sets it only after seeing the flag.
    ASSERT_TRUE(Eventually([&] { return thread->isExecuting(); }));
    EXPECT_FALSE(target->ended);
    // cancel only sets the flag. The thread ends because spin polls isCancelled, and ended then
    // shows the body returned normally.
    thread->cancel();
    EXPECT_TRUE(thread->isCancelled());
    ASSERT_TRUE(Eventually([&] { return thread->isFinished(); }));
    EXPECT_TRUE(target->ended);

    NSDate before;
    NSThread::sleepForTimeInterval(0.02);
    EXPECT_GE(-before.timeIntervalSinceNow(), 0.02);
    NSThread::sleepForTimeInterval(-1);  // returns at once
}

TEST(NSTimerTest, RepeatsUntilInvalidatedAndKeepsItsTargetTillThen) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> weak = target;
    auto info = std::make_shared<NSObject>();
    // Repeats every 5 ms with Target::tick and carries info as its user info.
    auto timer = NSTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(0.005, target, &Target::tick,
                                                                                       info, YES);
    target.reset();
    // After the local reset, the scheduled timer is the target's only owner.
    EXPECT_FALSE(weak.expired());  // the timer keeps it
    EXPECT_EQ(timer->userInfo(), info);
    // Pumping lets the timer fire three times; the third tick invalidates it, and that drops the
    // target.
    ASSERT_TRUE(PumpUntil([&] { return !timer->isValid(); }));
    EXPECT_TRUE(weak.expired());  // gone with the invalidation
    // Several periods later, no more ticks came.
    bool later = false;
    // 50 ms is ten of the first timer's 5 ms periods, so any firing left on the loop would have
    // had time to happen.
    auto marker = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(0.05, NO, [&](auto &) { later = true; });
    ASSERT_TRUE(PumpUntil([&] { return later; }));
    EXPECT_FALSE(marker->isValid());  // a timer that does not repeat ends itself
    EXPECT_EQ(timer->timeInterval(), 0.005);
    // A non-repeating timer reports 0 as its interval even though it was created with 0.05.
    EXPECT_EQ(marker->timeInterval(), 0);
}

TEST(NSTimerTest, InvalidatedFromAnotherThreadNeverFiresAndAddTimerSchedules) {
    std::atomic<int> fired{0};
    // Adding 100 makes any firing show up as a non-zero count.
    auto t = NSTimer::timerWithTimeIntervalRepeatsBlock(0.03, NO, [&](auto &) { fired += 100; });
    // The timerWith… constructors do not schedule; adding to the current run loop does.
    NSRunLoop::currentRunLoop()->addTimerForMode(t, NSDefaultRunLoopMode);
    // The other thread is joined before any pumping, so the timer is invalid before the loop ever
    // reaches its due time.
    std::thread([&] { t->invalidate(); }).join();
    bool done = false;
    // Due at 60 ms, twice the cancelled timer's 30 ms, so its slot has passed by the time done is
    // set.
    auto marker = NSTimer::timerWithTimeIntervalRepeatsBlock(0.06, NO, [&](auto &) { done = true; });
    NSRunLoop::currentRunLoop()->addTimerForMode(marker, NSDefaultRunLoopMode);
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(fired, 0);
    bool direct = false;
    // With a 100 s interval it never fires on its own during the test; fire() calls the block
    // directly, without the loop.
    auto f = NSTimer::timerWithTimeIntervalRepeatsBlock(100, YES, [&](auto &) { direct = true; });
    f->fire();  // a repeating timer stays valid after fire
    EXPECT_TRUE(direct);
    EXPECT_TRUE(f->isValid());
    f->invalidate();
}

TEST(NSRunLoopTest, RunEndsOnStopAndRunUntilDateWaitsItsTime) {
    auto loop = NSRunLoop::currentRunLoop();
    EXPECT_EQ(loop, NSRunLoop::mainRunLoop());
    // The stop is issued and its thread joined before run() starts, so run() must honour a stop
    // requested earlier.
    std::thread([&] { NSRunLoop::mainRunLoop()->stop(); }).join();
    loop->run();  // returns: stopped
    NSDate before;
    loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.03));
    // With nothing to do, runUntilDate still blocks for the full 30 ms.
    EXPECT_GE(-before.timeIntervalSinceNow(), 0.03);
    // A limit that has already been reached still gives YES.
    EXPECT_TRUE(loop->runModeBeforeDate(NSDefaultRunLoopMode, NSDate()));
}

TEST(NSRunLoopTest, AnotherThreadAdoptingTheMainRoleTakesTheQueuedWork) {
    std::vector<std::string> ran;  // only the main thread of the moment touches it
    // Queued while the test thread holds the main role; the text records which thread ran each
    // block.
    dispatch_async(dispatch_get_main_queue(), [&] { ran.push_back(NSThread::isMainThread() ? "a main" : "a"); });
    dispatch_async(dispatch_get_main_queue(), [&] { ran.push_back(NSThread::isMainThread() ? "b main" : "b"); });
    std::thread ui([&] {
        // From here on, the main queue's blocks run on this thread's loop.
        NSRunLoop::adoptCurrentThreadAsMain();
        EXPECT_TRUE(NSThread::isMainThread());
        EXPECT_EQ(&NSRunLoop::mainRunLoop()->loop(), &corvex::loop::Loop::Current());
        // Both blocks run here, in the order they were queued.
        PumpUntil([&] { return ran.size() == 2; });
    });
    ui.join();
    // After the other thread adopted the role, the test thread is no longer main.
    EXPECT_FALSE(NSThread::isMainThread());
    EXPECT_EQ(ran, (std::vector<std::string>{"a main", "b main"}));
    NSRunLoop::adoptCurrentThreadAsMain();  // back to the test's thread
    // The old main loop's tasks for those blocks find nothing left to do.
    corvex::loop::Loop::Current().RunOnce(0ms);
    EXPECT_TRUE(NSThread::isMainThread());
}

TEST(NSLockTest, ExcludesAndTimesOut) {
    NSLock lock;
    lock.lock();
    // tried starts true, so a false value can only come from tryLock.
    std::atomic<bool> tried{true}, timedOut{false};
    std::thread([&] {
        tried = lock.tryLock();
        NSDate before;
        // The lock is held by the test thread, so this must give up after 20 ms and report
        // failure, having waited at least that long.
        timedOut = !lock.lockBeforeDate(NSDate::dateWithTimeIntervalSinceNow(0.02)) &&
                   -before.timeIntervalSinceNow() >= 0.02;
    }).join();
    EXPECT_FALSE(tried);
    EXPECT_TRUE(timedOut);
    lock.unlock();
    {
        // lock_guard works because NSLock has lock() and unlock().
        std::lock_guard guard(lock);
        // The same thread cannot take the lock twice.
        EXPECT_FALSE(lock.tryLock());
    }
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(NSDateTest, IntervalsAndWallClock) {
    // The wall clock read around the date: a stall between the reads only
    // widens the bracket.
    const auto wallBefore = static_cast<double>(std::time(nullptr));
    NSDate now;
    const auto wallAfter = static_cast<double>(std::time(nullptr));
    // std::time counts whole seconds, so two seconds of slack on each side cover truncation.
    EXPECT_GE(now.timeIntervalSince1970(), wallBefore - 2.0);
    EXPECT_LE(now.timeIntervalSince1970(), wallAfter + 2.0);
    NSDate later = now.dateByAddingTimeInterval(10);
    EXPECT_NEAR(later.timeIntervalSinceDate(now), 10, 1e-6);
    EXPECT_NEAR(later.timeIntervalSince1970() - now.timeIntervalSince1970(), 10, 1e-6);
    EXPECT_GT(later, now);
    {
        // Five seconds from when it was made, which lies between the two
        // dates read around it (however long a stall lasts).
        NSDate before;
        const NSDate inFive = NSDate::dateWithTimeIntervalSinceNow(5);
        NSDate after;
        EXPECT_GE(inFive.timeIntervalSinceDate(before), 5.0);
        EXPECT_LE(inFive.timeIntervalSinceDate(after), 5.0);
    }
    // 1e9 seconds after 1970 must survive the round trip to within a millisecond.
    EXPECT_NEAR(NSDate::dateWithTimeIntervalSince1970(1e9).timeIntervalSince1970(), 1e9, 1e-3);
    // 1e9 seconds is about 31.7 years, so both distant dates lie decades from now.
    EXPECT_GT(NSDate::distantFuture().timeIntervalSinceNow(), 1e9);
    EXPECT_LT(NSDate::distantPast().timeIntervalSinceNow(), -1e9);
    // Out-of-range and NaN intervals stay finite.
    EXPECT_NEAR(now.dateByAddingTimeInterval(std::nan("")).timeIntervalSinceDate(now), 0, 1e-9);
    // An interval of 1e300 seconds is clamped to less than 1e10 seconds.
    EXPECT_LT(now.dateByAddingTimeInterval(1e300).timeIntervalSinceDate(now), 1e10);
}

TEST(NSLogTest, CapturesSeeTheFormattedMessageFromAnyThread) {
    // Both outputs are switched off during the test and back on at its end; the capture still
    // receives every line.
    NSLogSetOutputs(false, false);
    NSLogCapture capture;
    NSLog("drag exception %ld", 7L);
    // The text holds a newline and format directives. Passed as a %s argument, they are copied
    // literally and the line stays whole, as the expected list shows.
    std::string outside = "name\nforged line %s %n";
    std::thread([&] { NSLog("camera %s", outside.c_str()); }).join();
    // Three decimal places turn 1.5 into "1.500".
    NSLog("%.03f", 1.5);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"drag exception 7", "camera " + outside, "1.500"}));
    // contains matches a substring inside a captured line.
    EXPECT_TRUE(capture.contains("forged"));
    NSLogSetOutputs(true, true);
}

// Observers by name and object (nil: any), in the order they were added; one
// removed while a notification is posted gets no more of it; an observed
// object that is gone matches nothing, not a notification about nil.
TEST(NSNotificationCenterTest, DeliversByNameAndObjectAndStopsAtRemoval) {
    auto center = NSNotificationCenter::defaultCenter();
    auto a = std::make_shared<NSObject>();
    auto b = std::make_shared<NSObject>();
    auto gone = std::make_shared<NSObject>();
    std::vector<std::string> log;
    std::shared_ptr<NSObject> late;
    // Each observer's block copies its label pointer and appends to log by reference.
    auto watch = [&](const char *who, const NSString &name, const std::shared_ptr<NSObject> &object) {
        return center->addObserverForNameObjectQueueUsingBlock(name, object, nullptr, [&log, who](const NSNotificationRef &n) {
            log.push_back(std::string(who) + " " + n->name().UTF8String());
        });
    };
    // Posting Ping about a runs this first, since it was added first, and it removes late before
    // late's turn.
    auto first = center->addObserverForNameObjectQueueUsingBlock("Ping", a, nullptr, [&](const NSNotificationRef &) {
        log.push_back("first Ping, removes late");
        center->removeObserver(late);
    });
    // A null object matches notifications about any object, including none.
    auto anyObject = watch("any object", "Ping", nullptr);
    // A nil name matches every notification name, but only for object b.
    auto anyName = watch("any name", NSString(), b);
    auto ofGone = watch("of gone", "Ping", gone);
    late = watch("late", "Ping", nullptr);
    // Once gone is released, ofGone matches nothing, not even the Ping posted with a null object.
    gone.reset();
    // Ping about a reaches first and anyObject; late was removed mid-post and gets nothing.
    center->postNotificationNameObject("Ping", a);
    center->postNotificationNameObject("Pong", b);
    // Only anyObject matches Ping with no object: first wants a and ofGone's object is gone.
    center->postNotificationNameObject("Ping", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"first Ping, removes late", "any object Ping", "any name Pong",
                                             "any object Ping"}));
    // A null block is refused and no observer is returned.
    EXPECT_FALSE(center->addObserverForNameObjectQueueUsingBlock("Ping", nullptr, nullptr, nullptr));
    // late was already removed inside first's block.
    for (auto &o : {first, anyObject, anyName, ofGone}) center->removeObserver(o);
    log.clear();
    center->postNotificationNameObject("Ping", a);
    EXPECT_TRUE(log.empty());
}
