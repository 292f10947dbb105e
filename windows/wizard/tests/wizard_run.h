// Runs the real wizard headless on a UI thread of its own, for the tests of
// its pages and dialogs. Input and state go through walk::WizardInput, the
// class the scripted walk drives the program with: input goes in through the
// headless display, state is read on the UI thread, and pictures are read
// back from what the windows presented.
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
#include "windows/platform/resources.h"
#include "windows/wizard/app.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/tests/frame_window.h"
#include "windows/wizard/wizard_state.h"
#include "windows/wizard/wizard_walk.h"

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

// A PNG picture of the program's resources, decoded (an invalid surface
// when there is none).
inline gfx::Surface ResourcePicture(UINT id) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC res = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!res) return {};
    const auto *bytes = static_cast<const std::uint8_t *>(::LockResource(::LoadResource(module, res)));
    return gfx::DecodePng({bytes, ::SizeofResource(module, res)});
}

class WizardRun : public walk::WizardInput {
public:
    // Starts the program and waits for its welcome page: headless, or with
    // `real` in real windows (the SDL display, wrapped so that the input
    // given here goes in besides the real input; display_ stays null then).
    WizardRun() : WizardRun(nullptr) {}
    explicit WizardRun(std::unique_ptr<display::DrivenDisplay> real)
        : WizardInput(
              [this](const display::Event &e) {
                  if (display_) display_->Inject(e);
                  else driven_->Inject(e);
              },
              done_, [this] { return frame_.Get(); }) {
        std::unique_ptr<display::Display> d;
        if (real) {
            driven_ = real.get();
            d = std::move(real);
        } else {
            auto headless = std::make_unique<display::HeadlessDisplay>(gfx::Size{1280, 800});
            display_ = headless.get();
            d = std::move(headless);
        }
        // The program's application object runs the wizard (and this
        // reference links it in).
        static CWinApp *volatile app = &theApp;
        (void)app;
        // A private lock folder, so that parallel test processes do not meet.
        static std::string dir =
            std::filesystem::temp_directory_path() / ("corvexwin-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        display::Display::Install(std::move(d));
        ui_ = std::thread([this] {
            frame_.SetUiThread();
            exitCode_ = AfxWinMain();
            done_ = true;
        });
        // The program keeps its single-instance mutex until its process
        // ends, so a second run in one process meets the first copy's.
        static int runs = 0;
        const bool again = ++runs > 1;
        EXPECT_TRUE(WaitUntil([&] { return g_pMainFrame && g_pMainFrame->CurrentPage() == 262; }, 60s))
            << (again ? "one wizard run per process: run this test alone (ctest does, or --gtest_filter)" : "");
        Sync([&] { runner_.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); });
    }
    ~WizardRun() {
        corvex::harness::WaitForKeslWorker();
        if (!done_ && Frame()) Sync([&] { runner_.DestroyWindow(); });
        // A message box still open ends with its owner's loop.
        for (auto end = std::chrono::steady_clock::now() + 30s; !done_ && std::chrono::steady_clock::now() < end;) {
            if (HWND f = Frame()) ::PostMessageW(f, WM_CLOSE, 100, 0);
            if (HWND box = ActiveBox()) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            std::this_thread::sleep_for(20ms);
        }
        ui_.join();
        // The windows are gone; the next run in this process starts afresh.
        g_pMainFrame = nullptr;
        g_pCameraListPage = nullptr;
        g_pConnectPage = nullptr;
        g_bFrameDimmed = 0;
    }
    WizardRun(const WizardRun &) = delete;
    WizardRun &operator=(const WizardRun &) = delete;

    // The program has ended (its modal loop is over), and how.
    bool Done() const { return done_; }
    const std::atomic<bool> &DoneFlag() const { return done_; }
    int ExitCode() const { return exitCode_; }
    bool WaitForEnd(std::chrono::milliseconds limit = 30s) {
        for (auto end = std::chrono::steady_clock::now() + limit; !done_ && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(10ms);
        return done_;
    }

    // Runs fn on the UI thread and waits for it.
    void OnUi(const std::function<void()> &fn) { Sync(fn); }
    // Runs fn on the UI thread without waiting (for modal loops).
    void Post(std::function<void()> fn) {
        ::PostMessageW(runner_.m_hWnd, ClosureRunner::kRun, 0,
                       reinterpret_cast<LPARAM>(new std::function<void()>(std::move(fn))));
    }
    void SwitchTo(UINT page, LPARAM code = 0) {
        Sync([&] { g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, page, code); });
    }
    // The page shown now (its template id).
    UINT CurrentPage() { return WizardInput::Page(); }
    // WaitUntil for an assertion: a wait that fails says what the wizard
    // was doing at its limit (its page, its worker, its box).
    ::testing::AssertionResult Await(const std::function<bool()> &pred, std::chrono::milliseconds limit = 30s) {
        if (WaitUntil(pred, limit)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not so within " << limit.count() / 1000.0 << " s; " << State();
    }
    // Waits until the layer has the top-level window's corner where
    // `origin` says the X server has it (asked through a window manager's
    // client; false while it has it nowhere, or not where asked): a click
    // through the seam is placed by the layer's rectangles, so a manager's
    // placement or move must have reached them first.
    ::testing::AssertionResult AwaitPlaced(HWND top, const std::function<bool(int &x, int &y)> &origin,
                                           std::chrono::milliseconds limit = 30s) {
        int x = 0, y = 0;
        RECT r{};
        auto placed = Await(
            [&] {
                ::GetWindowRect(top, &r);
                return origin(x, y) && r.left == x && r.top == y;
            },
            limit);
        if (!placed)
            placed << "; the X server has the window at " << x << "," << y << ", the layer at " << r.left << ","
                   << r.top;
        return placed;
    }

    // The message box shown now, if any (its window).
    HWND ActiveBox() {
        HWND out = nullptr;
        Sync([&] {
            CMsgDlg *box = g_pActiveMsgBox;
            out = box && ::IsWindow(box->m_hWnd) && ::IsWindowVisible(box->m_hWnd) ? box->m_hWnd : nullptr;
        });
        return out;
    }

    gfx::Surface Snapshot(HWND top) {
        std::uint32_t id = 0;
        Sync([&] { id = corvex::win::DisplayWindowOf(top); });
        return display_->Snapshot(id);
    }
    gfx::Surface Snapshot() { return Snapshot(Frame()); }
    // Waits until the input given so far is handled and everything is painted
    // and presented.
    void Settle() { EXPECT_TRUE(WizardInput::Settle()); }
    static void SaveShot(const gfx::Surface &s, const std::string &name) {
        if (const char *dir = std::getenv("CORVEX_SCREENSHOT_DIR")) gfx::SavePng(s, std::string(dir) + "/" + name);
    }

    display::HeadlessDisplay *display_ = nullptr;

private:
    display::DrivenDisplay *driven_ = nullptr;
    std::atomic<bool> done_{false};
    corvex::harness::FrameWindow frame_;
    std::thread ui_;
    ClosureRunner runner_;
    int exitCode_ = -1;
};

} // namespace corvex::testing
