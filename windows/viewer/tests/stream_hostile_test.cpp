// Hostile answers from a "camera": every one ends in a clear result code,
// never in a read or write past a buffer, whatever the read sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/viewer/tests/stream_harness.h"

namespace {

using corvex::streamfuzz::ReplaySock;

// A Digest challenge that names qop, nonce and opaque; as a case's first connection it makes the
// open log in and read the second connection's answer.
const std::string kChallenge =
    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", qop=\"auth\", nonce=\"n\", opaque=\"o\"\r\n\r\n";
// The boundary named here, b, is the one Part writes before every part.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=b\r\n\r\n";

// Builds one multipart part: Part("Content-length: 32\r\n", jpeg) gives "--b\r\nContent-length:
// 32\r\n\r\n", then the 32 body bytes, then "\r\n". The extra CRLF after the headers is the blank
// line that ends the part's header block.
std::string Part(const std::string &headers, const std::string &body)
{
    return "--b\r\n" + headers + "\r\n" + body + "\r\n";
}

struct HostileCase {
    const char *what;
    std::string first, second; // the two connections' bytes
    // Negative values are the exact result code expected, so each failing case names the one code
    // it must end in.
    int open;                  // result of the open (>= 0: success)
};

std::vector<HostileCase> Cases()
{
    // The line limits count the CRLF. 510 filler bytes plus CRLF make 512 and are accepted, so
    // that case ends only when the connection closes. 511 plus CRLF make 513 and give
    // CAMSOCK_E_SOCKET. A 450-byte nonce must give CAMSTREAM_E_AUTH.
    return {
        {"challenge without nonce", "HTTP/1.1 401 X\r\nWWW-Authenticate: Digest realm=\"r\"\r\n\r\n", "", CAMSTREAM_E_AUTH,
},
        {"not a Digest challenge", "HTTP/1.1 401 X\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n", "",
         CAMSTREAM_E_AUTH},
        {"nonce too long for the Authorization",
         "HTTP/1.1 401 X\r\nWWW-Authenticate: Digest realm=r, nonce=" + std::string(450, 'n') + "\r\n\r\n", "",
         CAMSTREAM_E_AUTH},
        {"answer without any challenge", "HTTP/1.1 401 X\r\nServer: x\r\n\r\n", "", CAMSOCK_E_CLOSED},
        {"open line one byte too long", "HTTP/1.1 401 X\r\n" + std::string(511, 'x') + "\r\n", "", CAMSOCK_E_SOCKET,
},
        {"open line of exactly 512 bytes", "HTTP/1.1 200 OK\r\n" + std::string(510, 'x') + "\r\n", "",
         CAMSOCK_E_CLOSED},
        {"lone LF does not end a line", "HTTP/1.1 200 OK\n\n\n", "", CAMSOCK_E_CLOSED},
        {"status cut short", "HTTP/1.", "", CAMSOCK_E_CLOSED},
        {"second answer 503", kChallenge, "HTTP/1.1 503 Busy\r\n\r\n", CAMSTREAM_E_UNAVAILABLE},
        {"second answer garbage", kChallenge, "\x01\x02\r\n", CAMSTREAM_E_AUTH},
        {"200 at once", kOk, "", 0},
    };
}

TEST(StreamHostile, OpenResults)
{
    for (const auto &c : Cases()) {
        // Cases with no bytes for the first connection are skipped.
        if (c.first.empty())
            continue;
        // The same expectation has to hold for each of the three seeds given to the socket.
        for (std::uint32_t seed : {1u, 4u, 77u}) {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            ReplaySock sock(seed);
            sock.AddConnection(c.first);
            sock.AddConnection(c.second);
            const int r = sock.OpenVideoStream();
            // A successful open only has to be non-negative; its exact value is not checked.
            if (c.open >= 0)
                EXPECT_GE(r, 0);
            else
                EXPECT_EQ(r, c.open);
        }
    }
}

struct PartCase {
    const char *what;
    std::string stream; // after the 200 answer
    std::vector<int> results;
};

TEST(StreamHostile, PartResults)
{
    // The 12 header bytes are built with an explicit length because they hold NULs that a plain C
    // string would end at. Together with the 20 filler bytes they make the 32 that the good part's
    // Content-length announces.
    const std::string jpeg = std::string("\xff\xd8\xff\xc0\x00\x11\x08\x00\x10\x00\x20\x03", 12) + std::string(20, 'j');
    // The line limit counts the CRLF. 2919 bytes plus CRLF make 2921 and give CAMSTREAM_E_FORMAT,
    // while "X: " plus 2915 bytes plus CRLF make exactly 2920 and read as an empty part. A
    // negative length reads as 0 and leaves the next part readable. The NUL case is built with its
    // explicit length of 35 so that its embedded NULs stay in the string.
    const PartCase cases[] = {
        {"good part", Part("Content-length: 32\r\n", jpeg), {32}},
        {"length above the frame", Part("Content-length: 204801\r\n", ""), {CAMSTREAM_E_TOO_LARGE}},
        {"length beyond 64 bits", Part("Content-length: 999999999999999999999999\r\n", ""), {CAMSTREAM_E_TOO_LARGE}},
        {"negative length", Part("Content-length: -5\r\n", "") + Part("Content-length: 32\r\n", jpeg), {0, 32}},
        {"body shorter than its length", Part("Content-length: 100\r\n", "short"), {CAMSOCK_E_CLOSED}},
        {"header line too long", "--b\r\n" + std::string(2919, 'h') + "\r\n", {CAMSTREAM_E_FORMAT}},
        {"header line of exactly 2920 bytes", "--b\r\nX: " + std::string(2915, 'h') + "\r\n\r\n", {0}},
        {"boundary mismatch", "--c\r\n\r\n", {CAMSTREAM_E_FORMAT}},
        {"endless header", "--b\r\nDate: x", {CAMSTREAM_E_FORMAT}},
        {"NUL bytes in the headers", std::string("--b\r\nDate: a\0b\r\nX-Timestamp: \0\0\r\n\r\n", 35), {0}},
        {"huge picture size", Part("Content-length: 12\r\n", std::string("\xff\xd8\xff\xc0\x00\x11\x08\xff\xff\xff\xff\x03", 12)), {12}},
    };
    for (const auto &c : cases) {
        for (std::uint32_t seed : {1u, 9u, 200u}) {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            ReplaySock sock(seed);
            const std::string all = kOk + c.stream;
            sock.AddConnection(all);
            ASSERT_GE(sock.OpenVideoStream(), 0);
            // Exactly two header lines must be skipped after the open before any part is read.
            ASSERT_EQ(2, sock.SkipHeaderLines());
            // The destination is a full frame-size buffer, so any read past it would be a read
            // past the buffer itself.
            std::vector<BYTE> frame(CAMSTREAM_FRAME_SIZE);
            // Expected results are matched in order, one per part. A negative result ends the
            // stream, so no further part is read.
            for (int want : c.results) {
                char date[64] = "", ts[64] = "";
                const int n = sock.ReadVideoPart(frame.data(), date, ts);
                EXPECT_EQ(n, want);
                if (n < 0)
                    break;
                // After each part its picture size is parsed from the bytes returned, and the
                // lines after the body are skipped before the next part.
                sock.ParseJpegSize(frame.data(), n);
                sock.SkipHeaderLines();
            }
            // A picture that announces a huge size must still leave the width no larger than
            // CAMSTREAM_MAX_SIDE.
            EXPECT_LE(sock.GetWidth(), CAMSTREAM_MAX_SIDE);
        }
    }
}

TEST(StreamHostile, WaveHeaders)
{
    // Builds a RIFF header with an all-ones size and the "WAVE" and "fmt " ids. After them come
    // fmtSize's four bytes as they lie in memory, then fmtBytes filler bytes, so the announced
    // size and the bytes actually present can differ.
    auto wave = [](std::uint32_t fmtSize, int fmtBytes) {
        std::string s = "RIFF\xff\xff\xff\xffWAVEfmt ";
        s += std::string(reinterpret_cast<const char *>(&fmtSize), 4);
        s += std::string(static_cast<std::size_t>(fmtBytes), '\x01');
        return s;
    };
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\n\r\n";
    // The good case is 44 bytes: 12 for RIFF, size and WAVE, 8 for "fmt " and its size, 16 of
    // format and 8 for the data header. The other cases break one of those parts.
    struct {
        const char *what;
        std::string body;
        int result;
    } cases[] = {
        {"good", wave(16, 16) + std::string("data\x10\x00\x00\x00", 8), 44},
        {"fmt chunk too large", wave(5000, 0), CAMSTREAM_E_FORMAT},
        {"fmt chunk too small", wave(4, 4) + "data....", CAMSTREAM_E_FORMAT},
        {"cut inside the fmt chunk", wave(16, 7), CAMSTREAM_E_FORMAT},
        {"no data header", wave(16, 16), CAMSTREAM_E_FORMAT},
        {"not RIFF", "RIFX" + wave(16, 16).substr(4) + "data....", CAMSTREAM_E_FORMAT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only one seed is used, and the socket is made in the audio stream mode.
        ReplaySock sock(1, CQVCamSock::STREAM_AUDIO);
        const std::string all = ok + c.body;
        sock.AddConnection(all);
        ASSERT_GE(sock.OpenAudioStream(), 0);
        ASSERT_EQ(2, sock.SkipHeaderLines());
        EXPECT_EQ(sock.ReadWaveHeader(), c.result);
    }
}

// The fuzz target's input layout reaches every reader: a whole stream, with
// and without the Digest login, video and audio, in two read patterns each,
// is read to its end.
TEST(StreamHostile, FuzzInputsReachEveryReader)
{
    // The same 32-byte picture as in the part test. The video cases expect a width of 32 and a
    // height of 16 to come from it.
    const std::string jpeg = std::string("\xff\xd8\xff\xc0\x00\x11\x08\x00\x10\x00\x20\x03", 12) + std::string(20, 'j');
    const std::string part = Part("Content-length: 32\r\nDate: 2026-01-02 03:04:05\r\n", jpeg);
    const std::string audioOk = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\n\r\n";
    // A complete WAVE header whose data chunk announces an all-ones size, so reading ends only
    // when the chunks run out.
    std::string wave = "RIFF\xff\xff\xff\xffWAVEfmt ";
    wave += std::string("\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00", 20);
    wave += std::string("data\xff\xff\xff\xff", 8);
    const std::string chunk(CAMSTREAM_AUDIO_CHUNK, '\x11');
    // Video cases end with CAMSTREAM_E_FORMAT once no boundary line follows, and audio cases end
    // with CAMSOCK_E_CLOSED. The open results differ, 2 against 44.
    const struct {
        const char *what;
        std::uint8_t mode; // bit 0: audio; the whole byte seeds the read sizes
        std::string first, second;
        int open;
        std::vector<int> reads;
        int end; // the stream's end: no further boundary line (video), or no further chunk (audio)
        UINT width, height;
    } cases[] = {
        {"video after the Digest login", 0, kChallenge, kOk + part + part + part, 2, {32, 32, 32}, CAMSTREAM_E_FORMAT,
         32, 16},
        {"video at once", 2, kOk + part + part, "", 2, {32, 32}, CAMSTREAM_E_FORMAT, 32, 16},
        {"audio after the Digest login", 3, kChallenge, audioOk + wave + chunk + chunk, 44,
         {CAMSTREAM_AUDIO_CHUNK, CAMSTREAM_AUDIO_CHUNK}, CAMSOCK_E_CLOSED, 0, 0},
        {"audio at once", 1, audioOk + wave + chunk, "", 44, {CAMSTREAM_AUDIO_CHUNK}, CAMSOCK_E_CLOSED, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The input is the mode byte, then the first connection's length as a low byte and a high
        // byte, then both connections back to back. The length is what separates them.
        std::string input(1, static_cast<char>(c.mode));
        input += static_cast<char>(c.first.size() & 0xff);
        input += static_cast<char>(c.first.size() >> 8);
        input += c.first + c.second;
        const corvex::streamfuzz::StreamRun run =
            corvex::streamfuzz::RunStreamInput(reinterpret_cast<const std::uint8_t *>(input.data()), input.size());
        EXPECT_EQ(run.open, c.open);
        EXPECT_EQ(run.reads, c.reads);
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(run.width, c.width);
        EXPECT_EQ(run.height, c.height);
    }
}

} // namespace
