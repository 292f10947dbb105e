// The viewer against the simulated camera's stream on loopback: taking over
// the preview window and giving it back, the status line, the restart cycle,
// the live picture in the preview window, and the stop sequence of the
// completion page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/headless.h"
#include "settings/settings.h"
#include "tests/camera/stream_jpeg.h"
#include "tests/camera/stream_server.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/viewer/tests/preview_window.h"
#include "windows/viewer/viewer_messages.h"

namespace {

using namespace std::chrono_literals;
using corvex::simcam::SetStreamKey;
using corvex::simcam::StreamConfig;
using corvex::simcam::StreamServer;
using Clock = std::chrono::steady_clock;
using corvex::viewertest::MakePreviewWindow;
using corvex::viewertest::PreviewPicture;
using corvex::viewertest::ShowsCameraPicture;
using Keys = std::vector<std::pair<std::string, std::string>>;

constexpr char kCredential[] = "kelpo"; // the simulated camera's factory default
constexpr int kWidth = 320, kHeight = 240;

// Limits of the waits: each only ends a hang. A step of the product alone;
// the first picture (connection, login, stream, decoding: several round
// trips); a status line or the next attempt, which come with a tick of the
// 5 s check timer; the next stream, which also waits for the one before to end.
constexpr auto kStep = 30s;
constexpr auto kFirstPicture = 60s;
constexpr auto kStatus = 5s + 60s;
constexpr auto kNextAttempt = 5s + 30s;
constexpr auto kNextStream = 2s + 5s + 60s;

// The preview window's own procedure: counts what reaches it.
struct PreviewLog {
    int messages = 0;
};
PreviewLog g_previewLog;
// When the test's message loop took the check timer's ticks: g_checkTicks
// just after the call that returned the tick, g_checkTickCalls just before it
// (no later than the time the layer set the timer's next tick from).
std::vector<std::chrono::steady_clock::time_point> g_checkTicks, g_checkTickCalls;
// The video restarts the test's message loop handed on (each restart of the
// stream posts one; its handler starts the next attempt).
int g_restarts = 0;
// Whether the test's own timer (PumpThroughACheckPeriod) has fired.
bool g_periodTimerFired = false;

LRESULT PreviewProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    ++g_previewLog.messages;
    return DefWindowProcW(h, m, w, l);
}

void PeriodTimerProc(HWND, UINT, UINT_PTR, DWORD) { g_periodTimerFired = true; }

// One simulated camera stream on a free loopback port, with the times of
// the stream attempts it saw (each attempt's first, unauthorised request).
struct Camera {
    std::mutex mutex;
    std::vector<Clock::time_point> attempts;
    std::unique_ptr<StreamServer> server;
    explicit Camera(const Keys &keys = {},
                    const std::string &password = kCredential)
    {
        StreamConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        config.user = kCredential;
        config.password = password;
        config.scenario.fps = 25;
        for (const auto &[k, v] : keys) {
            std::string error;
            EXPECT_TRUE(SetStreamKey(config.scenario, k, v, &error)) << error;
        }
        server = std::make_unique<StreamServer>(config, [this](const std::string &event, const auto &fields) {
            for (const auto &[k, v] : fields)
                if (event == "stream-request" && k == "auth" && v == "none") {
                    std::lock_guard lock(mutex);
                    attempts.push_back(Clock::now());
                }
        });
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    int Port() const { return server->Port(); }
    std::vector<Clock::time_point> Attempts()
    {
        std::lock_guard lock(mutex);
        return attempts;
    }
};

// A port on loopback where nothing listens.
int ClosedPort()
{
    Camera probe;
    const int port = probe.Port();
    probe.server->Stop();
    return port;
}

// A headless display, a top-level preview window on it, and the viewer.
class ViewerTest : public ::testing::Test {
protected:
    corvex::display::HeadlessDisplay *display = nullptr;
    HWND preview = nullptr;

