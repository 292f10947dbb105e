// The cloud account exchanges against the simulated camera, each case in a
// private network of its own (computer 198.18.0.1/24).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "mac/cloud/QVIpcCloudAccountSteps.h"
#include "mac/cloud/tests/cloud_rig.h"
#include "tests/camera/simcam_fixture.h"

namespace {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using cloudrig::CloudTexts;

constexpr char kCam[] = "198.18.0.10";
using cloudrig::kName;

std::string Camera(const std::string &more = "", const char *address = kCam)
{
    // The simulated camera's setup text: the camera's name is kName and its MAC is fixed. The
    // extra lines, such as reply rules, go last.
    return std::string("camera a\naddress ") + address + "\nname " + kName + "\nmac 02-C0-00-00-00-0A\n" + more;
}

using cloudrig::Client;

// The commands' wait for an answer that comes at once, where the wait is not
// what is tested: long enough that only a hang reaches it.
constexpr auto kAnswerWait = 30000ms;

QVKeslDeviceInfoRef Record(const char *ip = kCam)
{
    // The record has a stale name, and its MAC, written with colons, is the camera's. In the cases
    // below, a camera that answers with this MAC at another address is found, and one with another
    // MAC is not.
    return QVKeslDeviceInfo::infoWithCNameIpMac("Old name", ip, "02:c0:00:00:00:0a");
}

TEST(CloudStepsRig, NewAccountSendsRegisterThenBindWithTheNameWhole)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    auto record = Record();
    NSString ip;
    // The search refreshes the record's name and the address in ip.
    ASSERT_TRUE(qvcloud::FindCameraAgain(kesl, "kelpo", "kelpo", record, ip));
    EXPECT_EQ(record->deviceName().UTF8String(), kName);
    // Zero means both REGISTER and BIND were answered with success.
    EXPECT_EQ(qvcloud::RunNewAccount(*kesl, ip, "bob_1", "bob@mail.example", "s3cret!", record->deviceName(),
                                     kAnswerWait),
              0);
    const auto texts = CloudTexts(cam);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "REGISTER\nUSERNAME:bob_1\nACCOUNT:bob@mail.example\nPASSWORD:s3cret!\n\n");
    EXPECT_EQ(texts[1], std::string("BIND\nUSERNAME:bob@mail.example\nPASSWORD:s3cret!\nDEVICENAME:") + kName + "\n");
    // The payload length is the byte count: the padded length covers the
    // UTF-8 bytes, and nothing was cut.
    for (const LogEntry &e : cam.Log())
        if (e.dir == "in" && e.kind == "cloud") {
            EXPECT_EQ(e.verdict, "ok");
            // The padded length is the text's byte count rounded up to a multiple of 8. A 61-byte
            // text, for example, gives (61 + 7) / 8 * 8 = 64.
            EXPECT_EQ(e.pktLength, static_cast<long long>((e.Text().size() + 7) / 8 * 8));
        }
}

