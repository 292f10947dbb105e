// The relay connection end to end in the private-network rig: the rendezvous
// test service listens on port 443 (TLS and UDP) in the camera namespace, the
// relay test camera punches toward the viewer and takes the UDT path, and the
// camera socket's side reads the camera through the local forwarder.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/relay/netns_scope.h"
#include "tests/relay/relay_camera.h"
#include "tests/relay/rendezvous_peer.h"
#include "tests/relay/test_authority.h"
#include "windows/viewer/cam_sock.h"
#include "windows/viewer/relay_connection.h"

extern char **environ;

namespace {

using namespace std::chrono_literals;
using corvex::relaytest::CameraNamespace;
using corvex::relaytest::CameraScript;
using corvex::relaytest::Message;
using corvex::relaytest::NetnsScope;
using corvex::relaytest::PeerText;
using corvex::relaytest::RelayCamera;
using corvex::relaytest::RendezvousPeer;
using corvex::relaytest::RendezvousScript;
using Clock = std::chrono::steady_clock;

// What the tests wait for comes as soon as the code under test does its
// work; this limit only ends a hang.
constexpr std::chrono::milliseconds kHang = 30s;
// The relay's wait value (seconds) where a test is not about its end: past
// any wait of the test, so that a slow machine never meets it.
constexpr int kLongWait = 120;

constexpr const char *kService = "198.18.0.2"; // the camera side of link 0
constexpr const char *kDeviceText = "devinfo:admin%a2VscG8=@00:11:22:33:44:55@192.168.77.2@cam.example";

using corvex::relaytest::Authority;

// The relay trusts the test authority and keeps its own port, 443.
class RelayRigEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_FALSE(CameraNamespace().empty()) << "run inside tests/netns/rig";
        corvex::relaytest::TrustTestAuthority();
        ASSERT_EQ(RelayInit(), 0);
    }
    void TearDown() override { corvex::relaytest::ForgetTestAuthority(); }
};
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new RelayRigEnvironment);

// Runs the rig tool (no shell); its exit status.
int RigTool(std::vector<std::string> args)
{
    const char *tool = std::getenv("CORVEX_RIG_TOOL");
    if (!tool) return -1;
    args.insert(args.begin(), tool);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, tool, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The service in the camera namespace, handing the viewer's registered
// address to the camera and reporting the camera's addresses (after
// answerAfter registrations; 0: never).
std::unique_ptr<RendezvousPeer> StartService(RelayCamera &camera, const std::string &publicAddress,
                                             const std::string &privateAddress,
                                             const std::string &firstAnswer = "corvex-probe-1\nsession ok\n",
                                             int answerAfter = 1)
{
    const auto credential = Authority().Issue(kService);
    RendezvousScript script;
    script.firstAnswer = firstAnswer;
    script.answerAfter = answerAfter;
    script.second = [&camera, publicAddress, privateAddress](const sockaddr_in &viewer) {
        camera.Start(viewer);
        return Message(69, PeerText(publicAddress, camera.Port(), privateAddress,
                                    privateAddress == "0.0.0.0" ? 0 : camera.Port()));
    };
    NetnsScope scope(CameraNamespace());
    return std::make_unique<RendezvousPeer>(kService, 443, credential, script);
}

// The camera socket's side: bound on loopback and announced before the relay starts.
SOCKET AnnouncedClient(int slot)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), len), 0);
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr *>(&a), &len), 0);
    EXPECT_EQ(RelayExpectClient(slot, ntohs(a.sin_port)), 0);
    return s;
}

SOCKET ConnectToForwarder(int port, SOCKET s = INVALID_SOCKET)
{
    if (s == INVALID_SOCKET) s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u_short>(port));
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)), 0);
    timeval tv{static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(kHang).count()), 0};
    ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

