// The wizard in real windows under a window manager (openbox, as desktops
// run one; SDL2 on an X server of the test's own inside the rig's private
// network): what the manager makes of its windows, read on the X server.
// Input comes through the X server (XTEST) where the test is about a
// person's click, through the display seam to reach the page. One wizard
// run per process: ctest runs each case in its own (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/tests/window_manager.h"
#include "platform/display/tests/xtest_keyboard.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using namespace std::chrono_literals;

namespace {

bool BoxHere() { return g_pActiveMsgBox && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd); }

class WizardManaged : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
        ASSERT_TRUE(kb_.Ok()) << "no X server with XTEST";
        wm_ = std::make_unique<xtest::WindowManager>();
        ASSERT_TRUE(wm_->Ok()) << wm_->Log();
        auto sdl = display::Display::Make("sdl");
        ASSERT_EQ(sdl->Name(), "sdl");
        w_ = std::make_unique<corvex::testing::WizardRun>(std::make_unique<walk::DrivenDisplay>(std::move(sdl)));
        ASSERT_TRUE(w_->Await([] { return g_pMainFrame && ::IsWindowVisible(g_pMainFrame->m_hWnd); }));
        ASSERT_TRUE(w_->Await([&] { return wm_->Stacking().size() == 1; }, 30s)) << "the manager has no frame";
        frameX_ = wm_->Stacking().front();
        // Where the manager put the frame, also in the layer, before any
        // click is placed.
        ASSERT_TRUE(w_->AwaitPlaced(w_->Frame(), [&](int &x, int &y) { return wm_->ContentOrigin(frameX_, x, y); }))
            << "the layer does not know where the manager put the wizard";
        w_->Settle();
    }
    void TearDown() override {
        w_.reset();
        wm_.reset();
    }
    void Click(const CWnd &wnd) {
        HWND h = nullptr;
        w_->Sync([&] { h = wnd.m_hWnd; });
        w_->Click(h);
    }
    // The stacking index of a client (bottom first); -1 when not managed.
    int Level(unsigned long client) const {
        const auto stack = wm_->Stacking();
        const auto it = std::find(stack.begin(), stack.end(), client);
        return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
    }

    xtest::Keyboard kb_;
    std::unique_ptr<xtest::WindowManager> wm_;
    std::unique_ptr<corvex::testing::WizardRun> w_;
    unsigned long frameX_ = 0;
};

} // namespace

// The person drags the wizard by the manager (the move ends where the
// manager put it); the search finds no camera and says so in its box, over
// the wizard where the wizard now is. A click on the wizard's dimmed window
// (through the X server) leaves the box above it, active, and Escape closes
// it.
TEST_F(WizardManaged, NoCameraBoxStaysAboveTheWizardMovedAndClicked) {
    Click(g_pMainFrame->m_pageWelcome.m_btnStart);
    ASSERT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 261; }));
    // The manager takes the move when it comes to it: the wait is for the
    // new place, on the X server and in the layer, before Next is clicked.
    wm_->Move(frameX_, 180, 120);
    ASSERT_TRUE(w_->AwaitPlaced(w_->Frame(),
                                [&](int &x, int &y) { return wm_->ContentOrigin(frameX_, x, y) && x == 180 && y == 120; }))
        << "the wizard is not at 180,120 on the X server and in the layer";

    Click(g_pMainFrame->m_pageHardware.m_btnNext);  // nobody answers the search
    ASSERT_TRUE(w_->Await([] { return BoxHere() && g_pActiveMsgBox->GetPictureId() == 349; }, 60s));
    HWND box = nullptr;
    w_->Sync([&] { box = g_pActiveMsgBox->m_hWnd; });
    unsigned long boxX = 0;
    ASSERT_TRUE(w_->Await(
        [&] {
            const auto stack = wm_->Stacking();
            boxX = stack.size() == 2 ? stack.back() : 0;
            return boxX != 0 && boxX != frameX_;
        },
        30s))
        << "the manager shows no box above the wizard";
    w_->Settle();
    EXPECT_EQ(wm_->TransientFor(boxX), frameX_);
    EXPECT_TRUE(wm_->Modal(boxX));
    // Over the wizard at its place: 140 right and 155 down from its corner.
    int fx = 0, fy = 0, bx = 0, by = 0;
    ASSERT_TRUE(wm_->ContentOrigin(frameX_, fx, fy));
    ASSERT_TRUE(wm_->ContentOrigin(boxX, bx, by));
    EXPECT_EQ(bx - fx, 140);
    EXPECT_EQ(by - fy, 155);

    // Clicks on the dimmed wizard: its top band, then beside the box.
    for (POINT at : {POINT{300, 12}, POINT{60, 300}}) {
        SCOPED_TRACE(at.x);
        kb_.Click(fx + at.x, fy + at.y);
        w_->Settle();
        EXPECT_TRUE(w_->Await([&] { return Level(boxX) > Level(frameX_) && wm_->Active() == boxX; }, 30s))
            << "the box is at level " << Level(boxX) << ", the wizard at " << Level(frameX_) << "; active "
            << wm_->Active() << " (box " << boxX << ")";
        HWND active = nullptr;
        w_->Sync([&] { active = ::GetActiveWindow(); });
        EXPECT_EQ(active, box);
    }
    ASSERT_TRUE(kb_.Key(XK_Escape));
    EXPECT_TRUE(w_->Await([] { return !BoxHere() && !g_bFrameDimmed; }, 30s)) << "Escape did not close the box";
}

