// The macOS wizard's preview path, headless: the simulated camera's stream
// (a process of its own on loopback) -> the final page's preview thread
// (QVBrovMTKMjpegStreamer, whole-picture decode) -> the main queue -> the
// picture view's pixels in the page's window. For each size and offered rate
// (0: as fast as the socket takes them) it reports:
//   offered_fps    frames the camera sent per second (flooded, its sends run
//                  ahead into the socket buffers during the warm-up, so the
//                  window's count says little; compare delivered_fps)
//   delivered_fps  pictures the page's picture view took per second
//   cpu_ms/frame   CPU time of the wizard's process per picture taken
//   latency_ms     from a frame's send to the turn that showed it (median,
//                  p95; at offered rates only)
// next to libjpeg-turbo's bare decode of the same frames (BM_BareDecode) and
// the page's own checked decode (BM_PageDecode).
//   build/<release>/bin/final_preview_bench [--benchmark_filter=...]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "mac/cloud/QVIpcFinalVerifyViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/loop/loop.h"
#include "tests/camera/stream_jpeg.h"
#include "tests/camera/stream_server.h"

// The process environment, handed unchanged to the spawned camera process.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kCredential[] = "kelpo";
// Pictures shown in the first second are dropped; the following four seconds are the ones measured
// and reported.
constexpr auto kWarmUp = std::chrono::seconds(1);
constexpr auto kMeasure = std::chrono::seconds(4);

// Steady-clock nanoseconds; the camera process stamps its sends with this same function, so send
// and show times are compared directly.
std::int64_t Now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// ---- the camera's process: the port, then each frame's send time, on fd 1 ----

int ServeCamera(int width, int height, int fps)
{
    // Runs in the child: records go to fd 1 as raw 8-byte integers, the port first and then one
    // send time per frame, so the parent's first read is always the port.
    corvex::simcam::StreamConfig config;
    config.address = "127.0.0.1";
    // Port 0 lets the server pick a free port, which is reported through Port() below.
    config.port = 0;
    config.user = config.password = kCredential;
    config.scenario.sizes = {{width, height}};
    config.scenario.fps = fps;
    // Called once for each frame sent; a failed write is ignored and only that record is lost.
    config.frameSent = [](long) {
        const std::int64_t t = Now();
        (void)!::write(1, &t, sizeof t);
    };
    corvex::simcam::StreamServer server(config);
    std::string error;
    // On failure nothing is written, so the parent reads no port and skips the run.
    if (!server.Start(&error)) return 1;
    const std::int64_t port = server.Port();
    if (::write(1, &port, sizeof port) != sizeof port) return 1;
    char byte;
    // Blocks until the bench closes this process's input (EOF), which is its only stop signal.
    while (::read(0, &byte, 1) > 0) {
    }
    server.Stop();
    return 0;
}

// The bench's end of the camera: started with posix_spawn, stopped by
// closing its input.
struct Camera {
    pid_t pid = -1;
    int input = -1, records = -1;
    int port = 0;
    std::thread reader;
    std::mutex mutex;
    std::vector<std::int64_t> sent;

