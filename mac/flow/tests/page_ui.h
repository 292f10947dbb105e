// The login and connection pages alone, headless, against the simulated
// camera: a window to show the page in, a stand-in for the hub that records
// every message and hands the page what the hub would, and the main thread's
// loop turned until the page has done its work.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mac/flow/QVIpcConnectionConfigViewController.h"
#include "mac/flow/QVIpcLoginViewController.h"
#include "mac/flow/tests/page_rig.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/tests/uikit_harness.h"
#include "platform/display/display.h"
#include "platform/loop/loop.h"

namespace pageui {

using namespace pagerig;

inline void UseHeadlessWizard()
{
    static const bool once = [] {
        setenv("CORVEX_DISPLAY", "headless", 1);
        corvex::display::Display::Install(corvex::display::Display::Make("headless"));
        NSApplication::sharedApplication();
        NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
        return true;
    }();
    (void)once;
}

// Turns the main thread's loop until the predicate holds; false at the limit.
template <class P>
bool Spin(P done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    return corvex::loop::Loop::Current().RunUntil(done, corvex::loop::Clock::now() + limit);
}

// What the hub does for pages 3 and 5, and every message in order.
class Hub : public uikit_test::RecordingHub {
public:
    std::shared_ptr<QVKesl> kesl;
    std::shared_ptr<QVIpcDeviceList> list = std::make_shared<QVIpcDeviceList>();
    QVKeslDeviceInfoRef record;
    NSString user = "kelpo", password = "kelpo", ip = kCam;

    // The first of these messages that came, "" when none.
    std::string FirstOf(const std::vector<std::string> &wanted) const
    {
        for (const std::string &m : messages)
            if (std::find(wanted.begin(), wanted.end(), m) != wanted.end()) return m;
        return "";
    }

protected:
    void Answer(const std::string &m, const std::shared_ptr<NSObject> &sender) override
    {
        if (auto login = std::dynamic_pointer_cast<QVIpcLoginViewController>(sender)) {
            if (m == "KESL") login->setKesl(kesl);
            if (m == "List") login->setDeviceList(list);
        }
        if (auto conn = std::dynamic_pointer_cast<QVIpcConnectionConfigViewController>(sender)) {
            if (m == "KESL") conn->setKesl(kesl);
            if (m == "QVIpcConnectionConfigViewRequest_DevInfo") conn->setDeviceInfo(record);
            if (m == "IP") conn->setTargetIP(ip);
            if (m == "QVIpcConnectionConfigViewMessage_Username") {
                conn->setUsername(user);
                conn->setPassword(password);
            }
        }
    }
};

// A window to show a page in, the hub and the client.
struct Stage {
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<Hub> hub = std::make_shared<Hub>();

    Stage()
    {
        UseHeadlessWizard();
        window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 640, 460), NSWindowStyleMaskBorderless,
                                            NSBackingStoreBuffered, NO);
        window->setContentView(std::make_shared<NSView>(NSMakeRect(0, 0, 640, 460)));
        hub->kesl = Client();
    }
    // The cameras that answer one search broadcast, as the search page lists them.
    void Search(std::size_t expected)
    {
        hub->kesl->sendSearchRequest();
        // The answers come at once: the deadline only ends a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (auto now = std::chrono::steady_clock::now(); hub->list->size() < expected && now < deadline;
             now = std::chrono::steady_clock::now()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            auto answer = hub->kesl->getSearchResponceWithTimeout(left);
            if (answer && hub->kesl->status() == QVKeslStatusSuccess) hub->list->push_back(answer);
        }
        ASSERT_EQ(hub->list->size(), expected);
    }
    template <class Page>
    void Show(const std::shared_ptr<Page> &page)
    {
        page->setDelegate(hub);
        page->addViewToSuperview(window->contentView());
    }
};

} // namespace pageui
