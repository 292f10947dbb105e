// The search page itself (the other pages stand in) against the simulated
// camera in the private network: rows in the camera-list layout, none in
// the hardware layout, a hide during the search, the spinner after the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "mac/flow/tests/flow_harness.h"
#include "mac/flow/tests/flow_scenarios.h"
#include "mac/platform/NSRunLoop.h"
#include "mac/uikit/tests/uikit_harness.h"
#include "tests/camera/simcam_fixture.h"

using namespace flow_test;
using namespace corvex::simcam;
using namespace std::chrono_literals;

namespace {


// The real search page, which notes how many camera rows it had each time
// it left the screen: rows come only while it is shown and go only when it
// leaves, so the count at the hide is every row the show added.
class WatchedSearch : public QVIpcSearchViewController {
public:
    using QVIpcSearchViewController::QVIpcSearchViewController;
    void removeViewFromSuperview() override {
        rowsAtHide.push_back(deviceCells().size());
        QVIpcSearchViewController::removeViewFromSuperview();
    }
    std::vector<std::size_t> rowsAtHide;
};

// The wizard with the real search page.
struct SearchWizard : Wizard {
    SearchWizard() : Wizard(RealSearchPage()) { search = std::dynamic_pointer_cast<WatchedSearch>(delegate->pageAtIndex(2)); }
    static PageMaker RealSearchPage() {
        return [](NSUInteger index, const std::shared_ptr<Log> &log) -> std::shared_ptr<QVViewController> {
            if (index == 2) return std::make_shared<WatchedSearch>("Search", NSBundle::mainBundle());
            return MakeStandIn(index, log);
        };
    }
    // Turns the main loop until pred holds.
    // The search alone runs some 11 s: the limit only ends a hang.
    bool Until(const std::function<bool()> &pred, std::chrono::milliseconds limit = 60s) {
        auto &loop = corvex::loop::Loop::Current();
        return loop.RunUntil(pred, corvex::loop::Clock::now() + limit);
    }
    std::shared_ptr<WatchedSearch> search;
};

} // namespace

TEST(SearchPage, CameraListLayoutShowsTwoRowsOfThree) {
    SimCamera cam(kThreeCameras);
    SearchWizard w;
    w.search->setUIAsDeviceLoginStyle();
    w.delegate->loadViewAtIndex(2);
    EXPECT_EQ(w.search->labelTitle()->stringValue().UTF8String(), "Select a camera");
    EXPECT_FALSE(w.search->imageDummyTable()->isHidden());
    EXPECT_TRUE(w.search->imageHardwareConnection()->isHidden());
    EXPECT_FALSE(w.search->buttonNext()->isEnabled());
    // The overlay covers the window while the search runs.
    EXPECT_TRUE(w.delegate->isBlockShown());

    ASSERT_TRUE(w.Until([&] { return w.search->deviceCells().size() == 2; }));
    const auto &rows = w.search->deviceCells();
    NSRect first = rows[0]->view()->frame(), second = rows[1]->view()->frame();
    EXPECT_EQ(first.origin.x, 47);
    EXPECT_EQ(first.origin.y, 262);
    EXPECT_EQ(second.origin.x, 47);
    EXPECT_EQ(second.origin.y, 230);
    EXPECT_EQ(rows[0]->background()->image(), NSImage::imageNamed("Table Item Odd"));
    EXPECT_EQ(rows[1]->background()->image(), NSImage::imageNamed("Table Item Even"));
    EXPECT_EQ(rows[0]->indexAtList(), 0u);
    EXPECT_EQ(rows[1]->indexAtList(), 1u);
    // The spinner and its text stand in front of the rows.
    auto subs = w.search->view()->subviews();
    auto at = [&](const NSViewRef &v) { return std::find(subs.begin(), subs.end(), v) - subs.begin(); };
    EXPECT_GT(at(w.search->spinner()), at(rows[1]->view()));

    // The search goes on to its end and hands over all three cameras.
    ASSERT_TRUE(w.Until([&] { return w.delegate->currentViewIndex() == 3; }));
    ASSERT_TRUE(w.delegate->deviceList());
    EXPECT_EQ(w.delegate->deviceList()->size(), 3u);
    EXPECT_EQ(w.delegate->deviceList(), w.search->deviceList());
    EXPECT_FALSE(w.delegate->isBlockShown());
    // Hidden, the page dropped its rows.
    EXPECT_TRUE(w.search->deviceCells().empty());
    int bound = 0;
    for (const auto &r : *w.delegate->deviceList()) bound += r->deviceName().isEqualToString("Porch");
    EXPECT_EQ(bound, 1);
}

