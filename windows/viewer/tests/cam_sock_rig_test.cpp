// The camera socket against corvex-simcam in the private test network: the
// viewer's path end to end, and the camera's own record of the Digest login.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/camera/simcam_fixture.h"
#include "tests/camera/stream_server.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/synchapi.h"
#include "windows/viewer/cam_sock.h"
#include "windows/viewer/viewer_messages.h"
#include "windows/viewer/tests/viewer_test_util.h"

namespace {

using namespace corvex::simcam;
using corvex::viewertest::Notify;
using corvex::viewertest::Receiver;

constexpr char kCameraAddress[] = "198.18.0.10";

// Points the socket at the simulated camera's stream on port 8080. The password is
// StreamServer::Secret of the credential, not the credential itself, and notifications go to
// `notify`. Every test calls this before StartThreads.
void Prepare(CQVCamSock &sock, HWND notify)
{
    const std::string credential = "kelpo";
    sock.SetHost(AnsiToWide(kCameraAddress).c_str());
    sock.SetPort(8080);
    sock.SetUserName(AnsiToWide(credential).c_str());
    sock.SetPassword(AnsiToWide(StreamServer::Secret(credential)).c_str());
    sock.SetStreamType(CQVCamSock::STREAM_VIDEO);
    sock.SetNotifyWindow(notify);
}

// Lists the auth field of each inbound stream entry in the camera's log, in order. An entry
// without the field gives "?", so it shows up as a mismatch instead of being dropped.
std::vector<std::string> StreamAuths(const SimCamera &cam)
{
    std::vector<std::string> out;
    for (const LogEntry &e : cam.Log())
        if (e.kind == "stream" && e.dir == "in")
            out.push_back(e.fields.count("auth") ? e.fields.at("auth") : "?");
    return out;
}

TEST(CamSockRig, LiveFramesAfterTheDigestLogin)
{
    // The configuration's size and rate lines set what the stream sends. The test expects 640x480
    // back from the socket's own probe of the first frame.
    SimCamera cam(R"(
stream_size 640x480
stream_fps 25
camera hall
address 198.18.0.10
)");
    Notify notify;
    Receiver receiver;
    CQVCamSock sock;
    Prepare(sock, notify.hwnd);
    ASSERT_EQ(1, sock.StartThreads());
    // Exactly one format message is expected: the size is probed once per stream, before any live
    // delivery.
    ASSERT_TRUE(notify.WaitFor([&] { return notify.Count(WM_VIEWER_VIDEO_FORMAT) == 1; }));
    EXPECT_EQ(sock.GetWidth(), 640u);
    EXPECT_EQ(sock.GetHeight(), 480u);
    // The receiver is linked first; frames reach it only once the live event is set.
    sock.SetLiveReceiver(&receiver);
    sock.SetLiveEvent();
    ASSERT_TRUE(notify.WaitFor([&] { return receiver.frames >= 5; }));
    EXPECT_EQ(receiver.buffer[0], 0xFF);
    EXPECT_EQ(sock.GetStreamState(), CAM_STREAM_OK);
    // The restart flag is cleared before the stops, unlike the refusal cases below, which leave it
    // set and expect one restart message.
    sock.SetRestartFlag(0);
    sock.StopDelivery();
    sock.StopReceive();
    // The camera logged two stream requests: one without credentials, answered by the challenge,
    // then one with an accepted Digest response.
    EXPECT_EQ(StreamAuths(cam), (std::vector<std::string>{"none", "ok"}));
}

// One refused connection: its test name, the extra camera configuration lines, and the stream
// state the socket must end in.
struct RefusalCase {
    const char *what;
    const char *lines;
    CamStreamState state;
};
// Lets gtest print a case by its name.
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.what; }

class CamSockRigRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each refusal ends the receive thread with its state and one restart message.
TEST_P(CamSockRigRefusal, StateAndRestart)
{
    const RefusalCase &c = GetParam();
    // The case's lines come first, followed by the camera and address lines shared by all cases.
    SimCamera cam(std::string(c.lines) + "\ncamera hall\naddress 198.18.0.10\n");
    Notify notify;
    CQVCamSock sock;
    Prepare(sock, notify.hwnd);
    ASSERT_EQ(1, sock.StartThreads());
    // The refusal ends the receive thread on its own, without any stop call.
    ASSERT_TRUE(notify.WaitFor([&] { return !sock.IsReceiving(); }));
    EXPECT_EQ(sock.GetStreamState(), c.state);
    sock.StopDelivery();
    sock.StopReceive();
    // The stop joined the receive thread: what it posted is in the queue.
    notify.WaitFor([&] { return notify.Count(WM_VIEWER_RESTART_VIDEO) > 0; });
    EXPECT_EQ(notify.Count(WM_VIEWER_RESTART_VIDEO), 1);
    // The state stays until the next connection attempt.
    EXPECT_EQ(sock.GetStreamState(), c.state);
}

// Each instance is named after the case's `what` field.
INSTANTIATE_TEST_SUITE_P(CamSockRig, CamSockRigRefusal,
                         ::testing::Values(RefusalCase{"NoListener", "stream_listen no", CAM_STREAM_CONNECT_ERROR},
                                           RefusalCase{"Unavailable", "stream_after_login 503",
                                                       CAM_STREAM_UNAVAILABLE},
                                           RefusalCase{"Refused", "stream_after_login 401", CAM_STREAM_AUTH_ERROR}),
                         [](const auto &p) { return std::string(p.param.what); });

} // namespace