    void SetUp() override
    {
        corvex::Settings s = corvex::Settings::Load(corvex::Settings::StandardSources());
        s.Set(corvex::keys::kDefaultCredential, kCredential);
        corvex::Settings::Install(s);
        auto owned = std::make_unique<corvex::display::HeadlessDisplay>(corvex::gfx::Size{1280, 800});
        display = owned.get();
        corvex::display::Display::Install(std::move(owned));
        ReleaseDC(nullptr, GetDC(nullptr));
        preview = MakePreviewWindow(L"ViewerTestPreview", PreviewProc, kWidth, kHeight);
        ASSERT_NE(preview, nullptr);
        g_previewLog = {};
    }

    void TearDown() override
    {
        Release();
        DestroyWindow(preview);
    }

    // The completion page's start: a viewer for the camera, its video played.
    void Start(int port, const std::string &password = kCredential)
    {
        const std::wstring secret = AnsiToWide(StreamServer::Secret(password));
        ASSERT_EQ(CCameraPlugin::CreateInstance(nullptr, preview, L"127.0.0.1", secret.c_str()), 1);
        ASSERT_NE(g_pCameraPlugin, nullptr);
        g_pCameraPlugin->SetPort(port); // the camera's stream is on a test port here
        EXPECT_EQ(g_pCameraPlugin->PlayVideo(0), 1);
    }

    // The completion page's release sequence.
    void Release()
    {
        if (!g_pCameraPlugin)
            return;
        g_pCameraPlugin->StopVideo();
        static_cast<nsPluginInstanceBase *>(g_pCameraPlugin)->shut();
        delete g_pCameraPlugin;
        g_pCameraPlugin = nullptr;
    }

    static void Pump()
    {
        MSG msg;
        for (auto called = Clock::now(); PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); called = Clock::now()) {
            if (msg.message == WM_TIMER && msg.wParam == CCameraPlugin::TIMER_CHECK) {
                g_checkTicks.push_back(Clock::now());
                g_checkTickCalls.push_back(called);
            }
            if (msg.message == WM_VIEWER_RESTART_VIDEO)
                ++g_restarts;
            DispatchMessageW(&msg);
        }
    }
    // Runs the message loop until done() or the time is up.
    static bool PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            Pump();
            if (done())
                return true;
            Sleep(10);
        }
        Pump();
        return done();
    }
    // Runs the message loop until the check timer has ticked n more times,
    // however late, and what each tick queued (a restart, a paint) has been
    // handled.
    static bool PumpTicks(std::size_t n)
    {
        const std::size_t until = g_checkTicks.size() + n;
        return PumpUntil([&] { return g_checkTicks.size() >= until; },
                         std::chrono::milliseconds(CCameraPlugin::CHECK_PERIOD_MS) * n + 30s);
    }
    // Runs the message loop until a timer of the test's own, set now on the
    // preview window with the check timer's period, has fired. Timers due
    // together come in the order they were set, so a check timer set before
    // it ticks first: by then the check timer has ticked, if it is there.
    bool PumpThroughACheckPeriod() const
    {
        constexpr UINT_PTR kPeriodTimer = 0x7e57;
        g_periodTimerFired = false;
        if (!SetTimer(preview, kPeriodTimer, CCameraPlugin::CHECK_PERIOD_MS, &PeriodTimerProc))
            return false;
        const bool fired = PumpUntil([] { return g_periodTimerFired; },
                                     std::chrono::milliseconds(CCameraPlugin::CHECK_PERIOD_MS) + 30s);
        KillTimer(preview, kPeriodTimer);
        return fired;
    }

    corvex::gfx::Surface Picture() const { return PreviewPicture(*display); }
};

