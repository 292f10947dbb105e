// The camera finder and the rename tool against the simulated camera, each
// case in a private network of its own (computer 198.18.0.1/24).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "mac/cloud/QVIpcCameraExistanceTool.h"
#include "mac/cloud/QVIpcCameraNameConfig.h"
#include "mac/cloud/tests/cloud_rig.h"
#include "tests/camera/simcam_fixture.h"

namespace {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kCam[] = "198.18.0.10";
constexpr char kMac[] = "02:c0:00:00:00:0a"; // as the user's record might hold it
constexpr char kMacShown[] = "02-C0-00-00-00-0A";

std::string Camera(const std::string &more = "", const char *address = kCam)
{
    return std::string("camera a\naddress ") + address + "\nname Porch\nmac 02-C0-00-00-00-0A\nweb_port 8080\n" + more;
}

using cloudrig::Client;

auto In(const std::string &kind)
{
    return [kind](const LogEntry &e) { return e.dir == "in" && e.kind == kind; };
}

std::size_t Count(const std::vector<LogEntry> &log, const std::string &kind)
{
    std::size_t n = 0;
    for (const auto &e : log) n += e.dir == "in" && e.kind == kind;
    return n;
}

std::string Ext(const QVKeslDeviceInfoRef &info, const char *name)
{
    auto ext = info->getExtInfoWithName(name);
    return ext && ext->cInfoData() ? reinterpret_cast<const char *>(ext->cInfoData()) : "";
}

// A device text of the camera with another name (and address).
std::string DeviceText(const std::string &name, const std::string &address = kCam)
{
    return "\"" + name + "\\r02:C0:00:00:00:0A\\r" + address + "\\r1\\r0\\r8080\"";
}

// ---------------------------------------------------------------- sending

// A text with credentials never goes out without an address: the client
// would send it to the broadcast address, to every host of the network.
TEST(CameraToolsRig, ATextWithoutAnAddressIsNeverSent)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    const struct {
        const char *what;
        NSString ip;
    } cases[] = {{"nil", NSString()}, {"empty", NSString("")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(qvipc::SendText(*kesl, c.ip, "kelpo\rkelpo", qvipc::kTypeConfig, qvipc::kSubLogin));
    }
    // Over the one link the camera gets datagrams in the order they were
    // sent: once this login is in its log, one sent before would be too.
    ASSERT_TRUE(qvipc::SendText(*kesl, kCam, "fence\rfence", qvipc::kTypeConfig, qvipc::kSubLogin));
    ASSERT_TRUE(cam.WaitForLog([](const LogEntry &e) { return e.dir == "in" && e.kind == "login"; }));
    const auto logins = cam.Log();
    for (const LogEntry &e : logins) {
        if (e.dir == "in" && e.kind == "login") {
            EXPECT_EQ(e.Text(), "fence\rfence") << e.dst;
        }
    }
}

// ---------------------------------------------------------------- finder

TEST(CameraFinderRig, FindsTheCameraByMacWithoutLoggingIn)
{
    SimCamera cam(Camera());
    QVIpcCameraExistanceTool tool(Client());
    auto t0 = Clock::now();
    auto info = tool.deviceInfoWithMacAddress(kMac);
    EXPECT_GE(Clock::now() - t0, 500ms); // the pass ends at a silent half second (a lower bound)
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->deviceName().isEqualToString("Porch"));
    EXPECT_TRUE(info->deviceMac().isEqualToString(kMacShown));
    EXPECT_TRUE(info->deviceIp().isEqualToString(kCam));
    EXPECT_EQ(info->deviceWebPort(), 8080u);
    EXPECT_EQ(Ext(info, kQVExtInfoIsWireless), "NO");
    EXPECT_EQ(Ext(info, kQVExtInfoIsMerivaneBinded), "NO");
    const auto sent = cam.Fence();
    EXPECT_EQ(Count(sent, "search"), 1u);
    EXPECT_EQ(Count(sent, "login"), 0u);
}