    // Pipe reads may return fewer than 8 bytes, so this loops until one whole record is in; EOF or
    // an error gives false.
    bool Next(std::int64_t &value)
    {
        std::size_t got = 0;
        while (got < sizeof value) {
            const ssize_t n = ::read(records, reinterpret_cast<char *>(&value) + got, sizeof value - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    // The child gets toChild's read end as stdin and fromChild's write end as stdout; the file
    // actions close the parent's ends in the child.
    Camera(int width, int height, int fps)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<std::string> args{"final_preview_bench", "--camera", std::to_string(width), std::to_string(height),
                                      std::to_string(fps)};
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input = toChild[1];
        records = fromChild[0];
        std::int64_t p = 0;
        // The first record is the port; it is read only if the spawn worked, otherwise port stays
        // 0.
        if (pid > 0 && Next(p)) port = static_cast<int>(p);
        // Every later record is a send time, gathered under the mutex until the child's stdout
        // closes.
        reader = std::thread([this] {
            std::int64_t t;
            while (Next(t)) {
                std::lock_guard hold(mutex);
                sent.push_back(t);
            }
        });
    }
    // The order matters: closing input ends the child's read loop, waitpid reaps it, its stdout
    // then closes so the reader sees EOF and can be joined.
    ~Camera()
    {
        ::close(input);
        if (pid > 0) waitpid(pid, nullptr, 0);
        if (reader.joinable()) reader.join();
        ::close(records);
    }
    // A copy, taken under the lock, because the reader thread may still be appending.
    std::vector<std::int64_t> Sent()
    {
        std::lock_guard hold(mutex);
        return sent;
    }
};

// User plus system time of every thread in this process, the page's preview thread included; the
// camera child is not counted.
double ProcessCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// The hub's hand-over to the page: the camera on loopback.
class Hub : public NSObject, public QVViewControllerDelegate {
public:
    QVKeslDeviceInfoRef record = QVKeslDeviceInfo::infoWithCNameIpMac("Bench", "127.0.0.1", "02:C0:00:00:00:01");
    // Reports the one delegate selector as handled in addition to whatever NSObject reports.
    BOOL respondsToSelector(SEL sel) const override
    {
        return sel == SEL("informToSuperviewWithMessage:fromSender:") || NSObject::respondsToSelector(sel);
    }
    // Only a message equal to that string from a QVIpcFinalVerifyViewController is acted on: the
    // page gets the loopback device record, and the credential as both account and password.
    void informToSuperviewWithMessageFromSender(const NSString &message, const std::shared_ptr<NSObject> &sender) override
    {
        auto page = std::dynamic_pointer_cast<QVIpcFinalVerifyViewController>(sender);
        if (!page || !message.isEqualToString("Merivane")) return;
        page->setDevInfo(record);
        page->setWebAccount(kCredential);
        page->setWebPassword(kCredential);
    }
};

std::vector<std::vector<std::uint8_t>> Frames(int width, int height)
{
    corvex::simcam::TestPicture picture;
    picture.width = width;
    picture.height = height;
    std::vector<std::vector<std::uint8_t>> frames;
    // Thirty frames, cycled by index modulo the count in the decode benchmarks.
    for (unsigned i = 0; i < 30; ++i) frames.push_back(corvex::simcam::MakeTestJpeg(picture, i));
    return frames;
}

// Arguments: width, height, offered frames per second (0: flood).
void BM_FinalPagePreview(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int fps = static_cast<int>(state.range(2));
    for (auto _ : state) {
        // A fresh camera process per iteration; it lives until the end of this loop body.
        Camera camera(w, h, fps);
        if (camera.port <= 0) {
            state.SkipWithError("the simulated camera did not start");
            return;
        }
        // The port is set before the page is created.
        QVIpcFinalViewController::setStreamPort(static_cast<std::uint32_t>(camera.port));
        auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 640, 460), NSWindowStyleMaskBorderless,
                                                 NSBackingStoreBuffered, NO);
        window->setContentView(std::make_shared<NSView>(NSMakeRect(0, 0, 640, 460)));
        window->makeKeyAndOrderFront(nullptr);
        auto hub = std::make_shared<Hub>();
        auto page = QVIpcFinalVerifyViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
        page->setDelegate(hub);
        page->addViewToSuperview(window->contentView());

        auto &loop = corvex::loop::Loop::Current();
        std::vector<std::int64_t> shown;
        // Runs the loop in slices of at most 100 ms and notes one time whenever framesShown
        // changed; if it went from 5 to 7 within one slice, only one entry is added.
        auto turn = [&](Clock::time_point end) {
            std::uint64_t seen = page->framesShown();
            while (Clock::now() < end) {
                loop.RunOnce(std::chrono::milliseconds(100));
                if (page->framesShown() != seen) {
                    seen = page->framesShown();
                    shown.push_back(Now());
                }
            }
        };
        // Warm-up turns, whose shown times are then cleared.
        turn(Clock::now() + kWarmUp);
        shown.clear();
        const std::int64_t from = Now();
        const double cpu0 = ProcessCpu();
        turn(Clock::now() + kMeasure);
        const double cpu = ProcessCpu() - cpu0;
        const std::int64_t to = Now();
        // After removal and dropping the last strong reference, the loop keeps running until the
        // page is destroyed, for up to five seconds.
        page->removeViewFromSuperview();
        std::weak_ptr<QVIpcFinalVerifyViewController> gone = page;
        page.reset();
        loop.RunUntil([&] { return gone.expired(); }, corvex::loop::Clock::now() + std::chrono::seconds(5));
        const std::vector<std::int64_t> sent = camera.Sent();
        if (shown.empty()) {
            state.SkipWithError("the page showed no picture");
            return;
        }
        const double seconds = static_cast<double>(to - from) / 1e9;
        // Only sends inside the measured window count as offered.
        const auto offered = std::count_if(sent.begin(), sent.end(), [&](std::int64_t t) { return t >= from && t < to; });
        std::vector<double> latency;
        // Each show is paired with the newest send at or before it: with sends at 100 and 140 ms
        // and a show at 150 ms, upper_bound finds the end, prev gives 140, latency 10 ms; shows
        // before any send are skipped.
        for (std::int64_t s : shown) {
            auto it = std::upper_bound(sent.begin(), sent.end(), s);
            if (it != sent.begin()) latency.push_back(static_cast<double>(s - *std::prev(it)) / 1e6);
        }
        std::sort(latency.begin(), latency.end());
        // Nearest-rank index q*(n-1), truncated: with 21 samples, 0.95 gives index 19. It is only
        // called after the emptiness check below.
        auto at = [&](double q) { return latency[static_cast<std::size_t>(q * static_cast<double>(latency.size() - 1))]; };
        // Manual time: the iteration's time is the measured window, not the setup and teardown
        // around it.
        state.SetIterationTime(seconds);
        state.counters["offered_fps"] = static_cast<double>(offered) / seconds;
        state.counters["delivered_fps"] = static_cast<double>(shown.size()) / seconds;
        state.counters["cpu_ms/frame"] = 1000.0 * cpu / static_cast<double>(shown.size());
        if (fps > 0 && !latency.empty()) {
            state.counters["latency_ms"] = at(0.5);
            state.counters["latency_p95_ms"] = at(0.95);
        }
    }
}

