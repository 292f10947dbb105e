// The camera socket against the simulated camera's stream.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/camera/stream_jpeg.h"
#include "tests/camera/stream_server.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/synchapi.h"
#include "windows/viewer/cam_sock.h"
#include "windows/viewer/viewer_messages.h"
#include "windows/viewer/tests/viewer_test_util.h"

namespace {

using corvex::simcam::SetStreamKey;
using corvex::simcam::StreamConfig;
using corvex::simcam::StreamServer;
using corvex::viewertest::Clock;
using corvex::viewertest::Notify;
using corvex::viewertest::Receiver;

constexpr char kUser[] = "kelpo";
constexpr char kPassword[] = "kelpo";

using Keys = std::vector<std::pair<std::string, std::string>>;

struct Camera {
    std::vector<std::string> events;
    std::vector<std::string> auths;
    std::mutex mutex;
    std::unique_ptr<StreamServer> server;

    Camera() : Camera(std::vector<std::pair<std::string, std::string>>{}) {}
    // `frameSent` runs on the camera's thread after each whole part it sent.
    explicit Camera(std::vector<std::pair<std::string, std::string>> keys,
                    std::function<void(long frame)> frameSent = nullptr)
    {
        StreamConfig config;
        config.frameSent = std::move(frameSent);
        config.address = "127.0.0.1";
        config.port = 0;
        config.user = kUser;
        config.password = kPassword;
        config.scenario.fps = 50;
        for (const auto &[k, v] : keys) {
            std::string error;
            EXPECT_TRUE(SetStreamKey(config.scenario, k, v, &error)) << error;
        }
        server = std::make_unique<StreamServer>(config, [this](const std::string &e, const auto &fields) {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(e);
            for (const auto &f : fields)
                if (f.first == "auth")
                    auths.push_back(f.second);
        });
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
    }
    std::vector<std::string> Auths()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return auths;
    }
    bool Saw(const std::string &event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

void Prepare(CQVCamSock &sock, std::uint16_t port, HWND notify = nullptr)
{
    sock.SetHost(L"127.0.0.1");
    sock.SetPort(port);
    sock.SetUserName(AnsiToWide(kUser).c_str());
    sock.SetPassword(AnsiToWide(StreamServer::Secret(kPassword)).c_str());
    sock.SetStreamType(CQVCamSock::STREAM_VIDEO);
    sock.SetNotifyWindow(notify);
}

struct Overlay : ITimeTextOverlay {
    std::mutex mutex;
    std::wstring text;
    std::atomic<int> calls{0};
    void SetText(LPCWSTR t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        text = t;
        ++calls;
    }
};

// A receiver that keeps every frame it is given and holds the delivering
// thread inside the first one until it is released.
struct HoldingReceiver : IFrameReceiver {
    std::vector<BYTE> buffer = std::vector<BYTE>(CAMSTREAM_FRAME_SIZE);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<BYTE>> frames;
    bool released = false;

    int AcquireFrameBuffer(BYTE **data) override
    {
        *data = buffer.data();
        return static_cast<int>(buffer.size());
    }
    HRESULT DeliverFrame(int length) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        frames.emplace_back(buffer.begin(), buffer.begin() + length);
        changed.notify_all();
        // Held until the test releases it (the test's guard does at its
        // end); the limit, beyond every wait of the test, only ends a hang.
        changed.wait_for(lock, std::chrono::seconds(120), [&] { return released; });
        return 0;
    }
    // Waits until `count` frames came (30 s: only a hang takes that long).
    bool WaitFrames(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return frames.size() >= count; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// ---------------------------------------------------------------------------
// The open sequence, run on the test's thread.

struct OpenCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> keys;
    int result; // >= 0: success
    CamStreamState state;
    std::vector<std::string> auths; // what the camera saw
};
void PrintTo(const OpenCase &c, std::ostream *os) { *os << c.what; }

class OpenSequence : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenSequence, AgainstTheCamera)
{
    const OpenCase &c = GetParam();
    Camera camera(c.keys);
    CQVCamSock sock;
    Prepare(sock, camera.server->Port());
    const int r = sock.OpenVideoStream();
    if (c.result >= 0) {
        ASSERT_GT(r, 0);
        ASSERT_EQ(2, sock.SkipHeaderLines());
        std::vector<BYTE> frame(CAMSTREAM_FRAME_SIZE);
        char date[64] = "", ts[64] = "";
        const int n = sock.ReadVideoPart(frame.data(), date, ts);
        ASSERT_GT(n, 100);
        EXPECT_EQ(frame[0], 0xFF);
        EXPECT_EQ(frame[1], 0xD8);
        EXPECT_EQ(std::strlen(date), 19u);
        EXPECT_NE(std::strchr(ts, '.'), nullptr);
        sock.ParseJpegSize(frame.data(), n);
        EXPECT_EQ(sock.GetWidth(), 320u);
        EXPECT_EQ(sock.GetHeight(), 240u);
        EXPECT_STREQ(sock.GetBoundary(), "myboundary");
    } else {
        EXPECT_EQ(r, c.result);
    }
    EXPECT_EQ(sock.GetStreamState(), c.state);
    sock.CloseSocket();
    camera.server->Stop();
    EXPECT_EQ(camera.Auths(), c.auths);
}

INSTANTIATE_TEST_SUITE_P(
    CamSock, OpenSequence,
    ::testing::Values(
        OpenCase{"NoLogin", {{"stream_auth", "none"}}, 1, CAM_STREAM_OK, {"off"}},
        OpenCase{"ChallengeThenStream", {}, 1, CAM_STREAM_OK, {"none", "ok"}},
        OpenCase{"ChallengeThen503", {{"stream_after_login", "503"}}, CAMSTREAM_E_UNAVAILABLE,
                 CAM_STREAM_UNAVAILABLE, {"none", "ok"}},
        OpenCase{"ChallengeThen401", {{"stream_after_login", "401"}}, CAMSTREAM_E_AUTH, CAM_STREAM_AUTH_ERROR,
                 {"none", "ok"}},
        OpenCase{"ChallengeThen403", {{"stream_after_login", "403"}}, CAMSTREAM_E_AUTH, CAM_STREAM_AUTH_ERROR,
                 {"none", "ok"}},
        OpenCase{"ChallengeOnFourthLine", {{"stream_challenge_line", "4"}}, 1, CAM_STREAM_OK, {"none", "ok"}},
        OpenCase{"Md5Sess", {{"stream_algorithm", "md5-sess"}}, 1, CAM_STREAM_OK, {"none", "ok"}},
        OpenCase{"AuthInt", {{"stream_qop", "auth-int"}}, 1, CAM_STREAM_OK, {"none", "ok"}},
        OpenCase{"NoQop", {{"stream_qop", "none"}}, 1, CAM_STREAM_OK, {"none", "ok"}},
        OpenCase{"NoOpaque", {{"stream_opaque", "no"}}, 1, CAM_STREAM_OK, {"none", "ok"}}),
    [](const auto &p) { return std::string(p.param.what); });

TEST(CamSock, WrongPasswordIsAnAuthenticationError)
{
    Camera camera;
    CQVCamSock sock;
    Prepare(sock, camera.server->Port());
    sock.SetPassword(L"a2VscG8"); // not the secret
    EXPECT_EQ(CAMSTREAM_E_AUTH, sock.OpenVideoStream());
    EXPECT_EQ(sock.GetStreamState(), CAM_STREAM_AUTH_ERROR);
    camera.server->Stop();
    EXPECT_EQ(camera.Auths(), (std::vector<std::string>{"none", "response"}));
}

TEST(CamSock, LongBase64PasswordIsTheSecret)
{
    // 64 bytes of password: 88 characters of Base64.
    std::string password(64, 'p');
    StreamConfig config;
    config.port = 0;
    config.user = kUser;
    config.password = password;
    StreamServer server(config);
    ASSERT_TRUE(server.Start(nullptr));
    CQVCamSock sock;
    Prepare(sock, server.Port());
    const std::string secret = StreamServer::Secret(password);
    ASSERT_EQ(secret.size(), 88u);
    sock.SetPassword(AnsiToWide(secret).c_str());
    EXPECT_GT(sock.OpenVideoStream(), 0);
    EXPECT_EQ(sock.GetStreamState(), CAM_STREAM_OK);
}

TEST(CamSock, NoListenerIsAConnectionError)
{
    // A port that nothing listens on: the refused connect fails at once.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a));
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    CQVCamSock sock;
    Prepare(sock, ntohs(a.sin_port));
    const auto start = Clock::now();
    EXPECT_EQ(CAMSOCK_E_CLOSED, sock.OpenVideoStream());
    EXPECT_EQ(sock.GetStreamState(), CAM_STREAM_CONNECT_ERROR);
    // At once, not by the connect's 10 s time-out: a connect that missed the
    // refusal returns no sooner than 10 s after `start`, so load cannot make
    // the refused one look like it, and 9 s is far beyond a refusal's time.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(9));

    CQVCamSock noHost;
    noHost.SetHost(L"null"); // ignored: no address, no connection attempt
    noHost.SetPort(8080);
    EXPECT_EQ(noHost.GetAddress(), INADDR_NONE);
    EXPECT_EQ(CAMSOCK_E_CLOSED, noHost.OpenVideoStream());
    EXPECT_EQ(noHost.GetStreamState(), CAM_STREAM_CONNECT_ERROR);
}

// ---------------------------------------------------------------------------
// Parts.

struct PartCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> keys;
    const char *boundary;
    std::vector<int> results; // of successive ReadVideoPart calls; > 0: a body of that many bytes, 1: any body
    bool size;                // the first frame gives a size
};
void PrintTo(const PartCase &c, std::ostream *os) { *os << c.what; }