TEST(SearchPage, HardwareLayoutShowsNoRowsAndStillHandsOver) {
    SimCamera cam(kThreeCameras);
    SearchWizard w;
    w.delegate->loadViewAtIndex(1);
    w.Send("Next");
    ASSERT_EQ(w.delegate->currentViewIndex(), 2);
    EXPECT_EQ(w.search->labelTitle()->stringValue().UTF8String(), "Hardware connection");
    EXPECT_TRUE(w.search->imageDummyTable()->isHidden());
    EXPECT_FALSE(w.search->imageHardwareConnection()->isHidden());
    ASSERT_TRUE(w.Until([&] { return w.delegate->currentViewIndex() == 3; }));
    // The search found all three cameras and handed its own list over to the
    // login page, which was shown and asked for nothing else.
    ASSERT_TRUE(w.delegate->deviceList());
    EXPECT_EQ(w.delegate->deviceList(), w.search->deviceList());
    EXPECT_EQ(w.delegate->deviceList()->size(), 3u);
    EXPECT_EQ(w.Calls("3."), (Log{"3.show"}));
    EXPECT_EQ(w.Alert(), "");
    // It left the screen once, at the hand-over, without a single row.
    EXPECT_EQ(w.search->rowsAtHide, (std::vector<std::size_t>{0}));
}

TEST(SearchPage, HidingDuringTheSearchSendsNothingAndTheNextShowSearchesAfresh) {
    SimCamera cam(kThreeCameras);
    SearchWizard w;
    w.search->setUIAsDeviceLoginStyle();
    w.delegate->loadViewAtIndex(2);
    // A camera was found (its row is up): the search is under way.
    ASSERT_TRUE(w.Until([&] { return !w.search->deviceCells().empty(); }));
    // Back to the hardware page while it searches, and at once forward again.
    w.delegate->loadViewAtIndex(1);
    EXPECT_FALSE(w.search->isWorking());
    w.delegate->loadViewAtIndex(2);
    EXPECT_TRUE(w.search->isWorking());
    // Only the new show's search ends the page, once; the old one's results
    // (it is still draining the client) go nowhere.
    ASSERT_TRUE(w.Until([&] { return w.delegate->currentViewIndex() != 2; }));
    EXPECT_EQ(w.delegate->currentViewIndex(), 3);
    EXPECT_EQ(w.delegate->deviceList()->size(), 3u);
    EXPECT_EQ(w.Alert(), "");
    // Each camera once in the camera's log per broadcast it answered; the
    // list holds each once.
    std::set<std::string> ips;
    for (const auto &r : *w.delegate->deviceList()) ips.insert(r->deviceIp().UTF8String());
    EXPECT_EQ(ips.size(), 3u);
}

TEST(SearchPage, TheOverlayComesBackOnlyWhileTheSearchRuns) {
    SimCamera cam(kSilentCamera);
    SearchWizard w;
    w.search->setUIAsDeviceLoginStyle();
    w.delegate->loadViewAtIndex(2);
    ASSERT_TRUE(w.Until([&] { return w.search->isWorking() && w.delegate->isBlockShown(); }));
    // An alert over the running search (the help link), dismissed: the
    // overlay is raised again.
    w.search->actionClickURL(nullptr);
    EXPECT_EQ(w.Alert(), "Cannot Find Your Camera_Title");
    w.delegate->_unblockUI();
    w.delegate->_showErrorWithTitleTextButton("Internal Error", "x", "OK");
    w.DismissAlert();
    EXPECT_TRUE(w.delegate->isBlockShown());
    // After the search: "No Camera Found"; dismissing it leads to page 1.
    ASSERT_TRUE(w.Until([&] { return w.delegate->isAlertShown(); }));
    EXPECT_EQ(w.Alert(), "No Camera Found_Title");
    EXPECT_FALSE(w.search->isWorking());
    EXPECT_FALSE(w.delegate->isBlockShown());
    // Nothing runs now: asking the page to spin again raises nothing.
    w.search->checkShouldReSpin();
    EXPECT_FALSE(w.delegate->isBlockShown());
    w.DismissAlert();
    EXPECT_EQ(w.delegate->currentViewIndex(), 1);
}

TEST(SearchPage, LeavingDuringTheNetworkCheckStartsNoSearch) {
    SimCamera cam(kThreeCameras);
    SearchWizard w;
    w.delegate->loadViewAtIndex(2);
    const auto checker = w.search->networkCheckThread();
    ASSERT_TRUE(checker);
    w.delegate->loadViewAtIndex(1);
    // Only the check's answer starts a search, and the check hands it to the
    // main queue before its thread ends: once the thread has ended and the
    // queue has run past a task put behind that answer, no search can start.
    ASSERT_TRUE(w.Until([&] { return checker->isFinished(); }));
    ASSERT_TRUE(uikit_test::DrainMainQueue());
    EXPECT_FALSE(w.search->isSearching());
    EXPECT_EQ(w.delegate->currentViewIndex(), 1);
    EXPECT_EQ(w.Alert(), "");
    EXPECT_FALSE(w.search->isWorking());
    for (const LogEntry &e : cam.Fence()) EXPECT_NE(e.kind, "search") << e.dir;
}