// libjpeg-turbo alone on the same frames, into a 32-bit buffer.
void BM_BareDecode(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto frames = Frames(w, h);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    tjhandle tj = tjInitDecompress();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto &f = frames[i++ % frames.size()];
        // Top-down BGRA rows with a pitch of w*4 bytes into one reused buffer.
        tjDecompress2(tj, f.data(), static_cast<unsigned long>(f.size()), pixels.data(), w, w * 4, h, TJPF_BGRA, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(tj);
}

// The page's decode for its 320 x 240 picture view: header check, the
// decoder's smallest covering scale, whole-picture decode into a surface.
void BM_PageDecode(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto frames = Frames(w, h);
    std::vector<NSData> data;
    // The NSData copies are made beforehand, so only the page's decode into a 320 x 240 view is
    // timed.
    for (const auto &f : frames) data.emplace_back(f);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(QVIpcPreviewImageFromJpeg(data[i++ % data.size()], 320, 240));
}

// One iteration each, since every iteration spawns a camera and runs five seconds of loop; time is
// the reported window.
BENCHMARK(BM_FinalPagePreview)
    ->Args({640, 480, 10})->Args({640, 480, 30})->Args({640, 480, 0})
    ->Args({1280, 720, 10})->Args({1280, 720, 30})->Args({1280, 720, 0})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDecode)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The same binary re-run as the camera, with width, height and rate; this check comes before
    // benchmark parses argv.
    if (argc == 5 && std::strcmp(argv[1], "--camera") == 0)
        return ServeCamera(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    // The headless display is chosen through the environment and installed before the application
    // starts launching.
    setenv("CORVEX_DISPLAY", "headless", 1);
    corvex::display::Display::Install(std::make_unique<corvex::display::HeadlessDisplay>(corvex::gfx::Size{1280, 800}));
    NSApplication::sharedApplication()->finishLaunching();
    // The built-in bundle path is used only when CORVEX_BUNDLE is not set.
    if (!std::getenv("CORVEX_BUNDLE")) NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
