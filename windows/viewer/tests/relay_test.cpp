// The relay connection on loopback: messages and their refusals, the TLS
// exchange with a rendezvous test peer, the UDP registration, the hole punch
// against a hand-driven camera, and the forwarder over a UDT pair.
#include <udt/udt.h>

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "tests/relay/rendezvous_peer.h"
#include "tests/relay/test_authority.h"
#include "windows/platform/winsock_listen.h"
#include "windows/viewer/cam_sock.h"
#include "windows/viewer/relay_connection.h"

namespace {

using namespace std::chrono_literals;
using corvex::relaytest::Bytes;
using corvex::relaytest::Message;
using corvex::relaytest::PeerText;
using corvex::relaytest::RendezvousPeer;
using corvex::relaytest::RendezvousScript;
using Clock = std::chrono::steady_clock;

// --- helpers -------------------------------------------------------------------

using corvex::relaytest::Authority;

// The relay's TLS context trusts the test authority: it is made once, before any test.
class RelayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        corvex::relaytest::TrustTestAuthority();
        ASSERT_EQ(RelayInit(), 0);
    }
    void TearDown() override { corvex::relaytest::ForgetTestAuthority(); }
};
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new RelayEnvironment);

// Points the relay at a service port of this test.
void UseService(std::uint16_t port) { corvex::relaytest::TrustTestAuthority(port); }

sockaddr_in Addr(const char *ip, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

in_addr Ip(const char *ip)
{
    in_addr a{};
    inet_pton(AF_INET, ip, &a);
    return a;
}

SOCKET UdpOn(const char *ip, std::uint16_t port = 0)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Addr(ip, port);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)), 0) << ip << ":" << port;
    return s;
}

std::uint16_t PortOf(SOCKET s)
{
    sockaddr_in a{};
    int len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

struct Datagram {
    std::string bytes;
    sockaddr_in from{};
};

// What the tests wait for comes as soon as the code under test does its
// work; this limit only ends a hang.
constexpr std::chrono::milliseconds kHang = 30s;
// The relay's wait value (seconds; for the punch, silent seconds) where a
// test is not about its end: far past any wait of the test, so that a slow
// machine never meets it.
constexpr int kLongWait = 600;

std::optional<Datagram> Receive(SOCKET s, std::chrono::milliseconds timeout)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<int>(s), &set);
    timeval tv{static_cast<long>(timeout.count() / 1000), static_cast<long>((timeout.count() % 1000) * 1000)};
    if (select(0, &set, nullptr, nullptr, &tv) != 1) return std::nullopt;
    char buffer[2048];
    Datagram d;
    int len = sizeof d.from;
    const int n = recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&d.from), &len);
    if (n < 0) return std::nullopt;
    d.bytes.assign(buffer, static_cast<size_t>(n));
    return d;
}

void SendTo(SOCKET s, const std::string &bytes, const sockaddr_in &to)
{
    sendto(s, bytes.data(), static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&to),
           static_cast<int>(sizeof to));
}

std::string WithNul(const std::string &text) { return std::string(text.c_str(), text.size() + 1); }

RelayMessage AsMessage(int type, const std::string &text)
{
    RelayMessage m{};
    m.type = type;
    m.length = static_cast<int>(std::min<size_t>(text.size(), RELAY_MSG_PAYLOAD_MAX));
    std::memcpy(m.payload, text.data(), static_cast<size_t>(m.length));
    return m;
}

// --- messages --------------------------------------------------------------------

TEST(RelayMessages, EncodingPadsWithNulsAndRefusesWhatDoesNotFit)
{
    struct Case {
        int type;
        std::string text;
        int length; // -1: refused
    } cases[] = {
        {1, "", 4 + 4},         {1, "abc", 4 + 4},   {1, "abcd", 4 + 8},  {69, "x\n", 4 + 4},
        {1, std::string(251, 'a'), 4 + 252},          {1, std::string(252, 'a'), -1},
        {70, "abc", -1},        {-1, "abc", -1},
    };
    for (const auto &c : cases) {
        BYTE out[RELAY_MSG_BUFFER + 8];
        const int n = RelayEncodeMessage(c.type, c.text.c_str(), out, sizeof out);
        EXPECT_EQ(n, c.length) << c.type << " " << c.text.size();
        if (n < 0) continue;
        EXPECT_EQ(out[0], 0x10);
        EXPECT_EQ(out[1] * 4, n - 4);
        EXPECT_EQ(out[2], c.type);
        EXPECT_EQ(out[3], 0);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out) + 4, c.text.size()), c.text);
        for (int i = 4 + static_cast<int>(c.text.size()); i < n; ++i) EXPECT_EQ(out[i], 0);
        // What the test service writes is the same bytes.
        EXPECT_EQ(Bytes(out, out + n), Message(c.type, c.text));
    }
    BYTE small[8];
    EXPECT_EQ(RelayEncodeMessage(1, "abcdefgh", small, sizeof small), -1);
}

TEST(RelayMessages, HeaderAndStreamRefusals)
{
    struct Case {
        BYTE header[4];
        int result, type, length;
    } cases[] = {
        {{0x10, 2, 1, 0}, 0, 1, 8},    {{0x10, 0, 69, 0}, 0, 69, 0},  {{0x10, 63, 5, 0}, 0, 5, 252},
        {{0x10, 64, 5, 0}, -1, 0, 0},  {{0x10, 255, 1, 0}, -1, 0, 0}, {{0x11, 1, 1, 0}, -1, 0, 0},
        {{0x00, 1, 1, 0}, -1, 0, 0},   {{0x10, 1, 70, 0}, -1, 0, 0},  {{0x10, 1, 255, 0}, -1, 0, 0},
    };
    for (const auto &c : cases) {
        int type = -7, length = -7;
        EXPECT_EQ(RelayDecodeHeader(c.header, &type, &length), c.result) << int(c.header[0]) << " " << int(c.header[1]);
        if (c.result == 0) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(length, c.length);
        }
    }
    // A stream: a whole message, a cut one, a bad one.
    const Bytes whole = Message(1, "probe\nrest\n");
    RelayMessage m{};
    EXPECT_EQ(RelayParseMessage(whole.data(), static_cast<int>(whole.size()), &m), static_cast<int>(whole.size()));
    EXPECT_STREQ(m.payload, "probe\nrest\n");
    EXPECT_EQ(RelayParseMessage(whole.data(), static_cast<int>(whole.size()) - 1, &m), 0);
    EXPECT_EQ(RelayParseMessage(whole.data(), 3, &m), 0);
    Bytes bad = whole;
    bad[0] = 0x20;
    EXPECT_EQ(RelayParseMessage(bad.data(), static_cast<int>(bad.size()), &m), -1);
}

