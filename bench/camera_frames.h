// What the live-path benchmarks share: the simulated camera's pictures, and
// libjpeg-turbo's bare decode of them as the yardstick.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/camera/stream_jpeg.h"

namespace corvex::bench {

inline constexpr int kFrames = 32; // distinct frames, cycled

// The camera's first kFrames pictures at this size, as its stream sends them.
inline std::vector<std::vector<std::uint8_t>> CameraFrames(int width, int height)
{
    corvex::simcam::TestPicture picture;
    picture.width = width;
    picture.height = height;
    std::vector<std::vector<std::uint8_t>> frames;
    for (unsigned i = 0; i < kFrames; ++i)
        frames.push_back(corvex::simcam::MakeTestJpeg(picture, i));
    return frames;
}

inline void Report(benchmark::State &state, std::size_t bytes)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// CPU time of the calling thread, in seconds.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// libjpeg-turbo alone: a frame decoded into bottom-up BGR rows.
class BareDecoder {
public:
    BareDecoder(int width, int height)
        : w_(width), h_(height), out_(static_cast<std::size_t>(width) * height * 4), tj_(tjInitDecompress())
    {
    }
    ~BareDecoder() { tjDestroy(tj_); }
    BareDecoder(const BareDecoder &) = delete;
    BareDecoder &operator=(const BareDecoder &) = delete;

    void Decode(const std::vector<std::uint8_t> &frame)
    {
        tjDecompress2(tj_, frame.data(), static_cast<unsigned long>(frame.size()), out_.data(), w_, (w_ * 3 + 3) & ~3,
                      h_, TJPF_BGR, TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(out_.data());
    }
    // Thread CPU milliseconds per frame over `rounds` passes of the frames,
    // one right after the other (caches and predictors warm).
    double MillisPerFrame(const std::vector<std::vector<std::uint8_t>> &frames, int rounds)
    {
        const double t0 = ThreadCpuSeconds();
        for (int r = 0; r < rounds; ++r)
            for (const auto &f : frames)
                Decode(f);
        return 1000.0 * (ThreadCpuSeconds() - t0) / (static_cast<double>(rounds) * static_cast<double>(frames.size()));
    }
    // The same at a camera's pace: one frame every 1/fps seconds for the
    // given time, the thread idle in between, as a live picture's decoder
    // is (a frame decoded after a pause costs more than one of a tight
    // loop: what it needs has left the caches meanwhile).
    double PacedMillisPerFrame(const std::vector<std::vector<std::uint8_t>> &frames, double fps, double seconds)
    {
        if (fps <= 0 || frames.empty())
            return 0;
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        const int count = std::max(1, static_cast<int>(fps * seconds));
        double cpu = 0;
        auto next = Clock::now();
        for (int i = 0; i < count; ++i) {
            next += period;
            std::this_thread::sleep_until(next);
            const double t0 = ThreadCpuSeconds();
            Decode(frames[static_cast<std::size_t>(i) % frames.size()]);
            cpu += ThreadCpuSeconds() - t0;
        }
        return 1000.0 * cpu / count;
    }

private:
    int w_, h_;
    std::vector<unsigned char> out_;
    tjhandle tj_;
};

// Arguments: width, height.
inline void BM_BareDecode(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto frames = CameraFrames(w, h);
    BareDecoder bare(w, h);
    std::size_t n = 0, bytes = 0;
    for (auto _ : state) {
        const auto &f = frames[n++ % kFrames];
        bare.Decode(f);
        bytes += f.size();
    }
    Report(state, bytes);
}

} // namespace corvex::bench
