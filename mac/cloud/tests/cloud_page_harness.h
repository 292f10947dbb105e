// The cloud account page alone, headless: a window to show it in, a stand-in
// for the hub that records every message and answers the page's requests as
// the hub would, and the main thread's loop turned until a predicate holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mac/cloud/QVIpcCloudLoginViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace cloudpage {

// The kit's headless display, with the wizard's bundle as the main bundle.
inline void UseHeadlessWizard()
{
    uikit_test::UseHeadlessDisplay();
    NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
}

template <class P>
bool Spin(P done, double seconds = 60)
{
    return uikit_test::Spin(done, seconds);
}

class Hub : public uikit_test::RecordingHub {
public:
    std::shared_ptr<QVKesl> kesl;
    QVKeslDeviceInfoRef record;
    NSString ip = "198.18.0.10", user = "kelpo", password = "kelpo";

protected:
    void Answer(const std::string &m, const std::shared_ptr<NSObject> &sender) override
    {
        auto page = std::dynamic_pointer_cast<QVIpcCloudLoginViewController>(sender);
        if (!page) return;
        if (m == "IP") page->setTargetIP(ip);
        if (m == "KESL") {
            page->setKesl(kesl);
            page->setWebAccount(user);
            page->setWebPassword(password);
        }
        if (m == "QVIpcCloudLoginViewReq_DevInfo") page->setDeviceInfo(record);
    }
};

struct Stage {
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<Hub> hub = std::make_shared<Hub>();
    std::shared_ptr<QVIpcCloudLoginViewController> page;

    Stage()
    {
        UseHeadlessWizard();
        window = uikit_test::MakeWindow(NSMakeRect(100, 100, 640, 460), NSWindowStyleMaskTitled);
        window->makeKeyAndOrderFront(nullptr);
        page = QVIpcCloudLoginViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
        page->setDelegate(hub);
    }
    void Show() { page->addViewToSuperview(window->contentView()); }

    // A change typed into a field: its new text, then the field's
    // text-change call to the page.
    void Type(const std::shared_ptr<NSTextField> &field, const char *text)
    {
        ASSERT_TRUE(field);
        field->setStringValue(text);
        page->controlTextDidChange(nullptr);
    }
    // A click on a radio or the terms box: the box turns over, then calls
    // its holder.
    void Click(const std::shared_ptr<QVImagedCheckbox> &box)
    {
        ASSERT_TRUE(box);
        box->setChecked(!box->isChecked());
        if (auto holder = box->actionHolder()) holder->performSelectorWithObject(box->actionSelector(), box);
    }
};

inline std::string Text(const std::shared_ptr<NSTextField> &f) { return f ? f->stringValue().UTF8String() : "<none>"; }

} // namespace cloudpage
