// The KESL client and the socket layer against the simulated camera, each
// case in a private network of its own (computer 198.18.0.1, camera side
// 198.18.0.2).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "mac/protocols/QVIpcameraKeslDelegate.h"
#include "mac/protocols/QVKesl.h"
#include "mac/protocols/ZovCommonLib.h"
#include "tests/camera/simcam_fixture.h"

namespace {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using Clock = std::chrono::steady_clock;

constexpr char kCam[] = "198.18.0.10";
// A wait for an answer the camera sends at once: long enough that only a
// hang reaches it; it ends when the answer comes.
constexpr std::int64_t kReplyWaitMs = 30000;

std::shared_ptr<QVKesl> Client()
{
    auto kesl = QVKesl::keslWithDelegate(std::make_shared<QVIpcameraKeslDelegate>());
    EXPECT_EQ(kesl->status(), QVKeslStatusSuccess);
    return kesl;
}

std::string Camera(const std::string &replies = "", const std::string &extra = "")
{
    return "camera a\naddress " + std::string(kCam) + "\nname Porch\nmac 02:c0:00:00:00:0a\nweb_port 8080\n" +
           extra + replies;
}

// The camera's log entry of the request of this kind.
LogEntry Request(const SimCamera &cam, const std::string &kind)
{
    auto e = cam.WaitForLog([&](const LogEntry &l) { return l.dir == "in" && l.kind == kind; });
    EXPECT_TRUE(e) << "the camera saw no " << kind;
    return e.value_or(LogEntry{});
}

void Send(QVKesl &kesl, const NSString &ip, std::string_view payload, int type, int subType)
{
    kesl.encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(ip, payload.data(), payload.size(), type,
                                                                         subType);
}

// This process's UDP socket bound to `port` (network order), or -1: the
// client's one socket, for a look at what waits in it that reads nothing.
int UdpSocketOn(in_port_t port)
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        int type = 0;
        socklen_t typeLength = sizeof type;
        sockaddr_in address{};
        socklen_t addressLength = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&address), &addressLength) == 0 &&
            address.sin_family == AF_INET && address.sin_port == port)
            return fd;
    }
    return -1;
}

const std::uint8_t *Raw(const QVKeslDeviceInfoRef &info)
{
    return info && info->getRawData() ? info->getRawData()->cInfoData() : nullptr;
}

TEST(QVKeslRig, SearchBroadcastAndReply)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    kesl->sendSearchRequest();
    EXPECT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_EQ(kesl->txRxLength(), 60);
    LogEntry in = Request(cam, "search");
    EXPECT_EQ(in.length, 60u);
    EXPECT_EQ(in.pktId, 7);
    EXPECT_EQ(in.pktLength, 32);
    EXPECT_EQ(in.verdict, "ok"); // header, padding and digest as the camera checks them
    EXPECT_EQ(in.dst, "255.255.255.255");
    EXPECT_EQ(in.srcPort, ntohs(kesl->client().sin_port)); // the client's one port
    EXPECT_EQ(in.Text(), "Velmora KX310 Search Packet");

    auto info = kesl->getSearchResponceWithTimeout(kReplyWaitMs);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_TRUE(info->deviceName().isEqualToString("Porch"));
    EXPECT_TRUE(info->deviceMac().isEqualToString("02-C0-00-00-00-0A"));
    EXPECT_TRUE(info->deviceIp().isEqualToString(kCam));
    EXPECT_EQ(info->deviceWebPort(), 8080u);
    EXPECT_STREQ(reinterpret_cast<const char *>(info->getExtInfoWithName("QVIpcKeslInfo_IsWireless")->cInfoData()),
                 "NO");
    // The socket stays bound to the same port for the next request.
    const auto port = kesl->client().sin_port;
    kesl->sendSearchRequestTo(kCam);
    EXPECT_EQ(kesl->client().sin_port, port);
    EXPECT_EQ(cam.WaitForLogCount([](const LogEntry &l) { return l.dir == "in" && l.kind == "search"; }, 2)
                  .back()
                  .dst,
              kCam);
}

