#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/uikit/QVAnimatedImageView.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseHeadlessDisplay();
        view = std::make_shared<QVAnimatedImageView>(NSMakeRect(0, 0, 64, 64));
        view->setFrameObserver([this](std::uint64_t frame) { shown.push_back(frame); });
    }
    void TearDown() override
    {
        view->stopAnimate();
        view->setFrameObserver(nullptr);
    }
    void AddFrames(int count, std::uint64_t ms)
    {
        for (int i = 0; i < count; ++i) {
            pictures.push_back(Solid({static_cast<std::uint8_t>(i * 20), 0, 0, 255}));
            view->addImageDelayTimeMSec(pictures.back(), ms);
        }
    }
    bool WaitEnd() { return Spin([&] { return view->isAnimateFinished(); }); }
    // The main queue may still hold the last picture change: it was queued
    // before the run ended, so a task queued now runs after it.
    void Drain()
    {
        ASSERT_TRUE(DrainMainQueue());
    }

    std::shared_ptr<QVAnimatedImageView> view;
    std::vector<NSImageRef> pictures;
    std::vector<std::uint64_t> shown;
};

TEST_F(AnimationTest, OneLoopShowsEveryFrameInOrder)
{
    AddFrames(11, 60);
    const auto start = std::chrono::steady_clock::now();
    view->runAnimateForTimes(1);
    const bool running = view->isAnimating();
    const auto read = std::chrono::steady_clock::now() - start;
    // The run lasts its 660 ms at least: a read within them tells a run that
    // never started from one that did; a read after them (a stalled thread
    // on a busy machine) cannot, since the run may be over.
    if (read < std::chrono::milliseconds(660)) {
        EXPECT_TRUE(running);
    }
    ASSERT_TRUE(WaitEnd());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Drain();
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(view->image(), pictures[10]);
    // A lower bound on the frames' own times: a busy machine only makes the
    // run longer.
    EXPECT_GE(elapsed, std::chrono::milliseconds(660));
}

TEST_F(AnimationTest, LoopsAndZero)
{
    AddFrames(3, 20);
    view->runAnimateForTimes(2);
    ASSERT_TRUE(WaitEnd());
    Drain();
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(view->image(), pictures[2]);

    shown.clear();
    view->runAnimateForTimes(0);  // frame 0, its time, the end
    ASSERT_TRUE(WaitEnd());
    Drain();
    EXPECT_EQ(shown, std::vector<std::uint64_t>{0});
}

TEST_F(AnimationTest, RunWhileRunningAndStop)
{
    // Many short frames: a step ends soon after the stop, while a loop lasts
    // 30 s, longer than any stall between the start and the checks below
    // (the remainder counts down at a loop's end).
    AddFrames(150, 200);
    NSLogCapture log;
    view->runAnimateForTimes(3);
    EXPECT_TRUE(view->isAnimating());
    view->runAnimateForTimes(1);
    EXPECT_TRUE(log.contains("Animation is already running"));
    EXPECT_EQ(view->remainedAnimateLoop(), 3u);
    ASSERT_TRUE(Spin([&] { return shown.size() >= 2; }));
    view->stopAnimate();
    EXPECT_FALSE(view->isAnimating());
    const auto frameAtStop = view->image();
    const std::size_t count = shown.size();
    // No step of the stopped run changes the picture any more. A step thread
    // and a queued picture change each hold the view: once the test holds
    // the last reference, the run's step has ended and nothing of it is left
    // to run.
    ASSERT_TRUE(Spin([&] { return view.use_count() == 1; }));
    EXPECT_EQ(shown.size(), count);
    EXPECT_EQ(view->image(), frameAtStop);
}

TEST_F(AnimationTest, StopThenRunAtOncePlaysTheNewRun)
{
    AddFrames(4, 50);
    view->runAnimateForTimes(5);
    ASSERT_TRUE(Spin([&] { return shown.size() >= 2; }));
    view->stopAnimate();
    shown.clear();
    const auto start = std::chrono::steady_clock::now();
    view->runAnimateForTimes(1);
    const bool running = view->isAnimating();
    // The new run lasts its 200 ms at least: only a read within them can
    // tell that it started (a stalled thread may read after its end).
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
        EXPECT_TRUE(running);
    }
    ASSERT_TRUE(WaitEnd());
    Drain();
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(view->image(), pictures[3]);
}

