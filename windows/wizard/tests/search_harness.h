// Runs the real wizard headless on a UI thread of its own, for the tests of
// its pages and dialogs: input goes
// in through the headless display, state is read on the UI thread, pictures
// are read back from what the windows presented.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/display/headless.h"
#include "platform/gfx/image.h"
#include "windows/wizard/app.h"
#include "windows/wizard/tests/frame_window.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/wizard_state.h"

namespace corvex::testing {

using namespace std::chrono_literals;

// A hidden window on the UI thread that runs posted closures there.
class ClosureRunner : public CWnd {
public:
    static constexpr UINT kRun = WM_APP + 0x377;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kRun) {
            auto *fn = reinterpret_cast<std::function<void()> *>(lParam);
            (*fn)();
            delete fn;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class WizardRun {
public:
    WizardRun() {
        // The program's application object runs the wizard (and this
        // reference links it in).
        static CWinApp *volatile app = &theApp;
        (void)app;
        // A private lock folder, so that parallel test processes do not meet.
        static std::string dir =
            std::filesystem::temp_directory_path() / ("corvexwin-search-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        auto d = std::make_unique<display::HeadlessDisplay>(gfx::Size{1280, 800});
        display_ = d.get();
        display::Display::Install(std::move(d));
        ui_ = std::thread([this] {
            frame_.SetUiThread();
            exitCode_ = AfxWinMain();
            done_ = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return g_pMainFrame && g_pMainFrame->CurrentPage() == 262; }));
        Sync([&] { runner_.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); });
    }
    ~WizardRun() {
        corvex::harness::WaitForKeslWorker();
        if (!done_ && Frame()) {
            Sync([&] { runner_.DestroyWindow(); });
            ::PostMessageW(Frame(), WM_CLOSE, 100, 0);
        }
        ui_.join();
        g_pMainFrame = nullptr;  // the frame is gone; the next run makes its own
    }

    HWND Frame() const { return frame_.Get(); }
    // The program has ended (its modal loop is over), and how.
    bool Done() const { return done_; }
    const std::atomic<bool> &DoneFlag() const { return done_; }
    int ExitCode() const { return exitCode_; }

    // Runs fn on the UI thread and waits for it.
    void Sync(const std::function<void()> &fn) { corvex::win::RunOnWindowThread(Frame(), fn); }
    // Runs fn on the UI thread without waiting (for modal loops).
    void Post(std::function<void()> fn) {
        ::PostMessageW(runner_.m_hWnd, ClosureRunner::kRun, 0,
                       reinterpret_cast<LPARAM>(new std::function<void()>(std::move(fn))));
    }
    bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit = 20s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            bool ok = false;
            if (Frame()) Sync([&] { ok = pred(); });
            if (ok) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void SwitchTo(UINT page, LPARAM code = 0) {
        Sync([&] { g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, page, code); });
    }

    // Input to the top-level window that holds hwnd, at a point of hwnd's
    // client area.
    void Click(HWND hwnd, int x, int y) {
        Mouse(hwnd, display::EventType::MouseMove, x, y);
        Mouse(hwnd, display::EventType::MouseDown, x, y, display::kLeftButton);
        Mouse(hwnd, display::EventType::MouseUp, x, y);
    }
    void Mouse(HWND hwnd, display::EventType type, int x, int y, unsigned mods = 0, int wheel = 0) {
        display::Event e;
        Sync([&] {
            HWND top = ::GetAncestor(hwnd, GA_ROOT);
            POINT p{x, y};
            ::MapWindowPoints(hwnd, top, &p, 1);
            e.window = corvex::win::DisplayWindowOf(top);
            e.x = p.x;
            e.y = p.y;
        });
        e.type = type;
        e.button = display::MouseButton::Left;
        e.modifiers = mods;
        e.wheel = wheel;
        display_->Inject(e);
        // The UI thread has taken the event before the next one: a drag starts
        // from a handled move while the button is still down.
        EXPECT_TRUE(corvex::harness::SettleUnlessDone(done_));
    }
    void Key(int key) {
        display::Event e;
        e.type = display::EventType::KeyDown;
        e.key = key;
        display_->Inject(e);
        e.type = display::EventType::KeyUp;
        display_->Inject(e);
    }
    gfx::Surface Snapshot(HWND top) {
        std::uint32_t id = 0;
        Sync([&] { id = corvex::win::DisplayWindowOf(top); });
        return display_->Snapshot(id);
    }
    // Waits until the input given so far is handled and everything is painted
    // and presented.
    void Settle() { EXPECT_TRUE(corvex::harness::SettleUnlessDone(done_)); }
    static void SaveShot(const gfx::Surface &s, const std::string &name) {
        if (const char *dir = std::getenv("CORVEX_SCREENSHOT_DIR")) gfx::SavePng(s, std::string(dir) + "/" + name);
    }

    display::HeadlessDisplay *display_ = nullptr;

private:
    corvex::harness::FrameWindow frame_;
    std::thread ui_;
    ClosureRunner runner_;
    std::atomic<bool> done_{false};
    int exitCode_ = -1;
};

} // namespace corvex::testing