TEST(CameraFinderRig, LogsInWithTheCredentials)
{
    struct {
        const char *what;
        std::string scenario;
        NSString user, password;
        bool found;
        const char *sent; // login text, or nullptr for none
        std::size_t logins;
    } const cases[] = {
        {"accepted", "", "kelpo", "kelpo", true, "kelpo\rkelpo", 1},
        {"refused", "", "kelpo", "wrong", false, "kelpo\rwrong", 1},
        {"empty password", "user admin\npassword\n", "admin", "", true, "admin\r", 1},
        {"invalid user: no login", "", "", "kelpo", true, nullptr, 0},
        {"silent: one try", "reply login silence\n", "kelpo", "kelpo", false, "kelpo\rkelpo", 1},
        {"refused with a payload that ends early", "reply login info=1 text=\n", "kelpo", "kelpo", false,
         "kelpo\rkelpo", 1},
        {"user name with a line feed: nothing sent", "", "kel\npo", "kelpo", false, nullptr, 0},
        {"password with a NUL: nothing sent", "", "kelpo", NSString(std::u16string(u"kel\0po", 6)), false, nullptr,
         0},
        {"text beyond UTF-8 arrives whole", "password K\\xc3\\xbcche\n", "kelpo", "K\xC3\xBC" "che", true,
         "kelpo\rK\xC3\xBC" "che", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimCamera cam(Camera(c.scenario));
        QVIpcCameraExistanceTool tool(Client());
        tool.setUsernamePassword(c.user, c.password);
        auto info = tool.deviceInfoWithMacAddress(kMac);
        EXPECT_EQ(info != nullptr, c.found);
        if (info) {
            EXPECT_TRUE(info->deviceIp().isEqualToString(kCam));
        }
        EXPECT_EQ(Count(cam.Fence(), "login"), c.logins);
        if (c.sent) {
            auto login = cam.WaitForLog(In("login"));
            ASSERT_TRUE(login);
            EXPECT_EQ(login->Text(), c.sent);
            EXPECT_EQ(login->dst, kCam);
        }
    }
}

// Datagrams of the camera's own address that are not the login's answer are
// passed over: the answer behind them decides, and the login is sent once.
TEST(CameraFinderRig, OnlyTheCamerasOwnAnswerCountsForTheLogin)
{
    struct {
        const char *what;
        std::string before; // a reply line sent first for the login
    } const cases[] = {
        {"a short datagram", "reply login fault=short\n"},
        {"a datagram cut inside the header", "reply login cut=27\n"},
        {"a late search answer", "reply login sub=0x12\n"},
        {"a request echoed back", "reply login code=1\n"},
        {"an answer of another type", "reply login type=1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The first datagram says "accepted"; the camera's own answer refuses.
        SimCamera cam(Camera(c.before + "reply login also info=1 delay=150\n"));
        QVIpcCameraExistanceTool tool(Client());
        tool.setUsernamePassword("kelpo", "kelpo");
        EXPECT_EQ(tool.deviceInfoWithMacAddress(kMac), nullptr);
        EXPECT_EQ(Count(cam.Fence(), "login"), 1u);
    }
}

// An answer from another sender never counts, but it fails the try: the
// login goes again, at most ten times in all.
TEST(CameraFinderRig, AStraySendersAnswerSendsTheLoginAgain)
{
    struct {
        const char *what;
        std::string replies;
        bool found;
        std::size_t logins;
    } const cases[] = {
        {"a stray acceptance, then the camera accepts", "reply login from=198.18.0.99\nreply login info=0\n", true, 2},
        {"a stray acceptance, then the camera refuses", "reply login from=198.18.0.99\nreply login info=1\n", false,
         2},
        {"three strays, then the camera accepts",
         "reply login from=198.18.0.99 count=3\nreply login info=0\n", true, 4},
        {"only strays answer", "reply login from=198.18.0.99\n", false, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimCamera cam(Camera(c.replies));
        QVIpcCameraExistanceTool tool(Client());
        tool.setUsernamePassword("kelpo", "kelpo");
        auto info = tool.deviceInfoWithMacAddress(kMac);
        EXPECT_EQ(info != nullptr, c.found);
        // Every login sent is in the log once the fence is.
        EXPECT_EQ(Count(cam.Fence(), "login"), c.logins);
        for (const LogEntry &e : cam.Log())
            if (e.dir == "in" && e.kind == "login") {
                EXPECT_EQ(e.Text(), "kelpo\rkelpo");
                EXPECT_EQ(e.dst, kCam);
            }
    }
}

// A stray sender that answers every login at once ends every try before the
// camera's own acceptance comes: all ten tries fail, and so does the login.
TEST(CameraFinderRig, AStraySenderAnsweringFirstUsesUpTheTries)
{
    SimCamera cam(Camera("reply login from=198.18.0.99 info=0\nreply login also delay=150\n"));
    QVIpcCameraExistanceTool tool(Client());
    tool.setUsernamePassword("kelpo", "kelpo");
    EXPECT_EQ(tool.deviceInfoWithMacAddress(kMac), nullptr);
    EXPECT_EQ(Count(cam.Fence(), "login"), 10u);
}

// The camera answers the search, but no route reaches it: the login cannot
// be sent. The wait that follows still reads the socket: a datagram from
// another sender fails that try, and the login goes again; the silent wait
// after the second send ends it. The stray leaves late in the wait, 350 ms
// after the failed send was seen: a wait much shorter than 500 ms has ended
// by then, the login with it, and the stray only meets the drain. The wait
// began after the send, and the send after the last look that saw none: a
// stray that left within 450 ms of that look is surely inside the wait. A
// try whose stray left later (a loaded machine) proves nothing and is made
// again, until a try succeeds or two minutes have passed.
TEST(CameraFinderRig, ALoginThatCannotBeSentEndsAtItsSilentWait)
{
    SimCamera cam(Camera());
    ASSERT_NO_FATAL_FAILURE(cloudrig::CutRouteToCameras());
    for (const auto tryUntil = Clock::now() + 120s; Clock::now() < tryUntil;) {
        const long before = cloudrig::OutNoRoutes();
        ASSERT_GE(before, 0);
        auto kesl = Client();
        const std::uint16_t port = ntohs(kesl->client().sin_port);
        QVIpcCameraExistanceTool tool(kesl);
        tool.setUsernamePassword("kelpo", "kelpo");
        QVKeslDeviceInfoRef found;
        std::thread finder([&] { found = tool.deviceInfoWithMacAddress(kMac); });
        const auto deadline = Clock::now() + 30s;
        auto unchangedAt = Clock::now(); // the send had not failed yet
        while (cloudrig::OutNoRoutes() == before && Clock::now() < deadline) {
            unchangedAt = Clock::now();
            std::this_thread::sleep_for(1ms);
        }
        const bool failedToLeave = cloudrig::OutNoRoutes() > before;
        if (failedToLeave) {
            std::this_thread::sleep_for(350ms);
            corvex::simcam::UdpProbe stray("127.0.0.1");
            EXPECT_TRUE(stray.Send(std::vector<std::uint8_t>(28, 0), "127.0.0.1", port));
        }
        const auto strayLeft = Clock::now() - unchangedAt; // queued at the client by now
        finder.join();
        ASSERT_TRUE(failedToLeave);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(Count(cam.Fence(), "search"), 1u); // one pass found the camera
        // Just below the wait's 500 ms: a stray this late may have met the
        // drain instead; it tells nothing, and the try is made again.
        if (strayLeft > 450ms) continue;
        EXPECT_EQ(cloudrig::OutNoRoutes() - before, 2);
        return;
    }
    FAIL() << "no try sent its stray within 450 ms of the failed login";
}

TEST(CameraFinderRig, FollowsTheCameraToItsNewAddress)
{
    // The camera answers its first search from 198.18.0.10 and then moves.
    SimCamera cam(Camera("move_to 198.18.0.20\nmove_on search 1\n"));
    auto kesl = Client();
    QVIpcCameraExistanceTool tool(kesl);
    auto before = tool.deviceInfoWithMacAddress(kMac);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->deviceIp().isEqualToString(kCam));
    ASSERT_TRUE(cam.WaitForLog(
        [](const LogEntry &e) { return e.dir == "state" && e.fields.count("change") && e.fields.at("change") == "address"; }));
    QVIpcCameraExistanceTool again(kesl);
    again.setUsernamePassword("kelpo", "kelpo");
    auto after = again.deviceInfoWithMacAddress(kMac);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->deviceIp().isEqualToString("198.18.0.20"));
    auto login = cam.WaitForLog(In("login"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->dst, "198.18.0.20");
    EXPECT_TRUE(before->deviceIp().isEqualToString(kCam)); // the tool does not change earlier records
}

TEST(CameraFinderRig, TheLaterOfTwoAnswersInAPassWins)
{
    SimCamera cam(Camera("reply search text=" + DeviceText("First") + "\nreply search also delay=100 text=" +
                         DeviceText("Second") + "\n"));
    QVIpcCameraExistanceTool tool(Client());
    auto info = tool.deviceInfoWithMacAddress(kMac);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->deviceName().isEqualToString("Second"));
}

struct NotFoundCase {
    const char *what;
    std::string scenario;
    NSString mac;
};

class CameraFinderNotFoundRig : public ::testing::TestWithParam<NotFoundCase> {};

// Ten passes without a usable answer with the MAC: nil, and no login.
TEST_P(CameraFinderNotFoundRig, AfterTenPasses)
{
    const NotFoundCase &c = GetParam();
    SimCamera cam(c.scenario);
    QVIpcCameraExistanceTool tool(Client());
    tool.setUsernamePassword("kelpo", "kelpo");
    EXPECT_EQ(tool.deviceInfoWithMacAddress(c.mac), nullptr);
    const auto sent = cam.Fence();
    EXPECT_EQ(Count(sent, "search"), 10u);
    EXPECT_EQ(Count(sent, "login"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraFinderNotFoundRig,
    ::testing::Values(
        NotFoundCase{"AnotherMac", Camera(), "02:C0:00:00:00:0B"},
        NotFoundCase{"NoCameraAnswers", Camera("reply search silence\n"), kMac},
        NotFoundCase{"AnswersThatFailToDecrypt", Camera("reply search fault=undecryptable\n"), kMac},
        NotFoundCase{"AShortAnswer", Camera("reply search fault=short\n"), kMac},
        NotFoundCase{"AnAnswerOfAnotherKind", Camera("reply search sub=0x11\n"), kMac},
        NotFoundCase{"TheMacUnknown", Camera("device_text Porch\\rnot-a-mac\\r198.18.0.10\\r1\n"), "Unknown"},
        NotFoundCase{"TheBroadcastMac", Camera("device_text Porch\\rff:ff:ff:ff:ff:ff\\r198.18.0.10\\r1\n"),
                     "FF-FF-FF-FF-FF-FF"},
        NotFoundCase{"AnAddressOutsideTheLocalSubnets", Camera("", "10.9.0.5"), kMac},
        NotFoundCase{"AnAddressOtherThanTheSenders",
                     Camera("reply search text=" + DeviceText("Porch", "198.18.0.30") + "\n"), kMac},
        NotFoundCase{"TheSubnetsBroadcastAddress",
                     Camera("reply search text=" + DeviceText("Porch", "198.18.0.255") + "\n"), kMac}),
    [](const ::testing::TestParamInfo<NotFoundCase> &i) { return std::string(i.param.what); });

TEST(CameraFinderRig, ASearchPassEndsAtItsDeadlineWhenDatagramsKeepComing)
{
    // Every search gets a stream of answers 100 ms apart for six seconds: no
    // wait is ever silent for 500 ms, even when a loaded machine holds the
    // camera back a while.
    std::string flood = "reply search sub=0x11\n";
    for (int i = 1; i <= 60; ++i) flood += "reply search also sub=0x11 delay=" + std::to_string(i * 100) + "\n";
    SimCamera cam(Camera(flood));
    auto kesl = Client();
    QVIpcCameraExistanceTool tool(kesl);
    const auto t0 = Clock::now();
    EXPECT_EQ(tool.deviceInfoWithMacAddress(kMac), nullptr);
    const auto took = Clock::now() - t0;
    // Ten passes, each cut at its limit (a lower bound: load only adds to it).
    EXPECT_GE(took, 10 * QVIpcCameraExistanceTool::kSearchPassLimit);
    // Ten and no more: a search request each, counted up to a fence (a count,
    // which load does not change).
    EXPECT_EQ(Count(cam.Fence(), "search"), 10u);
    // A pass not cut would last as long as its flood, 6 s, and the silent half
    // second after it: ten of them take 65 s. The bound sits below that; load
    // would have to add 30 s to the ten cut passes to reach it. A tighter
    // bound would not hold under load: the pass ends at a deadline on this
    // process's own clock, which a stalled process passes late, and the
    // client keeps no record of the waits it asks for (as the Windows layer
    // does of Sleep and select) that could bound it instead.
    EXPECT_LT(took, 10 * 6s);
}

// The camera's recipe for the search page's "ten answers that fail to
// decrypt": the client reports each with status 6.
TEST(CameraFinderRig, TenUndecryptableSearchAnswers)
{
    SimCamera cam(Camera("reply search fault=undecryptable repeat=10\n"));
    auto kesl = Client();
    kesl->sendSearchRequest();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(kesl->getSearchResponceWithTimeout(30000)); // only a hang reaches it
        EXPECT_EQ(kesl->status(), QVKeslStatusMD5Error);
    }
    // No eleventh: the camera sends every answer to a request before it reads
    // the next one, so the next datagram is the answer to a login sent now.
    ASSERT_TRUE(qvipc::SendText(*kesl, kCam, "kelpo\rkelpo", qvipc::kTypeConfig, qvipc::kSubLogin));
    const auto next = kesl->getResponceWithTimeout(30000);
    ASSERT_TRUE(next && next->getRawData());
    EXPECT_EQ(next->getRawData()->cInfoData()[10], qvipc::kSubLogin);
}

// ---------------------------------------------------------------- rename

struct RenameCase {
    const char *what;
    std::string scenario;
    bool result;
    const char *nameAfter; // in the record
};

TEST(CameraRenameRig, AnswersAndTheSearchDecide)
{
    const RenameCase cases[] = {
        {"accepted", "", true, "Front door"},
        {"refused", "reply rename info=1\n", false, "Porch"},
        {"refused, but the camera took the name", "reply rename info=1 apply=yes\n", true, "Front door"},
        {"unanswered, but the camera took the name", "reply rename silence apply=yes\n", true, "Front door"},
        {"accepted by a stray sender only", "reply rename from=198.18.0.99\nreply rename also info=1 delay=100\n",
         false, "Porch"},
        {"a late search answer, then the refusal", "reply rename type=3 sub=0x12\nreply rename also info=1 delay=100\n",
         false, "Porch"},
        {"a short datagram, then the acceptance", "reply rename fault=short\nreply rename also delay=100\n", true,
         "Front door"},
        {"accepted, searches unanswered: the record keeps its name", "reply search silence\n", true, "Porch"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimCamera cam(Camera(c.scenario));
        auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Porch", kCam, "02:C0:00:00:00:0A");
        QVIpcCameraNameConfig tool(Client(), record);
        EXPECT_EQ(tool.setCameraName("Front door"), c.result);
        EXPECT_TRUE(record->deviceName().isEqualToString(c.nameAfter)) << record->deviceName().UTF8String();
        auto rename = cam.WaitForLog(In("rename"));
        ASSERT_TRUE(rename);
        EXPECT_EQ(rename->Text(), "dev_name Front door");
        EXPECT_EQ(rename->type, 1);
        EXPECT_EQ(rename->subType, 0);
        EXPECT_EQ(Count(cam.Fence(), "search"), 2u);
    }
}

TEST(CameraRenameRig, UnansweredAndNotTaken)
{
    SimCamera cam(Camera("reply rename silence\n"));
    auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Porch", kCam, "02:C0:00:00:00:0A");
    QVIpcCameraNameConfig tool(Client(), record);
    const auto t0 = Clock::now();
    EXPECT_FALSE(tool.setCameraName("Front door"));
    EXPECT_GE(Clock::now() - t0, QVIpcCameraNameConfig::kRenameWait + 2s);
    EXPECT_TRUE(record->deviceName().isEqualToString("Porch"));
    EXPECT_EQ(Count(cam.Fence(), "rename"), 1u);
}

TEST(CameraRenameRig, TheFirstSearchMovesTheRecordToTheCamerasNewAddress)
{
    SimCamera cam(Camera("", "198.18.0.20"));
    auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Old name", kCam, "02:C0:00:00:00:0A");
    QVIpcCameraNameConfig tool(Client(), record);
    EXPECT_TRUE(tool.setCameraName("K\xC3\xBC" "che"));
    auto rename = cam.WaitForLog(In("rename"));
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->dst, "198.18.0.20");
    EXPECT_EQ(rename->Text(), "dev_name K\xC3\xBC" "che"); // UTF-8, every byte
    EXPECT_TRUE(record->deviceIp().isEqualToString("198.18.0.20"));
    EXPECT_TRUE(record->deviceName().isEqualToString("K\xC3\xBC" "che"));
}

TEST(CameraRenameRig, LogsInFirstOnlyWithCredentialsOfItsOwn)
{
    auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Porch", kCam, "02:C0:00:00:00:0A");
    {
        SimCamera cam(Camera());
        QVIpcCameraNameConfig tool(Client(), record);
        tool.setUsername("kelpo");
        tool.setPassword("kelpo");
        EXPECT_TRUE(tool.setCameraName("Garden"));
        std::vector<std::string> kinds;
        for (const auto &e : cam.Log())
            if (e.dir == "in") kinds.push_back(e.kind);
        EXPECT_EQ(kinds, (std::vector<std::string>{"search", "login", "rename", "search"}));
    }
    // Without a password of its own: no login.
    SimCamera cam(Camera());
    QVIpcCameraNameConfig userOnly(Client(), record);
    userOnly.setUsername("kelpo");
    EXPECT_TRUE(userOnly.setCameraName("Hall"));
    EXPECT_EQ(Count(cam.Fence(), "login"), 0u);
}

TEST(CameraRenameRig, NamesThatAreNeverSent)
{
    const NSString sixtyThree(std::u16string(63, u'n'));
    const NSString sixtyFour(std::u16string(64, u'n'));
    {
        SimCamera cam(Camera());
        auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Porch", kCam, "02:C0:00:00:00:0A");
        EXPECT_TRUE(QVIpcCameraNameConfig(Client(), record).setCameraName(sixtyThree));
        auto rename = cam.WaitForLog(In("rename"));
        ASSERT_TRUE(rename);
        EXPECT_EQ(rename->Text(), "dev_name " + std::string(63, 'n'));
    }
    for (const NSString &name : {sixtyFour, NSString("Porch\r1"), NSString("Porch\nX"),
                                 NSString(std::u16string(u"Por\0ch", 6))}) {
        SCOPED_TRACE(name.UTF8String());
        SimCamera cam(Camera());
        auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Porch", kCam, "02:C0:00:00:00:0A");
        EXPECT_FALSE(QVIpcCameraNameConfig(Client(), record).setCameraName(name));
        EXPECT_EQ(Count(cam.Fence(), "rename"), 0u);
        EXPECT_TRUE(record->deviceName().isEqualToString("Porch"));
    }
}

TEST(CameraRenameRig, TheRecordStaysWholeForAReaderOnAnotherThread)
{
    SimCamera cam(Camera("", "198.18.0.20"));
    auto record = QVKeslDeviceInfo::infoWithCNameIpMac("Porch", kCam, "02:C0:00:00:00:0A");
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            NSString ip = record->deviceIp();
            ASSERT_TRUE(ip.isEqualToString(kCam) || ip.isEqualToString("198.18.0.20"));
        }
    });
    EXPECT_TRUE(QVIpcCameraNameConfig(Client(), record).setCameraName("Garden"));
    done = true;
    reader.join();
}

} // namespace
