// The MJPEG streamer against the simulated camera's stream on TCP 8080, each
// case in a private network of its own.
#include <gtest/gtest.h>

#include <string>

#include "mac/protocols/QVBrovMTKMjpegStreamer.h"
#include "tests/camera/simcam_fixture.h"

namespace {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;

// Every scenario starts with this camera address, so the streamer and the simulated camera meet at
// the same place.
constexpr char kCam[] = "198.18.0.10";
// A wait for bytes the peer sends at once: long enough that only a hang
// reaches it; it ends when they come.
const timeval kWait{30, 0};

// Builds the scenario text: a camera line, its address line, then the case's options, each already
// ending in the newline the caller supplies.
std::string Scenario(const std::string &streamLines = "")
{
    return "camera a\naddress " + std::string(kCam) + "\n" + streamLines;
}

// By default the streamer logs in with the account the simulated camera accepts; Refusals passes a
// wrong password to get an account error.
std::shared_ptr<QVBrovMTKMjpegStreamer> Streamer(const char *user = "kelpo", const char *password = "kelpo")
{
    auto s = QVBrovMTKMjpegStreamer::init();
    EXPECT_TRUE(s);
    s->setIP(kCam);
    s->setUsername(user);
    s->setPassword(password);
    return s;
}

// Checks for the JPEG start marker FF D8 at the front and the end marker FF D9 at the back; fewer
// than 4 bytes cannot hold both.
bool IsJpeg(const NSData &d)
{
    const std::uint8_t *b = d.bytes();
    const auto n = d.length();
    return n >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[n - 2] == 0xFF && b[n - 1] == 0xD9;
}

TEST(QVBrovMTKMjpegStreamerRig, DigestLoginAndPictures)
{
    SimCamera cam(Scenario("stream_fps 0\n"));
    auto s = Streamer();
    ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
    EXPECT_FALSE(s->isAccountError());
    for (int i = 0; i < 20; ++i) {
        NSData picture = s->fetchJpegDataWithTimeout(kWait);
        ASSERT_FALSE(picture.isNil()) << "picture " << i;
        EXPECT_TRUE(IsJpeg(picture));
    }
    // The headers of the last picture's part are kept, and its content type names a JPEG.
    EXPECT_TRUE(objectForKey(s->attributesForLastFrame(), "content-type").isEqualToString("image/jpeg"));
}

TEST(QVBrovMTKMjpegStreamerRig, ChallengeVariants)
{
    // Each scenario changes one camera option; startup and a first picture must succeed under
    // every one.
    const char *variants[] = {"stream_algorithm md5-sess\n", "stream_algorithm MD5\n", "stream_opaque no\n",
                              "stream_challenge_line 4\n", "stream_auth none\n"};
    for (const char *v : variants) {
        SCOPED_TRACE(v);
        SimCamera cam(Scenario(v));
        auto s = Streamer();
        ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
        EXPECT_TRUE(IsJpeg(s->fetchJpegDataWithTimeout(kWait)));
    }
}

TEST(QVBrovMTKMjpegStreamerRig, Refusals)
{
    {
        SimCamera cam(Scenario());
        auto s = Streamer("kelpo", "wrong");
        EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
        // A wrong password fails startup and is reported as an account error.
        EXPECT_TRUE(s->isAccountError());
    }
    {
        SimCamera cam(Scenario("stream_after_login 503\n"));
        auto s = Streamer();
        EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
        // A 503 after login counts as an account error too, not only a rejected password.
        EXPECT_TRUE(s->isAccountError());
    }
    {
        // No qop in the challenge: nothing is computed over a missing value.
        SimCamera cam(Scenario("stream_qop none\n"));
        auto s = Streamer();
        EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
        // A missing qop fails startup without an account error, so callers can tell it apart from
        // bad credentials.
        EXPECT_FALSE(s->isAccountError());
    }
    {
        SimCamera cam(Scenario("stream_listen no\n"));
        auto s = Streamer();
        // With nothing listening, startup fails.
        EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
    }
}

TEST(QVBrovMTKMjpegStreamerRig, StreamFaults)
{
    {
        SimCamera cam(Scenario("stream_content_length no\n"));
        auto s = Streamer();
        ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
        // Without a Content-Length in the part, no picture is returned.
        EXPECT_TRUE(s->fetchJpegDataWithTimeout(kWait).isNil());
    }
    {
        SimCamera cam(Scenario("stream_picture garbage\n"));
        auto s = Streamer();
        ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
        // A part whose body is not a picture also yields nil.
        EXPECT_TRUE(s->fetchJpegDataWithTimeout(kWait).isNil());
    }
    {
        SimCamera cam(Scenario("stream_stall_after 1\n"));
        auto s = Streamer();
        ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
        // The first picture still arrives before the stall.
        EXPECT_TRUE(IsJpeg(s->fetchJpegDataWithTimeout(kWait)));
        // The stalled stream: the fetch ends by its own time-out (kept short,
        // it is what is tested).
        EXPECT_TRUE(s->fetchJpegDataWithTimeout(timeval{0, 300000}).isNil());
    }
}

TEST(QVBrovMTKMjpegStreamerRig, BigPicturesAndPadding)
{
    SimCamera cam(Scenario("stream_size 1280x720\nstream_body_size 600000\nstream_fps 0\n"));
    auto s = Streamer();
    ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
    for (int i = 0; i < 3; ++i) {
        NSData picture = s->fetchJpegDataWithTimeout(kWait);
        ASSERT_FALSE(picture.isNil());
        // Each picture holds at least the configured 600000 bytes and begins with the JPEG start
        // marker.
        EXPECT_GE(picture.length(), 600000u);
        EXPECT_EQ(picture.bytes()[0], 0xFF);
        EXPECT_EQ(picture.bytes()[1], 0xD8);
    }
}

} // namespace