class Parts : public ::testing::TestWithParam<PartCase> {};

TEST_P(Parts, ReadAsTheyCome)
{
    const PartCase &c = GetParam();
    Camera camera(c.keys);
    CQVCamSock sock;
    Prepare(sock, camera.server->Port());
    ASSERT_GT(sock.OpenVideoStream(), 0);
    ASSERT_EQ(2, sock.SkipHeaderLines());
    EXPECT_STREQ(sock.GetBoundary(), c.boundary);
    std::vector<BYTE> frame(CAMSTREAM_FRAME_SIZE);
    for (std::size_t i = 0; i < c.results.size(); ++i) {
        char date[64] = "", ts[64] = "";
        const int n = sock.ReadVideoPart(frame.data(), date, ts);
        if (c.results[i] == 1)
            EXPECT_GT(n, 1) << "part " << i;
        else
            EXPECT_EQ(n, c.results[i]) << "part " << i;
        if (n < 0)
            break;
        if (i == 0)
            sock.ParseJpegSize(frame.data(), n);
        sock.SkipHeaderLines();
    }
    EXPECT_EQ(sock.GetWidth() != 0, c.size);
}

INSTANTIATE_TEST_SUITE_P(
    CamSock, Parts,
    ::testing::Values(
        PartCase{"Plain", {}, "myboundary", {1, 1, 1}, true},
        PartCase{"BoundaryWithAFurtherParameter", {{"stream_boundary_param", "semicolon"}}, "myboundary", {1, 1},
                 true},
        PartCase{"NoBoundaryParameterPassesEveryLine", {{"stream_boundary_param", "none"}}, "", {1, 1}, true},
        PartCase{"OtherTwoCharactersBeforeTheBoundary", {{"stream_part_prefix", "XY"}}, "myboundary", {1, 1}, true},
        PartCase{"WrongBoundary", {{"stream_part_boundary", "other"}}, "myboundary", {CAMSTREAM_E_FORMAT}, false},
        PartCase{"WithoutContentLength", {{"stream_content_length", "no"}, {"stream_picture", "garbage"}},
                 "myboundary", {0}, false},
        PartCase{"LargestBody", {{"stream_body_size", "204800"}}, "myboundary", {204800, 204800}, true},
        PartCase{"BodyOneByteTooLarge", {{"stream_body_size", "204801"}}, "myboundary", {CAMSTREAM_E_TOO_LARGE},
                 false},
        PartCase{"ProgressiveGivesNoSize", {{"stream_picture", "progressive"}}, "myboundary", {1, 1}, false},
        PartCase{"NotJpeg", {{"stream_picture", "garbage"}}, "myboundary", {1, 1}, false},
        PartCase{"ClosedMidBody", {{"stream_close_mid_body", "1"}}, "myboundary", {1, CAMSOCK_E_CLOSED}, true}),
    [](const auto &p) { return std::string(p.param.what); });

