// The cloud account page's commands through the simulated camera in the
// rig's private network: sign-in, sign-up, refusals and silence.
#include "windows/wizard/login_dlg.h"

#include <algorithm>

#include "tests/camera/simcam_fixture.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/term_dlg.h"
#include "windows/wizard/tests/cloud_harness.h"

using namespace corvex;
using corvex::cloudtest::CloudWizard;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using namespace std::chrono_literals;

namespace {

std::string Scenario(const std::string &replies) {
    return "camera a\naddress 198.18.0.10\nname Hall\n" + replies;
}

bool IsCloud(const LogEntry &e) { return e.dir == "in" && e.kind == "cloud"; }

class CloudRig : public ::testing::Test {
protected:
    // The page shown and filled in (signed in, or signed up with the terms
    // accepted); then Next unless `next` is false.
    void Start(bool signUp, bool unplug = false, bool next = true) {
        w_.Sync([&] {
            g_strCameraIp = L"198.18.0.10";
            g_strCameraName = L"Hall";
            g_bShowUnplugPage = unplug ? 1 : 0;
        });
        w_.SwitchTo(263);
        ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 263; }));
        w_.Settle();
        w_.Sync([&] { page_ = &g_pMainFrame->m_pageCloud; });
        if (signUp) {
            w_.Click(page_->m_hWnd, 60, 190);
            ASSERT_TRUE(w_.WaitUntil([&] { return page_->GetMode() == CLogInDlg::ModeSignUp; }));
            w_.Click(page_->m_hWnd, 60, 342);
            ASSERT_TRUE(w_.WaitUntil([&] { return page_->m_btnAccept.m_bChecked != 0; }));
            w_.Sync([&] {
                page_->m_editAccount.SetWindowText(L"ann@example.com");
                page_->m_editUserName.SetWindowText(L"ann");
                page_->m_editPassword.SetWindowText(L"secret1");
                page_->m_editConfirm.SetWindowText(L"secret1");
            });
        } else {
            w_.Sync([&] {
                page_->m_editAccount.SetWindowText(L"Ann.Lee");
                page_->m_editPassword.SetWindowText(L"secret1");
            });
        }
        if (next) w_.Click(page_->m_hWnd, 584 + 45, 347 + 16);
    }
    // Waits for the message box of a failure; answers its picture and closes it.
    UINT FailureBox() {
        CMsgDlg *box = nullptr;
        EXPECT_TRUE(w_.WaitUntil(
            [&] {
                box = g_pActiveMsgBox && g_pActiveMsgBox->m_hWnd && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd) ? g_pActiveMsgBox
                                                                                                                  : nullptr;
                return box != nullptr;
            },
            40s));
        if (!box) return 0;
        UINT picture = 0;
        w_.Sync([&] {
            picture = page_->m_nLastMessagePicture;
            EXPECT_TRUE(g_bFrameDimmed);
        });
        w_.Settle();
        CloudWizard::SaveShot(w_.Snapshot(box->m_hWnd), "cloud_failure_" + std::to_string(picture) + ".png");
        w_.Key(display::key::kReturn);
        EXPECT_TRUE(w_.WaitUntil([] { return !g_bFrameDimmed && !g_pActiveMsgBox; }));
        w_.Sync([&] { EXPECT_EQ(g_pMainFrame->CurrentPage(), 263u); });
        return picture;
    }

    CloudWizard w_;
    CLogInDlg *page_ = nullptr;
};

} // namespace

TEST_F(CloudRig, SignInBindsTheCameraAndShowsTheCompletionPage) {
    SimCamera cam(Scenario(""));
    Start(false);
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 281; }, 60s));
    auto log = cam.WaitForLogCount(IsCloud, 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Text().rfind("BIND", 0), 0u) << log[0].Text();
    EXPECT_NE(log[0].Text().find("Ann.Lee"), std::string::npos);
    w_.Sync([] {
        EXPECT_EQ(g_strCloudAccount, L"Ann.Lee");
        EXPECT_FALSE(g_bFrameDimmed);
    });
}

