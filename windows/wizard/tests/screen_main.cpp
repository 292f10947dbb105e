// Runs the wizard in a real window (SDL2 on an X server: xvfb-run in the
// tests), waits for the welcome page, and takes a screenshot of the whole
// screen with the X server's own image call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/xscreen.h"
#include "platform/gfx/image.h"
#include "windows/platform/synchapi.h"
#include "windows/wizard/app.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/wizard_state.h"
#include "windows/wizard/tests/frame_window.h"

using namespace std::chrono_literals;
using namespace corvex;


TEST(WizardScreen, RealWindowShowsTheWelcomePage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    std::string dir = std::filesystem::temp_directory_path() / ("corvexwin-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    auto real = display::Display::Make("sdl");
    ASSERT_EQ(real->Name(), "sdl");
    display::Display::Install(std::move(real));
    ASSERT_EQ(AfxGetApp(), static_cast<CWinApp *>(&theApp));

    std::atomic<bool> done{false};
    corvex::harness::FrameWindow frame;
    std::thread ui([&] {
        frame.SetUiThread();
        AfxWinMain();
        done = true;
    });
    bool shown = false;
    for (auto end = std::chrono::steady_clock::now() + 60s; !shown && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(20ms);
        if (HWND f = frame.Get())
            corvex::win::RunOnWindowThread(f, [&] {
                shown = g_pMainFrame && g_pMainFrame->CurrentPage() == 262 &&
                        ::IsWindowVisible(g_pMainFrame->m_pageWelcome.m_hWnd);
            });
    }
    ASSERT_TRUE(shown);

    RECT r{};
    corvex::win::RunOnWindowThread(frame.Get(), [&] { ::GetWindowRect(g_pMainFrame->m_hWnd, &r); });
    // The X server draws what was presented in its own time: look until the
    // title band is white and the page area light, where the window is.
    gfx::Surface screen;
    gfx::Color title{}, page{};
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
        screen = display::GrabScreen();
        ASSERT_TRUE(screen.Valid());
        title = screen.ColorAt(r.left + 400, r.top + 10);
        page = screen.ColorAt(r.left + 400, r.top + 71 + 300);
        if (title.r > 240 && page.g > 230) break;
        std::this_thread::sleep_for(20ms);
    }
    std::string out = std::getenv("CORVEX_SCREENSHOT_DIR") ? std::getenv("CORVEX_SCREENSHOT_DIR") : ".";
    EXPECT_TRUE(gfx::SavePng(screen, out + "/corvexwin-xvfb.png"));
    EXPECT_GT(title.r, 240);
    EXPECT_GT(page.g, 230);

    ::PostMessageW(frame.Get(), WM_CLOSE, 100, 0);
    ui.join();
    EXPECT_TRUE(done);
}
