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

namespace {

using namespace corvex::simcam;
using Clock = std::chrono::steady_clock;

constexpr char kCameraAddress[] = "198.18.0.10";

struct Receiver : IFrameReceiver {
    std::vector<BYTE> buffer = std::vector<BYTE>(CAMSTREAM_FRAME_SIZE);
    std::atomic<int> frames{0};
    int AcquireFrameBuffer(BYTE **data) override
    {
        *data = buffer.data();
        return static_cast<int>(buffer.size());
    }
    HRESULT DeliverFrame(int) override
    {
        ++frames;
        return 0;
    }
};

LRESULT CountProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (auto *counts = reinterpret_cast<std::vector<UINT> *>(GetWindowLongPtrW(h, GWLP_USERDATA)))
        if (m >= WM_VIEWER_VIDEO_FORMAT && m <= WM_VIEWER_UPDATE_RESULT)
            counts->push_back(m);
    return DefWindowProcW(h, m, w, l);
}

HWND MakeNotifyWindow(std::vector<UINT> *messages)
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = CountProc;
        wc.lpszClassName = L"CamSockRigNotify";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND hwnd = CreateWindowExW(0, L"CamSockRigNotify", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(messages));
    return hwnd;
}

bool PumpUntil(const std::function<bool()> &done, int seconds = 20)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    MSG msg;
    while (Clock::now() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (done())
            return true;
        Sleep(10);
    }
    return done();
}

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
    SimCamera cam(R"(
stream_size 640x480
stream_fps 25
camera hall
address 198.18.0.10
)");
    std::vector<UINT> messages;
    HWND notify = MakeNotifyWindow(&messages);
    Receiver receiver;
    CQVCamSock sock;
    Prepare(sock, notify);
    ASSERT_EQ(1, sock.StartThreads());
    ASSERT_TRUE(PumpUntil([&] { return std::count(messages.begin(), messages.end(), WM_VIEWER_VIDEO_FORMAT) == 1; }));
    EXPECT_EQ(sock.GetWidth(), 640u);
    EXPECT_EQ(sock.GetHeight(), 480u);
    sock.SetLiveReceiver(&receiver);
    sock.SetLiveEvent();
    ASSERT_TRUE(PumpUntil([&] { return receiver.frames >= 5; }));
    EXPECT_EQ(receiver.buffer[0], 0xFF);
    EXPECT_EQ(sock.GetStreamState(), CAM_STREAM_OK);
    sock.SetRestartFlag(0);
    sock.StopDelivery();
    sock.StopReceive();
    EXPECT_EQ(StreamAuths(cam), (std::vector<std::string>{"none", "ok"}));
    DestroyWindow(notify);
}

struct RefusalCase {
    const char *what;
    const char *lines;
    CamStreamState state;
};
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.what; }

class CamSockRigRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each refusal ends the receive thread with its state and one restart message.
TEST_P(CamSockRigRefusal, StateAndRestart)
{
    const RefusalCase &c = GetParam();
    SimCamera cam(std::string(c.lines) + "\ncamera hall\naddress 198.18.0.10\n");
    std::vector<UINT> messages;
    HWND notify = MakeNotifyWindow(&messages);
    CQVCamSock sock;
    Prepare(sock, notify);
    ASSERT_EQ(1, sock.StartThreads());
    ASSERT_TRUE(PumpUntil([&] { return !sock.IsReceiving(); }));
    EXPECT_EQ(sock.GetStreamState(), c.state);
    sock.StopDelivery();
    sock.StopReceive();
    PumpUntil([&] { return !messages.empty(); }, 2);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_VIEWER_RESTART_VIDEO), 1);
    // The state stays until the next connection attempt.
    EXPECT_EQ(sock.GetStreamState(), c.state);
    DestroyWindow(notify);
}

INSTANTIATE_TEST_SUITE_P(CamSockRig, CamSockRigRefusal,
                         ::testing::Values(RefusalCase{"NoListener", "stream_listen no", CAM_STREAM_CONNECT_ERROR},
                                           RefusalCase{"Unavailable", "stream_after_login 503",
                                                       CAM_STREAM_UNAVAILABLE},
                                           RefusalCase{"Refused", "stream_after_login 401", CAM_STREAM_AUTH_ERROR}),
                         [](const auto &p) { return std::string(p.param.what); });

} // namespace
