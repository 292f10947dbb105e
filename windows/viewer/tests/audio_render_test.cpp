// The live audio graph: the audio receiver into the layer's audio renderer,
// which plays at the sound's own rate (here into its null output: the tests
// name no sound driver that exists).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "windows/viewer/live_graph.h"
#include "windows/viewer/tests/graph_test_support.h"

namespace {

using testsupport::Feed;

using Clock = std::chrono::steady_clock;

class LiveAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No sound output: the renderer's null output takes the samples
        // (SDL_AUDIODRIVER=dummy in the environment tries SDL's path instead).
        setenv("SDL_AUDIODRIVER", "corvex-none", 0);
        live.SetAudioFormat(1, 8000, 16);
        ASSERT_EQ(live.CreateAudioGraph(), S_OK);
        ASSERT_EQ(live.AddAudioFilters(), 0);
        ASSERT_EQ(live.ConnectAudioFilters(), 0);
    }
    CLiveGraph live;
    std::vector<BYTE> chunk = std::vector<BYTE>(2048, 0); // 128 ms of 16-bit mono at 8000 Hz
};

TEST_F(LiveAudio, PlaysAtTheSoundsRateAndSetsTheVolume)
{
    ASSERT_EQ(live.RunAudio(), S_OK);
    EXPECT_EQ(live.SetVolume(50), 1); // set
    IBasicAudio *audio = nullptr;
    ASSERT_EQ(live.m_pAudioGraph->m_pGraph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void **>(&audio)), S_OK);
    LONG volume = 0;
    EXPECT_EQ(audio->get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, CLiveGraph::VolumeTable(50));
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    audio->Release();

    // 16 chunks are 2048 ms of sound; the renderer runs at most 200 ms ahead
    // of what has been heard, the last chunk need not be heard yet, and a
    // real device holds one period (1024 samples, 128 ms) besides.
    const auto start = Clock::now();
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(Feed(live.m_pAudioReceiver, chunk), S_OK);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // A lower bound only: the sound's own time, which load can only lengthen.
    EXPECT_GE(ms, 2048 - 128 - 200 - 128);
    EXPECT_EQ(live.StopAudio(), S_OK);
}

TEST_F(LiveAudio, StopEndsADeliveryThatWaits)
{
    ASSERT_EQ(live.RunAudio(), S_OK);
    std::atomic<int> delivered{0};
    std::thread feeder([&] {
        while (Feed(live.m_pAudioReceiver, chunk) == S_OK)
            ++delivered;
    });
    // The renderer takes at most 200 ms ahead: from here on the feeder waits
    // in its chunks (30 s: only a hang keeps the first three from going).
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (delivered < 3 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(delivered, 3);
    EXPECT_EQ(live.StopAudio(), S_OK);
    feeder.join(); // returns once the stopped renderer refuses the samples
    EXPECT_EQ(live.m_bAudioRunning, 0);
    // And it plays again after a new run.
    ASSERT_EQ(live.RunAudio(), S_OK);
    EXPECT_EQ(Feed(live.m_pAudioReceiver, chunk), S_OK);
}

} // namespace
