// The connection page's camera exchanges against the simulated camera, each
// case in a private network of its own (computer 198.18.0.1, camera
// 198.18.0.10).
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "mac/flow/QVIpcConnectionSteps.h"
#include "mac/flow/QVIpcLoginSteps.h"
#include "mac/flow/tests/page_rig.h"

namespace {

using namespace pagerig;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(WifiScanRig, ListInTheCamerasOrder)
{
    SimCamera cam(Camera("wifi_list Home\\nWPA2-PSK\\rCafe\\nNone\\rHome\\nWPA2-PSK\\rNoLineFeed\n"));
    auto kesl = Client();
    const QVIpcScanPass pass = QVIpcScanWifiOnce(*kesl, kCam, [] { return false; });
    ASSERT_EQ(pass.kind, QVIpcScanPass::Kind::Answered);
    ASSERT_EQ(pass.networks.size(), 3u);
    EXPECT_TRUE(pass.networks[0].name.isEqualToString("Home"));
    EXPECT_TRUE(pass.networks[1].security.isEqualToString("None"));
    EXPECT_TRUE(pass.networks[2].name.isEqualToString("Home"));
    auto in = cam.WaitForLog([](const LogEntry &e) { return e.dir == "in" && e.kind == "wifi_scan"; });
    ASSERT_TRUE(in);
    EXPECT_EQ(in->verdict, "ok");
}

TEST(WifiScanRig, Refused)
{
    SimCamera cam(Camera("reply wifi_scan info=1\n"));
    auto kesl = Client();
    EXPECT_EQ(QVIpcScanWifiOnce(*kesl, kCam, [] { return false; }).kind, QVIpcScanPass::Kind::Refused);
}

TEST(WifiScanRig, SilentForFiveSeconds)
{
    SimCamera cam(Camera("reply wifi_scan silence\n"));
    auto kesl = Client();
    const auto start = Clock::now();
    EXPECT_EQ(QVIpcScanWifiOnce(*kesl, kCam, [] { return false; }).kind, QVIpcScanPass::Kind::NoAnswer);
    EXPECT_GE(Clock::now() - start, 5s); // the scan's limit, a lower bound: load only adds to it
}

TEST(WifiScanRig, CancelledDuringThePoll)
{
    SimCamera cam(Camera("reply wifi_scan silence\n"));
    auto kesl = Client();
    std::atomic<int> polls{0};
    EXPECT_EQ(QVIpcScanWifiOnce(*kesl, kCam, [&] { return ++polls >= 2; }).kind, QVIpcScanPass::Kind::Cancelled);
}

TEST(WifiScanRig, AnswerOfAnotherKindIsNotTheList)
{
    // A late answer of another subtype or code is dropped; the next is the list.
    SimCamera cam(Camera("reply wifi_scan from=198.18.0.20\nreply wifi_scan fault=short\n"));
    auto kesl = Client();
    EXPECT_EQ(QVIpcScanWifiOnce(*kesl, kCam, [] { return false; }).kind, QVIpcScanPass::Kind::NoAnswer);
    EXPECT_EQ(QVIpcScanWifiOnce(*kesl, kCam, [] { return false; }).kind, QVIpcScanPass::Kind::NoAnswer);
}

TEST(WifiSetRig, AcceptedAndRefusedByPassword)
{
    SimCamera cam(Camera("wifi_password Corvex-Home s3cretpw\n"));
    auto kesl = Client();
    QVIpcReply r = QVIpcSendWifiSettings(*kesl, kCam, "Corvex-Home", "wrongpass");
    ASSERT_EQ(r.status, QVKeslStatusSuccess);
    EXPECT_FALSE(QVIpcAnswerSaysYes(r.answer));
    r = QVIpcSendWifiSettings(*kesl, kCam, "Corvex-Home", "s3cretpw");
    ASSERT_EQ(r.status, QVKeslStatusSuccess);
    EXPECT_TRUE(QVIpcAnswerSaysYes(r.answer));
    auto in = cam.WaitForLogCount([](const LogEntry &e) { return e.dir == "in" && e.kind == "wifi_set"; }, 2);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[1].Text(), "Corvex-Home\rs3cretpw");
}

TEST(WifiSetRig, LineBreaksNeverLeave)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    EXPECT_EQ(QVIpcSendWifiSettings(*kesl, kCam, "Home\rX", "s3cretpw").status, QVKeslStatusParameterError);
    EXPECT_EQ(QVIpcSendWifiSettings(*kesl, kCam, "Home", "pass\nword").status, QVKeslStatusParameterError);
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_set"), 0u);
}

