// Where the pointer is, for the layer (GetCursorPos) and for what it places
// there (a tool tip), when the display's own pointer query lags behind the
// mouse events: a real window driven by a script as well (the scripted
// pointer stays where the script left it while the real one moves on), as
// SDL's cached pointer does until the next raw device event. Headless: a
// driven display over the headless one, installed before any window, so
// this is a program of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/display/driven.h"
#include "platform/display/headless.h"
#include "windows/platform/afxcmn.h"
#include "windows/platform/winuser_controls.h"

namespace {

namespace display = corvex::display;

display::DrivenDisplay *g_driven = nullptr;
display::HeadlessDisplay *g_real = nullptr;

class ScriptedPointer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto real = std::make_unique<display::HeadlessDisplay>(corvex::gfx::Size{1280, 800});
        g_real = real.get();
        auto driven = std::make_unique<display::DrivenDisplay>(std::move(real));
        g_driven = driven.get();
        display::Display::Install(std::move(driven));
    }
    void SetUp() override {
        corvex::win::EnsureUiThread();
        host_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 200, 100, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(host_, nullptr);
        label_ = CreateWindowExW(0, L"STATIC", L"Camera...", WS_CHILD | WS_VISIBLE, 100, 150, 200, 40, host_, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(tip_.Create(CWnd::FromHandle(host_)));
        ASSERT_TRUE(tip_.AddTool(CWnd::FromHandle(label_), L"Corvex-Upstairs-Long-Name"));
        tip_.UpdateTipText(L"Corvex-Upstairs-Long-Name", CWnd::FromHandle(label_));
    }
    void TearDown() override {
        tip_.DestroyWindow();
        DestroyWindow(host_);
    }
    static display::Event Mouse(display::EventType type, POINT at) {
        display::Event e;
        e.type = type;
        e.window = corvex::win::DisplayWindowOf(GetAncestor(WindowFromPoint(at), GA_ROOT));
        e.screenX = at.x;
        e.screenY = at.y;
        e.button = type == display::EventType::MouseMove ? display::MouseButton::None : display::MouseButton::Left;
        return e;
    }
    // Handles this thread's messages (the display's events with them), the
    // mouse moves relayed to the tool tip as its owner relays them, until
    // `done` holds or 30 s have passed (only a hang takes that long); a timer
    // wakes the wait to ask again.
    template <typename Done> bool PumpUntil(Done done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        constexpr UINT_PTR kAsk = 77;
        SetTimer(host_, kAsk, 10, nullptr);
        bool held = done();
        MSG msg;
        while (!held && std::chrono::steady_clock::now() < until && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_MOUSEMOVE) tip_.RelayEvent(&msg);
            if (!(msg.message == WM_TIMER && msg.hwnd == host_ && msg.wParam == kAsk)) DispatchMessageW(&msg);
            held = done();
        }
        KillTimer(host_, kAsk);
        return held;
    }

    HWND host_ = nullptr;
    HWND label_ = nullptr;
    CToolTipCtrl tip_;
};

// A scripted click elsewhere, then the real pointer rests on the tool: the
// tip shows by the real pointer, and GetCursorPos tells where it is; once
// the pointer has left the windows, the display tells again.
TEST_F(ScriptedPointer, TheTipShowsByThePointerTheEventsTell) {
    const POINT scripted{230, 120}, rest{420, 275};
    g_driven->Inject(Mouse(display::EventType::MouseMove, scripted));
    g_driven->Inject(Mouse(display::EventType::MouseDown, scripted));
    g_driven->Inject(Mouse(display::EventType::MouseUp, scripted));
    ASSERT_TRUE(PumpUntil([&] {
        POINT p{};
        GetCursorPos(&p);
        return p.x == scripted.x && p.y == scripted.y;
    }));
    // The real pointer moves onto the tool; the display still says where the
    // script left its pointer.
    for (POINT at : {POINT{rest.x - 3, rest.y}, rest}) {
        display::Event move = Mouse(display::EventType::MouseMove, at);
        move.window = 0;  // the real display finds the window under the point
        g_real->Inject(move);
    }
    ASSERT_TRUE(PumpUntil([&] { return tip_.IsWindowVisible() != FALSE; }));
    ASSERT_EQ(display::Display::Get().CursorPosition().x, scripted.x) << "the display's query does not lag here";
    POINT p{};
    GetCursorPos(&p);
    EXPECT_EQ(p.x, rest.x);
    EXPECT_EQ(p.y, rest.y);
    RECT r{};
    tip_.GetWindowRect(&r);
    EXPECT_EQ(r.left, rest.x) << "the tip is not by the pointer";
    EXPECT_GT(r.top, rest.y);
    EXPECT_LE(r.top - rest.y, 32);

    // Out of the windows: the display's pointer again.
    display::Event leave;
    leave.type = display::EventType::MouseLeave;
    leave.window = corvex::win::DisplayWindowOf(host_);
    g_real->Inject(leave);
    ASSERT_TRUE(PumpUntil([&] {
        GetCursorPos(&p);
        return p.x == scripted.x && p.y == scripted.y;
    }));
}

} // namespace