// Another X client destroys the "No camera found" box while it shows (any
// client may). The wizard goes on: the box comes back above it, still its
// modal box, Escape closes it, and Next searches again and says so again.
TEST_F(WizardManaged, TheNoCameraBoxDestroyedByAnotherClientComesBackAndTheWizardGoesOn) {
    Click(g_pMainFrame->m_pageWelcome.m_btnStart);
    ASSERT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 261; }));
    auto boxShown = [&](unsigned long &boxX) {
        return w_->Await(
            [&] {
                const auto stack = wm_->Stacking();
                boxX = stack.size() == 2 && stack.back() != frameX_ ? stack.back() : 0;
                return boxX != 0 && wm_->Modal(boxX) && wm_->TransientFor(boxX) == frameX_ && BoxHere() &&
                       g_pActiveMsgBox->GetPictureId() == 349;
            },
            60s);
    };
    Click(g_pMainFrame->m_pageHardware.m_btnNext);  // nobody answers the search
    unsigned long boxX = 0;
    ASSERT_TRUE(boxShown(boxX)) << "no modal box above the wizard";

    wm_->Destroy(boxX);
    unsigned long again = 0;
    EXPECT_TRUE(w_->Await(
        [&] {
            const auto stack = wm_->Stacking();
            again = stack.size() == 2 && stack.back() != frameX_ ? stack.back() : 0;
            return again != 0 && again != boxX && wm_->Modal(again) && wm_->TransientFor(again) == frameX_;
        },
        30s))
        << "the destroyed box did not come back above the wizard";
    EXPECT_TRUE(w_->Await([&] { return wm_->Active() == again; }, 30s));
    w_->Settle();
    ASSERT_TRUE(kb_.Key(XK_Escape));
    ASSERT_TRUE(w_->Await([] { return !BoxHere() && !g_bFrameDimmed; }, 30s)) << "Escape did not close the box";

    Click(g_pMainFrame->m_pageHardware.m_btnNext);
    unsigned long second = 0;
    EXPECT_TRUE(boxShown(second)) << "the wizard did not search again";
}

// The window manager's Alt+F4 closes the "No camera found" box, and Alt is
// let go while the manager is stopped, once the box's X window has gone (a
// quick hand on a busy desktop): the box saw Alt's press and never sees its
// release. Whether the release reaches the layer at all is SDL's affair: the
// display has given the X focus back to the wizard's main window by then,
// and SDL, which let go of its keys when the box went, sometimes drops it and
// sometimes hands it on. The keys that follow are the wizard's as before:
// Return searches again. A layer that kept Alt down until its release came
// fails here only where SDL dropped it (3 runs of 6 measured).
TEST_F(WizardManaged, AltF4ClosesTheNoCameraBoxAndReturnSearchesAgain) {
    Click(g_pMainFrame->m_pageWelcome.m_btnStart);
    ASSERT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 261; }));
    Click(g_pMainFrame->m_pageHardware.m_btnNext);  // nobody answers the search
    unsigned long boxX = 0;
    auto boxActive = [&] {
        return w_->Await(
            [&] {
                const auto stack = wm_->Stacking();
                boxX = stack.size() == 2 && stack.back() != frameX_ ? stack.back() : 0;
                return boxX != 0 && wm_->Active() == boxX && BoxHere() && g_pActiveMsgBox->GetPictureId() == 349;
            },
            60s);
    };
    ASSERT_TRUE(boxActive()) << "no active box after the search";
    w_->Settle();
    ASSERT_TRUE(kb_.Hold(XK_Alt_L, true));
    ASSERT_TRUE(kb_.Key(XK_F4));
    // The manager has sent its close request; it then waits, so that it
    // places no focus until Alt is let go. Alt goes up once the box's X
    // window has gone (the layer hides the box a moment before it destroys
    // it: a release then would still be the box's).
    ASSERT_TRUE(wm_->Fence()) << "the manager does not answer";
    wm_->Pause(true);
    int gx = 0, gy = 0;
    const auto closed =
        w_->Await([&] { return !BoxHere() && !g_bFrameDimmed && !wm_->ContentOrigin(boxX, gx, gy); }, 30s);
    kb_.Hold(XK_Alt_L, false);
    wm_->Pause(false);
    ASSERT_TRUE(closed) << "Alt+F4 did not close the box";
    ASSERT_TRUE(w_->Await([&] { return wm_->Active() == frameX_; }, 30s)) << "the wizard is not active again";
    w_->Settle();
    ASSERT_TRUE(kb_.Key(XK_Return));
    EXPECT_TRUE(boxActive()) << "Return after Alt+F4 did not search again";
}