// Reads until size bytes came, the peer closed or kHang passed; a receive
// time-out of the socket's own (the camera socket sets one) does not end it.
std::string ReadSome(SOCKET s, size_t size)
{
    std::string got;
    char buffer[4096];
    for (const auto end = Clock::now() + kHang; got.size() < size && Clock::now() < end;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv{1, 0};
        if (select(0, &set, nullptr, nullptr, &tv) != 1) continue;
        const int n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// Connects through the relay and talks to the camera both ways.
void ExpectRelayPath(RelayCamera &camera, RendezvousPeer &service)
{
    const int slot = RelayOpenSession(kService, "cldusr");
    ASSERT_GE(slot, 0);
    SOCKET s = AnnouncedClient(slot);
    const int port = RelayConnect(slot, kDeviceText, kLongWait);
    ASSERT_GE(port, RELAY_FORWARD_FIRST_PORT);

    auto request = service.WaitRequest(0ms);
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, std::string("cldusr\n") + kDeviceText + "\n198.18.0.1\n" +
                            request->substr(request->rfind('\n', request->size() - 2) + 1));
    EXPECT_TRUE(camera.WaitConnected(kHang));

    // Another local program that comes first is turned away.
    SOCKET stranger = ConnectToForwarder(port);
    char byte;
    EXPECT_EQ(recv(stranger, &byte, 1, 0), 0);
    closesocket(stranger);

    s = ConnectToForwarder(port, s);
    const std::string greeting = "hello from the camera";
    EXPECT_EQ(ReadSome(s, greeting.size()), greeting);
    const std::string ping = "GET /videostream.cgi HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(s, ping.data(), static_cast<int>(ping.size()), 0), static_cast<int>(ping.size()));
    EXPECT_EQ(camera.WaitReceived(ping.size(), kHang), ping);
    EXPECT_EQ(ReadSome(s, ping.size()), ping); // the camera echoes

    // Closing the session ends the forwarder and the UDT path.
    RelayCloseSession(slot);
    EXPECT_EQ(recv(s, &byte, 1, 0), 0);
    EXPECT_TRUE(camera.WaitDisconnected(kHang));
    closesocket(s);
    RelayFreeSession(slot);
    EXPECT_TRUE(RelayWaitForwarders(static_cast<int>(kHang.count())));
}

TEST(RelayRig, PublicPathThroughTheForwarder)
{
    RelayCamera camera(CameraNamespace(), kService, 0, CameraScript{});
    auto service = StartService(camera, kService, "0.0.0.0");
    ExpectRelayPath(camera, *service);
}

TEST(RelayRig, PrivatePathThroughTheForwarder)
{
    // The camera sits on a private address of its own; its public one leads nowhere.
    ASSERT_EQ(RigTool({"cam-addr", "192.168.77.2", "0"}), 0);
    RelayCamera camera(CameraNamespace(), "192.168.77.2", 0, CameraScript{});
    auto service = StartService(camera, kService, "192.168.77.2");
    ExpectRelayPath(camera, *service);
    // The viewer's probes reached the private address.
    EXPECT_FALSE(camera.Seen().empty());
}

TEST(RelayRig, UdtHandshakeEndsThePunch)
{
    CameraScript script;
    script.udtOnly = true; // never answers: its UDT handshake is what ends our punch
    RelayCamera camera(CameraNamespace(), kService, 0, script);
    auto service = StartService(camera, kService, "0.0.0.0");
    ExpectRelayPath(camera, *service);
}

TEST(RelayRig, SilentCameraFailsAfterTheWait)
{
    CameraScript script;
    script.silent = true;
    RelayCamera camera(CameraNamespace(), kService, 0, script);
    auto service = StartService(camera, kService, "0.0.0.0");
    const int slot = RelayOpenSession(kService, "cldusr");
    ASSERT_GE(slot, 0);
    const auto start = Clock::now();
    EXPECT_EQ(RelayConnect(slot, kDeviceText, 3), -1);
    EXPECT_GE(Clock::now() - start, 3s);
    // The camera heard our probes but the path never came up.
    EXPECT_FALSE(camera.Seen().empty());
    RelayFreeSession(slot);
}

TEST(RelayRig, RefusedSession)
{
    RelayCamera camera(CameraNamespace(), kService, 0, CameraScript{});
    // A service that answers no registration, so that the fence below changes nothing.
    auto service = StartService(camera, kService, "0.0.0.0", "ER\nunknown session\n", 0);
    const int slot = RelayOpenSession(kService, "cldusr");
    ASSERT_GE(slot, 0);
    const auto start = Clock::now();
    EXPECT_EQ(RelayConnect(slot, kDeviceText, kLongWait), -1);
    // Refused at once, not by a time-out: that would take kLongWait.
    EXPECT_LT(Clock::now() - start, kHang);
    EXPECT_TRUE(service->WaitRequest(0ms));
    // No registration after a refusal: nothing came before a fence sent
    // over the same link.
    const auto registrations = service->RegistrationsBeforeFence();
    ASSERT_TRUE(registrations) << "the fence never reached the service";
    EXPECT_TRUE(registrations->empty());
    RelayFreeSession(slot);
}

TEST(RelayRig, CameraSocketConnectsThroughTheRelay)
{
    RelayCamera camera(CameraNamespace(), kService, 0, CameraScript{});
    auto service = StartService(camera, kService, "0.0.0.0");
    auto sock = std::make_unique<CQVCamSock>();
    sock->SetUserName(L"admin");
    sock->SetPassword(L"a2VscG8=");
    sock->SetCloudFlag(1);
    sock->SetCloudSession(L"cldusr", L"198.18.0.2");
    sock->SetCloudInfo(L"00:11:22:33:44:55", L"192.168.77.2", L"cam.example", kLongWait);
    SOCKET s = sock->ConnectRelay();
    ASSERT_NE(s, INVALID_SOCKET);
    auto request = service->WaitRequest(0ms);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->rfind(std::string("cldusr\n") + kDeviceText + "\n198.18.0.1\n", 0), 0u) << *request;
    const std::string greeting = "hello from the camera";
    EXPECT_EQ(ReadSome(s, greeting.size()), greeting);
    // The camera socket's end frees the session, which ends the forwarder.
    closesocket(s);
    sock.reset();
    EXPECT_TRUE(camera.WaitDisconnected(kHang));
    EXPECT_TRUE(RelayWaitForwarders(static_cast<int>(kHang.count())));
}