TEST(RelayMessages, FirstAnswerGivesTheProbeOrRefuses)
{
    struct Case {
        int type;
        std::string text;
        int result;
        std::string probe;
    } cases[] = {
        {1, "probe-1\nmore\n", 0, "probe-1"},
        {1, "probe-1\n", 0, "probe-1"},
        {1, "\nempty first line\n", 0, ""},
        {1, std::string(80, 'p') + "\n", 0, std::string(63, 'p')},
        {1, "ER\nnot allowed\n", -1, ""},
        {1, "ER\n", -1, ""},
        {1, "ERR\nx\n", 0, "ERR"},
        {1, "no line feed", -1, ""},
        {1, "", -1, ""},
        {2, "probe-1\n", -1, ""},
        {69, "probe-1\n", -1, ""},
        // A line feed after the NUL does not count.
        {1, std::string("probe\0\n", 7), -1, ""},
    };
    for (const auto &c : cases) {
        char probe[RELAY_PROBE_MAX + 1] = "unchanged";
        EXPECT_EQ(RelayParseFirstAnswer(AsMessage(c.type, c.text), probe), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(probe, c.probe) << c.text;
        }
    }
}

TEST(RelayMessages, PeerAnswerNeedsFourGoodLines)
{
    struct Case {
        int type;
        std::string text;
        int result;
    } cases[] = {
        {69, "203.0.113.5\n40001\n192.168.1.20\n40000\n", 0},
        {69, "203.0.113.5\n40001\n192.168.1.20\n40000", 0},
        {69, "203.0.113.5\n40001\n0.0.0.0\n0\n", 0},
        {69, "203.0.113.5\n40001\n192.168.1.20\n", -1},
        {69, "203.0.113.5\n40001\n192.168.1.20", -1},
        {69, "203.0.113.5\n40001\n", -1},
        {69, "", -1},
        {69, "203.0.113\n40001\n192.168.1.20\n40000\n", -1},
        {69, "camera.example\n40001\n192.168.1.20\n40000\n", -1},
        {69, "203.0.113.5\n65536\n192.168.1.20\n40000\n", -1},
        {69, "203.0.113.5\n-1\n192.168.1.20\n40000\n", -1},
        {69, "203.0.113.5\n4000x\n192.168.1.20\n40000\n", -1},
        {69, "203.0.113.5\n\n192.168.1.20\n40000\n", -1},
        {69, "203.0.113.5\n0000040001\n192.168.1.20\n40000\n", -1},
        {1, "203.0.113.5\n40001\n192.168.1.20\n40000\n", -1},
    };
    for (const auto &c : cases) {
        RelayPeerAddresses p{};
        EXPECT_EQ(RelayParsePeerAnswer(AsMessage(c.type, c.text), &p), c.result) << c.text;
    }
    RelayPeerAddresses p{};
    ASSERT_EQ(RelayParsePeerAnswer(AsMessage(69, "203.0.113.5\n40001\n192.168.1.20\n40000\n"), &p), 0);
    EXPECT_EQ(p.publicAddress.s_addr, Ip("203.0.113.5").s_addr);
    EXPECT_EQ(p.publicPort, 40001);
    EXPECT_EQ(p.privateAddress.s_addr, Ip("192.168.1.20").s_addr);
    EXPECT_EQ(p.privatePort, 40000);
}

TEST(RelayMessages, RegistrationDatagramAndDeviceText)
{
    BYTE out[RELAY_REGISTER_MAX + 16];
    const int n = RelayBuildRegistration(40123, "probe\nok\n", out, sizeof out);
    const std::string expected = std::string("\x5a\x10", 2) + WithNul("40123\nprobe\nok\n");
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)), expected);
    // 256 bytes at most: mark, length, text, NUL.
    const std::string fits(256 - 3 - 6, 'a'), over(256 - 3 - 5, 'a');
    EXPECT_EQ(RelayBuildRegistration(40123, fits.c_str(), out, sizeof out), 256);
    EXPECT_EQ(out[1], 254);
    EXPECT_EQ(RelayBuildRegistration(40123, over.c_str(), out, sizeof out), -1);

    char text[512];
    EXPECT_EQ(RelayFormatDeviceText(text, sizeof text, "admin", "a2VscG8=", "00:11:22:33:44:55", "192.168.1.20",
                                    "cam.example"),
              static_cast<int>(std::strlen("devinfo:admin%a2VscG8=@00:11:22:33:44:55@192.168.1.20@cam.example")));
    EXPECT_STREQ(text, "devinfo:admin%a2VscG8=@00:11:22:33:44:55@192.168.1.20@cam.example");
    const std::string dns427(427 - std::strlen("devinfo:%@@@"), 'd');
    EXPECT_EQ(RelayFormatDeviceText(text, sizeof text, "", "", "", "", dns427.c_str()), 427);
    EXPECT_EQ(RelayFormatDeviceText(text, sizeof text, "", "", "", "", (dns427 + "d").c_str()), -1);
    EXPECT_STREQ(text, "");
}