TEST(QVKeslRig, PaddingAndPktLength)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    struct {
        std::string payload;
        long long pktLength;
        std::size_t length;
    } const cases[] = {{"", 0, 28}, {"12345678", 8, 36}, {std::string("Velmora KX310 Search Packet"), 32, 60}};
    int n = 0;
    for (const auto &c : cases) {
        Send(*kesl, kCam, c.payload, 3, 0x13);
        EXPECT_EQ(kesl->status(), QVKeslStatusSuccess);
        auto entries = cam.WaitForLogCount([](const LogEntry &l) { return l.dir == "in" && l.kind == "wifi_scan"; },
                                           static_cast<std::size_t>(++n));
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(entries.back().pktLength, c.pktLength);
        EXPECT_EQ(entries.back().length, c.length);
        EXPECT_EQ(entries.back().pktId, 7);
        EXPECT_EQ(entries.back().verdict, "ok");
        EXPECT_EQ(entries.back().payload.substr(0, c.payload.size()), c.payload);
    }
    // A nil address broadcasts.
    Send(*kesl, NSString(), "x", 3, 0x1b);
    EXPECT_EQ(Request(cam, "internet").dst, "255.255.255.255");
}

// The datagrams as they leave the client, caught on the loopback of the
// case's own network: their digests, worked out apart from this code (python3
// hashlib, openssl) over the plain datagram with a zero digest field.
TEST(QVKeslRig, DigestsOfSentRequests)
{
    const int catcher = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(catcher, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(1068);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(catcher, reinterpret_cast<sockaddr *>(&at), sizeof at), 0) << std::strerror(errno);
    auto kesl = Client();
    struct {
        const char *what;
        std::function<void()> send;
        std::size_t length;
        std::array<std::uint8_t, 16> digest;
    } const cases[] = {
        {"search", [&] { kesl->sendSearchRequestTo("127.0.0.1"); }, 60,
         {0x36, 0xc7, 0x14, 0xd9, 0xbb, 0x20, 0x5d, 0xe9, 0x0d, 0x5f, 0x22, 0x1e, 0xcf, 0x83, 0x4b, 0x4c}},
        {"internet status, 4 zero bytes", [&] { Send(*kesl, "127.0.0.1", std::string_view("\0\0\0\0", 4), 3, 0x1b); },
         36, {0x6a, 0xd5, 0x0b, 0x14, 0x64, 0x57, 0x64, 0xfd, 0x10, 0xf9, 0xe6, 0xa8, 0x91, 0x10, 0xf8, 0xec}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.send();
        ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
        std::uint8_t datagram[2048];
        timeval wait{30, 0}; // only a hang reaches it
        sockaddr_in from{};
        ASSERT_EQ(simpleSocketReceiveFrom_udp(catcher, nullptr, &from, datagram, sizeof datagram, &wait),
                  static_cast<long>(c.length));
        EXPECT_EQ(0, std::memcmp(datagram + 12, c.digest.data(), 16));
    }
    close(catcher);
}

TEST(QVKeslRig, LoginRepliesAndTheirRecords)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    const std::string good = "kelpo\rkelpo";
    Send(*kesl, kCam, good, 3, 0x11);
    auto info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    auto login = info->getExtInfoWithName("LoginReply");
    ASSERT_TRUE(login);
    std::uint32_t v[2];
    std::memcpy(v, login->cInfoData(), sizeof v);
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 0u);
    // The copy holds the datagram and ten zero bytes.
    auto raw = info->getRawData();
    EXPECT_EQ(raw->cInfoDataLen(), static_cast<std::uint64_t>(kesl->txRxLength()) + 10);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(raw->cInfoData()[kesl->txRxLength() + i], 0);

    Send(*kesl, kCam, "kelpo\rwrong", 3, 0x11);
    info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    std::memcpy(v, info->getExtInfoWithName("LoginReply")->cInfoData(), sizeof v);
    EXPECT_EQ(v[0], 1u);
    EXPECT_EQ(v[1], 1u);
    EXPECT_EQ(Raw(info)[3], 1); // ReplyInfo as received
}

