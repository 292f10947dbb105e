// The simulated camera's stream on loopback: a standard Digest server (curl
// logs in), its challenge, and pictures that decode to what they promise.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/camera/stream_jpeg.h"
#include "tests/camera/stream_server.h"

// environ is handed to posix_spawnp, so spawned programs keep this test's environment and PATH.
extern char **environ;

namespace corvex::simcam {
namespace {

// Sends one raw request to the loopback port and reads until the server closes the connection. A
// failed connect returns an empty string.
std::string Fetch(std::uint16_t port, const std::string &request)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return {};
    }
    // MSG_NOSIGNAL makes a send on a closed socket return an error instead of raising SIGPIPE.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return out;
}

// Runs a program found through PATH, with stdout sent to /dev/null, and waits for it. Returns the
// exit status, or -1 when the spawn fails or the child ends by a signal.
int Spawn(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Shared settings: port 0, with tests reading the port in use from Port() after Start, and kelpo
// as both user and password.
StreamConfig Config()
{
    StreamConfig c;
    c.port = 0;
    c.user = "kelpo";
    c.password = "kelpo";
    return c;
}

TEST(SimcamStream, ChallengeOfTheFirstRequest)
{
    StreamConfig c = Config();
    c.scenario.challengeLine = 4;
    StreamServer server(c);
    ASSERT_TRUE(server.Start(nullptr));
    std::string answer = Fetch(server.Port(), "GET /stream/getvideo HTTP/1.1\r\nHost: x:8080\r\n\r\n");
    ASSERT_EQ(answer.rfind("HTTP/1.1 401 ", 0), 0u) << answer;
    // Status line, two more lines, then the challenge on the fourth line.
    std::size_t pos = 0;
    // Each pass moves past one CRLF, so after three passes pos is the first byte of the fourth
    // line.
    for (int i = 0; i < 3; ++i)
        pos = answer.find("\r\n", pos) + 2;
    const std::string challenge = "WWW-Authenticate: Digest realm=\"IPCamera Login\"";
    EXPECT_EQ(answer.compare(pos, challenge.size(), challenge), 0) << answer;
    EXPECT_NE(answer.find("qop=\"auth\""), std::string::npos);
    EXPECT_NE(answer.find("nonce=\""), std::string::npos);
    EXPECT_NE(answer.find("opaque=\""), std::string::npos);
    EXPECT_NE(answer.find("Connection: close\r\n\r\n"), std::string::npos);
    // A path other than /stream/getvideo gets 404.
    EXPECT_EQ(Fetch(server.Port(), "GET /other HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404 ", 0), 0u);
}

struct CurlCase {
    const char *what;
    const char *qop;
    const char *algorithm;
};

// curl is a standard Digest client: where it gets pictures, the server is a
// standard Digest server.
TEST(SimcamStream, CurlDigestLogin)
{
    // Spawn returns nonzero both when curl is missing and when it cannot run, so either case
    // skips.
    if (Spawn({"curl", "--version"}) != 0)
        GTEST_SKIP() << "curl is not installed";
    // qop and algorithm are set through the same keys a scenario uses; the cases cover auth,
    // auth-int, and MD5 with auth.
    const CurlCase cases[] = {{"auth", "auth", "none"}, {"auth-int", "auth-int", "none"}, {"md5", "auth", "MD5"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        StreamConfig c = Config();
        ASSERT_TRUE(SetStreamKey(c.scenario, "stream_qop", k.qop, nullptr));
        ASSERT_TRUE(SetStreamKey(c.scenario, "stream_algorithm", k.algorithm, nullptr));
        // Two frames at fps 0 give curl a finite body to save.
        c.scenario.frames = 2;
        c.scenario.fps = 0;
        std::vector<std::string> events;
        // The callback keeps only events that carry an auth field, stored as name:value for the
        // checks after Stop.
        StreamServer server(c, [&](const std::string &e, const auto &fields) {
            for (const auto &f : fields)
                if (f.first == "auth")
                    events.push_back(e + ":" + f.second);
        });
        ASSERT_TRUE(server.Start(nullptr));
        // mkstemp creates a unique file for curl's -o. The descriptor is closed at once because
        // curl opens the path itself.
        char path[] = "/tmp/corvex-curl-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/stream/getvideo";
        // --max-time only ends a hang: the two frames come as soon as curl
        // has logged in.
        EXPECT_EQ(0, Spawn({"curl", "-s", "--max-time", "60", "--digest", "-u", "kelpo:" + StreamServer::Secret("kelpo"),
                          "-o", path, url}));
        std::ifstream in(path, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path);
        EXPECT_EQ(body.rfind("--myboundary\r\n", 0), 0u);
        // \xff\xd8 is the JPEG start-of-image marker, expected right after a part's blank header
        // line.
        EXPECT_NE(body.find("\r\n\r\n\xff\xd8"), std::string::npos);
        // The plain password is not the secret: refused, by the server's
        // answer (-f: status 22), not by curl's time-out, which only ends a
        // hang.
        EXPECT_EQ(22, Spawn({"curl", "-s", "-f", "--max-time", "60", "--digest", "-u", "kelpo:kelpo", "-o", "/dev/null",
                           url}));
        server.Stop();
        // events[1] comes from the good login and events[3] from the refused one, matching the
        // order of the two curl runs.
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(events[1], "stream-request:ok");
        EXPECT_EQ(events[3], "stream-request:response");
    }
}

TEST(SimcamStream, PicturesDecodeWithTheirColoursAndSize)
{
    for (bool progressive : {false, true}) {
        TestPicture p;
        p.width = 640;
        p.height = 480;
        p.progressive = progressive;
        std::vector<std::uint8_t> jpeg = MakeTestJpeg(p, 123);
        ASSERT_FALSE(jpeg.empty());
        tjhandle tj = tjInitDecompress();
        int w = 0, h = 0, sub = 0, cs = 0;
        ASSERT_EQ(0, tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        // A pitch of 0 in tjDecompress2 means rows are packed at w*3 bytes, which matches this
        // buffer and px's indexing.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        ASSERT_EQ(0, tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), w, 0, h, TJPF_RGB, 0));
        tjDestroy(tj);
        auto px = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; };
        // A tolerance of 12 absorbs JPEG loss: the top-left is red-heavy and the bottom-left is
        // blue-heavy.
        EXPECT_NEAR(px(10, 10)[0], 200, 12);
        EXPECT_NEAR(px(10, 10)[2], 30, 12);
        EXPECT_NEAR(px(10, 470)[0], 30, 12);
        EXPECT_NEAR(px(10, 470)[2], 200, 12);
        // The counter's box is black around white digits in the middle.
        int white = 0;
        // On row 240, x from 280 to 359, at least one pixel must have green above 200 to count as
        // part of a white digit.
        for (int x = 280; x < 360; ++x)
            white += px(x, 240)[1] > 200;
        EXPECT_GT(white, 0);
        // Baseline pictures carry the 0xFFC0 marker, progressive ones 0xFFC2.
        std::string s(jpeg.begin(), jpeg.end());
        EXPECT_EQ(s.find("\xff\xc0") != std::string::npos, !progressive);
        EXPECT_EQ(s.find("\xff\xc2") != std::string::npos, progressive);
    }
}

TEST(SimcamStream, ScenarioKeys)
{
    StreamScenario s;
    std::string error;
    // stream_size takes a comma list of WxH pairs, stored with the width first.
    EXPECT_TRUE(SetStreamKey(s, "stream_size", "320x240,640x480", &error));
    ASSERT_EQ(s.sizes.size(), 2u);
    EXPECT_EQ(s.sizes[1].first, 640);
    // Each refused value makes SetStreamKey return false: an incomplete size, an upper-case qop, a
    // negative fps and an unknown key.
    EXPECT_FALSE(SetStreamKey(s, "stream_size", "320x", &error));
    EXPECT_FALSE(SetStreamKey(s, "stream_qop", "AUTH", &error));
    EXPECT_FALSE(SetStreamKey(s, "stream_fps", "-1", &error));
    EXPECT_FALSE(SetStreamKey(s, "stream_nonsense", "1", &error));
    for (const char *key : StreamKeys())
        EXPECT_EQ(std::string(key).rfind("stream_", 0), 0u);
}

} // namespace
} // namespace corvex::simcam