TEST(RelayPunchRules, RunTablePrivateAddressesAndDatagramKinds)
{
    const int runs[] = {0, 13, 43, 113, 223, 383, 503, 503, 503};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(RelayRunSize(i), runs[i]) << i;

    const std::pair<const char *, bool> addresses[] = {
        {"10.0.0.1", true},      {"10.255.255.255", true}, {"172.16.0.1", true},  {"172.31.255.255", true},
        {"172.15.255.255", false}, {"172.32.0.0", false},  {"192.168.0.1", true}, {"192.169.0.1", false},
        {"198.18.0.2", false},   {"127.0.0.1", false},     {"11.0.0.1", false},
    };
    for (const auto &[text, isPrivate] : addresses) EXPECT_EQ(RelayIsPrivateAddress(Ip(text)), isPrivate) << text;

    const std::string udt = std::string("\x80\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x04", 20);
    struct Case {
        std::string datagram;
        RelayDatagramKind kind;
    } cases[] = {
        {WithNul("probe"), RELAY_DGRAM_PROBE},
        {"probe", RELAY_DGRAM_PROBE},
        {WithNul("qrobe"), RELAY_DGRAM_ANSWER},
        {"qrobe", RELAY_DGRAM_ANSWER},
        {WithNul("probe") + "x", RELAY_DGRAM_OTHER},
        {"prob", RELAY_DGRAM_OTHER},
        {WithNul("probx"), RELAY_DGRAM_OTHER},
        {WithNul("rrobe"), RELAY_DGRAM_OTHER},
        {udt, RELAY_DGRAM_UDT},
        {udt + std::string(28, '\x01'), RELAY_DGRAM_UDT},
        {udt.substr(0, 19), RELAY_DGRAM_OTHER},
        {std::string("\x80\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x04", 20), RELAY_DGRAM_OTHER},
        {std::string("\x00\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x04", 20), RELAY_DGRAM_OTHER},
        {"", RELAY_DGRAM_OTHER},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RelayClassifyDatagram(reinterpret_cast<const BYTE *>(c.datagram.data()),
                                        static_cast<int>(c.datagram.size()), "probe"),
                  c.kind)
            << c.datagram.size();
    // A probe whose first byte is 0xff answers with 0x00 in front.
    const std::string high = "\xffz", highAnswer = std::string("\0z\0", 3);
    EXPECT_EQ(RelayClassifyDatagram(reinterpret_cast<const BYTE *>(highAnswer.data()), 3, high.c_str()),
              RELAY_DGRAM_ANSWER);
}

// --- probes and the hole punch ------------------------------------------------------

TEST(RelayProbes, PrivateAddressThenTheRunOfPublicPorts)
{
    SOCKET sender = UdpOn("127.0.0.1");
    // Public ports p .. p+13 on 127.0.0.2; the private address 127.0.0.3.
    std::vector<SOCKET> run;
    std::uint16_t first = 0;
    for (int tries = 0; tries < 50 && run.size() < 15; ++tries) {
        for (SOCKET s : run) closesocket(s);
        run.clear();
        first = static_cast<std::uint16_t>(40000 + (getpid() * 31 + tries * 97) % 20000);
        for (int i = 0; i < 15; ++i) {
            SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a = Addr("127.0.0.2", static_cast<std::uint16_t>(first + i));
            if (bind(s, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)) != 0) {
                closesocket(s);
                break;
            }
            run.push_back(s);
        }
    }
    ASSERT_EQ(run.size(), 15u);
    SOCKET privateSide = UdpOn("127.0.0.3");
    RelayPeerAddresses peers{Ip("127.0.0.2"), first, Ip("127.0.0.3"), PortOf(privateSide)};

    EXPECT_EQ(RelaySendProbes(sender, peers, "probe", 13), 1 + 14);
    auto d = Receive(privateSide, kHang);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, WithNul("probe"));
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(Receive(run[i], kHang)) << i;
    // n + 1 ports, no more: what comes first at the next port is a datagram
    // of our own, sent behind the probes from the same socket.
    SendTo(sender, "fence", Addr("127.0.0.2", static_cast<std::uint16_t>(first + 14)));
    auto next = Receive(run[14], kHang);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->bytes, "fence");

    // No private probe to a zero port or to 127.0.0.1; equal addresses: the
    // private probe and the first public one only.
    EXPECT_EQ(RelaySendProbes(sender, {Ip("127.0.0.2"), first, Ip("127.0.0.3"), 0}, "probe", 0), 1);
    EXPECT_EQ(RelaySendProbes(sender, {Ip("127.0.0.2"), first, Ip("127.0.0.1"), first}, "probe", 0), 1);
    EXPECT_EQ(RelaySendProbes(sender, {Ip("127.0.0.2"), first, Ip("127.0.0.2"), first}, "probe", 503), 2);
    // The run stops at port 65535 and at 512.
    EXPECT_EQ(RelaySendProbes(sender, {Ip("127.0.0.2"), 65530, Ip("0.0.0.0"), 0}, "probe", 13), 6);
    EXPECT_EQ(RelaySendProbes(sender, {Ip("127.0.0.2"), 1000, Ip("0.0.0.0"), 0}, "probe", 9999), 513);
    for (SOCKET s : run) closesocket(s);
    closesocket(privateSide);
    closesocket(sender);
}

// The hand-driven camera's address: one of 127.0.0.0/8 that is this test
// process's own (its process id in the lower 22 bits). The punch takes any
// datagram from the camera's address for the camera's, and sends its probes
// to a run of ports there: on 127.0.0.1 the viewer's own socket, or another
// test's, could lie in that run and answer before the camera.
const char *CameraAddress()
{
    static const std::string address = [] {
        const unsigned id = static_cast<unsigned>(getpid()) & 0x3fffffu;
        return "127." + std::to_string(64 + (id >> 16)) + "." + std::to_string((id >> 8) & 0xff) + "." +
               std::to_string(id & 0xff);
    }();
    return address.c_str();
}

// A camera driven by hand, and the punch on 127.0.0.1 running beside it, in
// a session of its own that is closed at the end: a test that fails half-way
// does not sit out the punch's wait.
struct PunchRun {
    SOCKET viewer = UdpOn("127.0.0.1");
    SOCKET camera = UdpOn(CameraAddress());
    sockaddr_in viewerAddress = Addr("127.0.0.1", PortOf(viewer));
    sockaddr_in result{};
    int session = RelayOpenSession("127.0.0.1", "punch");
    std::future<int> punch;