// ---------------------------------------------------------------------------
// Threads.

TEST(CamSockThreads, FramesFlowToTheReceiverOnceTheLiveEventIsSet)
{
    Camera camera(Keys{{"stream_size", "640x480"}});
    Notify notify;
    Receiver receiver;
    Overlay overlay;
    auto sock = std::make_unique<CQVCamSock>();
    Prepare(*sock, camera.server->Port(), notify.hwnd);
    ASSERT_EQ(1, sock->StartThreads());
    ASSERT_TRUE(notify.WaitFor([&] { return notify.Count(WM_VIEWER_VIDEO_FORMAT) == 1; }));
    EXPECT_EQ(sock->GetWidth(), 640u);
    EXPECT_EQ(sock->GetHeight(), 480u);
    // Before the live event the frames are taken and dropped. The delivery
    // thread writes a frame's time text before it decides whether the frame
    // goes to the receiver: once the second text came after both links were
    // made, it has decided about a frame with the receiver linked.
    sock->SetLiveReceiver(&receiver);
    sock->SetTimeOverlay(&overlay);
    ASSERT_TRUE(notify.WaitFor([&] { return overlay.calls >= 2; }));
    EXPECT_EQ(receiver.frames, 0);
    sock->SetLiveEvent();
    ASSERT_TRUE(notify.WaitFor([&] { return receiver.frames >= 5; }));
    EXPECT_GT(receiver.lastLength, 1000);
    EXPECT_EQ(receiver.buffer[0], 0xFF);
    {
        std::lock_guard<std::mutex> lock(overlay.mutex);
        EXPECT_EQ(overlay.text.size(), 19u);
    }
    // The size is reported once per stream.
    EXPECT_EQ(notify.Count(WM_VIEWER_VIDEO_FORMAT), 1);
    sock->SetRestartFlag(0);
    sock->StopDelivery();
    sock->StopReceive();
    EXPECT_FALSE(sock->IsReceiving());
    EXPECT_EQ(sock->GetWidth(), 0u);
    sock.reset();
    notify.Pump();
    EXPECT_EQ(notify.Count(WM_VIEWER_RESTART_VIDEO), 0);
}

