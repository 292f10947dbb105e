// The login page alone, headless, against the simulated camera: picking a
// camera, the factory-credential probe, the typed login and the outcomes the
// hub gets. Each case in a private network of its own.
#include <gtest/gtest.h>

#include "mac/flow/tests/page_ui.h"

namespace {

using namespace pageui;
using namespace std::chrono_literals;

const std::vector<std::string> kOutcomes{"Next", "ToFinal", "ToMerivane", "FinalNoMerivane", "Failed",
                                         "QVIpcViewGeneralMsg_DevLost"};

struct LoginStage : Stage {
    std::shared_ptr<QVIpcLoginViewController> page =
        QVIpcLoginViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());

    void Open(std::size_t cameras = 1)
    {
        Search(cameras);
        Show(page);
        ASSERT_TRUE(page->view());
        ASSERT_EQ(page->deviceCells().size(), cameras);
    }
    // A click on a row's radio image: the box toggles, then the page hears.
    void Pick(std::size_t row)
    {
        auto cell = page->deviceCells().at(row);
        cell->setCheck(!cell->isChecked());
        page->actionACheckboxClicked(cell);
    }
    // The probe: up to eleven exchanges with the camera.
    void WaitProbe() { ASSERT_TRUE(Spin([&] { return !page->isWorking(); }, 60s)); }
    // Types into a field as the user does: the text, then the rules.
    void Type(const std::shared_ptr<NSTextField> &field, const NSString &text)
    {
        field->setStringValue(text);
        page->controlTextDidChange(NSNotification::notificationWithNameObject("NSControlTextDidChangeNotification", field));
    }
    // The login: searches, logins and maybe the internet check.
    std::string Next(std::chrono::milliseconds limit = 60s)
    {
        page->actionButtonNextClick(nullptr);
        Spin([&] { return !hub->FirstOf(kOutcomes).empty(); }, limit);
        return hub->FirstOf(kOutcomes);
    }
    bool NextEnabled() const { return page->buttonNext() && page->buttonNext()->isEnabled(); }
};

TEST(LoginPageRig, FactoryCredentialAcceptedThenCableCameraGoesNext)
{
    SimCamera cam(Camera());
    LoginStage s;
    s.Open();
    EXPECT_FALSE(s.NextEnabled());
    s.Pick(0);
    s.WaitProbe();
    EXPECT_EQ(s.page->indexSelected(), 0);
    EXPECT_TRUE(s.NextEnabled());
    EXPECT_TRUE(s.page->inputPassword()->isHidden());
    EXPECT_FALSE(s.hub->Got("Block")); // the quick probe answered: no overlay
    EXPECT_EQ(s.Next(), "Next");
    EXPECT_TRUE(s.page->targetIP().isEqualToString(kCam));
    EXPECT_TRUE(s.page->userName().isEqualToString("kelpo"));
    EXPECT_EQ(Requests(cam), (std::vector<std::string>{"search", "login kelpo\rkelpo", "search", "login kelpo\rkelpo",
                                                        "search"}));
}

TEST(LoginPageRig, RefusedFactoryCredentialThenTypedLogin)
{
    SimCamera cam(Camera("user admin\npassword s3cretpw\n"));
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.WaitProbe();
    // The fields show the factory user name and an empty password; Next waits.
    EXPECT_FALSE(s.page->inputPassword()->isHidden());
    EXPECT_TRUE(s.page->inputUserName()->stringValue().isEqualToString("kelpo"));
    EXPECT_TRUE(s.page->inputPassword()->stringValue().isEqualToString(""));
    EXPECT_FALSE(s.NextEnabled());
    s.Type(s.page->inputUserName(), "admin");
    s.Type(s.page->inputPassword(), "s3cr");
    EXPECT_FALSE(s.NextEnabled());
    s.Type(s.page->inputPassword(), "s3cretpw");
    EXPECT_TRUE(s.NextEnabled());
    EXPECT_EQ(s.Next(), "Next");
    // The factory pair, then the search by MAC, then the typed login.
    const auto requests = Requests(cam);
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[1], "login kelpo\rkelpo");
    EXPECT_EQ(requests[2], "search");
    EXPECT_EQ(requests[3], "login admin\rs3cretpw");
}

TEST(LoginPageRig, WrongTypedPasswordShowsTheError)
{
    SimCamera cam(Camera("password s3cretpw\n"));
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.WaitProbe();
    s.Type(s.page->inputPassword(), "wrongpass");
    EXPECT_EQ(s.Next(), "Failed");
    EXPECT_FALSE(s.page->labelInvalidPassword()->isHidden());
    EXPECT_FALSE(s.NextEnabled());
    s.Type(s.page->inputPassword(), "s3cretpw");
    EXPECT_TRUE(s.page->labelInvalidPassword()->isHidden());
    EXPECT_TRUE(s.NextEnabled());
}

TEST(LoginPageRig, WifiAndBoundGoesToFinal)
{
    SimCamera cam(Camera("wifi yes\ncloud yes\n"));
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.WaitProbe();
    // A bound camera is named to the hub; the rows stay locked until its alert returns.
    EXPECT_TRUE(s.hub->Got("AlreadyBinded"));
    EXPECT_FALSE(s.NextEnabled());
    s.page->recoverInputStatus();
    EXPECT_TRUE(s.NextEnabled());
    EXPECT_EQ(s.Next(), "ToFinal");
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "internet"), 0u);
}

