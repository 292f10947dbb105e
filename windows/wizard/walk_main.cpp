// corvexwin-walk: runs the wizard and walks it to its end by itself, as a user
// would, reporting each page. Headless, or in a real window with --window:
// where that window cannot open, it says why in one line and ends with
// status 1.
//   corvexwin-walk [--window] [--camera NAME] [--camera-password P]
//                  [--wifi NETWORK --wifi-password P] [--cloud signup|signin|none]
//                  [--account A] [--rename NAME] [--shots DIR]
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/display/headless.h"
#include "platform/display/session.h"
#include "platform/gfx/image.h"
#include "settings/settings.h"
#include "windows/wizard/app.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/wizard_state.h"
#include "windows/wizard/wizard_walk.h"

using namespace corvex;

int main(int argc, char **argv) {
    Settings::ReportWarnings("corvexwin-walk");
    ConfigureLayersFromSettings();
    walk::Plan plan;
    bool window = false;
    std::string shots;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "corvexwin-walk: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--window") window = true;
        else if (a == "--camera") plan.cameraName = value();
        else if (a == "--camera-password") plan.cameraPassword = value();
        else if (a == "--wifi") plan.wifiNetwork = value();
        else if (a == "--wifi-password") plan.wifiPassword = value();
        else if (a == "--account") plan.account = value();
        else if (a == "--rename") plan.newName = value();
        else if (a == "--shots") shots = value();
        else if (a == "--cloud") {
            std::string c = value();
            plan.cloud = c == "none" ? walk::Plan::Cloud::None : c == "signin" ? walk::Plan::Cloud::SignIn : walk::Plan::Cloud::SignUp;
        } else {
            std::fprintf(stderr, "usage: corvexwin-walk [--window] [--camera NAME] [--camera-password P] [--wifi NETWORK "
                                 "--wifi-password P] [--cloud signup|signin|none] [--account A] [--rename NAME] [--shots DIR]\n");
            return 2;
        }
    }
    // The program's application object runs the wizard.
    static CWinApp *volatile app = &theApp;
    (void)app;

    display::HeadlessDisplay *headless = nullptr;
    walk::DrivenDisplay *driven = nullptr;
    if (window) {
        auto real = display::OpenProgramWindow("corvexwin-walk");
        if (!real) return 1;
        auto d = std::make_unique<walk::DrivenDisplay>(std::move(real));
        driven = d.get();
        display::Display::Install(std::move(d));
    } else {
        auto d = std::make_unique<display::HeadlessDisplay>(gfx::Size{1280, 800});
        headless = d.get();
        display::Display::Install(std::move(d));
    }
    std::atomic<bool> done{false};
    std::thread ui([&] {
        AfxWinMain();
        done = true;
    });
    // The frame is made at the wizard's start; its window shows once it is set.
    HWND frame = nullptr;
    for (int i = 0; i < 2000 && !frame && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (CMainFrame *f = g_pMainFrame; f && ::IsWindowVisible(f->m_hWnd)) frame = f->m_hWnd;
    }
    walk::Walker walker(
        [&](const display::Event &e) {
            if (headless) headless->Inject(e);
            else driven->Inject(e);
        },
        done, frame);
    walker.report = [](const std::string &line) { std::printf("walk: %s\n", line.c_str()); std::fflush(stdout); };
    int shot = 0;
    walker.onPage = [&](UINT page, int code) {
        if (shots.empty() || !headless) return;
        std::uint32_t id = 0;
        walker.Sync([&] { id = corvex::win::DisplayWindowOf(g_pMainFrame->m_hWnd); });
        std::filesystem::create_directories(shots);
        std::string name = shots + "/" + std::to_string(++shot) + "-page-" + std::to_string(page) +
                           (code >= 0 ? "-" + std::to_string(code) : std::string()) + ".png";
        if (gfx::SavePng(headless->Snapshot(id), name)) std::printf("walk:   screenshot %s\n", name.c_str());
    };
    bool ok = walker.Walk(plan);
    if (!done && walker.Frame()) ::PostMessageW(walker.Frame(), WM_CLOSE, 100, 0);
    ui.join();
    return ok ? 0 : 1;
}
