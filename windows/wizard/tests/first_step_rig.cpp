// The hardware page in the running wizard, searching the private test
// network of the rig, where the simulated camera answers (or keeps silent).
#include "windows/wizard/first_step.h"

#include <algorithm>

#include "tests/camera/simcam_fixture.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using corvex::testing::WizardRun;
using namespace std::chrono_literals;

namespace {

const char kCamera[] = "camera a\naddress 198.18.0.10\nname Hall\n";
const char kMute[] = "camera mute\naddress 198.18.0.10\nreply search silence\n";

// A camera that keeps a search going while the test works and is found all
// the same by nobody: to the first broadcast it answers every 1.5 s with an
// answer that the worker drops (ReplyInfo 1), until the test stops it
// (SimCamera::StopRepeating); the other broadcasts it does not answer. Each
// answer comes well within the worker's 2 s wait for the next, so no silent
// spell ends the search before the test lets it. The worker reads at most
// 20 datagrams of a search, so it ends by itself after about 30 s.
const char kRefusingUntilStopped[] = "camera slow\naddress 198.18.0.10\n"
                                     "reply search info=1 delay=1500 every=1500\n"
                                     "reply search silence\n";

bool IsSearch(const LogEntry &e) { return e.dir == "in" && e.kind == "search"; }

std::size_t Searches(const std::vector<LogEntry> &log) {
    return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), IsSearch));
}

class HardwarePage : public ::testing::Test {
protected:
    void SetUp() override {
        w_.SwitchTo(261);
        ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 261; }));
        w_.Settle();
        w_.Sync([&] { page_ = &g_pMainFrame->m_pageHardware; });
    }
    // Next and Back lie at layout strings 102 and 101 of the page.
    void ClickNext() { w_.Click(page_->m_hWnd, 584 + 45, 347 + 16); }
    void ClickBack() { w_.Click(page_->m_hWnd, 476 + 45, 347 + 16); }
    bool SpinnerShown() {
        bool shown = false;
        w_.Sync([&] { shown = ::IsWindowVisible(page_->m_picSpinner.m_hWnd) != 0; });
        return shown;
    }
    // The message box the page shows, once it is up.
    CMsgDlg *WaitForBox() {
        CMsgDlg *box = nullptr;
        w_.WaitUntil([&] {
            box = g_pActiveMsgBox && g_pActiveMsgBox->m_hWnd && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd) ? g_pActiveMsgBox
                                                                                                             : nullptr;
            return box != nullptr;
        });
        return box;
    }
    bool Idle() {
        return w_.WaitUntil([&] { return !g_bFrameDimmed && !g_hKeslWorker.load() && !g_pActiveMsgBox; });
    }

    WizardRun w_;
    CFirstStep *page_ = nullptr;
};

} // namespace

TEST_F(HardwarePage, ADoubleNextStartsOneSearchAndACameraLeadsToTheCameraList) {
    SimCamera cam(kCamera);
    ClickNext();
    ClickNext();
    w_.Key(display::key::kReturn);  // Enter acts as Next: refused as well
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 162; }, 30s));
    EXPECT_TRUE(Idle());  // no search runs any more
    EXPECT_EQ(Searches(cam.Fence()), 10u);  // one search: ten broadcasts
    w_.Sync([&] { EXPECT_FALSE(::IsWindowVisible(page_->m_hWnd)); });
}

TEST_F(HardwarePage, NoCameraShowsTheMessageOnceAndNextWorksAgain) {
    SimCamera cam(kMute);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ClickNext();
        CMsgDlg *box = WaitForBox();
        ASSERT_NE(box, nullptr);
        w_.Sync([&] {
            EXPECT_EQ(box->GetPictureId(), 349u);  // no camera found
            EXPECT_EQ(box->GetType(), 0);          // Close only
            EXPECT_TRUE(g_bFrameDimmed);
            EXPECT_FALSE(::IsWindowVisible(page_->m_picSpinner.m_hWnd));
        });
        WizardRun::SaveShot(w_.Snapshot(box->m_hWnd), "hardware-no-camera.png");
        w_.Click(box->m_btnFirst.m_hWnd, 30, 12);  // Close
        ASSERT_TRUE(Idle());
        w_.Sync([&] { EXPECT_EQ(g_pMainFrame->CurrentPage(), 261u); });
        EXPECT_EQ(Searches(cam.Fence()), static_cast<std::size_t>(10 * (round + 1)));
    }
}

