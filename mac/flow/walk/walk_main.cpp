// corvexmac-walk: runs the macOS wizard and walks it by itself, as a user
// would, reporting each page; headless, or in a real window with --window.
//   corvexmac-walk [--window] [--dismiss-alerts] [--close-during-search] [--shots DIR] [--search-limit S]
//     [--setup wired|wifi [--camera NAME] ...] [--cloud existing|new|none [--cloud-login L] [--cloud-email E]
//      [--cloud-user U] [--cloud-password P] [--read-terms] [--cloud-hold FILE]]
//     [--finish [--rename NAME] [--no-shortcut]]
// Exit status: 0 when the walk reached the login page's camera list (or
// closed the window during the search when asked to), 1 when
// it stopped (an alert, a page that did not come) or when --window found no
// window to open (one line on stderr says why), 2 for bad arguments. With
// --finish the walk goes on over the final page to Finish, which ends the
// program (status 0).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mac/flow/QVAppDelegate.h"
#include "mac/flow/QVAppMainNib.h"
#include "mac/cloud/walk/QVCloudAccountWalk.h"
#include "mac/cloud/walk/QVFinalWalk.h"
#include "mac/flow/walk/QVFlowWalk.h"
#include "mac/flow/walk/QVLoginConnectionWalk.h"
#include "mac/flow/walk/screen_shot.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/NSThread.h"
#include "mac/platform/appkit/NSApplication.h"
#include "platform/display/headless.h"
#include "platform/display/session.h"
#include "settings/settings.h"

using namespace corvex;

namespace {

std::atomic<int> g_status{1};

} // namespace

int main(int argc, char **argv) {
    Settings::ReportWarnings("corvexmac-walk");
    macwalk::Plan plan;
    bool window = false;
    std::string shots;
    // --setup wired|wifi: on through the login and connection pages.
    macwalk::SetupPlan setup;
    bool withSetup = false;
    // --cloud existing|new|none: then on through the cloud account page.
    macwalk::CloudPlan cloud;
    bool withCloud = false;
    // --finish: then over the final page to Finish.
    macwalk::FinalPlan finish;
    bool withFinish = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--finish") {
            withFinish = true;
        } else if (a == "--rename" && i + 1 < argc) {
            finish.rename = argv[++i];
        } else if (a == "--no-shortcut") {
            finish.shortcut = false;
        } else if (a == "--cloud" && i + 1 < argc) {
            withCloud = true;
            const std::string v = argv[++i];
            cloud.choice = v == "existing" ? macwalk::CloudPlan::Choice::Existing
                           : v == "new"    ? macwalk::CloudPlan::Choice::New
                                           : macwalk::CloudPlan::Choice::None;
        } else if ((a == "--cloud-login" || a == "--cloud-email" || a == "--cloud-user" || a == "--cloud-password") &&
                   i + 1 < argc) {
            std::string v = argv[++i];
            (a == "--cloud-login" ? cloud.loginName : a == "--cloud-email" ? cloud.email
                                                  : a == "--cloud-user"  ? cloud.userName : cloud.password) = v;
        } else if (a == "--cloud-hold" && i + 1 < argc) {
            cloud.holdFile = argv[++i];
        } else if (a == "--read-terms") {
            cloud.readTerms = true;
        } else if (a == "--setup" && i + 1 < argc) {
            withSetup = true;
            setup.wireless = std::string(argv[++i]) == "wifi";
        } else if ((a == "--camera" || a == "--user" || a == "--password" || a == "--wifi-network" ||
                    a == "--wifi-password") &&
                   i + 1 < argc) {
            std::string &field = a == "--camera"         ? setup.camera
                                 : a == "--user"         ? setup.userName
                                 : a == "--password"     ? setup.password
                                 : a == "--wifi-network" ? setup.network
                                                         : setup.wifiPassword;
            field = argv[++i];
        } else if (a == "--window") {
            window = true;
        } else if (a == "--dismiss-alerts") {
            plan.dismissAlerts = true;
        } else if (a == "--close-during-search") {
            plan.closeDuringSearch = true;
        } else if ((a == "--shots" || a == "--search-limit") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "--shots")
                shots = v;
            else
                plan.searchLimit = std::chrono::seconds(std::atoi(v.c_str()));
        } else {
            std::fprintf(stderr, "usage: corvexmac-walk [--window] [--dismiss-alerts] [--close-during-search] [--shots DIR] [--search-limit S]\n");
            std::fprintf(stderr, "         [--setup wired|wifi [--camera NAME] [--user U] [--password P] [--wifi-network N] "
                                 "[--wifi-password P]]\n");
            std::fprintf(stderr, "         [--cloud existing|new|none [--cloud-login L] [--cloud-email E] [--cloud-user U] "
                                 "[--cloud-password P] [--read-terms] [--cloud-hold FILE]]\n");
            std::fprintf(stderr, "         [--finish [--rename NAME] [--no-shortcut]]\n");
            return 2;
        }
    }
    // The bundle next to the build's programs, unless CORVEX_BUNDLE names one.
    if (!std::getenv("CORVEX_BUNDLE")) NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);

    display::HeadlessDisplay *headless = nullptr;
    if (window) {
        auto real = display::OpenProgramWindow("corvexmac-walk");
        if (!real) return 1;
        display::Display::Install(std::move(real));
    } else {
        auto d = std::make_unique<display::HeadlessDisplay>(gfx::Size{1280, 800});
        headless = d.get();
        display::Display::Install(std::move(d));
    }

    // The wizard ends the process when its window closes: with the walk's status.
    NSApplication::setTerminationHandler([](int) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::quick_exit(g_status.load());
    });

    NSThread::detachNewThreadWithBlock([headless, plan, shots, setup, withSetup, cloud, withCloud, finish, withFinish] {
        const macwalk::Walker::Inject inject =
            headless ? macwalk::Walker::Inject([headless](const display::Event &e) { headless->Inject(e); })
                     : macwalk::Walker::Inject();
        macwalk::Walker walker(inject);
        walker.report = [](const std::string &line) {
            std::printf("walk: %s\n", line.c_str());
            std::fflush(stdout);
        };
        int shot = 0;
        walker.onShown = [&](const std::string &what) {
            if (shots.empty()) return;
            std::filesystem::create_directories(shots);
            std::string name = shots + "/" + std::to_string(++shot) + "-" + what + ".png";
            if (macwalk::SaveScreenShot(headless, name)) std::printf("walk:   screenshot %s\n", name.c_str());
        };
        bool ok = walker.Walk(plan);
        if (ok && withSetup) {
            macwalk::SetupOutcome reached;
            ok = macwalk::WalkLoginAndConnection(walker, setup, reached);
        }
        if (ok && withSetup && withCloud) {
            macwalk::CloudOutcome reached;
            ok = macwalk::WalkCloudAccount(walker, cloud, reached);
        }
        if (ok && withSetup && withFinish) {
            macwalk::FinalOutcome reached;
            macwalk::FinalPlan over = finish;
            // Finish ends the program at once: its status is set first.
            over.beforeFinish = [] { g_status = 0; };
            if (macwalk::WalkFinal(walker, over, reached)) return;
            ok = false;
        }
        g_status = ok ? 0 : 1;
        // The end: the window's close button.
        macwalk::Walker::Sync([] {
            auto d = QVAppDelegate::shared();
            if (d && d->window()) d->window()->performClose(nullptr);
        });
    });
    return QVAppMain(argc, const_cast<const char **>(argv));
}