TEST_F(ViewerTest, TakesOverThePreviewWindowAndShutGivesItBack)
{
    ASSERT_EQ(CCameraPlugin::CreateInstance(nullptr, preview, L"127.0.0.1", L"secret"), 1);
    CCameraPlugin *viewer = g_pCameraPlugin;
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isInitialized());
    EXPECT_EQ(GetWindowLongPtrW(preview, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&CCameraPlugin::ParentWndProc));
    EXPECT_EQ(GetWindowLongPtrW(preview, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(viewer));

    // The black "Video Viewer" child over the whole client area.
    HWND child = viewer->m_hViewerWnd;
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(GetParent(child), preview);
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    EXPECT_STREQ(name, L"Video Viewer");
    GetWindowTextW(child, name, 64);
    EXPECT_STREQ(name, L"Video Viewer");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE)), 0x56000000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_EXSTYLE)), 0x84u);
    RECT r{};
    GetClientRect(child, &r);
    EXPECT_EQ(r.right - r.left, kWidth);
    EXPECT_EQ(r.bottom - r.top, kHeight);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(preview));

    // Settings of the wizard's viewer.
    EXPECT_STREQ(viewer->m_szAddress, L"127.0.0.1");
    EXPECT_EQ(viewer->m_nPort, 8080);
    EXPECT_STREQ(viewer->m_szUser, L"kelpo");
    EXPECT_STREQ(viewer->m_szPassword, L"secret");
    EXPECT_STREQ(viewer->m_szDeviceName, L"KX310");

    // The erase is answered by the viewer and goes nowhere else.
    const int before = g_previewLog.messages;
    EXPECT_EQ(SendMessageW(preview, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(g_previewLog.messages, before);

    Release();
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetWindowLongPtrW(preview, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PreviewProc));
    EXPECT_EQ(GetWindowLongPtrW(preview, GWLP_USERDATA), 0);
    SendMessageW(preview, WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(g_previewLog.messages, before + 1);
}

TEST_F(ViewerTest, AGoodStreamShowsTheCameraPictureInThePreviewWindow)
{
    Camera camera;
    Start(camera.Port());
    EXPECT_TRUE(PumpUntil([&] { return ShowsCameraPicture(Picture(), kWidth, kHeight); }, kFirstPicture));
    ASSERT_NE(g_pCameraPlugin->m_pLiveGraph, nullptr);
    EXPECT_EQ(g_pCameraPlugin->m_pLiveGraph->m_nFrameWidth, 320);
    EXPECT_EQ(g_pCameraPlugin->m_pLiveGraph->m_bVideoRunning, 1);
}

// The red text on the preview: how many red pixels, their bounding box, and
// whether every other pixel is black.
struct StatusLook {
    int red = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool restBlack = true;
};

StatusLook ReadStatus(const corvex::gfx::Surface &s, int w, int h)
{
    StatusLook look;
    if (!s.Valid() || s.Width() < w || s.Height() < h) {
        look.restBlack = false;
        return look;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const corvex::gfx::Color c = s.ColorAt(x, y);
            if (c.g > 40 || c.b > 40)
                look.restBlack = false; // neither black nor red
            if (c.r > 120) {
                ++look.red;
                look.left = std::min(look.left, x), look.right = std::max(look.right, x);
                look.top = std::min(look.top, y), look.bottom = std::max(look.bottom, y);
            }
        }
    return look;
}

// The width of a text in the viewer window's default font.
int TextWidth(HWND window, const wchar_t *text)
{
    HDC dc = GetDC(window);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
    ReleaseDC(window, dc);
    return size.cx;
}

// Whether the preview shows exactly this status text: red on black, on one
// line, centred both ways.
bool ShowsStatus(const corvex::gfx::Surface &s, HWND viewer, const wchar_t *text)
{
    const StatusLook look = ReadStatus(s, kWidth, kHeight);
    if (!look.restBlack || look.red < 20)
        return false;
    const int width = look.right - look.left + 1;
    const int cx2 = look.left + look.right, cy2 = look.top + look.bottom; // twice the centre
    return std::abs(width - TextWidth(viewer, text)) <= 3 && std::abs(cx2 - kWidth) <= 6 &&
           std::abs(cy2 - kHeight) <= 8 && look.bottom - look.top < 30;
}

struct StatusCase {
    const char *name;
    Keys keys; // the camera's scenario
    bool listening;
    const char *password; // the one the viewer is given
    const wchar_t *text;
};

void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

class ViewerStatus : public ViewerTest, public ::testing::WithParamInterface<StatusCase> {};

// Each failing stream state is painted as its text; before the first frame
// StopVideo stops nothing (0) and the viewer goes on trying.
TEST_P(ViewerStatus, FailingStreamShowsItsStateInRedOnBlack)
{
    const StatusCase &c = GetParam();
    Camera camera(c.keys);
    int port = camera.Port();
    if (!c.listening) {
        camera.server->Stop();
        port = ClosedPort();
    }
    Start(port, c.password);
    HWND viewer = g_pCameraPlugin->m_hViewerWnd;
    EXPECT_TRUE(PumpUntil([&] { return ShowsStatus(Picture(), viewer, c.text); }, kStatus)) << c.name;
    EXPECT_EQ(g_pCameraPlugin->m_pLiveGraph, nullptr);
    EXPECT_EQ(g_pCameraPlugin->StopVideo(), 0);
    // Still trying after the stop that stopped nothing.
    if (c.listening) {
        const std::size_t before = camera.Attempts().size();
        EXPECT_TRUE(PumpUntil([&] { return camera.Attempts().size() > before; }, kNextAttempt));
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, ViewerStatus,
    ::testing::Values(StatusCase{"unreachable", {}, false, kCredential, L"Connection Error"},
                      StatusCase{"refused login", {}, true, "wrong", L"Authentication Error"},
                      StatusCase{"unavailable", {{"stream_after_login", "503"}}, true, kCredential,
                                 L"Service Unavailable"}),
    [](const ::testing::TestParamInfo<StatusCase> &p) {
        std::string name = p.param.name;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// A refused login is tried again at every tick of the check timer, which
// comes every 5 s, never sooner.
TEST_F(ViewerTest, FailingStreamIsRetriedEveryFiveSeconds)
{
    Camera camera;
    Start(camera.Port(), "wrong");
    g_checkTicks.clear();
    g_checkTickCalls.clear();
    ASSERT_TRUE(PumpTicks(3));
    // Never sooner: from before the call that took a tick (the time the next
    // one is set from, or earlier) to after the call that took the next. A
    // lower bound, which a late loop only makes longer.
    for (std::size_t i = 1; i < g_checkTicks.size(); ++i)
        EXPECT_GE(g_checkTicks[i] - g_checkTickCalls[i - 1], 5000ms) << "tick " << i;
    // Never later: a timer of the test's own with the same period, set after
    // the latest tick, finds the check timer ticked again when it fires (of
    // two timers due, the one set first comes first), however late it fires.
    const std::size_t ticked = g_checkTicks.size();
    ASSERT_TRUE(PumpThroughACheckPeriod());
    EXPECT_GT(g_checkTicks.size(), ticked) << "no tick within 5 s";
    // The first attempt, then one after each tick.
    EXPECT_TRUE(PumpUntil([&] { return camera.Attempts().size() >= g_checkTicks.size() + 1; }, kStep));
    const std::vector<Clock::time_point> attempts = camera.Attempts();
    for (std::size_t i = 0; i < g_checkTicks.size() && i + 1 < attempts.size(); ++i)
        EXPECT_GT(attempts[i + 1], g_checkTicks[i]) << "attempt " << i + 1;
}

// The completion page's stop sequence: StopVideo ends the restarts (the
// second StopVideo, inside shut, changes nothing) and the picture stays put.
TEST_F(ViewerTest, StopVideoEndsTheRestartsAndASecondStopIsHarmless)
{
    Camera camera(Keys{{"stream_frames", "20"}}); // each stream ends after 20 pictures
    Start(camera.Port());
    ASSERT_TRUE(PumpUntil([&] { return ShowsCameraPicture(Picture(), kWidth, kHeight); }, kFirstPicture));
    EXPECT_EQ(g_pCameraPlugin->StopVideo(), 1);
    EXPECT_EQ(g_pCameraPlugin->m_pLiveGraph->m_bVideoRunning, 0);
    EXPECT_FALSE(g_pCameraPlugin->m_pVideoSock->IsReceiving());
    EXPECT_EQ(g_pCameraPlugin->StopVideo(), 1);
    const std::size_t attempts = camera.Attempts().size();
    // Two ticks of the check timer: neither restarts the stream.
    g_restarts = 0;
    ASSERT_TRUE(PumpTicks(2));
    EXPECT_EQ(g_restarts, 0);
    EXPECT_FALSE(g_pCameraPlugin->m_pVideoSock->IsReceiving());
    EXPECT_EQ(camera.Attempts().size(), attempts);
}

// A restart at the same frame size keeps the graph; another size builds it
// anew, and the new graph shows the picture again.
TEST_F(ViewerTest, SameSizeRestartReusesTheGraphAnotherSizeRebuildsIt)
{
    // Each stream ends after 2 s; the next one comes with the next tick.
    Camera camera(Keys{{"stream_size", "320x240,320x240,160x120"}, {"stream_frames", "50"}});
    Start(camera.Port());
    ASSERT_TRUE(PumpUntil(
        [&] { return g_pCameraPlugin->m_pLiveGraph && g_pCameraPlugin->m_pLiveGraph->m_nFrameWidth == 320; },
        kFirstPicture));
    CLiveGraph *live = g_pCameraPlugin->m_pLiveGraph;
    ASSERT_EQ(camera.Attempts().size(), 1u);
    EXPECT_EQ(live->m_bVideoRebuild, 1); // the first build
    EXPECT_TRUE(PumpUntil([&] { return ShowsCameraPicture(Picture(), kWidth, kHeight); }, kStep));
    const CGraphControl *graph = live->m_pVideoGraph;
    const CFilterNetReceiver *receiver = live->m_pVideoReceiver;

    // Second stream, same size.
    ASSERT_TRUE(PumpUntil([&] { return camera.Attempts().size() >= 2 && live->m_bVideoRebuild == 0; }, kNextStream));
    EXPECT_EQ(live->m_pVideoGraph, graph);
    EXPECT_EQ(live->m_pVideoReceiver, receiver);
    EXPECT_EQ(live->m_nFrameWidth, 320);

    // Third stream, 160 x 120.
    ASSERT_TRUE(PumpUntil([&] { return live->m_nFrameWidth == 160; }, kNextStream));
    EXPECT_EQ(live->m_bVideoRebuild, 1);
    EXPECT_EQ(live->m_nFrameHeight, 120);
    EXPECT_TRUE(PumpUntil([&] { return ShowsCameraPicture(Picture(), kWidth, kHeight); }, kStep));
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Full screen: entered and left for real, the viewer takes the keyboard
// focus; Escape leaves it, and does nothing in normal mode. A stream that
// fails leaves full screen at the next paint, once; the paints after it,
// every 5 s while the stream stays down, leave the focus where the user put it.
TEST_F(ViewerTest, FullScreenAndTheFocusWhileTheStreamFails)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"ViewerTestField";
    RegisterClassExW(&wc);
    HWND field = CreateWindowExW(0, L"ViewerTestField", L"Field", WS_POPUP | WS_VISIBLE, 400, 0, 100, 20, nullptr,
                                 nullptr, nullptr, nullptr);
    Camera camera;
    Start(camera.Port());
    ASSERT_TRUE(PumpUntil([&] { return ShowsCameraPicture(Picture(), kWidth, kHeight); }, kFirstPicture));
    CGraphControl *graph = g_pCameraPlugin->m_pLiveGraph->m_pVideoGraph;
    HWND viewer = g_pCameraPlugin->m_hViewerWnd;

    // Escape in normal mode: nothing.
    SetFocus(field);
    SendMessageW(viewer, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(graph->m_bFullScreen, 0);
    EXPECT_EQ(GetFocus(), field);

    g_pCameraPlugin->SetFullScreen(1);
    EXPECT_EQ(graph->m_bFullScreen, 1);
    EXPECT_EQ(GetFocus(), preview);
    SetFocus(field);
    SendMessageW(viewer, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(graph->m_bFullScreen, 0);
    EXPECT_EQ(GetFocus(), preview);
    // Leaving again, not being in full screen: the focus stays.
    SetFocus(field);
    g_pCameraPlugin->SetFullScreen(0);
    EXPECT_EQ(GetFocus(), field);

    // Full screen, then the camera goes away.
    g_pCameraPlugin->SetFullScreen(1);
    SetFocus(field);
    camera.server->Stop();
    ASSERT_TRUE(PumpUntil([&] { return ShowsStatus(Picture(), viewer, L"Connection Error"); }, kStatus));
    EXPECT_EQ(graph->m_bFullScreen, 0);
    EXPECT_EQ(GetFocus(), preview);
    LONG visible = OATRUE;
    graph->m_pVideoWindow->get_Visible(&visible);
    EXPECT_EQ(visible, OAFALSE);

    // The user goes back to the field; the paints of the next two ticks
    // leave it there.
    SetFocus(field);
    ASSERT_TRUE(PumpTicks(2));
    EXPECT_TRUE(ShowsStatus(Picture(), viewer, L"Connection Error"));
    EXPECT_EQ(GetFocus(), field);
    DestroyWindow(field);
}

// After shut the preview window's own procedure answers again and the check
// timer is gone.
TEST_F(ViewerTest, AfterShutTheCheckTimerNoLongerFires)
{
    Camera camera;
    Start(camera.Port(), "wrong");
    ASSERT_TRUE(PumpTicks(1)); // a restart
    EXPECT_TRUE(PumpUntil([&] { return camera.Attempts().size() >= 2; }, kStep));
    Release();
    g_previewLog = {};
    const std::size_t ticks = g_checkTicks.size(), attempts = camera.Attempts().size();
    ASSERT_TRUE(PumpThroughACheckPeriod());
    EXPECT_EQ(g_checkTicks.size(), ticks);
    EXPECT_EQ(camera.Attempts().size(), attempts);
    SendMessageW(preview, WM_ERASEBKGND, 0, 0);
    EXPECT_GE(g_previewLog.messages, 1);
}

// The plug-in entry points a browser host would call.
TEST_F(ViewerTest, PluginSlotsWithoutAHost)
{
    CCameraPlugin plugin;
    nsPluginInstanceBase &slots = plugin;
    EXPECT_FALSE(slots.init(nullptr));
    NPWindow window{};
    EXPECT_FALSE(slots.init(&window)); // no window handle
    window.window = preview;
    EXPECT_TRUE(slots.init(&window)); // 0 x 0: nothing more
    EXPECT_FALSE(slots.isInitialized());
    window.width = kWidth;
    window.height = kHeight;
    EXPECT_TRUE(slots.init(&window));
    EXPECT_TRUE(slots.isInitialized());
    EXPECT_TRUE(IsWindow(plugin.m_hViewerWnd));

    const char *text = nullptr;
    EXPECT_EQ(slots.GetValue(NPPVpluginNameString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "IP Camera Plugin");
    text = nullptr;
    EXPECT_EQ(slots.GetValue(NPPVpluginDescriptionString, &text), NPERR_NO_ERROR);
    EXPECT_STREQ(text, "IP Camera Plugin");
    EXPECT_EQ(slots.GetValue(NPPVpluginWindowBool, &text), NPERR_GENERIC_ERROR);
    EXPECT_EQ(slots.GetValue(NPPVpluginNameString, nullptr), NPERR_GENERIC_ERROR);

    char bytes[4] = {};
    EXPECT_EQ(slots.WriteReady(nullptr), 0x0FFFFFFF);
    EXPECT_EQ(slots.Write(nullptr, 0, 4, bytes), 4);
    EXPECT_EQ(slots.HandleEvent(nullptr), 0);
    EXPECT_EQ(slots.NewStream(nullptr, nullptr, 0, nullptr), NPERR_NO_ERROR);

    // The scripting class record: structure version 3.
    ASSERT_NE(plugin.m_pScriptClass, nullptr);
    EXPECT_EQ(plugin.m_pScriptClass->structVersion, 3u);
    slots.shut();
    EXPECT_FALSE(slots.isInitialized());
    EXPECT_EQ(GetWindowLongPtrW(preview, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PreviewProc));
}

// Texts that do not fit their fields are not stored.
TEST_F(ViewerTest, OverlongAddressOrPasswordLeavesTheFieldEmpty)
{
    const std::wstring address(256, L'1'), password(257, L'a'), fits(256, L'a');
    ASSERT_EQ(CCameraPlugin::CreateInstance(nullptr, preview, address.c_str(), password.c_str()), 1);
    EXPECT_STREQ(g_pCameraPlugin->m_szAddress, L"");
    EXPECT_STREQ(g_pCameraPlugin->m_szPassword, L"");
    Release();
    // The Base64 form of a 64-character password (up to 256 characters) fits.
    ASSERT_EQ(CCameraPlugin::CreateInstance(nullptr, preview, nullptr, fits.c_str()), 1);
    EXPECT_EQ(std::wstring(g_pCameraPlugin->m_szPassword), fits);
}

} // namespace
