// The viewer's whole live path over loopback: the simulated camera's stream
// (its own process) -> camera socket (Digest login, multipart reading, frame
// rings, delivery thread) -> live graph -> the preview window's pixels on the
// headless display. For each size and offered rate (0: as fast as the socket
// takes them) it reports:
//   offered_fps    frames the camera sent per second
//   delivered_fps  pictures the preview window presented per second
//   cpu_ms/frame   CPU time of the viewer's process per presented picture
//   latency_ms     from a frame's send to the next presentation (median, p95);
//                  at the offered rates only (flooded, the newest frame sent
//                  says nothing of the one shown)
//   bare_ms        libjpeg-turbo's bare decode of the same frames, thread CPU
//                  per frame, at the pace of the run (one frame every
//                  1/delivered_fps seconds, idle in between, as the viewer's
//                  decoder is), measured in the same run just after
//   x_bare         cpu_ms/frame in such bare decodes
//   bare_hot_ms    the bare decode in a tight loop (caches warm), just before
//   x_bare_hot     cpu_ms/frame in those
// next to libjpeg-turbo's bare decode of the same frames (BM_BareDecode).
//   build/release/bin/viewer_live_bench [--benchmark_filter=...]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/camera_frames.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "settings/settings.h"
#include "tests/camera/stream_server.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/camera_plugin.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kCredential[] = "kelpo"; // the simulated camera's factory default
constexpr char kPreviewTitle[] = "viewer bench preview";
constexpr auto kWarmUp = std::chrono::seconds(1);
constexpr auto kMeasure = std::chrono::seconds(4);

