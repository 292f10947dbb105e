// Frames per second and CPU per frame of the live picture chain (receiver,
// JPEG decoder, motion-region filter, three overlays, sample grabber, colour
// conversion, renderer and its window, headless) next to libjpeg-turbo's
// bare decode of the same frames. One iteration is one frame: the time
// columns are per frame, "fps" counts frames per second of wall time.
//   build/release/bin/live_chain_bench
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "tests/camera/stream_jpeg.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/live_graph.h"

namespace {

constexpr int kFrames = 32; // distinct frames, cycled

std::vector<std::vector<std::uint8_t>> CameraFrames(int width, int height)
{
    corvex::simcam::TestPicture picture;
    picture.width = width;
    picture.height = height;
    std::vector<std::vector<std::uint8_t>> frames;
    for (unsigned i = 0; i < kFrames; ++i)
        frames.push_back(corvex::simcam::MakeTestJpeg(picture, i));
    return frames;
}

void Report(benchmark::State &state, std::size_t bytes)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// libjpeg-turbo alone: each frame decoded into bottom-up BGR rows.
void BM_BareDecode(benchmark::State &state)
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

LRESULT Plain(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

// The whole live graph as the viewer builds it, fed as the camera socket's
// delivery thread feeds it; the window's messages (repaints) are handled
// after every frame, so each picture also reaches the window's surface.
void BM_LiveChain(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto frames = CameraFrames(w, h);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = L"LiveChainBench";
    RegisterClassExW(&wc);
    HWND preview = CreateWindowExW(0, L"LiveChainBench", L"bench", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr,
                                   nullptr, nullptr, nullptr);
    HWND viewer = CreateWindowExW(0, L"LiveChainBench", L"Video Viewer", WS_CHILD | WS_VISIBLE, 0, 0, w, h, preview,
                                  nullptr, nullptr, nullptr);
    {
        CLiveGraph live;
        live.m_nFrameWidth = w;
        live.m_nFrameHeight = h;
        if (live.CreateVideoGraph() || live.AddVideoFilters() || live.ConnectVideoFilters() ||
            live.SetVideoWindow(preview, viewer) || FAILED(live.RunVideo())) {
            state.SkipWithError("the live graph could not be built");
            DestroyWindow(preview);
            return;
        }
        std::size_t n = 0, bytes = 0;
        for (auto _ : state) {
            const auto &f = frames[n++ % kFrames];
            BYTE *buffer = nullptr;
            int size = live.m_pVideoReceiver->AcquireFrameBuffer(&buffer);
            if (size < static_cast<int>(f.size())) {
                state.SkipWithError("no delivery buffer");
                break;
            }
            std::memcpy(buffer, f.data(), f.size());
            live.m_pVideoReceiver->DeliverFrame(static_cast<int>(f.size()));
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            bytes += f.size();
        }
        Report(state, bytes);
        live.Destroy();
    }
    DestroyWindow(preview);
}

BENCHMARK(BM_BareDecode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveChain)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    corvex::display::Display::Install(std::make_unique<corvex::display::HeadlessDisplay>());
    // The painting side of the layer starts with its first device context,
    // as the program's start-up makes one before its windows.
    ReleaseDC(nullptr, GetDC(nullptr));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
