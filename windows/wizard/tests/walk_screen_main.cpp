// The scripted walk in a real window (SDL2 on an X server: xvfb-run inside
// the rig's private network), against the simulated camera: a screenshot of
// the whole screen on every page, with the X server's own image call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/xscreen.h"
#include "platform/gfx/image.h"
#include "tests/camera/simcam_fixture.h"
#include "windows/wizard/app.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/tests/finish_sandbox.h"
#include "windows/wizard/wizard_state.h"
#include "windows/platform/winuser_ui.h"
#include "windows/wizard/wizard_walk.h"

using namespace corvex;

namespace {

// A top-level window's latest picture as the X server can show it: the
// pixels its window region cuts away (the frame's rounded corners) show the
// screen behind it there, so they are left out of the comparison
// (transparent pixels are not compared).
gfx::Surface ShowablePicture(HWND top) {
    gfx::Surface picture = corvex::win::PictureOf(top);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    if (picture.Valid() && ::GetWindowRgn(top, region) != ERROR)
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                if (!::PtInRegion(region, x, y)) picture.SetPixel(x, y, 0);
    ::DeleteObject(region);
    return picture;
}

} // namespace

TEST(WizardScreen, WalkInARealWindowShowsEveryPage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    simcam::SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\npassword s3cret\n");
    corvex::testing::FinishSandbox sandbox;
    std::string dir = std::filesystem::temp_directory_path() / ("corvexwin-walk-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    auto real = std::make_unique<walk::DrivenDisplay>(display::Display::Make("sdl"));
    ASSERT_EQ(real->Name(), "sdl");
    walk::DrivenDisplay *driven = real.get();
    display::Display::Install(std::move(real));
    ASSERT_EQ(AfxGetApp(), static_cast<CWinApp *>(&theApp));

    std::atomic<bool> done{false};
    std::thread ui([&] {
        AfxWinMain();
        done = true;
    });
    HWND frame = nullptr;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !frame && !done && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (CMainFrame *f = g_pMainFrame; f && ::IsWindowVisible(f->m_hWnd)) frame = f->m_hWnd;
    }
    walk::Walker walker([&](const display::Event &e) { driven->Inject(e); }, done, frame);
    std::vector<std::string> lines;
    walker.report = [&](const std::string &line) { lines.push_back(line); };
    std::string out = std::getenv("CORVEX_SCREENSHOT_DIR") ? std::getenv("CORVEX_SCREENSHOT_DIR") : ".";
    int shot = 0;
    std::vector<UINT> pages;
    walker.onPage = [&](UINT page, int code) {
        RECT r{};
        walker.Sync([&] { ::GetWindowRect(g_pMainFrame->m_hWnd, &r); });
        // The X server draws what was presented in its own time; a page that
        // animates (the live picture) paints anew meanwhile, so each look
        // compares with the window's latest picture.
        bool shown = false;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); !shown;) {
            auto look = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
            display::GrabScreenOnceShown(ShowablePicture(frame), r.left, r.top, look, &shown);
            if (look == end) break;
        }
        gfx::Surface screen = display::GrabScreen();
        ASSERT_TRUE(screen.Valid());
        std::string name = out + "/walk-" + std::to_string(++shot) + "-page-" + std::to_string(page) +
                           (code >= 0 ? "-" + std::to_string(code) : std::string()) + ".png";
        EXPECT_TRUE(gfx::SavePng(screen, name));
        // The frame's white title band is on the screen where the window is.
        gfx::Color title = screen.ColorAt(r.left + 400, r.top + 10);
        EXPECT_GT(title.r, 240) << "page " << page;
        pages.push_back(page);
    };
    walk::Plan plan;
    plan.cameraPassword = "s3cret";
    plan.wifiNetwork = "Corvex-Home";
    plan.wifiPassword = "home-wifi-1";
    plan.newName = "Hall Camera";
    bool ok = walker.Walk(plan);
    std::string all;
    for (auto &l : lines) all += l + "\n";
    EXPECT_TRUE(ok) << walker.Error() << "\n" << all;
    if (!done && walker.Frame()) ::PostMessageW(walker.Frame(), WM_CLOSE, 100, 0);
    ui.join();
    EXPECT_EQ(pages, (std::vector<UINT>{262, 261, 162, 271, 263, 385, 281, 281}));
}
