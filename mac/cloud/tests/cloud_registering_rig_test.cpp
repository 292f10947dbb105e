// The cloud-registering page's worker (a page the wizard never shows)
// against the simulated camera: the commands of each kind of record and the
// outcome of each answer. Each case in a private network of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mac/cloud/QVIpcCloudRegisteringViewController.h"
#include "mac/platform/NSBundle.h"
#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "platform/loop/loop.h"
#include "mac/cloud/tests/cloud_rig.h"
#include "mac/uikit/tests/uikit_harness.h"
#include "tests/camera/simcam_fixture.h"

namespace {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using cloudrig::CloudTexts;

using Recorder = uikit_test::RecordingHub;

bool SamePixels(const corvex::gfx::Surface &a, const corvex::gfx::Surface &b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

TEST(CloudRegisteringRig, RecordsAndAnswers)
{
    const struct {
        const char *name;
        const char *replies;
        std::int8_t bindType;
        std::vector<std::string> texts;
        const char *message;    // the hub message, or nullptr
        const char *background; // the failure's picture, or nullptr
    } cases[] = {
        {"new account", "", 1,
         {"REGISTER\nUSERNAME:bob_1\nACCOUNT:bob@mail.example\nPASSWORD:s3cret!\n\n",
          "BIND\nUSERNAME:bob@mail.example\nPASSWORD:s3cret!\nDEVICENAME:Porch\n"},
         "NextVerify", nullptr},
        {"existing account", "", 0, {"BIND\nUSERNAME:bob\nPASSWORD:s3cret!\nDEVICENAME:Porch\n"}, "NextMerivane",
         nullptr},
        {"already bound", "reply cloud_bind text=1006\n", 0,
         {"BIND\nUSERNAME:bob\nPASSWORD:s3cret!\nDEVICENAME:Porch\n"}, nullptr, "Registration failed_2"},
        {"sign-up refused", "reply cloud_register text=1003\n", 1,
         {"REGISTER\nUSERNAME:bob_1\nACCOUNT:bob@mail.example\nPASSWORD:s3cret!\n\n"}, nullptr,
         "Registration failed_1"},
        {"e-mail taken: a server error here", "reply cloud_register text=1009\n", 1,
         {"REGISTER\nUSERNAME:bob_1\nACCOUNT:bob@mail.example\nPASSWORD:s3cret!\n\n"}, nullptr,
         "Internet connection failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimCamera cam(std::string("camera a\naddress 198.18.0.10\n") + c.replies);
        auto page = QVIpcCloudRegisteringViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
        auto hub = std::make_shared<Recorder>();
        page->setDelegate(hub);
        page->setKesl(QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>()));
        page->setTargetIP("198.18.0.10");
        page->setConfig(QVMerivaneConfig::configWithTypeLoginNameUsernameEmailPasswordCameraName(
            c.bindType, "bob", "bob_1", "bob@mail.example", "s3cret!", "Porch"));
        page->threadSendMerivaneConfig();
        // The failures reach the page through the main queue; the limit only
        // ends a hang.
        corvex::loop::Loop::Current().RunUntil(
            [&] { return !hub->messages.empty() || !page->backgroundName().isNil(); },
            corvex::loop::Clock::now() + std::chrono::seconds(30));
        ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam)); // all the page sent is in the log
        EXPECT_EQ(CloudTexts(cam), c.texts);
        EXPECT_EQ(hub->messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(page->backgroundName().isNil() ? "" : page->backgroundName().UTF8String(),
                  std::string(c.background ? c.background : ""));
    }
}

// The hub's answers to the page's requests, and every message.
class RegisteringHub : public Recorder {
public:
    std::shared_ptr<QVMerivaneConfig> config;
    std::shared_ptr<QVKesl> kesl;

protected:
    void Answer(const std::string &m, const std::shared_ptr<NSObject> &sender) override
    {
        auto page = std::dynamic_pointer_cast<QVIpcCloudRegisteringViewController>(sender);
        if (!page) return;
        if (m == "Merivane") page->setConfig(config);
        if (m == "IP") page->setTargetIP("198.18.0.10");
        if (m == "KESL") {
            page->setKesl(kesl);
            page->setConfig(config);
        }
    }
};

// Shown, the page's spinner turns until the camera's answer puts up the
// failure.
TEST(CloudRegisteringRig, TheSpinnerTurnsUntilTheAnswerComes)
{
    SimCamera cam("camera a\naddress 198.18.0.10\nreply cloud_bind delay=5000 text=1006\n");
    uikit_test::UseHeadlessDisplay();
    NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
    auto window = uikit_test::MakeWindow(NSMakeRect(100, 100, 640, 460));
    window->makeKeyAndOrderFront(nullptr);
    auto hub = std::make_shared<RegisteringHub>();
    hub->kesl = QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>());
    hub->config = QVMerivaneConfig::configWithTypeLoginNameUsernameEmailPasswordCameraName(
        0, "bob", "bob", "bob@mail.example", "s3cret!", "Porch");
    auto page = QVIpcCloudRegisteringViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    page->setDelegate(hub);
    ASSERT_TRUE(page->view());
    auto spin = page->imageCircle();
    ASSERT_TRUE(spin);
    std::vector<std::uint64_t> frames; // each picture change, on the main thread
    spin->setFrameObserver([&frames](std::uint64_t frame) { frames.push_back(frame); });
    const auto shown = [&spin] { return spin->image(); };

    page->addViewToSuperview(window->contentView());
    ASSERT_TRUE(uikit_test::Spin([&] { return frames.size() >= 3; }, 30)) << frames.size();
    EXPECT_EQ(std::vector<std::uint64_t>(frames.begin(), frames.begin() + 3), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(shown(), spin->imageAtIndex(frames.back()));
    // The frames differ as pictures, not only as objects.
    const NSImageRef first = spin->imageAtIndex(0), second = spin->imageAtIndex(1);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(SamePixels(first->pixels(), second->pixels()));

    // The camera's answer: the failure over its background, the spinner
    // hidden and still.
    ASSERT_TRUE(uikit_test::Spin([&] { return page->backgroundName().isEqualToString("Registration failed_2"); }, 60));
    EXPECT_TRUE(spin->isHidden());
    EXPECT_FALSE(page->imageFailed()->isHidden());
    ASSERT_TRUE(uikit_test::Spin([&] { return !spin->isAnimating(); }));
    ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
    EXPECT_EQ(CloudTexts(cam), std::vector<std::string>{"BIND\nUSERNAME:bob\nPASSWORD:s3cret!\nDEVICENAME:Porch\n"});
    page->removeViewFromSuperview();
}

} // namespace
