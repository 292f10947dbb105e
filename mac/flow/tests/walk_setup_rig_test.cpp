// The real program, headless, walked through the login and connection pages
// against the simulated camera (corvexmac-walk --setup ...). Each case in a
// private network of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "mac/flow/tests/page_rig.h"
#include "platform/gfx/image.h"
#include "tests/netns/walk_program.h"

namespace {

using namespace pagerig;
using namespace std::chrono_literals;

using WalkRun = walkprogram::Run;

// Runs corvexmac-walk with these arguments; its output goes to a file. The
// walk waits up to 60 s for the search (some 11 s): only a hang reaches it.
WalkRun Walk(const std::vector<std::string> &args, std::chrono::seconds limit = 150s)
{
    std::vector<std::string> all{CORVEXMAC_WALK, "--search-limit", "60"};
    all.insert(all.end(), args.begin(), args.end());
    return walkprogram::RunToEnd(all, ::testing::TempDir() + "walk-" + std::to_string(getpid()) + ".txt", limit);
}

TEST(WalkSetupRig, TypedLoginThenCableToTheCloudPage)
{
    SimCamera cam(Camera("password s3cretpw\n"));
    const WalkRun run = Walk({"--setup", "wired", "--password", "s3cretpw"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("the camera refused the factory credential")) << run.out;
    EXPECT_TRUE(run.Says("page 5")) << run.out;
    EXPECT_TRUE(run.Says("page 8")) << run.out;
    // The factory pair first, then the search by MAC, then the typed login.
    const auto requests = Requests(cam);
    const auto probe = std::find(requests.begin(), requests.end(), "login kelpo\rkelpo");
    ASSERT_NE(probe, requests.end()) << run.out;
    ASSERT_GE(requests.end() - probe, 3);
    EXPECT_EQ(probe[1], "search");
    EXPECT_EQ(probe[2], "login kelpo\rs3cretpw");
}

// Two cameras: --camera picks the one with that name, wherever it is in the
// list, and every login goes to it; a name not in the list stops the walk
// before any login.
TEST(WalkSetupRig, CameraPickedByItsName)
{
    SimCamera cam(Camera() + "camera b\naddress 198.18.0.12\nname Garden\npassword s3cretpw\n");
    const WalkRun run = Walk({"--setup", "wired", "--camera", "Garden", "--password", "s3cretpw"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("  click the camera Garden")) << run.out;
    EXPECT_TRUE(run.Says("the camera refused the factory credential")) << run.out;
    EXPECT_TRUE(run.Says("page 8")) << run.out;
    std::vector<std::string> logins;
    for (const LogEntry &e : cam.Log())
        if (e.dir == "in" && e.kind == "login") logins.push_back(e.dst + " " + e.Text());
    EXPECT_EQ(logins, (std::vector<std::string>{"198.18.0.12 kelpo\rkelpo", "198.18.0.12 kelpo\rs3cretpw"}));

    const WalkRun stray = Walk({"--setup", "wired", "--camera", "Porch"});
    EXPECT_EQ(stray.status, 1) << stray.out;
    EXPECT_TRUE(stray.Says("error: no camera named Porch in the list")) << stray.out;
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 2u);
}

TEST(WalkSetupRig, WifiAndBoundGoesToTheFinalPage)
{
    SimCamera cam(Camera("wifi yes\ncloud yes\n"));
    const WalkRun run = Walk({"--setup", "wired"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("page 11")) << run.out;
    EXPECT_FALSE(run.Says("page 5")) << run.out;
}

TEST(WalkSetupRig, StillCheckingTwiceThenOnlineGoesToTheCloudPage)
{
    SimCamera cam(Camera("wifi yes\nreply internet info=1\nreply internet info=1\nreply internet info=2\n"));
    const WalkRun run = Walk({"--setup", "wired"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("page 8")) << run.out;
    EXPECT_EQ(Count(cam, "in", "internet"), 3u);
}

TEST(WalkSetupRig, SilentLoginIsCameraConnectionLost)
{
    SimCamera cam(Camera("reply login\nreply login silence\n"));
    const WalkRun run = Walk({"--setup", "wired"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.Says("alert Camera Connection Lost_Title over page 3")) << run.out;
}

// With --shots the alert that stops the walk is saved too, after the page
// it came over, as the window shows it: the page dimmed evenly by the bands
// (0.6 of (205, 202, 202) over it), also in the rows where they meet at the
// card's top and bottom edges, and the alert's title over them in
// (33, 165, 221), a colour no dimmed pixel can have.
TEST(WalkSetupRig, TheAlertIsSavedOverItsDimmedPage)
{
    namespace fs = std::filesystem;
    using corvex::gfx::Color;
    SimCamera cam(Camera("reply login\nreply login silence\n"));
    const std::string dir = ::testing::TempDir() + "walk-shots-" + std::to_string(getpid());
    fs::remove_all(dir);
    const WalkRun run = Walk({"--setup", "wired", "--shots", dir});
    ASSERT_TRUE(run.Says("alert Camera Connection Lost_Title over page 3")) << run.out;
    // The shots by their running number.
    std::map<int, std::string> shots;
    if (fs::is_directory(dir))
        for (const auto &entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            shots[std::atoi(name.c_str())] = name;
        }
    ASSERT_GE(shots.size(), 2u) << run.out;
    const auto alert = std::prev(shots.end());
    EXPECT_EQ(alert->second, std::to_string(alert->first) + "-alert-camera-connection-lost.png") << run.out;
    ASSERT_TRUE(run.Says("  screenshot " + dir + "/" + alert->second)) << run.out;
    const auto page = std::prev(alert);
    EXPECT_EQ(page->second, std::to_string(page->first) + "-login-probed.png");

    const corvex::gfx::Surface under = corvex::gfx::LoadImageFile(dir + "/" + page->second);
    const corvex::gfx::Surface over = corvex::gfx::LoadImageFile(dir + "/" + alert->second);
    ASSERT_TRUE(under.Valid() && over.Valid());
    ASSERT_EQ(over.Width(), under.Width());
    ASSERT_EQ(over.Height(), under.Height());
    auto near = [](int a, double b) { return std::abs(a - b) <= 2; };
    // Four columns at each side of the window, top to bottom.
    int off = 0;
    std::string first;
    for (int y = 0; y < over.Height(); ++y)
        for (const int x : {0, 1, 2, 3, over.Width() - 4, over.Width() - 3, over.Width() - 2, over.Width() - 1}) {
            const Color p = under.ColorAt(x, y), c = over.ColorAt(x, y);
            if (near(c.r, 0.4 * p.r + 0.6 * 205) && near(c.g, 0.4 * p.g + 0.6 * 202) && near(c.b, 0.4 * p.b + 0.6 * 202))
                continue;
            if (off++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(c.r) + "," +
                        std::to_string(c.g) + "," + std::to_string(c.b) + " over " + std::to_string(p.r) + "," +
                        std::to_string(p.g) + "," + std::to_string(p.b);
        }
    EXPECT_EQ(off, 0) << first;
    int title = 0;
    for (int y = 0; y < over.Height(); ++y)
        for (int x = 0; x < over.Width(); ++x) {
            const Color c = over.ColorAt(x, y);
            title += near(c.r, 33) && near(c.g, 165) && near(c.b, 221);
        }
    EXPECT_GT(title, 50);
    fs::remove_all(dir);
}

TEST(WalkSetupRig, CameraInAnotherSubnetGetsNoLogin)
{
    SimCamera cam("camera far\naddress 10.9.8.7\nmac 02:C0:0A:09:08:07\n");
    const WalkRun run = Walk({"--setup", "wired"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.Says("alert Not in subnet_Title over page 3")) << run.out;
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "login"), 0u);
}

TEST(WalkSetupRig, WirelessSetUpWhereTheCameraMoves)
{
    SimCamera cam(Camera(std::string("wifi_password Corvex-Home s3cretpw\nwifi_check_pending 2\nmove_to ") + kMoved +
                         "\nmove_on wifi_check 1\n"));
    const WalkRun run = Walk({"--setup", "wifi", "--wifi-password", "s3cretpw"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("  network Corvex-Home")) << run.out;
    EXPECT_TRUE(run.Says("page 8")) << run.out;
    const auto log = cam.Log();
    auto last = std::find_if(log.rbegin(), log.rend(), [](const LogEntry &e) { return e.dir == "in" && e.kind == "internet"; });
    ASSERT_NE(last, log.rend());
    EXPECT_EQ(last->dst, kMoved);
}

TEST(WalkSetupRig, ScanRefused)
{
    SimCamera cam(Camera("reply wifi_scan info=1\n"));
    const WalkRun run = Walk({"--setup", "wifi", "--wifi-password", "s3cretpw"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.Says("alert Camera Wifi Closed_Title over page 5")) << run.out;
}

TEST(WalkSetupRig, WifiNeverConfirmed)
{
    SimCamera cam(Camera("wifi_check_pending never\n"));
    const WalkRun run = Walk({"--setup", "wifi", "--wifi-password", "s3cretpw"});
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.Says("alert Wifi connection failed_Title over page 5")) << run.out;
}

TEST(WalkSetupRig, StraySenderAndShortDatagramChangeNothing)
{
    SimCamera cam(Camera("reply login from=198.18.0.20\nreply login also delay=30\n"
                         "reply login fault=short\nreply login also delay=30\n"
                         "reply internet sub=0x14\nreply internet also info=2 delay=30\n"));
    const WalkRun run = Walk({"--setup", "wired"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(run.Says("page 8")) << run.out;
}

} // namespace
