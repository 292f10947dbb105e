#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/uikit/QVAnimatedImageView.h"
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
    // The main queue may still hold the last picture change.
    void Drain() { Spin([] { return false; }, 0.1); }

    std::shared_ptr<QVAnimatedImageView> view;
    std::vector<NSImageRef> pictures;
    std::vector<std::uint64_t> shown;
};

TEST_F(AnimationTest, OneLoopShowsEveryFrameInOrder)
{
    AddFrames(11, 60);
    const auto start = std::chrono::steady_clock::now();
    view->runAnimateForTimes(1);
    EXPECT_TRUE(view->isAnimating());
    ASSERT_TRUE(WaitEnd());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Drain();
    EXPECT_EQ(shown, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(view->image(), pictures[10]);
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
    AddFrames(5, 200);
    NSLogCapture log;
    view->runAnimateForTimes(3);
    view->runAnimateForTimes(1);
    EXPECT_TRUE(log.contains("Animation is already running"));
    EXPECT_EQ(view->remainedAnimateLoop(), 3u);
    ASSERT_TRUE(Spin([&] { return shown.size() >= 2; }));
    view->stopAnimate();
    EXPECT_FALSE(view->isAnimating());
    const auto frameAtStop = view->image();
    const std::size_t count = shown.size();
    // No step of the stopped run changes the picture any more.
    Spin([] { return false; }, 0.5);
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
    view->runAnimateForTimes(1);
    EXPECT_TRUE(view->isAnimating());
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

} // namespace
