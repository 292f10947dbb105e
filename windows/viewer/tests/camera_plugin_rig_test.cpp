// The viewer as the completion page starts it, against corvex-simcam inside
// the private test network: the camera's address, its stream port 8080, the
// factory-default user name from the settings and the Base64 form of the
// password; the camera's pictures reach the preview window.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/display/headless.h"
#include "settings/settings.h"
#include "tests/camera/simcam_fixture.h"
#include "tests/camera/stream_server.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/viewer/tests/preview_window.h"

namespace {

using Clock = std::chrono::steady_clock;

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(ViewerRig, CompletionPageStartShowsTheCameraPicture)
{
    corvex::simcam::SimCamera cam(R"(
stream_size 640x480
stream_fps 25
camera hall
address 198.18.0.10
)");
    auto owned = std::make_unique<corvex::display::HeadlessDisplay>(corvex::gfx::Size{1280, 800});
    corvex::display::HeadlessDisplay *display = owned.get();
    corvex::display::Display::Install(std::move(owned));
    ReleaseDC(nullptr, GetDC(nullptr));
    HWND preview = corvex::viewertest::MakePreviewWindow(L"ViewerRigPreview", Plain, 320, 240);

    const std::string credential = corvex::Settings::Get().DefaultCredential().value_or("");
    ASSERT_FALSE(credential.empty());
    const std::wstring secret = AnsiToWide(corvex::simcam::StreamServer::Secret(credential));
    ASSERT_EQ(CCameraPlugin::CreateInstance(nullptr, preview, L"198.18.0.10", secret.c_str()), 1);
    ASSERT_NE(g_pCameraPlugin, nullptr);
    g_pCameraPlugin->PlayVideo(0);

    auto shows = [&] {
        return corvex::viewertest::ShowsCameraPicture(corvex::viewertest::PreviewPicture(*display), 320, 240);
    };
    bool shown = false;
    // Connection, login and the first pictures: several round trips, so
    // 60 s, which only a hang reaches.
    for (auto end = Clock::now() + std::chrono::seconds(60); !shown && Clock::now() < end;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        shown = shows();
        Sleep(10);
    }
    EXPECT_TRUE(shown);
    ASSERT_NE(g_pCameraPlugin->m_pLiveGraph, nullptr);
    EXPECT_EQ(g_pCameraPlugin->m_pLiveGraph->m_nFrameWidth, 640);

    g_pCameraPlugin->StopVideo();
    static_cast<nsPluginInstanceBase *>(g_pCameraPlugin)->shut();
    delete g_pCameraPlugin;
    g_pCameraPlugin = nullptr;
    DestroyWindow(preview);
}

} // namespace