    // The service reports the camera's port, or another one.
    void Start(int wait = kLongWait, std::uint16_t reported = 0)
    {
        ASSERT_GE(session, 0);
        RelayPeerAddresses peers{Ip(CameraAddress()), reported ? reported : PortOf(camera), Ip("0.0.0.0"), 0};
        punch = std::async(std::launch::async, [this, peers, wait] {
            return RelayPunchHole(viewer, peers, "probe", wait, session, &result);
        });
    }
    // The camera's next datagram from the viewer is these bytes (for
    // ASSERT_TRUE). The probe set that the punch sends again every other
    // silent second may come first, when the camera took more than a second
    // to speak; those are skipped and counted in *probes. A punch that never
    // sends these bytes goes on probing for its whole wait, so kHang bounds
    // the whole search, not each datagram.
    ::testing::AssertionResult CameraGets(const std::string &bytes, int *probes = nullptr)
    {
        const auto end = Clock::now() + kHang;
        int skipped = 0;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            std::optional<Datagram> d;
            if (left > 0ms) d = Receive(camera, left);
            if (!d)
                return ::testing::AssertionFailure() << "no " << ::testing::PrintToString(bytes) << " in "
                                                     << kHang.count() << " ms, " << skipped << " probe(s) before";
            if (d->bytes == bytes) break;
            if (d->bytes != WithNul("probe"))
                return ::testing::AssertionFailure() << "came " << ::testing::PrintToString(d->bytes)
                                                     << " after " << skipped << " probe(s)";
            ++skipped;
        }
        if (probes) *probes = skipped;
        return ::testing::AssertionSuccess();
    }
    void CameraSends(const std::string &bytes) { SendTo(camera, bytes, viewerAddress); }
    // The punch ended well with this camera port (and left its socket open).
    void ExpectPunched(std::uint16_t port)
    {
        ASSERT_EQ(punch.wait_for(kHang), std::future_status::ready);
        EXPECT_EQ(punch.get(), 0);
        EXPECT_EQ(ntohs(result.sin_port), port);
        closesocket(viewer);
    }
    ~PunchRun()
    {
        RelayCloseSession(session);
        if (punch.valid()) punch.wait();
        RelayFreeSession(session);
        closesocket(camera);
    }
};

TEST(RelayPunch, ProbeAndAnswerFormsEndThePunchAtTheCamera)
{
    PunchRun run;
    run.Start();
    // The viewer's first probe set reaches the reported public port.
    ASSERT_TRUE(run.CameraGets(WithNul("probe")));
    // Our probe fixes the camera's address and is answered with the answer form.
    run.CameraSends(WithNul("probe"));
    ASSERT_TRUE(run.CameraGets(WithNul("qrobe")));
    // The answer form from the fixed (public) address ends it.
    run.CameraSends(WithNul("qrobe"));
    run.ExpectPunched(PortOf(run.camera));
}

TEST(RelayPunch, UdtHandshakeFromTheFixedAddressEndsThePunch)
{
    PunchRun run;
    run.Start();
    ASSERT_TRUE(run.CameraGets(WithNul("probe")));
    const std::string udt = std::string("\x80\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x04", 20) + std::string(28, '\0');
    // Before the camera's address is fixed a UDT handshake counts for
    // nothing: the punch goes on to the answer form sent behind it, which
    // fixes the address (and is answered); then the handshake ends it.
    run.CameraSends(udt);
    run.CameraSends(WithNul("qrobe"));
    ASSERT_TRUE(run.CameraGets(WithNul("qrobe")));
    // The answer form that fixed the address did not end it: a probe sent
    // behind it is still answered.
    run.CameraSends(WithNul("probe"));
    ASSERT_TRUE(run.CameraGets(WithNul("qrobe")));
    run.CameraSends(udt);
    run.ExpectPunched(PortOf(run.camera));
}

TEST(RelayPunch, SendersTheServiceDidNotReportAreIgnored)
{
    PunchRun run;
    run.Start();
    ASSERT_TRUE(run.CameraGets(WithNul("probe")));
    SOCKET stranger = UdpOn("127.0.0.9");
    SendTo(stranger, WithNul("probe"), run.viewerAddress);
    SendTo(stranger, WithNul("qrobe"), run.viewerAddress);
    // The stranger fixed nothing: the camera's answer form, sent behind the
    // stranger's datagrams, is answered (the punch had read those by then,
    // and answered none) and then ends it.
    run.CameraSends(WithNul("qrobe"));
    ASSERT_TRUE(run.CameraGets(WithNul("qrobe")));
    EXPECT_FALSE(Receive(stranger, 0ms)); // no answer to a stranger
    // Nor did that answer form end it: a probe sent behind it is answered.
    run.CameraSends(WithNul("probe"));
    ASSERT_TRUE(run.CameraGets(WithNul("qrobe")));
    run.CameraSends(WithNul("qrobe"));
    run.ExpectPunched(PortOf(run.camera));
    closesocket(stranger);
}

TEST(RelayPunch, SilentCameraGivesUpAfterTheWaitAndProbesEveryOtherSecond)
{
    PunchRun run;
    const auto start = Clock::now();
    run.Start(3);
    ASSERT_EQ(run.punch.wait_for(3s + kHang), std::future_status::ready);
    EXPECT_EQ(run.punch.get(), -1);
    // A lower bound: a slow machine only makes the three silent seconds longer.
    EXPECT_GE(Clock::now() - start, 3s);
    // The first set, and one again at the second silent second: what came
    // before a datagram of our own, sent after the punch's end.
    SOCKET fence = UdpOn("127.0.0.1");
    SendTo(fence, "fence", Addr(CameraAddress(), PortOf(run.camera)));
    int probes = 0;
    std::optional<Datagram> d;
    while ((d = Receive(run.camera, kHang)) && d->bytes != "fence") ++probes;
    ASSERT_TRUE(d) << "the fence never came";
    EXPECT_EQ(probes, 2);
    closesocket(fence);
}

