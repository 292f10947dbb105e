// The final pages alone, headless: a window to show a page in, a stand-in
// for the hub that records every message and hands the page what the hub
// would, a desktop folder of the test's own, a recording opener, and the
// main thread's loop turned until a predicate holds.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mac/cloud/QVIpcFinalMerivaneViewController.h"
#include "mac/cloud/QVIpcFinalVerifyViewController.h"
#include "mac/cloud/QVIpcFinalWithoutInternetViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "mac/uikit/tests/uikit_harness.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/loop/loop.h"
#include "platform/shell/shell.h"
#include "settings/settings.h"

namespace finalstage {

namespace fs = std::filesystem;

// The kit's headless display, with the wizard's bundle as the main bundle.
inline void UseHeadlessWizard()
{
    uikit_test::UseHeadlessDisplay();
    static const bool once = [] {
        NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
        return true;
    }();
    (void)once;
}

// Turns the main thread's loop until the predicate holds (also when what
// makes it true happens on another thread and wakes nothing); false at the
// limit.
template <class P>
bool Spin(P done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    return uikit_test::Spin(done, std::chrono::duration<double>(limit).count());
}

// The hub's answers to the final pages' data requests, and every message.
class Hub : public uikit_test::RecordingHub {
public:
    std::shared_ptr<QVKesl> kesl;
    QVKeslDeviceInfoRef record;
    NSString user = "kelpo", password = "kelpo", email = "ann@example.com";

protected:
    void Answer(const std::string &m, const std::shared_ptr<NSObject> &sender) override
    {
        auto page = std::dynamic_pointer_cast<QVIpcFinalViewController>(sender);
        if (!page) return;
        if (m == "Merivane" || m == "QVIpcFinalWithoutInternetViewMsg_DevInfo") {
            if (auto p = std::dynamic_pointer_cast<QVIpcFinalVerifyViewController>(page)) p->setDevInfo(record);
            if (auto p = std::dynamic_pointer_cast<QVIpcFinalMerivaneViewController>(page)) {
                p->setEmail(email);
                p->setDeviceInfo(record);
            }
            if (auto p = std::dynamic_pointer_cast<QVIpcFinalWithoutInternetViewController>(page)) p->setDeviceInfo(record);
            page->setKesl(kesl);
            page->setWebAccount(user);
            page->setWebPassword(password);
        }
        // The hub takes the page off the screen when the wizard ends.
        if (m == "Finish") page->removeViewFromSuperview();
    }
};

enum class Variant { Verify, Merivane, NoInternet, NoCloud };

inline const char *Name(Variant v)
{
    switch (v) {
    case Variant::Verify: return "Verify";
    case Variant::Merivane: return "Merivane";
    case Variant::NoInternet: return "NoInternet";
    case Variant::NoCloud: return "NoCloud";
    }
    return "?";
}

// A window, the hub, a desktop folder of the test's own and a recording
// opener.
struct Stage {
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<Hub> hub = std::make_shared<Hub>();
    corvex::shell::Recorder opener;
    fs::path dir;

    Stage()
    {
        UseHeadlessWizard();
        window = uikit_test::MakeWindow(NSMakeRect(100, 100, 640, 460));
        window->makeKeyAndOrderFront(nullptr);
        NSWorkspace::setOpenerConfig(opener.Config());
        // No camera here: the preview connects nowhere (a stream test names
        // its loopback port).
        QVIpcFinalViewController::setStreamPort(0);
        static int serial = 0;
        dir = fs::temp_directory_path() / ("final-stage-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dir);
        fs::create_directories(desktop());
        corvex::Settings settings = corvex::Settings::Get();
        settings.Set(corvex::keys::kDesktopDir, desktop().string());
        corvex::Settings::Install(settings);
        hub->record = QVKeslDeviceInfo::infoWithCNameIpMac("Hall", "198.18.0.10", "02:C0:00:00:00:0A");
    }
    ~Stage()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path desktop() const { return dir / "Desktop"; }

    // Takes the page off and waits until its threads have let it go.
    template <class Page>
    void Drop(std::shared_ptr<Page> &page)
    {
        page->removeViewFromSuperview();
        std::weak_ptr<Page> gone = page;
        page.reset();
        EXPECT_TRUE(Spin([&] { return gone.expired(); }));
    }

    std::shared_ptr<QVIpcFinalViewController> Make(Variant v)
    {
        auto bundle = NSBundle::mainBundle();
        std::shared_ptr<QVIpcFinalViewController> page;
        switch (v) {
        case Variant::Verify: page = QVIpcFinalVerifyViewController::initWithDefaultNibWithBundle(bundle); break;
        case Variant::Merivane: page = QVIpcFinalMerivaneViewController::initWithDefaultNibWithBundle(bundle); break;
        case Variant::NoInternet:
        case Variant::NoCloud: page = QVIpcFinalWithoutInternetViewController::initWithDefaultNibWithBundle(bundle); break;
        }
        return page;
    }
    // Shows the page as the hub would (the no-cloud layout right after).
    std::shared_ptr<QVIpcFinalViewController> Show(Variant v)
    {
        auto page = Make(v);
        page->setDelegate(hub);
        page->addViewToSuperview(window->contentView());
        if (v == Variant::NoCloud)
            std::static_pointer_cast<QVIpcFinalWithoutInternetViewController>(page)->setUIAsDoNotWantMerivane();
        return page;
    }
};

} // namespace finalstage