TEST(CamSockThreads, OneRestartMessagePerFailedStream)
{
    // The camera drops the connection inside the third part.
    Camera camera({{"stream_close_mid_body", "2"}, {"stream_size", "320x240,160x120"}});
    Notify notify;
    CQVCamSock sock;
    Prepare(sock, camera.server->Port(), notify.hwnd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(1, sock.StartThreads());
        ASSERT_TRUE(notify.WaitFor([&] { return !sock.IsReceiving(); })) << attempt;
        EXPECT_EQ(sock.GetWidth(), attempt == 0 ? 320u : 160u);
        EXPECT_EQ(sock.GetStreamState(), CAM_STREAM_OK);
        // The viewer's check: restart flag set, receive thread ended.
        EXPECT_EQ(sock.GetRestartFlag(), 1);
        sock.StopDelivery();
        sock.StopReceive();
        notify.Pump();
        EXPECT_EQ(notify.Count(WM_VIEWER_RESTART_VIDEO), attempt + 1);
        // Each stream probes its size again: a new size after the reconnect.
        EXPECT_EQ(notify.Count(WM_VIEWER_VIDEO_FORMAT), attempt + 1);
        EXPECT_EQ(sock.GetWidth(), 0u); // the stop cleared it for the next stream
    }
    // Direct, relay, relay, direct: the alternation moved on twice.
    EXPECT_EQ(sock.GetUseRelay(), 1);
    sock.SetRestartFlag(0);
    sock.StopReceive();
    notify.Pump();
    EXPECT_EQ(notify.Count(WM_VIEWER_RESTART_VIDEO), 2);
}

// Sockets of this network namespace in SYN_SENT towards a loopback port (the
// kernel's table of TCP sockets).
int ConnectingTo(std::uint16_t port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        const auto colon = remote.find(':');
        if (colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port && state == "02")
            ++count;
    }
    return count;
}

// A listener whose queue is full: further connects hang in the handshake.
struct BlackHole {
    int listener = -1;
    std::vector<int> fillers;
    std::uint16_t port = 0;
    BlackHole()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listener, 0);
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
            fillers.push_back(fd);
        }
        // Until the queue is full: for a listener the kernel tells its queue's
        // length (tcpi_unacked) and limit (tcpi_sacked). 30 s: only a hang.
        const auto end = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            tcp_info info{};
            socklen_t size = sizeof info;
            if (getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked > info.tcpi_sacked)
                break;
            if (Clock::now() >= end) {
                ADD_FAILURE() << "the listener's queue never filled";
                break;
            }
            Sleep(1);
        }
    }
    ~BlackHole()
    {
        for (int fd : fillers)
            close(fd);
        close(listener);
    }
};

struct StopCase {
    const char *what;
    std::vector<std::pair<std::string, std::string>> keys; // empty with blackHole: connect hangs
    bool blackHole;
    const char *cameraEvent;            // logged once the thread waits (without blackHole)
    std::chrono::seconds productWait;   // the time-out of the wait the thread is in
};
void PrintTo(const StopCase &c, std::ostream *os) { *os << c.what; }