TEST_F(CloudRig, SignUpRegistersThenBindsAndGoesToTheUnplugPage) {
    SimCamera cam(Scenario(""));
    Start(true, true);
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 385; }, 60s));
    auto log = cam.WaitForLogCount(IsCloud, 2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Text().rfind("REGISTER", 0), 0u) << log[0].Text();
    EXPECT_EQ(log[1].Text().rfind("BIND", 0), 0u) << log[1].Text();
    w_.Sync([] {
        EXPECT_EQ(g_strCloudAccount, L"ann@example.com");
        EXPECT_EQ(g_pMainFrame->m_pageUnplug.m_nCode, 1);
    });
}

TEST_F(CloudRig, Status1006LeadsOn) {
    SimCamera cam(Scenario("reply cloud_bind text=1006\n"));
    Start(false);
    EXPECT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 281; }, 60s));
}

TEST_F(CloudRig, CameraRefusalIsAFailure) {
    SimCamera cam(Scenario("reply cloud info=1\n"));
    Start(false);
    EXPECT_EQ(FailureBox(), 391u);
}

TEST_F(CloudRig, WrongPasswordShowsItsPicture) {
    SimCamera cam(Scenario("reply cloud_bind text=1003\n"));
    Start(false);
    EXPECT_EQ(FailureBox(), 392u);
}

TEST_F(CloudRig, TakenEmailOnSignUpShowsItsPictureWithoutBinding) {
    SimCamera cam(Scenario("reply cloud_register text=1009\n"));
    Start(true);
    EXPECT_EQ(FailureBox(), 393u);
    // The worker reports after its last command, and the box follows its report.
    const auto sent = cam.Fence();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), IsCloud), 1);
}

TEST_F(CloudRig, UnknownStatusShowsNothingAndLiftsTheDimming) {
    SimCamera cam(Scenario("reply cloud_bind text=2\n"));
    Start(false);
    ASSERT_TRUE(w_.WaitUntil([] { return g_hKeslWorker.load() == nullptr && !g_bFrameDimmed; }, 60s));
    w_.Settle();  // what the worker posted last is handled
    w_.Sync([&] {
        EXPECT_EQ(g_pActiveMsgBox, nullptr);
        EXPECT_EQ(g_pMainFrame->CurrentPage(), 263u);
    });
}

// The privacy and terms popups closed by their close button give the
// keyboard back to the page's control that had it (the link clicked); Tab
// then moves it to the next control, and Enter reaches the page's default:
// Next, which registers the account.
TEST_F(CloudRig, KeysWorkAgainAfterThePopupsCloseByTheirButton) {
    SimCamera cam(Scenario(""));
    Start(true, false, false);
    for (CQvButton *link : {&page_->m_btnPrivacyLink, &page_->m_btnTermsLink}) {
        w_.Sync([] { g_pTermsDialog = nullptr; });  // the last popup's address stays behind it
        w_.Click(link->m_hWnd);
        CTermDlg *popup = nullptr;
        ASSERT_TRUE(w_.WaitUntil([&] {
            popup = g_pTermsDialog && ::IsWindowVisible(g_pTermsDialog->m_hWnd) ? g_pTermsDialog : nullptr;
            return popup != nullptr;
        }));
        w_.Click(popup->m_hWnd, 494, 4);  // its close button
        ASSERT_TRUE(w_.WaitUntil([] { return !g_bFrameDimmed; }));  // the page lifts it once the popup is gone
        w_.Settle();
        w_.Sync([&] { EXPECT_EQ(::GetFocus(), link->m_hWnd) << "the link has not the keyboard again"; });
        HWND next = nullptr;
        w_.Sync([&] { next = ::GetNextDlgTabItem(page_->m_hWnd, link->m_hWnd, FALSE); });
        ASSERT_NE(next, link->m_hWnd);
        w_.Key(display::key::kTab);
        w_.Sync([&] { EXPECT_EQ(::GetFocus(), next) << "Tab did not move the keyboard on"; });
    }
    EXPECT_EQ(cam.Fence().size(), 0u);
    w_.Key(display::key::kReturn);
    auto log = cam.WaitForLogCount(IsCloud, 1);
    ASSERT_GE(log.size(), 1u) << "Enter did not reach the page's Next";
    EXPECT_EQ(log[0].Text().rfind("REGISTER", 0), 0u) << log[0].Text();
}
