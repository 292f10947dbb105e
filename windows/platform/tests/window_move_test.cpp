// Moving a top-level window by its caption (WM_NCLBUTTONDOWN with HTCAPTION,
// then the system's move with the held left button), headless: the window
// follows the pointer from where the button went down, whether the window
// starts the move at the press or, as the wizard's frame does, at the first
// drag after it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/display/headless.h"
#include "windows/platform/tests/settle_pump.h"
#include "windows/platform/winuser.h"
#include "windows/platform/winuser_ui.h"

namespace {

namespace display = corvex::display;

// How the window starts the move: at the press, or at the first move with
// the left button held after it.
bool g_startOnDrag = false;
bool g_armed = false;

LRESULT MoverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        if (!g_startOnDrag) return SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
        g_armed = true;
        return 0;
    case WM_MOUSEMOVE:
        if (g_startOnDrag && g_armed && wParam == MK_LBUTTON) {
            g_armed = false;
            ReleaseCapture();
            return SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, lParam);
        }
        return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

class WindowMove : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        setenv("CORVEX_DISPLAY", "headless", 1);
        corvex::win::EnsureUiThread();
        static bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = MoverProc;
            wc.lpszClassName = L"CorvexMoveTarget";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        screen_ = dynamic_cast<display::HeadlessDisplay *>(&display::Display::Get());
        ASSERT_NE(screen_, nullptr);
        g_startOnDrag = GetParam();
        g_armed = false;
        top_ = CreateWindowExW(0, L"CorvexMoveTarget", L"mover", WS_POPUP | WS_VISIBLE, 200, 150, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(top_, nullptr);
        GetWindowRect(top_, &start_);
    }
    void TearDown() override { DestroyWindow(top_); }

    // A mouse event at a screen point, handled before this returns.
    void Mouse(display::EventType type, POINT at, unsigned mods = 0)
    {
        display::Event e;
        e.type = type;
        e.screenX = at.x;
        e.screenY = at.y;
        e.button = display::MouseButton::Left;
        e.modifiers = mods;
        screen_->Inject(e);
        corvex::win::testing::PumpUntilSettled(top_);
    }
    POINT Moved() const
    {
        RECT r{};
        GetWindowRect(top_, &r);
        return {r.left - start_.left, r.top - start_.top};
    }

    display::HeadlessDisplay *screen_ = nullptr;
    HWND top_ = nullptr;
    RECT start_{};
};

TEST_P(WindowMove, TheWindowMovesByExactlyThePointersWaySinceThePress)
{
    const POINT press{start_.left + 100, start_.top + 10};
    Mouse(display::EventType::MouseMove, press);
    Mouse(display::EventType::MouseDown, press, display::kLeftButton);
    EXPECT_EQ(Moved().x, 0);
    EXPECT_EQ(Moved().y, 0);
    // One move: the window moves by as much.
    Mouse(display::EventType::MouseMove, {press.x + 9, press.y + 5}, display::kLeftButton);
    EXPECT_EQ(Moved().x, 9);
    EXPECT_EQ(Moved().y, 5);
    // A second one adds to it.
    Mouse(display::EventType::MouseMove, {press.x + 9 - 30, press.y + 5 + 2}, display::kLeftButton);
    EXPECT_EQ(Moved().x, 9 - 30);
    EXPECT_EQ(Moved().y, 5 + 2);
    Mouse(display::EventType::MouseUp, {press.x + 9 - 30, press.y + 5 + 2});
    // Released: the window stays.
    Mouse(display::EventType::MouseMove, {press.x + 50, press.y + 50});
    EXPECT_EQ(Moved().x, 9 - 30);
    EXPECT_EQ(Moved().y, 5 + 2);
}

INSTANTIATE_TEST_SUITE_P(StartedAtThePressOrAtTheFirstDrag, WindowMove, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "AtTheFirstDrag" : "AtThePress"; });

} // namespace