TEST_F(AnimationTest, FramesFromTheBundleAndEdges)
{
    NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
    NSLogCapture log;
    // X_1 ... X_11 exist; X_12 does not.
    view->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("X_", "png", 12, 1, 30);
    EXPECT_EQ(view->imageCount(), 11u);
    EXPECT_TRUE(log.contains("Error: file \"X_12.png\" not found"));
    EXPECT_EQ(view->mSecAtIndex(3), 30u);
    view->setDelayTimeIndex(90, 3);
    EXPECT_EQ(view->mSecAtIndex(3), 90u);
    view->setDelayTimeIndex(90, 11);  // past the end: nothing
    EXPECT_EQ(view->imageAtIndex(11), nullptr);
    EXPECT_EQ(view->mSecAtIndex(11), 0u);

    // An empty list plays nothing.
    view->removeAllImages();
    view->runAnimateForTimes(2);
    EXPECT_FALSE(view->isAnimating());
    Drain();
    EXPECT_TRUE(shown.empty());
}

TEST_F(AnimationTest, ARunPlaysItsOwnCopyOfTheFrames)
{
    AddFrames(3, 40);
    view->runAnimateForTimes(1);
    view->removeAllImages();  // the list changes under the run
    AddFrames(1, 40);
    ASSERT_TRUE(WaitEnd());
    Drain();
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(view->image(), pictures[2]);
}

