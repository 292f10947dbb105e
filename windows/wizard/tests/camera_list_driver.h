// Runs the real wizard headless on a UI thread of its own and drives the
// camera list page: real mouse and key input through the headless display,
// state read on the UI thread.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gfx/image.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/platform/afxwin.h"
#include "windows/wizard/app.h"
#include "windows/wizard/tests/frame_window.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/network_page.h"
#include "windows/wizard/wizard_state.h"

namespace camera_list_test {

using namespace std::chrono_literals;

class WizardDriver {
public:
    WizardDriver() {
        static std::string dir =
            std::filesystem::temp_directory_path() / ("corvexwin-camlist-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        auto d = std::make_unique<corvex::display::HeadlessDisplay>(corvex::gfx::Size{1280, 800});
        display_ = d.get();
        corvex::display::Display::Install(std::move(d));
        app_ = &theApp;  // the program's application object runs the wizard
        ui_ = std::thread([this] {
            frame_.SetUiThread();
            exitCode_ = AfxWinMain();
            done_ = true;
        });
        ready_ = WaitUntil([] { return g_pMainFrame && g_pCameraListPage && ::IsWindowVisible(g_pMainFrame->m_hWnd); });
    }
    ~WizardDriver() {
        corvex::harness::WaitForKeslWorker();
        if (!done_ && Frame()) ::PostMessageW(Frame(), WM_CLOSE, 100, 0);
        // A message box still open ends with its owner's loop.
        auto end = std::chrono::steady_clock::now() + 5s;
        while (!done_ && std::chrono::steady_clock::now() < end) {
            if (Frame()) ::PostMessageW(Frame(), WM_CLOSE, 100, 0);
            HWND box = ActiveBox();
            if (box) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            std::this_thread::sleep_for(20ms);
        }
        ui_.join();
        // The windows are gone; a later driver in this process starts afresh.
        g_pMainFrame = nullptr;
        g_pCameraListPage = nullptr;
        g_pConnectPage = nullptr;
        g_bFrameDimmed = 0;
    }
    bool Ready() const { return ready_; }
    HWND Frame() const { return frame_.Get(); }
    CNetwork &Page() const { return *static_cast<CNetwork *>(g_pCameraListPage); }

    // Runs fn on the UI thread and waits for it.
    void OnUi(const std::function<void()> &fn) {
        if (HWND f = Frame()) corvex::win::RunOnWindowThread(f, fn);
    }
    bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit = 30s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            bool ok = false;
            HWND f = Frame();
            if (f) corvex::win::RunOnWindowThread(f, [&] { ok = pred(); });
            if (ok) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    // The page shown now (its template id).
    UINT CurrentPage() {
        UINT id = 0;
        OnUi([&] { id = g_pMainFrame->CurrentPage(); });
        return id;
    }
    // Shows the camera list page with an activation code, as the frame's page switch does.
    void ShowList(int code) {
        OnUi([&] { g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, CNetwork::IDD, code); });
    }
    // The message box shown now, if any (its window).
    // (The wizard's pointer is read on its UI thread.)
    HWND ActiveBox() {
        HWND out = nullptr;
        OnUi([&] {
            CMsgDlg *box = g_pActiveMsgBox;
            out = box && ::IsWindow(box->m_hWnd) && ::IsWindowVisible(box->m_hWnd) ? box->m_hWnd : nullptr;
        });
        return out;
    }
    // The button layout of the message box shown now; -1 when none shows.
    // BoxTypeHere on the UI thread (in WaitUntil's predicates), BoxType elsewhere.
    static int BoxTypeHere() {
        CMsgDlg *box = g_pActiveMsgBox;
        return box && ::IsWindow(box->m_hWnd) && ::IsWindowVisible(box->m_hWnd) ? box->GetType() : -1;
    }
    int BoxType() {
        int type = -1;
        OnUi([&] { type = BoxTypeHere(); });
        return type;
    }
    // Once the wizard runs: the connection page receives the internet check.
    void UseConnectPage() {
        OnUi([&] {
            if (!g_pConnectPage) g_pConnectPage = g_pMainFrame->PageById(271);
        });
    }

    // Real input.
    // A mouse event at a screen point: the display gives it to the topmost
    // window there (the frame, or a message box over it).
    void MouseAt(corvex::display::EventType type, POINT screen, unsigned mods = 0) {
        corvex::display::Event e;
        e.type = type;
        e.window = 0;
        e.screenX = screen.x;
        e.screenY = screen.y;
        e.button = corvex::display::MouseButton::Left;
        e.modifiers = mods;
        display_->Inject(e);
    }
    // Clicks the middle of a window (or a point in it) with real mouse input.
    void Click(HWND hwnd, POINT at = {-1, -1}) {
        RECT r{};
        OnUi([&] { ::GetWindowRect(hwnd, &r); });
        POINT p = at.x < 0 ? POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2} : POINT{r.left + at.x, r.top + at.y};
        MouseAt(corvex::display::EventType::MouseMove, p);
        MouseAt(corvex::display::EventType::MouseDown, p, corvex::display::kLeftButton);
        MouseAt(corvex::display::EventType::MouseUp, p);
        EXPECT_TRUE(corvex::harness::SettleUnlessDone(done_));
    }
    void Key(int key, unsigned mods = 0) {
        corvex::display::Event e;
        e.type = corvex::display::EventType::KeyDown;
        e.key = key;
        e.modifiers = mods;
        display_->Inject(e);
        e.type = corvex::display::EventType::KeyUp;
        display_->Inject(e);
    }
    // Typed text, as the display delivers it without a key press of its own.
    void Type(const std::string &text) {
        for (char c : text) {
            corvex::display::Event e;
            e.type = corvex::display::EventType::Text;
            e.text = std::string(1, c);
            display_->Inject(e);
        }
    }
    corvex::gfx::Surface Snapshot() { return display_->Snapshot(corvex::win::DisplayWindowOf(Frame())); }
    // The input given so far is handled, and everything painted and presented.
    void Settle() { EXPECT_TRUE(corvex::harness::SettleUnlessDone(done_)); }

    // Gives the page the cameras of a search, as the search worker does.
    void Found(const std::vector<std::string> &texts) {
        OnUi([&] {
            for (std::size_t i = 0; i < texts.size(); ++i)
                Page().SendMessage(WM_KESL_DEVICE_FOUND, i + 1, reinterpret_cast<LPARAM>(texts[i].c_str()));
        });
    }
    // The indexes of the rows on view, top first.
    std::vector<int> VisibleRows() {
        std::vector<std::pair<int, int>> shown;  // top, index
        OnUi([&] {
            for (int i = 0; i < CNetwork::kMaxRows; ++i) {
                CRemDev &row = Page().Row(i);
                if (::IsWindowVisible(row.m_hWnd)) {
                    CRect r;
                    row.GetWindowRect(&r);
                    shown.emplace_back(r.top, i);
                }
            }
        });
        std::sort(shown.begin(), shown.end());
        std::vector<int> out;
        for (auto &s : shown) out.push_back(s.second);
        return out;
    }

    corvex::display::HeadlessDisplay *display_ = nullptr;
    corvex::harness::FrameWindow frame_;
    std::thread ui_;
    std::atomic<bool> done_{false};
    int exitCode_ = -1;
    bool ready_ = false;
    CWinApp *volatile app_ = nullptr;
};

} // namespace camera_list_test