TEST_F(HardwarePage, WhileSearchingThePageIsDeadButTheFrameButtonsWork) {
    SimCamera cam(kRefusingUntilStopped);
    ClickNext();
    ASSERT_TRUE(w_.WaitUntil([&] { return g_bFrameDimmed && g_hKeslWorker.load(); }));
    HANDLE search = g_hKeslWorker.load();
    // The dead page and the frame's buttons first, while the camera keeps
    // the search going (the message box that ends it takes Enter and the
    // frame's input). Each input to the page changes nothing: the page
    // stays, dimmed, and no box comes.
    auto unchanged = [&](const char *input) {
        w_.Sync([&] {
            EXPECT_EQ(g_pMainFrame->CurrentPage(), 261u) << input;
            EXPECT_TRUE(g_bFrameDimmed) << input;
            EXPECT_EQ(g_pActiveMsgBox, nullptr) << input;
        });
    };
    ClickBack();
    unchanged("Back");
    ClickNext();
    unchanged("Next");
    w_.Key(display::key::kReturn);
    w_.Settle();
    unchanged("Enter");
    // The frame's minimise button (666, 1) still works.
    w_.Click(w_.Frame(), 680, 8);
    EXPECT_TRUE(w_.WaitUntil([&] { return ::IsIconic(w_.Frame()) != 0; }, 30s));
    w_.Sync([&] { ::ShowWindow(w_.Frame(), SW_RESTORE); });
    EXPECT_TRUE(SpinnerShown());
    // The spinner turns: its pixels change from one moment to the next.
    w_.Settle();
    gfx::Surface a = w_.Snapshot(w_.Frame());
    ASSERT_TRUE(a.Valid());
    auto changed = [&](const gfx::Surface &b) {
        int n = 0;
        for (int y = 71 + 170; y < 71 + 199; ++y)
            for (int x = 350; x < 380; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
        return n;
    };
    // Waits for the next picture of the spinner, however long a loaded machine takes.
    gfx::Surface b;
    auto end = std::chrono::steady_clock::now() + 30s;
    do {
        std::this_thread::sleep_for(20ms);
        b = w_.Snapshot(w_.Frame());
    } while (b.Valid() && changed(b) <= 10 && std::chrono::steady_clock::now() < end);
    WizardRun::SaveShot(b, "hardware-searching.png");
    ASSERT_TRUE(b.Valid());
    EXPECT_GT(changed(b), 10);
    // All of it happened within the one search that the first Next started:
    // it still runs, and no box came up.
    w_.Sync([&] {
        EXPECT_EQ(g_hKeslWorker.load(), search) << "the search ended before the test's input was done";
        EXPECT_EQ(g_pActiveMsgBox, nullptr);
    });

    // Now the search may end: the camera goes silent, and the worker finds no camera.
    EXPECT_EQ(cam.StopRepeating(), 1u);
    CMsgDlg *box = WaitForBox();
    ASSERT_NE(box, nullptr);
    w_.Key(display::key::kReturn);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Searches(cam.Fence()), 10u);  // the refused Next started nothing
}

TEST_F(HardwarePage, BackLeadsToTheWelcomePageAndComingBackShowsNoSpinner) {
    ClickBack();
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 262; }));
    w_.SwitchTo(261);
    ASSERT_TRUE(w_.WaitUntil([] { return g_pMainFrame->CurrentPage() == 261; }));
    EXPECT_FALSE(SpinnerShown());
}
