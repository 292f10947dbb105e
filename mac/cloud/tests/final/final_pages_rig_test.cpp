// The final pages against the simulated camera, headless, each case in a
// private network of its own (computer 198.18.0.1/24): the remove-cable
// overlay's camera check, started by the test (the wizard never starts it),
// and a rename whose camera is not found again.
#include <chrono>
#include <string>
#include <vector>

#include "mac/cloud/QVIpcRemoveCableViewController.h"
#include "mac/cloud/tests/cloud_rig.h"
#include "mac/cloud/tests/final/final_stage.h"
#include "tests/camera/simcam_fixture.h"

namespace {

using namespace finalstage;
using namespace std::chrono_literals;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using Clock = std::chrono::steady_clock;

constexpr char kCamera[] = "camera a\naddress 198.18.0.10\nmac 02:C0:00:00:00:0A\nname Hall\n";

std::size_t Count(const SimCamera &cam, const std::string &kind)
{
    std::size_t n = 0;
    for (const LogEntry &e : cam.Log()) n += e.dir == "in" && e.kind == kind;
    return n;
}

// The hub's messages from the index on.
std::vector<std::string> Since(const Stage &stage, std::size_t from)
{
    const auto &all = stage.hub->messages;
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

// Page 11 for a camera just moved to Wi-Fi: the overlay is up.
std::shared_ptr<QVIpcFinalViewController> ShowWithOverlay(Stage &stage)
{
    stage.hub->kesl = cloudrig::Client();
    const char yes[] = "YES";
    stage.hub->record->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
        kQVExtInfoShouldRemoveCable, nullptr, 0, yes, sizeof yes));
    auto page = stage.Show(Variant::Verify);
    EXPECT_TRUE(page->isRemoveCableShown());
    return page;
}

// ---- the remove-cable overlay's camera check -------------------------------------------------

struct CheckCase {
    const char *name;
    std::string scenario;
    std::vector<std::string> messages; // to the hub, after the show
    bool overlayStays;
    const char *addressAfter;          // the record's
    std::chrono::seconds atLeast;      // the check's limit for this result
};

void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

class RemoveCableCheckRig : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RemoveCableCheckRig, EndsWithItsResult)
{
    const CheckCase &c = GetParam();
    SimCamera cam(c.scenario);
    Stage stage;
    auto page = ShowWithOverlay(stage);
    auto overlay = page->removeCableViewController();
    ASSERT_TRUE(overlay);
    const std::size_t shown = stage.hub->messages.size();

    const auto t0 = Clock::now();
    overlay->startCheckCameraConnection();
    EXPECT_FALSE(overlay->buttonNext()->isEnabled());
    ASSERT_TRUE(Spin([&] { return !overlay->checkCameraConnectionThread(); }, 150s));
    EXPECT_GE(Clock::now() - t0, c.atLeast);

    EXPECT_EQ(Since(stage, shown), c.messages);
    EXPECT_EQ(page->isRemoveCableShown(), c.overlayStays ? YES : NO);
    EXPECT_TRUE(overlay->buttonNext()->isEnabled());
    EXPECT_EQ(stage.hub->record->deviceIp().UTF8String(), std::string(c.addressAfter));
    // Every round logged in with the page's credentials.
    auto login = cam.WaitForLog([](const LogEntry &e) { return e.dir == "in" && e.kind == "login"; });
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Text(), "kelpo\rkelpo");
    stage.Drop(page);
}

// A wired search answer of the camera, and the same camera on Wi-Fi at
// 198.18.0.20.
const std::string kWired = "text=\"Hall\\r02:C0:00:00:00:0A\\r198.18.0.10\\r1\\r0\\r8080\"";
const std::string kWireless = "text=\"Hall\\r02:C0:00:00:00:0A\\r198.18.0.20\\r0\\r0\\r8080\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveCableCheckRig,
    ::testing::Values(
        // On its cable twice; the camera moves while it answers the second
        // search, so that round's login goes unanswered (missing once); then
        // it answers on Wi-Fi from its new address.
        CheckCase{"BackOnWifiAtANewAddress",
                  std::string(kCamera) + "move_to 198.18.0.20\nmove_on search 2\nreply search " + kWired +
                      " count=2\nreply search " + kWireless + "\n",
                  {"QVIpcFinalVerifyViewMsg_UnBlock"}, false, "198.18.0.20", 0s},
        CheckCase{"OnWifiAtOnce", std::string(kCamera) + "wifi yes\n", {"QVIpcFinalVerifyViewMsg_UnBlock"}, false,
                  "198.18.0.10", 0s},
        // Found on its cable once, then gone for good.
        CheckCase{"GoneAndNotBackWithinThirtySeconds",
                  std::string(kCamera) + "reply search " + kWired + "\nreply search silence\n",
                  {"QVIpcFinalVerifyViewMsg_UnBlock", "QVIpcViewGeneralMsg_DevLost"}, false, "198.18.0.10", 30s},
        CheckCase{"StillOnItsCableAfterTenSeconds", kCamera, {"QVIpcFinalVerifyViewMsg_UnBlock"}, true,
                  "198.18.0.10", 10s}),
    [](const ::testing::TestParamInfo<CheckCase> &i) { return std::string(i.param.name); });