// A UDP socket of the camera side, made in the camera namespace.
SOCKET CameraUdp(const char *address, u_short port)
{
    NetnsScope scope(CameraNamespace());
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)), 0) << address;
    return s;
}

// The punch toward a camera driven by hand, in a session of its own that is
// closed at the end: a test that fails half-way ends there, and does not sit
// out the punch's wait in the future's destructor.
struct HandPunch {
    int session = RelayOpenSession(kService, "punch");
    std::future<int> punch;
    ~HandPunch()
    {
        RelayCloseSession(session);
        if (punch.valid()) punch.wait();
        RelayFreeSession(session);
    }
};

// The next datagram at s is text with its NUL (for ASSERT_TRUE), the texts
// of skip aside: by default the probe "p-7", which the punch sends again
// every other silent second, and which comes first when the test took more
// than a second over a step. A punch that never sends text goes on probing
// for its whole wait, so kHang bounds the whole search, not each datagram.
::testing::AssertionResult ReceiveText(SOCKET s, const std::string &text,
                                       const std::vector<std::string> &skip = {"p-7"})
{
    const std::string expected(text.c_str(), text.size() + 1);
    int skipped = 0;
    for (const auto end = Clock::now() + kHang;;) {
        const auto left = std::chrono::ceil<std::chrono::microseconds>(end - Clock::now()).count();
        if (left <= 0)
            return ::testing::AssertionFailure() << "no \"" << text << "\" in " << kHang.count() << " ms, "
                                                 << skipped << " skipped before";
        fd_set set;
        FD_ZERO(&set);
        FD_SET(static_cast<int>(s), &set);
        timeval tv{static_cast<long>(left / 1000000), static_cast<long>(left % 1000000)};
        if (select(0, &set, nullptr, nullptr, &tv) != 1) continue;
        char buffer[512];
        const int n = recv(s, buffer, sizeof buffer, 0);
        if (n < 0) return ::testing::AssertionFailure() << "receive failed";
        const std::string got(buffer, static_cast<size_t>(n));
        if (got == expected) return ::testing::AssertionSuccess();
        bool known = false;
        for (const auto &t : skip) known = known || got == std::string(t.c_str(), t.size() + 1);
        if (!known)
            return ::testing::AssertionFailure() << "came " << ::testing::PrintToString(got) << " after " << skipped
                                                 << " skipped";
        ++skipped;
    }
}