class StopPromptly : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopPromptly, WhileTheReceiveThreadWaits)
{
    const StopCase &c = GetParam();
    std::unique_ptr<Camera> camera;
    std::unique_ptr<BlackHole> hole;
    std::uint16_t port;
    if (c.blackHole) {
        hole = std::make_unique<BlackHole>();
        port = hole->port;
    } else {
        camera = std::make_unique<Camera>(c.keys);
        port = camera->server->Port();
    }
    Notify notify;
    CQVCamSock sock;
    Prepare(sock, port, notify.hwnd);
    const int connecting = c.blackHole ? ConnectingTo(port) : 0;
    ASSERT_EQ(1, sock.StartThreads());
    // Until the thread is in its wait: its connect in the handshake, or the
    // camera past the request (silent) or the last part (stalled).
    if (c.blackHole)
        ASSERT_TRUE(notify.WaitFor([&] { return ConnectingTo(port) > connecting; }));
    else
        ASSERT_TRUE(notify.WaitFor([&] { return camera->Saw(c.cameraEvent); }));
    ASSERT_TRUE(sock.IsReceiving());
    const auto start = Clock::now();
    sock.StopDelivery();
    sock.StopReceive();
    // Woken, not timed out: a stop that did not wake the wait returns only
    // when the wait's time-out (counted from before `start`) ends it, so
    // the bound sits just below that time-out, which load cannot bring a
    // working stop near.
    EXPECT_LT(Clock::now() - start, c.productWait - std::chrono::seconds(1));
    EXPECT_FALSE(sock.IsReceiving());
    notify.Pump();
    EXPECT_EQ(notify.Count(WM_VIEWER_RESTART_VIDEO), 1);
    // The socket can be started again after the stop.
    if (camera) {
        ASSERT_EQ(1, sock.StartThreads());
        sock.SetRestartFlag(0);
        sock.StopDelivery();
        sock.StopReceive();
    }
}

INSTANTIATE_TEST_SUITE_P(CamSockThreads, StopPromptly,
                         ::testing::Values(StopCase{"Connecting", {}, true, nullptr, std::chrono::seconds(10)},
                                           StopCase{"CameraNeverAnswers", {{"stream_silent", "yes"}}, false,
                                                    "stream-request", std::chrono::seconds(30)},
                                           StopCase{"StreamStalls", {{"stream_stall_after", "2"}}, false,
                                                    "stream-stall", std::chrono::seconds(30)}),
                         [](const auto &p) { return std::string(p.param.what); });

TEST(CamSockThreads, StalledCameraEndsTheReadAfterThirtySeconds)
{
    Camera camera(Keys{{"stream_stall_after", "1"}});
    CQVCamSock sock;
    Prepare(sock, camera.server->Port());
    ASSERT_GT(sock.OpenVideoStream(), 0);
    ASSERT_EQ(2, sock.SkipHeaderLines());
    std::vector<BYTE> frame(CAMSTREAM_FRAME_SIZE);
    char date[64], ts[64];
    ASSERT_GT(sock.ReadVideoPart(frame.data(), date, ts), 0);
    ASSERT_EQ(2, sock.SkipHeaderLines());
    const auto start = Clock::now();
    EXPECT_EQ(CAMSTREAM_E_FORMAT, sock.ReadVideoPart(frame.data(), date, ts)); // the boundary line timed out
    const auto waited = Clock::now() - start;
    // The time-out itself: never sooner than 30 s (a lower bound, safe under
    // load); and one wait, not one started again, which would end at 60 s.
    EXPECT_GE(waited, std::chrono::milliseconds(30000));
    EXPECT_LT(waited, std::chrono::seconds(60));
}