// Prev while the check runs: the overlay goes and the check reports nothing.
TEST(RemoveCableCheckRig, TakingTheOverlayAwayEndsTheCheckWithoutAResult)
{
    // The first round would find the camera on Wi-Fi.
    SimCamera cam(std::string(kCamera) + "wifi yes\nreply search delay=300\n");
    Stage stage;
    auto page = ShowWithOverlay(stage);
    auto overlay = page->removeCableViewController();
    ASSERT_TRUE(overlay);
    const std::size_t shown = stage.hub->messages.size();
    overlay->startCheckCameraConnection();
    const std::shared_ptr<NSThread> check = overlay->checkCameraConnectionThread();
    ASSERT_TRUE(check);
    ASSERT_TRUE(cam.WaitForLog([](const LogEntry &e) { return e.dir == "in" && e.kind == "search"; }));
    EXPECT_FALSE(overlay->buttonNext()->isEnabled());
    overlay->actionPrev(nullptr);
    EXPECT_FALSE(page->isRemoveCableShown());
    EXPECT_FALSE(overlay->checkCameraConnectionThread());
    // Next is back for the overlay's next showing.
    EXPECT_TRUE(overlay->buttonNext()->isEnabled());
    // Once the thread has ended and the main queue has run what it handed
    // over, no result can come any more.
    ASSERT_TRUE(Spin([&] { return check->isFinished(); }, 60s));
    ASSERT_TRUE(uikit_test::DrainMainQueue());
    EXPECT_EQ(Since(stage, shown), std::vector<std::string>{"QVIpcFinalVerifyViewMsg_PrevToConn"});
    stage.Drop(page);
}

// ---- a rename whose camera is not found again ------------------------------------------------

TEST(FinalPagesRig, RenameOfACameraNotFoundAgainReportsItLostAndShowsTheRecordsName)
{
    struct Row {
        Variant variant;
        std::vector<std::string> messages; // after OK
    } const rows[] = {
        {Variant::Verify, {"QVIpcFinalVerifyViewMsg_Block", "QVIpcViewGeneralMsg_DevLost"}},
        {Variant::Merivane, {"QVIpcFinalMerivaneViewMsg_Block", "QVIpcViewGeneralMsg_DevLost"}},
        // Page 13 unblocks first, whatever the result.
        {Variant::NoInternet,
         {"QVIpcFinalWithoutInternetViewMsg_Block", "QVIpcFinalWithoutInternetViewMsg_UnBlock",
          "QVIpcViewGeneralMsg_DevLost"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(Name(row.variant));
        // The camera no longer answers its searches.
        SimCamera cam(std::string(kCamera) + "reply search silence\n");
        Stage stage;
        stage.hub->kesl = cloudrig::Client();
        auto page = stage.Show(row.variant);
        const std::size_t shown = stage.hub->messages.size();

        page->actionStartEditCameraName(nullptr);
        ASSERT_TRUE(page->isEditingName());
        page->inputCameraName()->setStringValue("Garden");
        page->controlTextDidChange(nullptr);
        page->actionStartEditCameraName(nullptr); // OK
        // While it runs the label shows the typed name.
        EXPECT_TRUE(page->isRenaming());
        EXPECT_EQ(page->labelCameraName()->stringValue().UTF8String(), std::string("Garden"));

        ASSERT_TRUE(Spin([&] { return stage.hub->Got("QVIpcViewGeneralMsg_DevLost"); }, 60s));
        EXPECT_EQ(Since(stage, shown), row.messages);
        EXPECT_FALSE(page->isEditingName());
        EXPECT_TRUE(page->inputCameraName()->isHidden());
        EXPECT_TRUE(page->buttonEditCameraNameCancel()->isHidden());
        EXPECT_TRUE(page->buttonEditCameraName()->isEnabled());
        EXPECT_FALSE(page->labelCameraName()->isHidden());
        EXPECT_EQ(page->labelCameraName()->stringValue().UTF8String(), std::string("Hall"));
        EXPECT_EQ(page->inputCameraName()->stringValue().UTF8String(), std::string("Hall"));
        EXPECT_EQ(stage.hub->record->deviceName().UTF8String(), std::string("Hall"));
        // Ten searches and nothing else reached the camera: the rename has
        // ended, and behind the fence all it sent is in the camera's log.
        ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
        const int port = ntohs(stage.hub->kesl->client().sin_port);
        std::size_t searches = 0;
        for (const LogEntry &e : cam.Log()) searches += e.dir == "in" && e.kind == "search" && e.srcPort == port;
        EXPECT_EQ(searches, 10u);
        EXPECT_EQ(Count(cam, "login"), 0u);
        EXPECT_EQ(Count(cam, "rename"), 0u);
        stage.Drop(page);
    }
}

} // namespace