TEST(WifiSetRig, UnansweredForTenSeconds)
{
    SimCamera cam(Camera("reply wifi_set silence\n"));
    auto kesl = Client();
    const auto start = Clock::now();
    EXPECT_EQ(QVIpcSendWifiSettings(*kesl, kCam, "Corvex-Home", "s3cretpw").status, QVKeslStatusNoResponce);
    EXPECT_GE(Clock::now() - start, 10s); // the settings' wait, a lower bound: load only adds to it
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_set"), 1u);
}

TEST(WifiCheckRig, NotYetTwiceThenJoined)
{
    SimCamera cam(Camera("wifi_check_pending 2\n"));
    auto kesl = Client();
    ASSERT_EQ(QVIpcSendWifiSettings(*kesl, kCam, "Corvex-Home", "s3cretpw").status, QVKeslStatusSuccess);
    const auto start = Clock::now();
    // Each answer comes at once and the limit is not what is tested: both are
    // made long, so only a hang reaches them. The two pauses stay.
    EXPECT_TRUE(QVIpcCheckWifiConnectivity(*kesl, [] { return NSString(kCam); }, NO, {},
                                           QVIpcConnectivityTiming{30000ms, 60000ms, 1000ms}));
    EXPECT_GE(Clock::now() - start, 2s); // two pauses, a lower bound: load only adds to it
    EXPECT_EQ(Count(cam, "in", "wifi_check"), 3u);
}

TEST(WifiCheckRig, OpenNetworkAsksNothing)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    EXPECT_TRUE(QVIpcCheckWifiConnectivity(*kesl, [] { return NSString(kCam); }, YES, {}, {}));
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_EQ(Count(cam, "in", "wifi_check"), 0u);
}

TEST(WifiCheckRig, NeverConfirmed)
{
    SimCamera cam(Camera("wifi_check_pending never\n"));
    auto kesl = Client();
    ASSERT_EQ(QVIpcSendWifiSettings(*kesl, kCam, "Corvex-Home", "s3cretpw").status, QVKeslStatusSuccess);
    const auto start = Clock::now();
    // The limit is what is tested; the wait for each answer (which comes at
    // once) is made long, so only a hang reaches it.
    EXPECT_FALSE(QVIpcCheckWifiConnectivity(*kesl, [] { return NSString(kCam); }, NO, {},
                                            QVIpcConnectivityTiming{30000ms, 4000ms, 1000ms}));
    EXPECT_GE(Clock::now() - start, 4s); // the limit, a lower bound: load only adds to it
    ASSERT_NO_FATAL_FAILURE(Fence(cam));
    EXPECT_GE(Count(cam, "in", "wifi_check"), 3u);
}

// The camera leaves its address during the check, or right after it reports
// the network joined: the page finds it again by its MAC and asks it at the
// new address, also for the internet check.
struct MoveCase {
    const char *what;
    std::string scenario;
};
void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.what; }

class WifiCheckMoveRig : public ::testing::TestWithParam<MoveCase> {};

TEST_P(WifiCheckMoveRig, FollowsTheCamera)
{
    SimCamera cam(Camera(GetParam().scenario));
    Finder finder{Client()};
    auto refresh = [&] { return finder(); };
    auto address = [&] { return finder.ip; };
    ASSERT_EQ(QVIpcSendWifiSettings(*finder.kesl, finder.ip, "Corvex-Home", "s3cretpw").status, QVKeslStatusSuccess);
    // One wait runs out at the address the camera left, so it stays a few
    // seconds (an answer of the live camera comes well within it); the limit
    // and the budget are not what is tested: only a hang reaches them.
    EXPECT_TRUE(QVIpcCheckWifiConnectivity(*finder.kesl, address, NO, refresh,
                                           QVIpcConnectivityTiming{5000ms, 60000ms, 1000ms}));
    EXPECT_TRUE(QVIpcCheckInternet(*finder.kesl, address, refresh, QVIpcInternetTiming{5000ms, 60000ms, 1000ms}));
    EXPECT_TRUE(finder.ip.isEqualToString(kMoved));
    const auto log = cam.Log();
    auto last = std::find_if(log.rbegin(), log.rend(), [](const LogEntry &e) { return e.dir == "in" && e.kind == "internet"; });
    ASSERT_NE(last, log.rend());
    EXPECT_EQ(last->dst, kMoved);
}

INSTANTIATE_TEST_SUITE_P(Moves, WifiCheckMoveRig,
                         ::testing::Values(MoveCase{"during the check", std::string("wifi_check_pending 2\nmove_to ") +
                                                                            kMoved + "\nmove_on wifi_check 1\n"},
                                           MoveCase{"when joined", std::string("move_to ") + kMoved + "\n"}));

} // namespace