TEST(CamSockThreads, FloodKeepsTheNewestFrames)
{
    // The camera sends frame 0, waits until the receiver holds the delivery
    // thread inside it, then sends frames 1 to 29 at once and ends the
    // stream: they all pile up in the live ring.
    constexpr long kFrames = 30;
    HoldingReceiver receiver;
    Camera camera({{"stream_fps", "0"}, {"stream_size", "64x48"}, {"stream_frames", std::to_string(kFrames)}},
                  [&](long frame) {
                      if (frame == 0)
                          receiver.WaitFrames(1);
                  });
    Notify notify;
    CQVCamSock sock;
    // Whatever ends the test, the held delivery thread goes before the socket.
    struct ReleaseAtEnd {
        HoldingReceiver &held;
        ~ReleaseAtEnd() { held.Release(); }
    } releaseAtEnd{receiver};
    Prepare(sock, camera.server->Port(), notify.hwnd);
    sock.SetLiveReceiver(&receiver);
    sock.SetLiveEvent();
    ASSERT_EQ(1, sock.StartThreads());
    ASSERT_TRUE(receiver.WaitFrames(1));
    // The receive thread ends at the end of the stream: every frame has been
    // pushed into the ring by then.
    ASSERT_TRUE(notify.WaitFor([&] { return !sock.IsReceiving(); }));
    receiver.Release();
    // The ring of 10 slots kept the newest 9 frames, oldest first.
    ASSERT_TRUE(receiver.WaitFrames(10));
    sock.SetRestartFlag(0);
    sock.StopDelivery(); // nothing is delivered after this
    sock.StopReceive();
    corvex::simcam::TestPicture picture;
    picture.width = 64;
    picture.height = 48;
    std::vector<long> delivered;
    for (const auto &frame : receiver.frames) {
        long which = -1;
        for (long n = 0; n < kFrames && which < 0; ++n)
            if (frame == corvex::simcam::MakeTestJpeg(picture, static_cast<unsigned>(n)))
                which = n;
        delivered.push_back(which);
    }
    EXPECT_EQ(delivered, (std::vector<long>{0, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
}

TEST(CamSockThreads, AudioStreamReadsTheWaveFormat)
{
    Camera camera;
    Notify notify;
    Receiver receiver;
    CQVCamSock sock;
    Prepare(sock, camera.server->Port(), notify.hwnd);
    sock.SetStreamType(CQVCamSock::STREAM_AUDIO);
    ASSERT_EQ(1, sock.StartThreads());
    ASSERT_TRUE(notify.WaitFor([&] { return notify.Count(WM_VIEWER_AUDIO_FORMAT) == 1; }));
    EXPECT_EQ(sock.GetChannels(), 1);
    EXPECT_EQ(sock.GetSamplesPerSec(), 8000u);
    EXPECT_EQ(sock.GetBitsPerSample(), 16);
    sock.SetLiveReceiver(&receiver);
    sock.SetLiveEvent();
    ASSERT_TRUE(notify.WaitFor([&] { return receiver.frames >= 3; }));
    EXPECT_EQ(receiver.lastLength, CAMSTREAM_AUDIO_CHUNK);
    sock.StopDelivery();
    sock.StopReceive();
    notify.Pump();
    EXPECT_EQ(notify.Count(WM_VIEWER_RESTART_AUDIO), 1);
}

TEST(CamSockThreads, RecordDeliveryFeedsTheRecordReceiver)
{
    Camera camera(Keys{{"stream_fps", "20"}});
    Notify notify;
    Receiver live, record;
    CQVCamSock sock;
    Prepare(sock, camera.server->Port(), notify.hwnd);
    ASSERT_EQ(1, sock.StartThreads());
    ASSERT_TRUE(notify.WaitFor([&] { return notify.Count(WM_VIEWER_VIDEO_FORMAT) == 1; }));
    EXPECT_EQ(sock.VideoRecordQueue()->Count(), 0); // nothing is kept for a recording that does not run
    sock.SetRecordFilePath(L"/tmp/corvex-record.avi");
    sock.SetRecordReceiver(&record);
    sock.StartRecordDelivery();
    ASSERT_TRUE(notify.WaitFor([&] { return record.frames >= 5; }));
    EXPECT_EQ(record.buffer[0], 0xFF);
    // The stop joins the record thread, the only one that feeds the record
    // receiver: the count is final from here on, while the stream goes on.
    sock.StopRecordDelivery();
    const int recorded = record.frames;
    EXPECT_EQ(sock.VideoRecordQueue()->Count(), 0);
    sock.SetLiveReceiver(&live);
    sock.SetLiveEvent();
    ASSERT_TRUE(notify.WaitFor([&] { return live.frames >= 3; }));
    EXPECT_EQ(record.frames, recorded);
    EXPECT_EQ(sock.VideoRecordQueue()->Count(), 0); // and nothing more is kept for it
    EXPECT_EQ(notify.Count(WM_VIEWER_RECORD_RESULT), 0); // the disk is not full
    sock.SetRestartFlag(0);
    sock.StopDelivery();
    sock.StopReceive();
}

} // namespace
