// The viewer against the simulated camera's stream on loopback: taking over
// the preview window and giving it back, the status line, the restart cycle,
// the live picture in the preview window, and the stop sequence of the
// completion page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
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
#include "windows/viewer/viewer_messages.h"

namespace {

using namespace std::chrono_literals;
using corvex::simcam::SetStreamKey;
using corvex::simcam::StreamConfig;
using corvex::simcam::StreamServer;
using Clock = std::chrono::steady_clock;

constexpr char kCredential[] = "kelpo"; // the simulated camera's factory default
constexpr int kWidth = 320, kHeight = 240;

// The preview window's own procedure: counts what reaches it.
struct PreviewLog {
    int messages = 0;
    int timers = 0;
};
PreviewLog g_previewLog;

LRESULT PreviewProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    ++g_previewLog.messages;
    if (m == WM_TIMER)
        ++g_previewLog.timers;
    return DefWindowProcW(h, m, w, l);
}

// One simulated camera stream on a free loopback port.
struct Camera {
    std::unique_ptr<StreamServer> server;
    explicit Camera(const std::vector<std::pair<std::string, std::string>> &keys = {},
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
        server = std::make_unique<StreamServer>(config);
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    int Port() const { return server->Port(); }
};

// A port on loopback where nothing listens.
[[maybe_unused]] int ClosedPort()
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
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PreviewProc;
        wc.lpszClassName = L"ViewerTestPreview";
        RegisterClassExW(&wc);
        preview = CreateWindowExW(0, L"ViewerTestPreview", L"Preview", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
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
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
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
    static void PumpFor(std::chrono::milliseconds time)
    {
        PumpUntil([] { return false; }, time);
    }

    corvex::gfx::Surface Picture() const
    {
        for (const auto &w : display->Windows())
            if (w.title == "Preview")
                return display->Snapshot(w.id);
        return {};
    }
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

// Whether the preview window shows the camera's picture: the top colour near
// the top corners, the bottom colour near the bottom ones (away from the
// frame counter in the middle).
bool ShowsCameraPicture(const corvex::gfx::Surface &s, int w, int h)
{
    if (!s.Valid() || s.Width() < w || s.Height() < h)
        return false;
    const corvex::simcam::TestPicture picture;
    auto near = [&](int x, int y, const std::uint8_t rgb[3]) {
        const corvex::gfx::Color c = s.ColorAt(x, y);
        return std::abs(c.r - rgb[0]) < 40 && std::abs(c.g - rgb[1]) < 40 && std::abs(c.b - rgb[2]) < 40;
    };
    return near(8, 8, picture.top) && near(w - 8, 8, picture.top) && near(8, h - 8, picture.bottom) &&
           near(w - 8, h - 8, picture.bottom);
}

TEST_F(ViewerTest, AGoodStreamShowsTheCameraPictureInThePreviewWindow)
{
    Camera camera;
    Start(camera.Port());
    EXPECT_TRUE(PumpUntil([&] { return ShowsCameraPicture(Picture(), kWidth, kHeight); }, 20s));
    ASSERT_NE(g_pCameraPlugin->m_pLiveGraph, nullptr);
    EXPECT_EQ(g_pCameraPlugin->m_pLiveGraph->m_nFrameWidth, 320);
    EXPECT_EQ(g_pCameraPlugin->m_pLiveGraph->m_bVideoRunning, 1);
}

} // namespace