TEST(QVKeslRig, ReplyFromAnotherAddress)
{
    SimCamera cam(Camera("reply login from=198.18.0.99\n"));
    auto kesl = Client();
    Send(*kesl, kCam, "kelpo\rkelpo", 3, 0x11);
    auto info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
    EXPECT_EQ(kesl->status(), QVKeslStatusIPNotMatch);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->deviceIp().isEqualToString("198.18.0.99"));
    EXPECT_FALSE(info->getExtInfoWithName("LoginReply")); // not parsed
}

TEST(QVKeslRig, AddressIsComparedAsText)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    Send(*kesl, kCam, "kelpo\rkelpo", 3, 0x11);
    auto info = kesl->getResponceAndDecryptFromIpTimeout("198.18.000.010", kReplyWaitMs);
    EXPECT_EQ(kesl->status(), QVKeslStatusIPNotMatch);
    ASSERT_TRUE(info);
}

TEST(QVKeslRig, EmptyAndShortReplies)
{
    // Wi-Fi set answers without text: the 28-byte header alone.
    SimCamera cam(Camera("reply wifi_check fault=short\n"));
    auto kesl = Client();
    Send(*kesl, kCam, "Home\rsecret", 3, 0x14);
    auto info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_EQ(kesl->txRxLength(), 28);
    EXPECT_EQ(info->getRawData()->cInfoDataLen(), 38u);

    // A 20-byte reply is no answer: nothing to read a result from.
    Send(*kesl, kCam, std::string(8, '\0'), 3, 0x1c);
    info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
    EXPECT_EQ(kesl->status(), QVKeslStatusNoResponce);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(kesl->txRxLength(), 20);
}

TEST(QVKeslRig, LongReplyWithoutNulEndsAtThePayload)
{
    SimCamera cam(Camera("reply wifi_scan fault=nonul\n"));
    auto kesl = Client();
    Send(*kesl, kCam, std::string(1, '\0'), 3, 0x13);
    auto info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    ASSERT_EQ(kesl->txRxLength(), 28 + 1024);
    std::string text(reinterpret_cast<const char *>(Raw(info)) + 28);
    EXPECT_EQ(text.size(), 1024u); // the zero bytes behind the datagram end it
    EXPECT_EQ(text.back(), '#');
}

TEST(QVKeslRig, SearchRejections)
{
    struct {
        const char *reply;
        QVKeslStatus status;
    } const cases[] = {
        {"reply search pktid=0\n", QVKeslStatusDataFormatError},
        {"reply search info=1\n", QVKeslStatusDataFormatError},
        {"reply search text=\\0\\0\\0\\0Cam\n", QVKeslStatusDataFormatError},
        {"reply search fault=overlength\n", QVKeslStatusDataFormatError}, // PktLength beyond the payload
        {"reply search fault=short\n", QVKeslStatusMD5Error},
        {"reply search text=\n", QVKeslStatusMD5Error}, // no payload: PktLength 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        SimCamera cam(Camera(c.reply));
        auto kesl = Client();
        kesl->sendSearchRequest();
        auto info = kesl->getSearchResponceWithTimeout(kReplyWaitMs);
        EXPECT_EQ(kesl->status(), c.status);
        ASSERT_TRUE(info); // the record comes back, unparsed
        EXPECT_TRUE(info->deviceName().isEqualToString("All"));
    }
}

// A delegate that parses nothing.
class MuteDelegate : public QVKeslProtocol {};

// A device text of 42 bytes (5 * 8 + 2, sent as six blocks with its NUL),
// announced as 42: the port at its end comes whole.
TEST(QVKeslRig, SearchReplyWhosePktLengthEndsInsideABlock)
{
    SimCamera cam(Camera("reply search text=\"Cam\\r02:11:22:33:44:55\\r198.18.0.10\\r1\\r0\\r8080\" pktlength=42\n"));
    auto kesl = Client();
    kesl->sendSearchRequest();
    auto info = kesl->getSearchResponceWithTimeout(kReplyWaitMs);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_TRUE(info->deviceName().isEqualToString("Cam"));
    EXPECT_EQ(info->deviceWebPort(), 8080u);
}