// The frame operations on a list of a (10 ms), b (20 ms), c (30 ms), with the
// pictures x and y to add: the list after each, as picture and time.
TEST(AnimationFrames, IndexRules)
{
    UseHeadlessDisplay();
    const NSImageRef a = Solid({10, 0, 0, 255}), b = Solid({20, 0, 0, 255}), c = Solid({30, 0, 0, 255});
    const NSImageRef x = Solid({0, 10, 0, 255}), y = Solid({0, 20, 0, 255});
    const NSUInteger huge = std::numeric_limits<NSUInteger>::max();
    using View = QVAnimatedImageView;
    struct Case {
        const char *name;
        std::function<void(View &)> op;
        const char *expected;  // picture letter and milliseconds per frame
    } cases[] = {
        {"set array", [&](View &v) { v.setImageArrayDelayTimeMSec({x, y}, 50); }, "x50 y50"},
        {"set empty array", [&](View &v) { v.setImageArrayDelayTimeMSec({}, 50); }, ""},
        {"set array with nil", [&](View &v) { v.setImageArrayDelayTimeMSec({x, nullptr, y}, 50); }, "x50 y50"},
        {"add array", [&](View &v) { v.addImageArrayDelayTimeMSec({x, y}, 50); }, "a10 b20 c30 x50 y50"},
        {"insert array at 0", [&](View &v) { v.insertImageArrayDelayTimeMSecIndex({x, y}, 50, 0); }, "x50 y50 a10 b20 c30"},
        {"insert array at 1", [&](View &v) { v.insertImageArrayDelayTimeMSecIndex({x, y}, 50, 1); }, "a10 x50 y50 b20 c30"},
        {"insert array at the count", [&](View &v) { v.insertImageArrayDelayTimeMSecIndex({x, y}, 50, 3); },
         "a10 b20 c30 x50 y50"},
        {"insert array past the count", [&](View &v) { v.insertImageArrayDelayTimeMSecIndex({x, y}, 50, 4); },
         "a10 b20 c30 x50 y50"},
        {"insert array far past", [&](View &v) { v.insertImageArrayDelayTimeMSecIndex({x, y}, 50, huge); },
         "a10 b20 c30 x50 y50"},
        {"insert one at 0", [&](View &v) { v.insertImageDelayTimeMSecIndex(x, 50, 0); }, "x50 a10 b20 c30"},
        {"insert one at 2", [&](View &v) { v.insertImageDelayTimeMSecIndex(x, 50, 2); }, "a10 b20 x50 c30"},
        {"insert one at the count", [&](View &v) { v.insertImageDelayTimeMSecIndex(x, 50, 3); }, "a10 b20 c30 x50"},
        {"insert one past the count", [&](View &v) { v.insertImageDelayTimeMSecIndex(x, 50, 4); }, "a10 b20 c30"},
        {"insert one far past", [&](View &v) { v.insertImageDelayTimeMSecIndex(x, 50, huge); }, "a10 b20 c30"},
        {"remove first", [&](View &v) { v.removeImageAtIndex(0); }, "b20 c30"},
        {"remove last by index", [&](View &v) { v.removeImageAtIndex(2); }, "a10 b20"},
        {"remove at the count", [&](View &v) { v.removeImageAtIndex(3); }, "a10 b20 c30"},
        {"remove far past", [&](View &v) { v.removeImageAtIndex(huge); }, "a10 b20 c30"},
        {"remove last", [&](View &v) { v.removeLastImage(); }, "a10 b20"},
        {"remove last four times",
         [&](View &v) {
             for (int i = 0; i < 4; ++i) v.removeLastImage();
         },
         ""},
        {"time of the last", [&](View &v) { v.setDelayTimeIndex(99, 2); }, "a10 b20 c99"},
        {"time at the count", [&](View &v) { v.setDelayTimeIndex(99, 3); }, "a10 b20 c30"},
    };
    const std::pair<NSImageRef, char> letters[] = {{a, 'a'}, {b, 'b'}, {c, 'c'}, {x, 'x'}, {y, 'y'}};
    for (const Case &k : cases) {
        auto view = std::make_shared<View>(NSMakeRect(0, 0, 20, 10));
        view->addImageDelayTimeMSec(a, 10);
        view->addImageDelayTimeMSec(b, 20);
        view->addImageDelayTimeMSec(c, 30);
        k.op(*view);
        std::string list;
        for (NSUInteger i = 0; i < view->imageCount(); ++i) {
            char letter = '?';
            for (const auto &[picture, l] : letters)
                if (view->imageAtIndex(i) == picture) letter = l;
            list += (i ? " " : "") + std::string(1, letter) + std::to_string(view->mSecAtIndex(i));
        }
        EXPECT_EQ(list, k.expected) << k.name;
        // Past the end: no picture, no time.
        EXPECT_EQ(view->imageAtIndex(view->imageCount()), nullptr) << k.name;
        EXPECT_EQ(view->mSecAtIndex(huge), 0u) << k.name;
    }
}

TEST(AnimationFrames, MadeWithFramesAndPutUpAtOnce)
{
    UseHeadlessDisplay();
    const NSImageRef x = Solid({0, 10, 0, 255}), y = Solid({0, 20, 0, 255});
    auto view = QVAnimatedImageView::initWithImageArrayDelayTimeMSec({x, y}, 40);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->imageCount(), 2u);
    EXPECT_EQ(view->imageAtIndex(1), y);
    EXPECT_EQ(view->mSecAtIndex(0), 40u);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->currentFrame(), 0u);
    // Frame 1 at once; an index past the end leaves it on show.
    view->setImageAtIndex(1);
    EXPECT_EQ(view->image(), y);
    view->setImageAtIndex(2);
    EXPECT_EQ(view->image(), y);
    view->setImageAtIndex(0);
    EXPECT_EQ(view->image(), x);

    NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
    NSLogCapture log;
    // X_10, X_11 exist; X_12 does not.
    auto named = QVAnimatedImageView::initWithImageNameStartedExtensionCountCountStartedDelayTimeMSec("X_", "png", 3, 10, 25);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->imageCount(), 2u);
    EXPECT_EQ(named->mSecAtIndex(1), 25u);
    EXPECT_TRUE(log.contains("Error: file \"X_12.png\" not found"));
    EXPECT_FALSE(log.contains("X_11.png"));
    EXPECT_FALSE(named->isAnimating());
}

} // namespace