std::int64_t Nanos(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// The camera's process: a stream server on loopback that writes its port and
// then each frame's send time (steady clock, nanoseconds) to fd 1.

bool WriteRecord(std::int64_t value)
{
    return ::write(1, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

int CameraMain(int width, int height, int fps)
{
    corvex::simcam::StreamConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    config.user = kCredential;
    config.password = kCredential;
    config.scenario.sizes = {{width, height}};
    config.scenario.fps = fps;
    config.frameSent = [](long) { WriteRecord(Nanos(Clock::now())); };
    corvex::simcam::StreamServer server(config);
    std::string error;
    if (!server.Start(&error) || !WriteRecord(server.Port()))
        return 1;
    char byte;
    while (::read(0, &byte, 1) > 0) { // until the bench closes our input
    }
    server.Stop();
    return 0;
}

// The bench's side of it.
class CameraProcess {
public:
    CameraProcess(int width, int height, int fps)
    {
        int out[2], in[2];
        if (pipe(out) != 0 || pipe(in) != 0)
            return;
        const std::string w = std::to_string(width), h = std::to_string(height), f = std::to_string(fps);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            execl("/proc/self/exe", "viewer_live_bench", "--camera", w.c_str(), h.c_str(), f.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toCamera_ = in[1];
        fromCamera_ = out[0];
        std::int64_t port = 0;
        if (ReadRecord(port))
            port_ = static_cast<int>(port);
        reader_ = std::thread([this] {
            std::int64_t t;
            while (ReadRecord(t)) {
                std::lock_guard lock(mutex_);
                sends_.push_back(t);
            }
        });
    }
    ~CameraProcess()
    {
        if (toCamera_ >= 0)
            ::close(toCamera_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        if (reader_.joinable())
            reader_.join();
        if (fromCamera_ >= 0)
            ::close(fromCamera_);
    }
    int Port() const { return port_; }
    std::vector<std::int64_t> Sends()
    {
        std::lock_guard lock(mutex_);
        return sends_;
    }

private:
    bool ReadRecord(std::int64_t &value)
    {
        std::size_t got = 0;
        auto *bytes = reinterpret_cast<char *>(&value);
        while (got < sizeof value) {
            const ssize_t n = ::read(fromCamera_, bytes + got, sizeof value - got);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    pid_t pid_ = -1;
    int toCamera_ = -1, fromCamera_ = -1, port_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::int64_t> sends_;
};

// ---------------------------------------------------------------------------
// A headless display that notes when the preview window presents.

class TimedDisplay final : public corvex::display::Display {
public:
    TimedDisplay() : inner_(std::make_unique<corvex::display::HeadlessDisplay>()) {}
    std::string Name() const override { return inner_->Name(); }
    std::unique_ptr<corvex::display::Window> CreateWindow(const corvex::display::WindowOptions &options) override
    {
        auto window = inner_->CreateWindow(options);
        if (options.title != kPreviewTitle)
            return window;
        return std::make_unique<TimedWindow>(std::move(window), this);
    }
    bool WaitEvent(corvex::display::Event &event, int timeoutMs) override { return inner_->WaitEvent(event, timeoutMs); }
    void Wake() override { inner_->Wake(); }
    corvex::gfx::Size ScreenSize() const override { return inner_->ScreenSize(); }
    corvex::gfx::Point CursorPosition() const override { return inner_->CursorPosition(); }

    std::vector<std::int64_t> Presents()
    {
        std::lock_guard lock(mutex_);
        return presents_;
    }
    void ClearPresents()
    {
        std::lock_guard lock(mutex_);
        presents_.clear();
    }
    // The colour at (8, 8) of the preview's last presented picture.
    corvex::gfx::Color Corner()
    {
        std::lock_guard lock(mutex_);
        return corner_;
    }

private:
    class TimedWindow final : public corvex::display::Window {
    public:
        TimedWindow(std::unique_ptr<corvex::display::Window> inner, TimedDisplay *owner)
            : inner_(std::move(inner)), owner_(owner)
        {
        }
        corvex::display::WindowId Id() const override { return inner_->Id(); }
        void Show(bool show) override { inner_->Show(show); }
        bool Visible() const override { return inner_->Visible(); }
        void Minimize() override { inner_->Minimize(); }
        void Restore() override { inner_->Restore(); }
        bool Minimized() const override { return inner_->Minimized(); }
        void Raise() override { inner_->Raise(); }
        void Move(int x, int y) override { inner_->Move(x, y); }
        void Resize(int width, int height) override { inner_->Resize(width, height); }
        corvex::gfx::Point Position() const override { return inner_->Position(); }
        corvex::gfx::Size Dimensions() const override { return inner_->Dimensions(); }
        void SetTitle(const std::string &title) override { inner_->SetTitle(title); }
        void SetIcon(const corvex::gfx::Surface &icon) override { inner_->SetIcon(icon); }
        void SetShape(std::optional<corvex::gfx::Surface> mask) override { inner_->SetShape(std::move(mask)); }
        void Present(const corvex::gfx::Surface &surface, const corvex::gfx::Rect &dirty) override
        {
            inner_->Present(surface, dirty);
            Note(surface);
        }
        bool PresentKept(const std::shared_ptr<const corvex::gfx::Surface> &picture,
                         const corvex::gfx::Rect &dirty) override
        {
            if (!inner_->PresentKept(picture, dirty))
                return false;
            Note(*picture);
            return true;
        }
        void Note(const corvex::gfx::Surface &surface)
        {
            std::lock_guard lock(owner_->mutex_);
            owner_->presents_.push_back(Nanos(Clock::now()));
            if (surface.Valid() && surface.Width() > 8 && surface.Height() > 8)
                owner_->corner_ = surface.ColorAt(8, 8);
        }
        void SetCursor(corvex::display::Cursor cursor) override { inner_->SetCursor(cursor); }
        void CaptureMouse(bool capture) override { inner_->CaptureMouse(capture); }

    private:
        std::unique_ptr<corvex::display::Window> inner_;
        TimedDisplay *owner_;
    };

    std::unique_ptr<corvex::display::HeadlessDisplay> inner_;
    std::mutex mutex_;
    std::vector<std::int64_t> presents_;
    corvex::gfx::Color corner_{};
};

TimedDisplay *g_display = nullptr;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

LRESULT Plain(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

// Runs the message loop of this thread until the time.
void PumpUntil(Clock::time_point end)
{
    while (Clock::now() < end) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        else
            WaitMessage();
    }
}

// Arguments: width, height, offered frames per second (0: flood).
void BM_ViewerLivePath(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int fps = static_cast<int>(state.range(2));
    const auto frames = corvex::bench::CameraFrames(w, h);
    corvex::bench::BareDecoder bare(w, h);
    bare.MillisPerFrame(frames, 1); // warm
    const double bareHotMs = bare.MillisPerFrame(frames, 8);
    for (auto _ : state) {
        CameraProcess camera(w, h, fps);
        if (camera.Port() <= 0) {
            state.SkipWithError("the simulated camera did not start");
            return;
        }
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = L"ViewerLiveBench";
        RegisterClassExW(&wc);
        const std::wstring title = AnsiToWide(kPreviewTitle);
        HWND preview = CreateWindowExW(0, L"ViewerLiveBench", title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, w, h,
                                       nullptr, nullptr, nullptr, nullptr);
        // A timer keeps the loop's waits short when no picture comes.
        HWND ticker = CreateWindowExW(0, L"ViewerLiveBench", L"ticker", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      nullptr, nullptr);
        SetTimer(ticker, 1, 250, nullptr);
        const std::wstring secret = AnsiToWide(corvex::simcam::StreamServer::Secret(kCredential));
        CCameraPlugin::CreateInstance(nullptr, preview, L"127.0.0.1", secret.c_str());
        CCameraPlugin *viewer = g_pCameraPlugin;
        viewer->SetPort(camera.Port());
        viewer->PlayVideo(0);

        PumpUntil(Clock::now() + kWarmUp);
        g_display->ClearPresents();
        const std::int64_t from = Nanos(Clock::now());
        const double cpu0 = CpuSeconds();
        PumpUntil(Clock::now() + kMeasure);
        const double cpu = CpuSeconds() - cpu0;
        const std::int64_t to = Nanos(Clock::now());
        const std::vector<std::int64_t> presents = g_display->Presents();
        const corvex::gfx::Color top = g_display->Corner();

        viewer->StopVideo();
        static_cast<nsPluginInstanceBase *>(viewer)->shut();
        delete viewer;
        g_pCameraPlugin = nullptr;
        DestroyWindow(ticker);
        DestroyWindow(preview);
        const std::vector<std::int64_t> sends = camera.Sends();

        const corvex::simcam::TestPicture picture;
        if (presents.empty() || std::abs(top.r - picture.top[0]) > 40 || std::abs(top.b - picture.top[2]) > 40) {
            state.SkipWithError("the preview window did not show the camera's picture");
            return;
        }
        const double seconds = static_cast<double>(to - from) / 1e9;
        const auto offered = std::count_if(sends.begin(), sends.end(), [&](std::int64_t t) { return t >= from && t < to; });
        // Each presentation shows the newest frame sent before it.
        std::vector<double> latency;
        for (std::int64_t p : presents) {
            auto it = std::upper_bound(sends.begin(), sends.end(), p);
            if (it != sends.begin())
                latency.push_back(static_cast<double>(p - *std::prev(it)) / 1e6);
        }
        std::sort(latency.begin(), latency.end());
        auto quantile = [&](double q) {
            return latency.empty() ? 0.0 : latency[static_cast<std::size_t>(q * static_cast<double>(latency.size() - 1))];
        };
        const double deliveredFps = static_cast<double>(presents.size()) / seconds;
        const double cpuMs = 1000.0 * cpu / static_cast<double>(presents.size());
        const double bareMs = bare.PacedMillisPerFrame(frames, deliveredFps, 2.0);
        state.SetIterationTime(seconds);
        state.counters["offered_fps"] = static_cast<double>(offered) / seconds;
        state.counters["delivered_fps"] = deliveredFps;
        state.counters["cpu_ms/frame"] = cpuMs;
        state.counters["bare_ms"] = bareMs;
        state.counters["bare_hot_ms"] = bareHotMs;
        if (bareMs > 0)
            state.counters["x_bare"] = cpuMs / bareMs;
        if (bareHotMs > 0)
            state.counters["x_bare_hot"] = cpuMs / bareHotMs;
        // Flooded, the newest frame sent says nothing of the one shown.
        if (fps > 0) {
            state.counters["latency_ms"] = quantile(0.5);
            state.counters["latency_p95_ms"] = quantile(0.95);
        }
    }
}

BENCHMARK(corvex::bench::BM_BareDecode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLivePath)
    ->ArgNames({"w", "h", "fps"})
    ->Args({640, 480, 25})
    ->Args({640, 480, 0})
    ->Args({1280, 720, 25})
    ->Args({1280, 720, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--camera") == 0)
        return CameraMain(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    signal(SIGPIPE, SIG_IGN);
    corvex::Settings settings = corvex::Settings::Load(corvex::Settings::StandardSources());
    settings.Set(corvex::keys::kDefaultCredential, kCredential);
    corvex::Settings::Install(settings);
    auto display = std::make_unique<TimedDisplay>();
    g_display = display.get();
    corvex::display::Display::Install(std::move(display));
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