TEST(QVKeslRig, SearchWithoutAParser)
{
    SimCamera cam(Camera());
    auto kesl = QVKesl::keslWithDelegate(std::make_shared<MuteDelegate>());
    kesl->sendSearchRequest();
    auto info = kesl->getSearchResponceWithTimeout(kReplyWaitMs);
    EXPECT_EQ(kesl->status(), QVKeslStatusDelegateNotSet);
    ASSERT_TRUE(info);
    EXPECT_STREQ(kesl->keslStatusString().UTF8String().c_str(), "Delegate not set");
}

TEST(QVKeslRig, WaitsAndQueuedReplies)
{
    // The first login is answered only 30 s on, long after a passing case has
    // ended: until then nothing is queued. Every later one after 0.7 s.
    SimCamera cam(Camera("reply login delay=30000\nreply login delay=700\n"));
    auto kesl = Client();
    Send(*kesl, kCam, "kelpo\rkelpo", 3, 0x11);
    const auto port = kesl->client().sin_port;
    const int clientSocket = UdpSocketOn(port);
    ASSERT_GE(clientSocket, 0) << "the client's socket";
    // Nothing queued: a time-out of 0 looks once. A look that blocked instead
    // would end only with the first answer, 30 s after the request; the bound
    // tells the two apart, and only a stall of 20 s could break it. A short
    // wait in place of the look the clock cannot tell from a stall, and this
    // client keeps no record of the time-out it hands the system (as the
    // Windows layer does of select's): no tighter bound holds under load.
    auto t0 = Clock::now();
    EXPECT_EQ(kesl->getResponceWithTimeout(0), nullptr);
    EXPECT_EQ(kesl->status(), QVKeslStatusNoResponce);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(20));

    // An answer that comes after a time-out stays queued on the one socket.
    // The camera is held while the client waits 100 ms, so that no answer
    // can come within them, however loaded the machine.
    cam.Pause();
    Send(*kesl, kCam, "kelpo\rkelpo", 3, 0x11);
    t0 = Clock::now();
    EXPECT_EQ(kesl->getResponceAndDecryptFromIpTimeout(kCam, 100), nullptr);
    // The 100 ms were waited (a lower bound: load only adds to it).
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_EQ(kesl->status(), QVKeslStatusNoResponce);
    cam.Resume();
    // The answer comes now, while nothing reads, to the socket bound where
    // it was: the kernel says when it waits there (a look that reads
    // nothing; the 30 s only end a hang) ...
    EXPECT_EQ(kesl->client().sin_port, port);
    pollfd waiting{clientSocket, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 30000), 1) << "no answer came to the client's socket";
    ASSERT_EQ(waiting.revents, POLLIN) << "the client's socket is no longer open";
    // ... and the next look, a time-out of 0, takes it: nothing dropped it.
    auto queued = kesl->getResponceWithTimeout(0);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_EQ(Raw(queued)[10], 0x11);
    EXPECT_EQ(Raw(queued)[2], 2);
    EXPECT_FALSE(queued->getExtInfoWithName("LoginReply")); // a plain receive parses nothing
    EXPECT_TRUE(queued->deviceIp().isEqualToString(kCam));

    // A negative time-out waits for the answer to come.
    Send(*kesl, kCam, "kelpo\rkelpo", 3, 0x11);
    auto info = kesl->getResponceWithTimeout(-1);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_EQ(Raw(info)[10], 0x11);
    EXPECT_TRUE(info->deviceIp().isEqualToString(kCam));
    EXPECT_EQ(UdpSocketOn(port), clientSocket);
}