TEST(RelayPunch, ZeroWaitIsStillBounded)
{
    corvex::Settings s = corvex::Settings::Load(corvex::Settings::StandardSources());
    s.Set(corvex::keys::kRelayDefaultWait, "1");
    corvex::Settings::Install(s);
    PunchRun run;
    run.Start(0);
    ASSERT_EQ(run.punch.wait_for(1s + kHang), std::future_status::ready);
    EXPECT_EQ(run.punch.get(), -1);
}

TEST(RelayPunch, RunOfPublicPortsWidensAtTheSeventhSilentSecond)
{
    // The camera listens at the reported port p and at p + 13, which only the
    // widened run reaches.
    PunchRun run;
    closesocket(run.camera);
    run.camera = INVALID_SOCKET;
    SOCKET atReported = INVALID_SOCKET;
    std::uint16_t reported = 0;
    for (int tries = 0; tries < 50 && run.camera == INVALID_SOCKET; ++tries) {
        reported = static_cast<std::uint16_t>(30000 + (getpid() * 17 + tries * 131) % 20000);
        SOCKET low = socket(AF_INET, SOCK_DGRAM, 0), high = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Addr(CameraAddress(), reported);
        sockaddr_in b = Addr(CameraAddress(), static_cast<std::uint16_t>(reported + 13));
        if (bind(low, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)) == 0 &&
            bind(high, reinterpret_cast<sockaddr *>(&b), static_cast<int>(sizeof b)) == 0) {
            atReported = low;
            run.camera = high;
        } else {
            closesocket(low);
            closesocket(high);
        }
    }
    ASSERT_NE(run.camera, INVALID_SOCKET);
    const auto start = Clock::now();
    run.Start(kLongWait, reported);
    // Nothing reaches the punch before the camera speaks, so every one-second
    // slice of its wait is silent until then.
    auto first = Receive(run.camera, 8s + kHang);
    ASSERT_TRUE(first) << "no probe reached p + 13";
    EXPECT_EQ(first->bytes, WithNul("probe"));
    // Widened at the seventh silent second, first sent at the eighth: a
    // lower bound, which a slow machine only lengthens, that says the
    // slices are whole seconds. The count below says which slice it was.
    EXPECT_GE(Clock::now() - start, 8s);
    // The camera's answer form fixes it at p + 13; from then on the punch
    // sends it the answer form and no probe set.
    run.CameraSends(WithNul("qrobe"));
    int laterAtCamera = 0;
    ASSERT_TRUE(run.CameraGets(WithNul("qrobe"), &laterAtCamera));
    run.CameraSends(WithNul("qrobe"));
    run.ExpectPunched(static_cast<std::uint16_t>(reported + 13));
    // Every probe set reached p, the widened ones p + 13 as well.
    // So what p got before a datagram of our own, sent after the punch's
    // end, less what p + 13 got, is the number of sets sent before the
    // widening, however long the machine took over them: the first one and
    // those of the second, fourth and sixth silent seconds.
    SOCKET fence = UdpOn("127.0.0.1");
    SendTo(fence, "fence", Addr(CameraAddress(), reported));
    int probesAtReported = 0;
    std::optional<Datagram> d;
    while ((d = Receive(atReported, kHang)) && d->bytes == WithNul("probe")) ++probesAtReported;
    ASSERT_TRUE(d) << "the fence never came";
    EXPECT_EQ(d->bytes, "fence");
    EXPECT_EQ(probesAtReported - (1 + laterAtCamera), 4)
        << probesAtReported << " probe(s) at p, " << 1 + laterAtCamera << " at p + 13";
    closesocket(fence);
    closesocket(atReported);
}