TEST(RelayRig, PrivateAddressTakesOverFromThePublicOne)
{
    // One camera, seen on a public address and on a private one.
    ASSERT_EQ(RigTool({"cam-addr", "192.168.77.2", "0"}), 0);
    const u_short port = 40417;
    SOCKET publicSide = CameraUdp(kService, port);
    SOCKET privateSide = CameraUdp("192.168.77.2", port);
    SOCKET viewer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in v{};
    v.sin_family = AF_INET;
    inet_pton(AF_INET, "198.18.0.1", &v.sin_addr);
    int len = sizeof v;
    ASSERT_EQ(bind(viewer, reinterpret_cast<sockaddr *>(&v), len), 0);
    ASSERT_EQ(getsockname(viewer, reinterpret_cast<sockaddr *>(&v), &len), 0);

    RelayPeerAddresses peers{};
    inet_pton(AF_INET, kService, &peers.publicAddress);
    inet_pton(AF_INET, "192.168.77.2", &peers.privateAddress);
    peers.publicPort = peers.privatePort = port;
    sockaddr_in camera{};
    HandPunch run;
    ASSERT_GE(run.session, 0);
    run.punch = std::async(std::launch::async,
                           [&] { return RelayPunchHole(viewer, peers, "p-7", kLongWait, run.session, &camera); });
    auto &punch = run.punch;
    // Equal ports, different addresses: both get the first probe.
    ASSERT_TRUE(ReceiveText(privateSide, "p-7"));
    ASSERT_TRUE(ReceiveText(publicSide, "p-7"));

    auto send = [&](SOCKET from, const char *text) {
        sendto(from, text, static_cast<int>(std::strlen(text)) + 1, 0, reinterpret_cast<sockaddr *>(&v),
               static_cast<int>(sizeof v));
    };
    // The public probe fixes the camera there; the private one takes over.
    send(publicSide, "p-7");
    ASSERT_TRUE(ReceiveText(publicSide, "q-7"));
    send(privateSide, "p-7");
    ASSERT_TRUE(ReceiveText(privateSide, "q-7"));
    // While it had the camera on the public address the punch sent the
    // answer form there again every other silent second; all of that came
    // before a datagram of our own sent now, and is dropped, so that only an
    // answer to the probe below can pass the check below.
    SOCKET fence = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in publicAddress{};
    publicAddress.sin_family = AF_INET;
    publicAddress.sin_port = htons(port);
    publicAddress.sin_addr = peers.publicAddress;
    sendto(fence, "fence", 6, 0, reinterpret_cast<sockaddr *>(&publicAddress), static_cast<int>(sizeof publicAddress));
    ASSERT_TRUE(ReceiveText(publicSide, "fence", {"p-7", "q-7"}));
    closesocket(fence);
    // Now an answer from the public address does not end the punch: a probe
    // sent behind it from there is still answered. One from the private
    // address does end it.
    send(publicSide, "q-7");
    send(publicSide, "p-7");
    ASSERT_TRUE(ReceiveText(publicSide, "q-7"));
    EXPECT_EQ(punch.wait_for(0ms), std::future_status::timeout);
    send(privateSide, "q-7");
    ASSERT_EQ(punch.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(punch.get(), 0);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &camera.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, "192.168.77.2");
    closesocket(viewer);
    closesocket(publicSide);
    closesocket(privateSide);
}

} // namespace