TEST(LoginPageRig, WifiStillCheckingTwiceThenOnlineGoesToCloud)
{
    SimCamera cam(Camera("wifi yes\nreply internet info=1\nreply internet info=1\nreply internet info=2\n"));
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.WaitProbe();
    EXPECT_EQ(s.Next(), "ToMerivane");
    EXPECT_EQ(Count(cam, "in", "internet"), 3u);
}

TEST(LoginPageRig, SilentLoginLosesTheCamera)
{
    // The probe is answered, every later login is not.
    SimCamera cam(Camera("reply login\nreply login silence\n"));
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.WaitProbe();
    EXPECT_EQ(s.Next(60s), "QVIpcViewGeneralMsg_DevLost");
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 1u + 7u);
}

// The camera is found again by every search, but the login cannot be sent
// (no route to it any more): not a refused password but seven silent runs,
// then the camera counts as lost.
TEST(LoginPageRig, LoginThatCannotBeSentLosesTheCameraAfterSevenRuns)
{
    SimCamera cam(Camera());
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.WaitProbe();
    ASSERT_TRUE(s.NextEnabled());
    ASSERT_NO_FATAL_FAILURE(CutRouteToCameras());
    EXPECT_EQ(s.Next(60s), "QVIpcViewGeneralMsg_DevLost");
    EXPECT_FALSE(s.hub->Got("Failed"));
    EXPECT_TRUE(s.page->labelInvalidPassword()->isHidden());
    // Only the probe's login reached the camera; each of the seven runs
    // searched for it (besides the first search that listed it).
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 1u);
    EXPECT_GE(Count(cam, "in", "search"), 1u + 7u);
}

TEST(LoginPageRig, CameraInAnotherSubnetGetsNoLogin)
{
    SimCamera cam("camera far\naddress 10.9.8.7\nmac 02:C0:0A:09:08:07\n");
    LoginStage s;
    s.Open();
    s.Pick(0);
    EXPECT_TRUE(s.hub->Got("NotInSubnet"));
    EXPECT_EQ(s.page->indexSelected(), -1);
    EXPECT_FALSE(s.page->deviceCells()[0]->isChecked());
    EXPECT_FALSE(s.page->isWorking());
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 0u);
}

TEST(LoginPageRig, StraySenderAndShortDatagramChangeNothing)
{
    SimCamera cam(Camera("reply login from=198.18.0.20\nreply login also delay=30\n"
                         "reply login fault=short\nreply login also delay=30\n"));
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.WaitProbe();
    EXPECT_FALSE(s.hub->Got("Block")); // the camera's own answer came within the quick probe
    EXPECT_TRUE(s.NextEnabled());
    EXPECT_TRUE(s.page->inputPassword()->isHidden());
    EXPECT_EQ(s.Next(), "Next");
}

TEST(LoginPageRig, OneProbeAtATime)
{
    SimCamera cam("camera a\naddress 198.18.0.10\nreply login silence\ncamera b\naddress 198.18.0.11\n"
                  "camera far\naddress 10.9.8.7\n");
    LoginStage s;
    s.Open(3);
    s.Pick(0);
    // While the probe of the first runs, no other row can be picked, in the
    // subnet or out of it.
    s.Pick(1);
    s.Pick(2);
    EXPECT_EQ(s.page->indexSelected(), 0);
    EXPECT_FALSE(s.page->deviceCells()[1]->isChecked());
    EXPECT_FALSE(s.page->deviceCells()[2]->isChecked());
    EXPECT_FALSE(s.hub->Got("NotInSubnet"));
    EXPECT_FALSE(s.NextEnabled());
    s.WaitProbe();
    // The silent camera counts as lost; nothing is selected.
    EXPECT_TRUE(s.hub->Got("QVIpcViewGeneralMsg_DevLost"));
    EXPECT_EQ(s.page->indexSelected(), -1);
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 11u);
}

TEST(LoginPageRig, ThreeCamerasOpenAtTheTopTwoRows)
{
    SimCamera cam("camera a\naddress 198.18.0.10\nname A\ncamera b\naddress 198.18.0.11\nname B\n"
                  "camera c\naddress 198.18.0.12\nname C\n");
    LoginStage s;
    s.Open(3);
    auto content = s.page->scrolledContentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->frame().size.height, 96);
    // Entry 0 is the top row of the unflipped document; the list shows the top two.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto &cell = s.page->deviceCells()[i];
        EXPECT_EQ(cell->view()->frame().origin.y, 32.0 * static_cast<double>(2 - i)) << i;
        EXPECT_TRUE(cell->deviceName().isEqualToString((*s.hub->list)[i]->deviceName())) << i;
    }
    EXPECT_EQ(s.page->scrollView()->documentVisibleRect().origin.y, 32);
}

TEST(LoginPageRig, ProbeEndingAfterThePageLeftTellsTheHubNothing)
{
    SimCamera cam(Camera("reply login silence\n"));
    LoginStage s;
    s.Open();
    s.Pick(0);
    s.page->removeViewFromSuperview();
    const std::size_t before = s.hub->messages.size();
    s.WaitProbe();
    EXPECT_EQ(s.hub->messages.size(), before);
    EXPECT_EQ(s.page->indexSelected(), -1);
}

} // namespace