TEST(CloudStepsRig, StatusesOfTheCameraDecide)
{
    // What the cases show: a refused sign-up stops before BIND. After a sign-up that returns 0,
    // the bind's status is what counts. A refusal in ReplyInfo gives 1 even with the text "OK",
    // and "OK" otherwise reads as 0. Answers from another address, or to another request, are
    // passed over in favour of the later one.
    const struct {
        const char *name;
        const char *replies;
        bool existing;
        std::int32_t status;
        std::size_t commands;
    } cases[] = {
        {"sign-up refused 1008: no BIND", "reply cloud_register text=1008\n", false, 1008, 1},
        {"sign-up 0, bind 1006", "reply cloud_bind text=1006\n", false, 1006, 2},
        {"existing 1002", "reply cloud_bind text=1002\n", true, 1002, 1},
        {"refused by ReplyInfo", "reply cloud_bind info=1 text=OK\n", true, 1, 1},
        {"stray answer from another address first",
         "reply cloud_bind from=198.18.0.11 text=1009\nreply cloud_bind also text=OK delay=200\n", true, 0, 1},
        {"an answer of another request first",
         "reply cloud_bind sub=0x11 text=1009\nreply cloud_bind also text=1006 delay=200\n", true, 1006, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own camera, so its log holds only that case's commands.
        SimCamera cam(Camera(c.replies));
        auto kesl = Client();
        const std::int32_t status =
            c.existing ? qvcloud::RunExistingAccount(*kesl, kCam, "bob", "s3cret!", "Porch", kAnswerWait)
                       : qvcloud::RunNewAccount(*kesl, kCam, "bob", "bob@mail.example", "s3cret!", "Porch", kAnswerWait);
        EXPECT_EQ(status, c.status);
        ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
        EXPECT_EQ(CloudTexts(cam).size(), c.commands);
    }
}

TEST(CloudStepsRig, SilentCameraGetsOneSendAndNoAnswer)
{
    SimCamera cam(Camera("reply cloud silence\n"));
    auto kesl = Client();
    const auto t0 = Clock::now();
    // The wait for the answer is what is tested: it stays short, and the
    // check is a lower bound (load only adds to it).
    EXPECT_EQ(qvcloud::RunExistingAccount(*kesl, kCam, "bob", "s3cret!", "Porch", 1500ms), qvcloud::kNoAnswer);
    EXPECT_GE(Clock::now() - t0, 1500ms);
    ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
    // Exactly one command was logged, even though the 1500 ms wait ran out without an answer.
    EXPECT_EQ(CloudTexts(cam).size(), 1u);
}

TEST(CloudStepsRig, ANameWithALineBreakOrNulIsNeverSent)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    const NSString lf = "Por\nch", cr = "Por\rch";
    const NSString nul(std::u16string(u"Por\0ch", 6));
    // Each name is refused before sending and reported as kNoAnswer, for both kinds of account.
    for (const NSString *name : {&lf, &cr, &nul}) {
        EXPECT_EQ(qvcloud::RunExistingAccount(*kesl, kCam, "bob", "s3cret!", *name, kAnswerWait), qvcloud::kNoAnswer);
        EXPECT_EQ(qvcloud::RunNewAccount(*kesl, kCam, "bob", "bob@mail.example", "s3cret!", *name, kAnswerWait),
                  qvcloud::kNoAnswer);
    }
    // A good one afterwards is the first the camera sees.
    EXPECT_EQ(qvcloud::RunExistingAccount(*kesl, kCam, "bob", "s3cret!", "Porch", kAnswerWait), 0);
    // The camera saw nothing of the refused names; its only cloud command is the good BIND.
    ASSERT_EQ(CloudTexts(cam).size(), 1u);
    EXPECT_EQ(CloudTexts(cam)[0], "BIND\nUSERNAME:bob\nPASSWORD:s3cret!\nDEVICENAME:Porch\n");
}

TEST(CloudStepsRig, CameraGoneOrMovedBeforeTheCommands)
{
    {
        // Another camera answers the search: ours is unplugged.
        SimCamera cam("camera b\naddress 198.18.0.12\nmac 02-C0-00-00-00-0C\n");
        auto kesl = Client();
        auto record = Record();
        // ip starts at the old address. A failed search must leave it, and the record, as they
        // were.
        NSString ip = kCam;
        EXPECT_FALSE(qvcloud::FindCameraAgain(kesl, "kelpo", "kelpo", record, ip));
        EXPECT_EQ(ip.UTF8String(), kCam);
        EXPECT_EQ(record->deviceName().UTF8String(), std::string("Old name"));
        ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
        EXPECT_TRUE(CloudTexts(cam).empty());
    }
    {
        // The same camera, with the same MAC, has moved to another address.
        SimCamera cam(Camera("", "198.18.0.20"));
        auto kesl = Client();
        auto record = Record();
        NSString ip = kCam;
        ASSERT_TRUE(qvcloud::FindCameraAgain(kesl, "kelpo", "kelpo", record, ip));
        EXPECT_EQ(ip.UTF8String(), std::string("198.18.0.20"));
        EXPECT_EQ(record->deviceIp().UTF8String(), std::string("198.18.0.20"));
        EXPECT_EQ(qvcloud::RunExistingAccount(*kesl, ip, "bob", "s3cret!", record->deviceName(), kAnswerWait), 0);
        ASSERT_EQ(cam.Log().empty(), false);
        bool atNewAddress = false;
        // The loop keeps the last cloud command's destination, so the check holds only if the last
        // command went to the new address.
        for (const LogEntry &e : cam.Log())
            if (e.dir == "in" && e.kind == "cloud") atNewAddress = e.dst == "198.18.0.20";
        EXPECT_TRUE(atNewAddress);
    }
    {
        // The camera's login refuses the pair: lost as well.
        SimCamera cam(Camera("password other\n"));
        auto kesl = Client();
        auto record = Record();
        NSString ip = kCam;
        EXPECT_FALSE(qvcloud::FindCameraAgain(kesl, "kelpo", "kelpo", record, ip));
    }
}

} // namespace
