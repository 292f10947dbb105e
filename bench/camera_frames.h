// What the live-path benchmarks share: the simulated camera's pictures, and
// libjpeg-turbo's bare decode of them as the yardstick.
#pragma once

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdint>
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

// libjpeg-turbo alone: each frame decoded into bottom-up BGR rows.
// Arguments: width, height.
inline void BM_BareDecode(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto frames = CameraFrames(w, h);
    std::vector<unsigned char> out(static_cast<std::size_t>(w) * h * 4);
    tjhandle tj = tjInitDecompress();
    std::size_t n = 0, bytes = 0;
    for (auto _ : state) {
        const auto &f = frames[n++ % kFrames];
        tjDecompress2(tj, f.data(), static_cast<unsigned long>(f.size()), out.data(), w, (w * 3 + 3) & ~3, h, TJPF_BGR,
                      TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(out.data());
        bytes += f.size();
    }
    tjDestroy(tj);
    Report(state, bytes);
}

} // namespace corvex::bench
