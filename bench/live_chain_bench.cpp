// Frames per second and CPU per frame of the live picture chain (receiver,
// JPEG decoder, motion-region filter, three overlays, sample grabber, colour
// conversion, renderer and its window, headless) next to libjpeg-turbo's
// bare decode of the same frames. One iteration is one frame: the time
// columns are per frame, "fps" counts frames per second of wall time.
// BM_LiveChain also decodes each frame bare right after the chain took it,
// on the same thread, and reports both in thread CPU time: chain_ms and
// bare_ms per frame, and x_bare, the chain's cost in bare decodes (what
// the load of a busy machine changes least).
//   build/release/bin/live_chain_bench
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/camera_frames.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/pixel_rows.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/filter_overlay.h"
#include "windows/viewer/live_graph.h"

namespace {

using corvex::bench::BM_BareDecode;
using corvex::bench::CameraFrames;
using corvex::bench::kFrames;
using corvex::bench::Report;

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
        corvex::bench::BareDecoder bare(w, h);
        double chainCpu = 0, bareCpu = 0;
        std::size_t n = 0, bytes = 0;
        for (auto _ : state) {
            const auto &f = frames[n++ % kFrames];
            const double t0 = corvex::bench::ThreadCpuSeconds();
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
            const double t1 = corvex::bench::ThreadCpuSeconds();
            state.PauseTiming();
            const double b0 = corvex::bench::ThreadCpuSeconds(); // the bare decode alone, not the pause
            bare.Decode(f);
            bareCpu += corvex::bench::ThreadCpuSeconds() - b0;
            state.ResumeTiming();
            chainCpu += t1 - t0;
            bytes += f.size();
        }
        Report(state, bytes);
        const double frameCount = static_cast<double>(state.iterations());
        if (frameCount > 0 && bareCpu > 0) {
            state.counters["chain_ms"] = 1000.0 * chainCpu / frameCount;
            state.counters["bare_ms"] = 1000.0 * bareCpu / frameCount;
            state.counters["x_bare"] = chainCpu / bareCpu;
        }
        live.Destroy();
    }
    DestroyWindow(preview);
}

// Scaling a 640 x 480 picture to the window of a zoomed viewer (twice the
// size), bilinearly: libyuv (what StretchDIBits uses) against cairo's
// pixman. Argument: 0 libyuv, 1 cairo.
void BM_ScaleToWindow(benchmark::State &state)
{
    const int sw = 640, sh = 480, dw = 1280, dh = 960;
    corvex::gfx::Surface src(sw, sh), dst(dw, dh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            src.SetPixel(x, y, 0xff000000u | static_cast<std::uint32_t>(x * 977 + y * 131));
    src.MarkDirty();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            corvex::gfx::ScaleBgra(reinterpret_cast<const std::uint8_t *>(src.Row(0)), src.Stride(), sw, sh,
                                   reinterpret_cast<std::uint8_t *>(dst.Row(0)), dst.Stride(), dw, dh);
            dst.MarkDirty();
        } else {
            corvex::gfx::DrawImage(corvex::gfx::Canvas::Of(dst), {0, 0, dw, dh}, src, src.Bounds(),
                                   corvex::gfx::Interpolation::Bilinear);
            dst.Flush();
        }
        benchmark::DoNotOptimize(dst.Row(0));
    }
    state.SetLabel(state.range(0) == 0 ? "libyuv" : "cairo");
}

// The time overlay's text mask, rendered anew for each frame's time text
// (as the live chain does whether the overlay is on or off): a camera's
// time of day in seconds, 25 frames a second.
void BM_TimeOverlayMask(benchmark::State &state)
{
    COverlayController overlay;
    overlay.m_nFontSize = 16;
    int frame = 0;
    for (auto _ : state) {
        const int second = frame++ / 25;
        wchar_t text[32];
        std::swprintf(text, std::size(text), L"2024-05-06 12:%02d:%02d", (second / 60) % 60, second % 60);
        overlay.SetText(text, static_cast<int>(std::wcslen(text)));
        if (!overlay.RenderMask()) {
            state.SkipWithError("the mask did not render");
            break;
        }
    }
    state.counters["text_w"] = overlay.m_nTextWidth;
    state.counters["text_h"] = overlay.m_nTextHeight;
}

BENCHMARK(BM_BareDecode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleToWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeOverlayMask)->Unit(benchmark::kMillisecond);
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