TEST(QVKeslRig, CloudReplies)
{
    SimCamera cam(Camera("reply cloud_register text=ERR\\x201008\nreply cloud_bind info=3\n"));
    auto kesl = Client();
    auto status = [&](const std::string &text) {
        Send(*kesl, kCam, text, 3, 0x15);
        auto info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
        EXPECT_EQ(kesl->status(), QVKeslStatusSuccess);
        auto ext = info ? info->getExtInfoWithName("Merivane") : nullptr;
        std::int32_t v = -1;
        if (ext) std::memcpy(&v, ext->cInfoData(), sizeof v);
        return v;
    };
    EXPECT_EQ(status("REGISTER\nUSERNAME:u\nACCOUNT:a@b.c\nPASSWORD:p\n\n"), 1008);
    EXPECT_EQ(status("BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:Porch\n"), 1);
    // Texts go as UTF-8, every byte.
    const std::string name = "dev_name K\xC3\xBC" "che";
    Send(*kesl, kCam, name, 1, 0x00);
    EXPECT_EQ(Request(cam, "rename").Text(), name);
}

TEST(QVKeslRig, ParameterErrorsAndNoSocket)
{
    SimCamera cam(Camera());
    auto kesl = Client();
    std::vector<char> big(4097, 'x');
    kesl->encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(kCam, big.data(), big.size(), 3, 0x14);
    EXPECT_EQ(kesl->status(), QVKeslStatusParameterError);
    kesl->encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(kCam, nullptr, 4, 3, 0x14);
    EXPECT_EQ(kesl->status(), QVKeslStatusParameterError);
    kesl->sendRequestToWithMessageWithLength(kCam, "abc", 0);
    EXPECT_EQ(kesl->status(), QVKeslStatusParameterError);
    // The largest payload fits its buffer (the camera drops such a request).
    kesl->encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(kCam, big.data(), 4096, 3, 0x14);
    EXPECT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_EQ(kesl->txRxLength(), 4124);
    // Not an address: the send fails.
    kesl->sendRequestToWithMessageWithLength("198.18.0.256", "abc", 3);
    EXPECT_EQ(kesl->status(), QVKeslStatusFailed);
    EXPECT_EQ(kesl->txRxLength(), 0);
    kesl->sendRequestToWithMessageWithLength("", "abc", 3);
    EXPECT_EQ(kesl->status(), QVKeslStatusFailed);
    for (const LogEntry &l : cam.Fence()) EXPECT_FALSE(l.dir == "in" && l.length == 3) << l.kind;

    kesl->quit();
    kesl->sendSearchRequest();
    EXPECT_EQ(kesl->status(), QVKeslStatusInitFailed);
    EXPECT_EQ(kesl->getResponceWithTimeout(0), nullptr);
    EXPECT_EQ(kesl->status(), QVKeslStatusInitFailed);
    EXPECT_STREQ(kesl->keslStatusString().UTF8String().c_str(), "Fail in initialization");
}

TEST(QVKeslRig, DatagramsAboveTheWindowsLimitAreReadWhole)
{
    SimCamera cam(Camera("reply wifi_scan fault=long\n"));
    auto kesl = Client();
    Send(*kesl, kCam, std::string(1, '\0'), 3, 0x13);
    auto info = kesl->getResponceAndDecryptFromIpTimeout(kCam, kReplyWaitMs);
    ASSERT_EQ(kesl->status(), QVKeslStatusSuccess);
    EXPECT_GT(kesl->txRxLength(), 1052);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(Raw(info)) + 28).substr(0, 11), "Corvex-Home");
}

TEST(SocketLayerRig, ConnectToASilentAddressTimesOut)
{
    SimCamera cam(Camera());
    int sock = simpleSocketCreate_tcp();
    ASSERT_GE(sock, 0);
    const timeval wait{1, 0};
    auto t0 = Clock::now();
    errno = 0;
    // Nobody holds this address: the connection is never answered.
    EXPECT_EQ(simpleSocketConnect_internet(sock, "198.18.0.77", 8080, &wait), -1);
    EXPECT_EQ(errno, ETIME);
    EXPECT_GE(Clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(fcntl(sock, F_GETFL) & O_NONBLOCK, 0);
    simpleSocketClose(sock);
}

} // namespace