TEST(RelayPunch, ClosingTheSessionEndsThePunch)
{
    PunchRun run;
    run.Start();
    ASSERT_TRUE(run.CameraGets(WithNul("probe"))); // the punch runs
    const auto closed = Clock::now();
    RelayCloseSession(run.session);
    ASSERT_EQ(run.punch.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(run.punch.get(), -1);
    // The camera is silent and the punch's own wait is kLongWait seconds:
    // an end this soon after the close can only be the close's.
    EXPECT_LT(Clock::now() - closed, kHang);
}

// --- the rendezvous exchange -----------------------------------------------------------

std::function<Bytes(const sockaddr_in &)> SecondAnswer(const std::string &text, int type = 69)
{
    return [text, type](const sockaddr_in &) { return Message(type, text); };
}

TEST(RelayHandshake, ExchangeRegistersAndReportsTheCamera)
{
    auto credential = Authority().Issue("127.0.0.1");
    RendezvousScript script;
    script.firstAnswer = "probe-77\nwelcome\n";
    script.second = SecondAnswer(PeerText("203.0.113.5", 40001, "192.168.1.20", 40000));
    RendezvousPeer peer("127.0.0.1", 0, credential, script);
    UseService(peer.Port());

    RelayPeerAddresses peers{};
    char probe[RELAY_PROBE_MAX + 1] = {};
    SOCKET udp = RelayHandshake("127.0.0.1", "cldusr", "devinfo:admin%pw@mac@ip@dns", kLongWait, &peers, probe);
    ASSERT_NE(udp, INVALID_SOCKET);
    EXPECT_STREQ(probe, "probe-77");
    EXPECT_EQ(peers.publicAddress.s_addr, Ip("203.0.113.5").s_addr);
    EXPECT_EQ(peers.publicPort, 40001);
    EXPECT_EQ(peers.privatePort, 40000);

    // Our request: session, device text, the TCP connection's local address and port.
    auto request = peer.WaitRequest(kHang);
    ASSERT_TRUE(request);
    EXPECT_EQ(peer.RequestType(), 1);
    EXPECT_EQ(request->rfind("cldusr\ndevinfo:admin%pw@mac@ip@dns\n127.0.0.1\n", 0), 0u) << *request;
    EXPECT_EQ(request->back(), '\n');

    // The registration: from the returned socket, carrying its port and the whole first answer.
    const auto registrations = peer.Registrations();
    ASSERT_GE(registrations.size(), 1u);
    const std::string expected = std::to_string(PortOf(udp)) + "\nprobe-77\nwelcome\n";
    EXPECT_EQ(std::string(registrations[0].datagram.begin(), registrations[0].datagram.end()),
              std::string("\x5a", 1) + static_cast<char>(expected.size() + 1) + WithNul(expected));
    EXPECT_EQ(ntohs(registrations[0].from.sin_port), PortOf(udp));
    EXPECT_TRUE(peer.WaitFinished(kHang)); // we closed the TLS connection
    closesocket(udp);
}

TEST(RelayHandshake, RefusedAndHostileAnswersFail)
{
    const std::string peerText = PeerText("203.0.113.5", 40001, "192.168.1.20", 40000);
    Bytes badMark = Message(1, "probe\nok\n");
    badMark[0] = 0x11;
    Bytes badType = Message(1, "probe\nok\n");
    badType[2] = 70;
    Bytes longLength = Message(1, "probe\nok\n");
    longLength[1] = 64;
    Bytes cut = Message(1, "probe\nok\n");
    cut.resize(cut.size() - 2);
    struct Case {
        const char *name;
        RendezvousScript script;
    } cases[] = {
        {"refusal", {.firstAnswer = "ER\nno such session\n", .second = SecondAnswer(peerText)}},
        {"no line feed", {.firstAnswer = "probe", .second = SecondAnswer(peerText)}},
        {"first of wrong type", {.firstRaw = Message(2, "probe\nok\n")}},
        {"bad header byte", {.firstRaw = badMark}},
        {"type 70", {.firstRaw = badType}},
        {"payload past the buffer", {.firstRaw = longLength}},
        {"short payload", {.firstRaw = cut}},
        {"second of wrong type", {.second = SecondAnswer(peerText, 1)}},
        {"second with three lines", {.second = SecondAnswer("203.0.113.5\n40001\n192.168.1.20\n")}},
        {"second with a bad address", {.second = SecondAnswer("203.0.113.500\n40001\n192.168.1.20\n40000\n")}},
        // Our close_notify then meets a reset connection: no SIGPIPE may end the program.
        {"reset after the request", {.resetAfterRequest = true}},
    };
    for (auto &c : cases) {
        auto credential = Authority().Issue("127.0.0.1");
        RendezvousPeer peer("127.0.0.1", 0, credential, c.script);
        UseService(peer.Port());
        RelayPeerAddresses peers{};
        char probe[RELAY_PROBE_MAX + 1] = {};
        const auto start = Clock::now();
        EXPECT_EQ(RelayHandshake("127.0.0.1", "s", "devinfo:", kLongWait, &peers, probe), INVALID_SOCKET) << c.name;
        // Refused at once, not by the time-out: that would take kLongWait.
        EXPECT_LT(Clock::now() - start, kHang) << c.name;
    }
}

TEST(RelayHandshake, CertificateThatDoesNotProveTheHostIsRefused)
{
    struct Case {
        const char *name;
        corvex::relaytest::Credential credential;
        int maxVersion;
    } cases[] = {
        {"other host", Authority().Issue("127.0.0.2"), 0},
        {"name instead of address", Authority().Issue("rendezvous.example"), 0},
        {"unknown authority", corvex::relaytest::SelfSigned("127.0.0.1"), 0},
        {"old TLS", Authority().Issue("127.0.0.1"), TLS1_1_VERSION},
    };
    for (auto &c : cases) {
        RendezvousScript script;
        script.second = SecondAnswer(PeerText("203.0.113.5", 40001, "0.0.0.0", 0));
        script.maxTlsVersion = c.maxVersion;
        RendezvousPeer peer("127.0.0.1", 0, c.credential, script);
        UseService(peer.Port());
        RelayPeerAddresses peers{};
        char probe[RELAY_PROBE_MAX + 1] = {};
        EXPECT_EQ(RelayHandshake("127.0.0.1", "s", "devinfo:secret", kLongWait, &peers, probe), INVALID_SOCKET)
            << c.name;
        // Nothing, the device text least of all, went to the impostor: it is
        // done with the connection, and it keeps what it read before that.
        EXPECT_TRUE(peer.WaitFinished(kHang)) << c.name;
        EXPECT_FALSE(peer.WaitRequest(0ms)) << c.name;
    }
}

TEST(RelayHandshake, RegistrationComesInGrowingBursts)
{
    auto credential = Authority().Issue("127.0.0.1");
    RendezvousScript script;
    script.answerAfter = 6; // 1 + 2 + 3
    script.second = SecondAnswer(PeerText("203.0.113.5", 40001, "0.0.0.0", 0));
    RendezvousPeer peer("127.0.0.1", 0, credential, script);
    UseService(peer.Port());
    RelayPeerAddresses peers{};
    char probe[RELAY_PROBE_MAX + 1] = {};
    SOCKET udp = RelayHandshake("127.0.0.1", "s", "devinfo:", kLongWait, &peers, probe);
    ASSERT_NE(udp, INVALID_SOCKET);
    closesocket(udp);
    // Bursts of 1, 2 and 3, and none after the answer. A burst's datagrams
    // leave one right after the other, and a wait of 500 ms at least comes
    // between two bursts (the kernel's arrival times, so the service's own
    // scheduling does not count).
    const auto fenced = peer.RegistrationsBeforeFence();
    ASSERT_TRUE(fenced) << "the fence never reached the service";
    const std::vector<corvex::relaytest::Registration> &r = *fenced;
    ASSERT_EQ(r.size(), 6u);
    std::vector<int> bursts = {1};
    for (size_t i = 1; i < r.size(); ++i) {
        if (r[i].at - r[i - 1].at >= 450ms)
            bursts.push_back(1);
        else
            ++bursts.back();
    }
    EXPECT_EQ(bursts, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(r[5].at - r[0].at, 1000ms);
}

TEST(RelayHandshake, UnansweredRegistrationGivesUpAfterTwiceTheWait)
{
    auto credential = Authority().Issue("127.0.0.1");
    RendezvousScript script;
    script.answerAfter = 0;
    RendezvousPeer peer("127.0.0.1", 0, credential, script);
    UseService(peer.Port());
    RelayPeerAddresses peers{};
    char probe[RELAY_PROBE_MAX + 1] = {};
    const auto start = Clock::now();
    EXPECT_EQ(RelayHandshake("127.0.0.1", "s", "devinfo:", 2, &peers, probe), INVALID_SOCKET);
    // Four silent waits of 500 ms, bursts of 1 to 4.
    EXPECT_GE(Clock::now() - start, 2s);
    const auto fenced = peer.RegistrationsBeforeFence();
    ASSERT_TRUE(fenced) << "the fence never reached the service";
    EXPECT_EQ(fenced->size(), 10u);
}

TEST(RelayHandshake, SilentServiceGivesUpAfterTheWait)
{
    auto credential = Authority().Issue("127.0.0.1");
    RendezvousScript script;
    script.silent = true;
    RendezvousPeer peer("127.0.0.1", 0, credential, script);
    UseService(peer.Port());
    corvex::Settings s = corvex::Settings::Get();
    s.Set(corvex::keys::kRelayDefaultWait, std::to_string(kLongWait));
    corvex::Settings::Install(s);
    RelayPeerAddresses peers{};
    char probe[RELAY_PROBE_MAX + 1] = {};
    const auto start = Clock::now();
    EXPECT_EQ(RelayHandshake("127.0.0.1", "s", "devinfo:", 2, &peers, probe), INVALID_SOCKET);
    // A lower bound, which a slow machine only lengthens; and the wait given,
    // not the default one, which is kLongWait here.
    EXPECT_GE(Clock::now() - start, 2s);
    EXPECT_LT(Clock::now() - start, 2s + kHang);
    EXPECT_TRUE(peer.WaitRequest(kHang));
}

TEST(RelayHandshake, ClosingTheSessionStopsAWaitingConnect)
{
    auto credential = Authority().Issue("127.0.0.1");
    RendezvousScript script;
    script.silent = true;
    RendezvousPeer peer("127.0.0.1", 0, credential, script);
    UseService(peer.Port());
    const int slot = RelayOpenSession("127.0.0.1", "s");
    ASSERT_GE(slot, 0);
    auto connect = std::async(std::launch::async, [slot] { return RelayConnect(slot, "devinfo:", kLongWait); });
    ASSERT_TRUE(peer.WaitRequest(kHang));
    const auto closed = Clock::now();
    RelayCloseSession(slot);
    ASSERT_EQ(connect.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(connect.get(), -1);
    // The service stays silent for kLongWait: an end this soon is the close's.
    EXPECT_LT(Clock::now() - closed, kHang);
    RelayFreeSession(slot);
}

TEST(RelaySessions, SixteenSlotsWithTextsCut)
{
    ASSERT_EQ(RelayInit(), 0);
    std::vector<int> slots;
    for (int i = 0;; ++i) {
        const int slot = RelayOpenSession(std::string(100, 'h').c_str(), "name");
        if (slot < 0) break;
        slots.push_back(slot);
        ASSERT_LT(i, RELAY_SESSION_COUNT);
    }
    EXPECT_EQ(slots.size(), static_cast<size_t>(RELAY_SESSION_COUNT));
    RelayFreeSession(slots[3]);
    EXPECT_EQ(RelayOpenSession("h", "n"), slots[3]);
    for (int slot : slots) RelayFreeSession(slot);
    EXPECT_EQ(RelayConnect(slots[0], "devinfo:", 1), -1); // a free slot connects nowhere
    EXPECT_EQ(RelayConnect(-1, "devinfo:", 1), -1);
    EXPECT_EQ(RelayConnect(RELAY_SESSION_COUNT, "devinfo:", 1), -1);
    RelayCloseSession(99);
    RelayFreeSession(-5);
}

TEST(RelayCameraSocket, DeviceTextThatDoesNotFitConnectsNowhere)
{
    // A service that would keep a connection waiting for kLongWait.
    RendezvousScript script;
    script.silent = true;
    RendezvousPeer peer("127.0.0.1", 0, Authority().Issue("127.0.0.1"), script);
    UseService(peer.Port());
    CQVCamSock sock;
    sock.SetUserName(std::wstring(64, L'u').c_str());
    sock.SetPassword(std::wstring(256, L'p').c_str());
    sock.SetCloudFlag(1);
    sock.SetCloudSession(L"cldusr", L"127.0.0.1");
    sock.SetCloudInfo(L"00:11:22:33:44:55", L"192.168.1.20", std::wstring(255, L'd').c_str(), kLongWait);
    const auto start = Clock::now();
    EXPECT_EQ(sock.ConnectRelay(), INVALID_SOCKET);
    // Refused before any connection: one would have met the silent service.
    EXPECT_LT(Clock::now() - start, kHang);
    char reply[256] = {};
    EXPECT_EQ(sock.SendDeviceControl(L"ptz", reply), 0);
}

// --- the forwarder ----------------------------------------------------------------------

// A connected UDT pair on loopback.
struct UdtPair {
    UDTSOCKET server = UDT::INVALID_SOCK, viewer = UDT::INVALID_SOCK;
    UdtPair()
    {
        UDT::startup();
        UDTSOCKET listener = UDT::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Addr("127.0.0.1", 0);
        EXPECT_EQ(UDT::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        int len = sizeof a;
        UDT::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
        UDT::listen(listener, 1);
        viewer = UDT::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(UDT::connect(viewer, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        server = UDT::accept(listener, nullptr, nullptr);
        UDT::close(listener);
        const int timeout = static_cast<int>(kHang.count());
        UDT::setsockopt(server, 0, UDT_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~UdtPair()
    {
        UDT::close(server);
        UDT::cleanup();
    }
    std::string ServerRead(size_t size)
    {
        std::string got;
        std::vector<char> buffer(65536);
        while (got.size() < size) {
            const int n = UDT::recv(server, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (n <= 0) break;
            got.append(buffer.data(), static_cast<size_t>(n));
        }
        return got;
    }
};

SOCKET ConnectLocalPort(int port, SOCKET s = INVALID_SOCKET)
{
    if (s == INVALID_SOCKET) s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Addr("127.0.0.1", static_cast<std::uint16_t>(port));
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)), 0);
    timeval tv{static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(kHang).count()), 0};
    ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

std::string TcpRead(SOCKET s, size_t size)
{
    std::string got;
    std::vector<char> buffer(65536);
    while (got.size() < size) {
        const int n = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n <= 0) break;
        got.append(buffer.data(), static_cast<size_t>(n));
    }
    return got;
}

std::string Pattern(size_t size, int seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 7 + i / 997) & 0xff);
    return s;
}

TEST(RelayForwarder, MovesDataBothWaysAndEndsOnTheClosingFlag)
{
    ASSERT_EQ(RelayInit(), 0);
    const int slot = RelayOpenSession("127.0.0.1", "forward");
    ASSERT_GE(slot, 0);
    UdtPair pair;
    UDT::startup(); // the forwarder's own reference, which it drops at its end
    const int port = RelayStartForwarder(pair.viewer, slot);
    ASSERT_GE(port, RELAY_FORWARD_FIRST_PORT);
    SOCKET tcp = ConnectLocalPort(port);

    const std::string up = Pattern(300000, 1), down = Pattern(500000, 2);
    auto reader = std::async(std::launch::async, [&] { return pair.ServerRead(up.size()); });
    for (size_t sent = 0; sent < up.size();) {
        const int n = send(tcp, up.data() + sent, static_cast<int>(std::min<size_t>(65536, up.size() - sent)), 0);
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
    EXPECT_TRUE(reader.get() == up);
    auto writer = std::async(std::launch::async, [&] {
        for (size_t sent = 0; sent < down.size();) {
            const int n = UDT::send(pair.server, down.data() + sent, static_cast<int>(down.size() - sent), 0);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    });
    EXPECT_TRUE(TcpRead(tcp, down.size()) == down);
    EXPECT_TRUE(writer.get());

    // The closing flag ends the forwarder: the camera socket's side sees the end.
    RelayCloseSession(slot);
    char byte;
    EXPECT_EQ(recv(tcp, &byte, 1, 0), 0);
    closesocket(tcp);
    RelayFreeSession(slot);
    EXPECT_TRUE(RelayWaitForwarders(static_cast<int>(kHang.count())));
}

TEST(RelayForwarder, TakesOnlyTheAnnouncedLocalClient)
{
    ASSERT_EQ(RelayInit(), 0);
    const int slot = RelayOpenSession("127.0.0.1", "forward");
    ASSERT_GE(slot, 0);
    // The camera socket binds first and announces its port.
    SOCKET own = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Addr("127.0.0.1", 0);
    ASSERT_EQ(bind(own, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)), 0);
    ASSERT_EQ(RelayExpectClient(slot, PortOf(own)), 0);

    UdtPair pair;
    UDT::startup();
    const int port = RelayStartForwarder(pair.viewer, slot);
    ASSERT_GT(port, 0);
    SOCKET stranger = ConnectLocalPort(port);
    char byte;
    EXPECT_EQ(recv(stranger, &byte, 1, 0), 0); // turned away
    closesocket(stranger);

    own = ConnectLocalPort(port, own);
    UDT::send(pair.server, "frame", 5, 0);
    EXPECT_EQ(TcpRead(own, 5), "frame");
    // One client only: the listener is gone.
    SOCKET late = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = Addr("127.0.0.1", static_cast<std::uint16_t>(port));
    EXPECT_NE(connect(late, reinterpret_cast<sockaddr *>(&to), static_cast<int>(sizeof to)), 0);
    closesocket(late);
    RelayFreeSession(slot);
    EXPECT_EQ(recv(own, &byte, 1, 0), 0);
    closesocket(own);
    EXPECT_TRUE(RelayWaitForwarders(static_cast<int>(kHang.count())));
}

TEST(RelayForwarder, PumpEndsWhenNothingMoves)
{
    UdtPair pair;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Addr("127.0.0.1", 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), static_cast<int>(sizeof a)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    SOCKET client = ConnectLocalPort(PortOf(listener));
    SOCKET served = accept(listener, nullptr, nullptr);
    const auto start = Clock::now();
    RelayPump(served, pair.viewer, -1, 1);
    // A lower bound, which a slow machine only lengthens; and the limit
    // given, not the pump's own 30 s. The pump ends on the clock (the time
    // since the last byte moved), and load changes how many of its short
    // waits fit into that time, so no count of them bounds it from above:
    // only the pump's own, longer limit is beyond what load can reach.
    EXPECT_GE(Clock::now() - start, 1s);
    EXPECT_LT(Clock::now() - start, 30s);
    // A peer that closes ends it at once, not at the idle limit.
    closesocket(client);
    const auto again = Clock::now();
    RelayPump(served, pair.viewer, -1, kLongWait);
    EXPECT_LT(Clock::now() - again, kHang);
    closesocket(served);
    closesocket(listener);
    UDT::close(pair.viewer);
}

TEST(RelayForwarder, ListenLocalTakesTheNextFreePort)
{
    int first = 0, second = 0;
    SOCKET a = ListenLocal(&first);
    SOCKET b = ListenLocal(&second);
    ASSERT_NE(a, INVALID_SOCKET);
    ASSERT_NE(b, INVALID_SOCKET);
    EXPECT_GE(first, RELAY_FORWARD_FIRST_PORT);
    EXPECT_GT(second, first);
    closesocket(a);
    closesocket(b);
}

} // namespace
