// Two user-interface threads share one display: the first that shows a
// window drives it, a second shows its own window (as the viewer's worker
// shows its Save dialog) and runs its own loop. Input to each window is
// handled on the window's thread, SettleInput covers both, and when the
// driving thread's windows are gone the other thread takes the display over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/display/headless.h"
#include "platform/loop/loop.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/winuser.h"
#include "windows/platform/winuser_ui.h"

namespace {

using namespace std::chrono_literals;

struct Click {
    HWND hwnd;
    DWORD thread;
};
std::mutex g_lock;
std::vector<Click> g_clicks;

std::vector<Click> Clicks()
{
    std::lock_guard lock(g_lock);
    return g_clicks;
}

LRESULT ClickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: {
        std::lock_guard lock(g_lock);
        g_clicks.push_back({hwnd, GetCurrentThreadId()});
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND ShowClickWindow(int x)
{
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ClickProc;
        wc.lpszClassName = L"CorvexClickTarget";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"CorvexClickTarget", L"target", WS_POPUP | WS_VISIBLE, x, 0, 100, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

void RunUntilQuit()
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

} // namespace

TEST(UiThreads, InputGoesToEachWindowsThreadAndTheDisplayPassesOnWhenItsDriverHasNoWindows)
{
    setenv("CORVEX_DISPLAY", "headless", 1);
    auto *screen = dynamic_cast<corvex::display::HeadlessDisplay *>(&corvex::display::Display::Get());
    ASSERT_NE(screen, nullptr);
    {
        std::lock_guard lock(g_lock);
        g_clicks.clear();
    }
    auto click = [&](HWND hwnd) {
        corvex::display::Event e;
        e.window = corvex::win::DisplayWindowOf(hwnd);
        e.x = e.y = 10;
        e.button = corvex::display::MouseButton::Left;
        e.type = corvex::display::EventType::MouseDown;
        screen->Inject(e);
        e.type = corvex::display::EventType::MouseUp;
        screen->Inject(e);
    };

    corvex::win::EnsureUiThread();
    const DWORD mainThread = GetCurrentThreadId();
    HWND front = ShowClickWindow(0);
    ASSERT_NE(front, nullptr);
    auto mainLoop = corvex::loop::Loop::CurrentShared();

    std::promise<std::pair<HWND, DWORD>> dialogReady;
    std::thread worker([&] {
        HWND dialog = ShowClickWindow(300);
        dialogReady.set_value({dialog, GetCurrentThreadId()});
        RunUntilQuit();
    });
    // Showing the dialog deactivates the front window through the main
    // thread's queue: the main thread keeps its loop running meanwhile.
    auto dialogFuture = dialogReady.get_future();
    HWND dialog = nullptr;
    DWORD workerThread = 0;

    std::vector<Click> whileBothShown, afterFrontClosed;
    bool settledBoth = false, settledAfter = false, frontClosed = false;
    std::shared_ptr<corvex::loop::Loop> driverWhileBoth, driverAfter;
    std::thread driver([&] {
        std::tie(dialog, workerThread) = dialogFuture.get();
        click(front);
        click(dialog);
        settledBoth = corvex::win::SettleInput(30s);
        whileBothShown = Clicks();
        driverWhileBoth = corvex::loop::Loop::DisplayLoop();
        // The main thread ends its loop and waits for this thread without
        // pumping anything: the worker has to drive the display now.
        PostMessageW(front, WM_CLOSE, 0, 0);
        const auto closing = std::chrono::steady_clock::now() + 30s; // only a hang takes that long
        while (IsWindow(front) && std::chrono::steady_clock::now() < closing) std::this_thread::sleep_for(1ms);
        frontClosed = !IsWindow(front);
        click(dialog);
        settledAfter = corvex::win::SettleInput(30s);
        afterFrontClosed = Clicks();
        driverAfter = corvex::loop::Loop::DisplayLoop();
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    RunUntilQuit();
    driver.join();
    worker.join();

    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(settledBoth);
    EXPECT_EQ(driverWhileBoth, mainLoop) << "the first thread that showed a window drives the display";
    ASSERT_EQ(whileBothShown.size(), 2u);
    for (const Click &c : whileBothShown)
        EXPECT_EQ(c.thread, c.hwnd == front ? mainThread : workerThread) << "input handled off its window's thread";

    ASSERT_TRUE(frontClosed);
    ASSERT_TRUE(settledAfter);
    EXPECT_NE(driverAfter, mainLoop);
    ASSERT_EQ(afterFrontClosed.size(), 3u);
    EXPECT_EQ(afterFrontClosed.back().hwnd, dialog);
    EXPECT_EQ(afterFrontClosed.back().thread, workerThread);
}
