/*
 * Checks the stream-format helpers on tables of lines and hand-built bytes, each case on its own.
 * ParseDigestChallengeLine splits a challenge into field pointers inside the caller's buffer.
 * Those fields then feed FormatDigestAuthorization and ComputeDigestResponse. The request, status,
 * boundary and part-header helpers are checked on exact texts and on buffer limits. The JPEG and
 * WAVE probes are checked on hand-built headers, and the client nonce on its letter-digit pattern.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "windows/viewer/cam_stream_format.h"

namespace {

// Maps a null field to "<null>", so the tables can state an absent field as a string and compare
// it with EXPECT_EQ.
std::string Str(const char *p) { return p ? std::string(p) : std::string("<null>"); }

// One challenge line with its five expected fields, "<null>" where the field must stay unset.
struct ChallengeCase {
    const char *what;
    const char *line;
    const char *realm, *qop, *nonce, *algorithm, *opaque;
};

// Rules the rows fix: an unquoted value runs to the comma or line end, and quotes are dropped only
// when closed before that comma. Field names match case-sensitively, even inside a longer token,
// so "xrealm" sets realm. A repeated field replaces the earlier one, and CR or LF ends a value.
const ChallengeCase kChallenges[] = {
    {"all quoted", "WWW-Authenticate: Digest realm=\"IPCamera Login\", qop=\"auth\", nonce=\"a1b2\", opaque=\"0f0f\"\r\n",
     "IPCamera Login", "auth", "a1b2", "<null>", "0f0f"},
    {"unquoted to comma and line end", "WWW-Authenticate: Digest realm=cam, nonce=n1, qop=auth\r\n", "cam", "auth",
     "n1", "<null>", "<null>"},
    {"header name in any case", "www-authenticate: DIGEST realm=\"r\"\r\n", "r", "<null>", "<null>", "<null>",
     "<null>"},
    {"field names are case-sensitive", "WWW-Authenticate: Digest Realm=\"r\", nonce=\"n\"\r\n", "<null>", "<null>",
     "n", "<null>", "<null>"},
    {"not a Digest challenge", "WWW-Authenticate: Basic realm=\"r\"\r\n", "<null>", "<null>", "<null>", "<null>",
     "<null>"},
    {"nothing after the scheme", "WWW-Authenticate: Digest \r\n", "<null>", "<null>", "<null>", "<null>", "<null>"},
    {"too short", "WWW-Authenticate", "<null>", "<null>", "<null>", "<null>", "<null>"},
    {"unclosed quote runs to the comma", "WWW-Authenticate: Digest realm=\"abc, nonce=n\r\n", "\"abc", "<null>", "n",
     "<null>", "<null>"},
    {"comma inside quotes", "WWW-Authenticate: Digest realm=\"a,b\", nonce=\"n\"", "a,b", "<null>", "n", "<null>",
     "<null>"},
    {"algorithm kept as sent", "WWW-Authenticate: Digest algorithm=MD5-sess, nonce=\"n\"", "<null>", "<null>", "n",
     "MD5-sess", "<null>"},
    {"value ends at CR", "WWW-Authenticate: Digest nonce=abc\rInjected: realm=x", "<null>", "<null>", "abc", "<null>",
     "<null>"},
    {"value ends at LF", "WWW-Authenticate: Digest nonce=\"abc\nX\", realm=y", "<null>", "<null>", "\"abc", "<null>",
     "<null>"},
    {"blanks and tabs", "WWW-Authenticate: Digest  \t realm=\"r\",\tqop=auth-int", "r", "auth-int", "<null>",
     "<null>", "<null>"},
    {"names found mid-token", "WWW-Authenticate: Digest xrealm=q", "q", "<null>", "<null>", "<null>", "<null>"},
    {"empty values", "WWW-Authenticate: Digest realm=\"\", nonce=", "", "<null>", "", "<null>", "<null>"},
    {"later field wins", "WWW-Authenticate: Digest nonce=a, nonce=b", "<null>", "<null>", "b", "<null>", "<null>"},
    {"equals at the end", "WWW-Authenticate: Digest opaque=", "<null>", "<null>", "<null>", "<null>", ""},
};

TEST(DigestChallenge, TableOfLines)
{
    for (const auto &c : kChallenges) {
        SCOPED_TRACE(c.what);
        std::string line = c.line;
        // The parser takes a writable char pointer and returns fields pointing into it, so the
        // literal is copied into a buffer with its terminator.
        std::vector<char> buf(line.begin(), line.end());
        buf.push_back('\0');
        // A default DigestChallenge has null fields; any field the line lacks must stay null, as
        // the "<null>" entries require.
        DigestChallenge f;
        ParseDigestChallengeLine(buf.data(), &f);
        EXPECT_EQ(Str(f.realm), c.realm);
        EXPECT_EQ(Str(f.qop), c.qop);
        EXPECT_EQ(Str(f.nonce), c.nonce);
        EXPECT_EQ(Str(f.algorithm), c.algorithm);
        EXPECT_EQ(Str(f.opaque), c.opaque);
        // Every field lies inside the line.
        for (char *p : {f.realm, f.qop, f.nonce, f.algorithm, f.opaque}) {
            if (p) {
                // The fields must point into the copied line, not at storage of their own.
                EXPECT_TRUE(p >= buf.data() && p < buf.data() + buf.size());
            }
        }
    }
}

TEST(DigestAuthorization, QuotedChallengeGivesUnquotedValuesInOrder)
{
    char line[] = "WWW-Authenticate: Digest realm=\"IPCamera Login\", qop=\"auth\", nonce=\"5f1e\", opaque=\"77aa\"\r\n";
    DigestChallenge c;
    ParseDigestChallengeLine(line, &c);
    char out[CAMSTREAM_AUTH_SIZE];
    // The response and client nonce are passed in ready-made; this call only lays out the header
    // text.
    int n = FormatDigestAuthorization(out, sizeof out, "kelpo", c, "/stream/getvideo",
                                      "0123456789abcdef0123456789abcdef", "a1b2c3d4e5f6g7h8");
    // Values go out unquoted, in this order, with the nonce count fixed at 00000001.
    const std::string want = "Digest username=kelpo, realm=IPCamera Login, nonce=5f1e, uri=/stream/getvideo, "
                             "response=0123456789abcdef0123456789abcdef, opaque=77aa, qop=auth, nc=00000001, "
                             "cnonce=a1b2c3d4e5f6g7h8";
    EXPECT_EQ(out, want);
    // The result is the length of the text written, without its terminator.
    EXPECT_EQ(n, static_cast<int>(want.size()));
}

TEST(DigestAuthorization, MissingPiecesAndLimits)
{
    DigestChallenge c;
    char realm[] = "r", nonce[] = "n";
    char out[CAMSTREAM_AUTH_SIZE];
    // No realm or nonce: nothing to compute over.
    EXPECT_EQ(-1, FormatDigestAuthorization(out, sizeof out, "u", c, "/u", "resp", "cn"));
    c.realm = realm;
    // A realm alone is still refused: the nonce is required too.
    EXPECT_EQ(-1, FormatDigestAuthorization(out, sizeof out, "u", c, "/u", "resp", "cn"));
    c.nonce = nonce;
    // No qop: the RFC 2069 form; no opaque: left out.
    ASSERT_GT(FormatDigestAuthorization(out, sizeof out, "u", c, "/u", "resp", "cn"), 0);
    EXPECT_STREQ(out, "Digest username=u, realm=r, nonce=n, uri=/u, response=resp");
    // A value that does not fit: refused, never cut.
    std::string longNonce(600, 'x');
    c.nonce = longNonce.data();
    EXPECT_EQ(-1, FormatDigestAuthorization(out, sizeof out, "u", c, "/u", "resp", "cn"));
    // On refusal the output is the empty string, so no partial header is left in it.
    EXPECT_STREQ(out, "");
    // Exactly 511 characters fit a 512-byte buffer, 512 do not.
    c.nonce = nonce;
    std::string base = "Digest username=, realm=r, nonce=n, uri=/u, response=resp";
    // With no qop, neither nc nor cnonce is written, so the text is the 57 characters of `base`
    // plus the user name. A 454-character user gives 511 characters, and the terminator takes the
    // 512th byte.
    std::string user(511 - base.size(), 'u');
    EXPECT_EQ(511, FormatDigestAuthorization(out, sizeof out, user.c_str(), c, "/u", "resp", "cn"));
    user += 'u';
    EXPECT_EQ(-1, FormatDigestAuthorization(out, sizeof out, user.c_str(), c, "/u", "resp", "cn"));
}

TEST(StreamRequest, ExactTextsAndBounds)
{
    char out[CAMSTREAM_REQUEST_SIZE];
    // With no authorization value there is no Authorization line, and Host carries the port.
    ASSERT_GT(FormatStreamRequest(out, sizeof out, CAMSTREAM_VIDEO_URI, "10.77.0.2", 8080, nullptr), 0);
    EXPECT_STREQ(out, "GET /stream/getvideo HTTP/1.1\r\nHost: 10.77.0.2:8080\r\n\r\n");
    ASSERT_GT(FormatStreamRequest(out, sizeof out, CAMSTREAM_AUDIO_URI, "h", 1, "Digest x=y"), 0);
    EXPECT_STREQ(out, "GET /stream/getaudio HTTP/1.1\r\nHost: h:1\r\nAuthorization: Digest x=y\r\n\r\n");
    // A 511-character authorization value, together with the request and Host lines, does not fit
    // the request buffer, so the call gives -1.
    std::string auth(511, 'a');
    EXPECT_EQ(-1, FormatStreamRequest(out, sizeof out, CAMSTREAM_VIDEO_URI, "h", 8080, auth.c_str()));
}

TEST(DigestResponse, Rfc2617ExampleAndVariants)
{
    // The challenge values, user, password, URI and client nonce match a well-known Digest
    // example, whose expected response is checked below.
    char realm[] = "testrealm@host.com", qop[] = "auth", nonce[] = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    DigestChallenge c;
    c.realm = realm;
    c.qop = qop;
    c.nonce = nonce;
    char response[33];
    ComputeDigestResponse(c, "Mufasa", "Circle Of Life", "/dir/index.html", "0a4f113b", response);
    EXPECT_STREQ(response, "6629fae49393a05397450978507c4ef1");

    char sess[] = "md5-sess", upper[] = "MD5-sess", authInt[] = "auth-int";
    char plain[33], withSess[33], withUpper[33], withInt[33], noQop[33], noQop2[33];
    std::memcpy(plain, response, sizeof plain);
    c.algorithm = sess;
    ComputeDigestResponse(c, "Mufasa", "Circle Of Life", "/dir/index.html", "0a4f113b", withSess);
    c.algorithm = upper; // compared case-sensitively: plain MD5
    ComputeDigestResponse(c, "Mufasa", "Circle Of Life", "/dir/index.html", "0a4f113b", withUpper);
    c.algorithm = nullptr;
    c.qop = authInt;
    ComputeDigestResponse(c, "Mufasa", "Circle Of Life", "/dir/index.html", "0a4f113b", withInt);
    c.qop = nullptr;
    ComputeDigestResponse(c, "Mufasa", "Circle Of Life", "/dir/index.html", "0a4f113b", noQop);
    // Only the client nonce differs from the previous call.
    ComputeDigestResponse(c, "Mufasa", "Circle Of Life", "/dir/index.html", "ffffffff", noQop2);
    // "md5-sess" changes the result, while "MD5-sess" does not because the algorithm is compared
    // case-sensitively. An "auth-int" qop also changes it.
    EXPECT_STRNE(withSess, plain);
    EXPECT_STREQ(withUpper, plain);
    EXPECT_STRNE(withInt, plain);
    EXPECT_STREQ(noQop, noQop2); // RFC 2069 form: the client nonce takes no part
}

TEST(StatusLine, CodeAtOffsetNine)
{
    struct {
        const char *line;
        bool ok;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n", true}, {"HTTP/1.0 200 OK\r\n", true},  {"HTTP/1.1 401 Unauthorized\r\n", false},
        {"HTTP/1.1 20\r\n", false},    {"XXXXXXXXX200\r\n", true},      {"\r\n", false},
    };
    // Only the three characters at offset 9 are compared, so any prefix passes ("XXXXXXXXX200"). A
    // line too short to hold them gives false.
    for (const auto &c : cases)
        EXPECT_EQ(StatusLineIs(c.line, static_cast<int>(std::strlen(c.line)), "200"), c.ok) << c.line;
    // 34 is this line's full length, CR and LF included.
    EXPECT_TRUE(StatusLineIs("HTTP/1.1 503 Service Unavailable\r\n", 34, "503"));
    // A null line gives false whatever length is passed.
    EXPECT_FALSE(StatusLineIs(nullptr, 40, "200"));
}

TEST(Boundary, ContentTypeLines)
{
    struct {
        const char *line;
        // The parameter name is case-sensitive. The value starts right after '=', so blanks and
        // quotes are kept, and it ends at ';', CR or LF.
        const char *want;
    } cases[] = {
        {"Content-Type: multipart/x-mixed-replace; boundary=myboundary\r\n", "myboundary"},
        {"Content-Type: multipart/x-mixed-replace; boundary=abc; charset=x\r\n", "abc"},
        {"Content-Type: multipart/x-mixed-replace;boundary=\"quoted\"\r\n", "\"quoted\""},
        {"Content-Type: multipart/x-mixed-replace\r\n", ""},
        {"Content-Type: multipart/x-mixed-replace; boundary\r\n", ""},
        {"Content-Type: multipart/x-mixed-replace; Boundary=x\r\n", ""},
        {"Content-Type: x; boundary = spaced\r\n", " spaced"},
        {"Content-Type: x; boundary=lf-only\nrest", "lf-only"},
        {"Content-Type: x; boundary=\r\n", ""},
    };
    for (const auto &c : cases) {
        // The buffer starts as "stale" to show that every call overwrites it, leaving it empty
        // when there is no value.
        char b[CAMSTREAM_BOUNDARY_SIZE] = "stale";
        ExtractBoundary(c.line, b, sizeof b);
        EXPECT_STREQ(b, c.want) << c.line;
    }
    std::string longLine = "Content-Type: x; boundary=" + std::string(400, 'b') + "\r\n";
    char b[CAMSTREAM_BOUNDARY_SIZE];
    ExtractBoundary(longLine.c_str(), b, sizeof b);
    // Unlike the Digest header, an overlong boundary is cut to fit the buffer rather than refused:
    // 400 characters become 255.
    EXPECT_EQ(std::strlen(b), 255u);
}

TEST(Boundary, PartLines)
{
    struct {
        const char *line;
        const char *boundary;
        bool ok;
    } cases[] = {
        {"--myboundary\r\n", "myboundary", true}, {"XYmyboundary\r\n", "myboundary", true},
        {"--other\r\n", "myboundary", false},     {"--my\r\n", "myboundary", false},
        {"\r\n", "", true},                       {"anything\r\n", "", true},
        {"--myboundary--\r\n", "myboundary", true}, {"\r\n", "x", false},
    };
    // The first two characters of the line are skipped whatever they are, then the boundary must
    // follow. An empty boundary accepts any line, and a trailing "--" is allowed.
    for (const auto &c : cases)
        EXPECT_EQ(PartLineHasBoundary(c.line, static_cast<int>(std::strlen(c.line)), c.boundary), c.ok)
            << c.line << " / " << c.boundary;
}

TEST(PartHeaders, LinesTable)
{
    // Header names are matched case-insensitively together with the blank after the colon. The
    // length is read up to the first non-digit, keeps a sign, saturates at INT64_MAX and gives 0
    // for no number. Date and timestamp values run to CR or LF.
    struct {
        const char *line;
        long long length;
        const char *date;
        const char *timestamp;
    } cases[] = {
        {"Content-length: 1234\r\n", 1234, "", ""},
        {"CONTENT-LENGTH: 5\r\n", 5, "", ""},
        {"Content-Length:5\r\n", 0, "", ""}, // the name is matched with its blank
        {"Content-length: -7\r\n", -7, "", ""},
        {"Content-length: 99999999999999999999999999\r\n", INT64_MAX, "", ""},
        {"Content-length: abc\r\n", 0, "", ""},
        {"Content-length:  42x\r\n", 42, "", ""},
        {"Date: 2026-12-14 09:00:00\r\n", 0, "2026-12-14 09:00:00", ""},
        {"date: tail\r\nmore", 0, "tail", ""},
        {"X-Timestamp: 1765702800.250000\r\n", 0, "", "1765702800.250000"},
        {"X-Other: 1\r\n", 0, "", ""},
    };
    for (const auto &c : cases) {
        char date[CAMSTREAM_TEXT_SIZE] = "", ts[CAMSTREAM_TEXT_SIZE] = "";
        // Lines that are not length headers must leave contentLength at 0, so a fresh PartHeaders
        // starts it there.
        PartHeaders h;
        h.date = date;
        h.timestamp = ts;
        ParsePartHeaderLine(c.line, static_cast<int>(std::strlen(c.line)), &h);
        EXPECT_EQ(h.contentLength, c.length) << c.line;
        EXPECT_STREQ(date, c.date) << c.line;
        EXPECT_STREQ(ts, c.timestamp) << c.line;
    }
    std::string longDate = "Date: " + std::string(200, 'd') + "\r\n";
    char date[CAMSTREAM_TEXT_SIZE];
    PartHeaders h;
    h.date = date;
    ParsePartHeaderLine(longDate.c_str(), static_cast<int>(longDate.size()), &h);
    // A 200-character date is cut to 63 characters, leaving room for the terminator in the 64-byte
    // text buffer.
    EXPECT_EQ(std::strlen(date), 63u);
}

// Builds a JPEG from the start-of-image marker followed by the given segments.
std::vector<BYTE> Jpeg(std::initializer_list<std::vector<BYTE>> segments)
{
    std::vector<BYTE> out = {0xFF, 0xD8};
    for (const auto &s : segments)
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

const std::vector<BYTE> kApp0 = {0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
// A start-of-frame header: marker, a length of 0x11, precision 8, then height and width as
// big-endian 16-bit values and 3 components. The component data is left out, and the probe never
// reads that far.
std::vector<BYTE> Sof(BYTE marker, int w, int h)
{
    return {0xFF, marker, 0x00, 0x11, 0x08, BYTE(h >> 8), BYTE(h), BYTE(w >> 8), BYTE(w), 0x03};
}

TEST(JpegSize, WalkTable)
{
    struct {
        const char *what;
        std::vector<BYTE> bytes;
        bool found;
        std::uint32_t w, h;
    } cases[] = {
        {"baseline after APP0", Jpeg({kApp0, Sof(0xC0, 640, 480)}), true, 640, 480},
        {"fill bytes before the marker", Jpeg({{0xFF, 0xFF, 0xFF}, Sof(0xC0, 320, 240)}), true, 320, 240},
        {"progressive gives no size", Jpeg({kApp0, Sof(0xC2, 640, 480)}), false, 0, 0},
        {"end of image first", Jpeg({{0xFF, 0xD9}, Sof(0xC0, 640, 480)}), false, 0, 0},
        {"segment past the end", Jpeg({{0xFF, 0xE1, 0x40, 0x00, 1, 2, 3}}), false, 0, 0},
        {"start of frame cut short", Jpeg({{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02}}), false, 0, 0},
        {"marker at the very end", Jpeg({{0xFF, 0xE1}}), false, 0, 0},
        {"zero height", Jpeg({Sof(0xC0, 640, 0)}), false, 0, 0},
        {"beyond the cap", Jpeg({Sof(0xC0, 65535, 65535)}), false, 0, 0},
        {"side cap", Jpeg({Sof(0xC0, 8193, 16)}), false, 0, 0},
        {"largest accepted", Jpeg({Sof(0xC0, 4096, 4096)}), true, 4096, 4096},
        {"one byte", {0xFF}, false, 0, 0},
        {"no markers", std::vector<BYTE>(100, 0x11), false, 0, 0},
    };
    for (const auto &c : cases) {
        std::uint32_t w = 0, h = 0;
        // Only baseline frames give a size. Reaching the end-of-image marker stops the walk, and a
        // segment length past the buffer fails. A zero side, or a side above 8192 even with a
        // small other side, is refused, while 4096x4096 is accepted.
        EXPECT_EQ(ProbeJpegSize(c.bytes.data(), static_cast<int>(c.bytes.size()), &w, &h), c.found) << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
    }
    // Null data gives false before the null outputs are touched.
    EXPECT_FALSE(ProbeJpegSize(nullptr, 10, nullptr, nullptr));
}

TEST(WaveHeader, HeadAndFormat)
{
    // RIFF, a size the check does not compare (zero here), WAVE, "fmt ", then the fmt chunk length
    // 16 little-endian. The check returns that length.
    BYTE head[20] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    EXPECT_EQ(CheckWaveHead(head), 16);
    head[16] = 10;
    EXPECT_EQ(CheckWaveHead(head), -1); // too short for its fields
    head[16] = 0x4d;
    // Bytes 0x4d, 0x0b read little-endian as 0x0b4d = 2893, one above the 2892 that is accepted.
    head[17] = 0x0b; // 2893: one more than fits
    EXPECT_EQ(CheckWaveHead(head), -1);
    head[16] = 0x4c; // 2892
    EXPECT_EQ(CheckWaveHead(head), 2892);
    head[0] = 'X';
    EXPECT_EQ(CheckWaveHead(head), -1);

    // Little-endian fmt fields: format tag 1, 2 channels, rate 0x1f40 = 8000, then byte rate and
    // block align left zero, and bits per sample 16 at offset 14. Fewer than 16 bytes is refused.
    const BYTE fmt[16] = {1, 0, 2, 0, 0x40, 0x1f, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0};
    WaveFormat f;
    ASSERT_TRUE(ParseWaveFmt(fmt, 16, &f));
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 8000u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_FALSE(ParseWaveFmt(fmt, 15, &f));
}

TEST(ClientNonce, LetterDigitPatternFromARandomSource)
{
    // 16 characters plus the terminator.
    char a[17], b[17];
    MakeClientNonce(a);
    MakeClientNonce(b);
    ASSERT_EQ(std::strlen(a), 16u);
    // Even positions are lowercase letters and odd positions digits.
    for (int i = 0; i < 16; ++i) {
        if (i % 2 == 0)
            EXPECT_TRUE(a[i] >= 'a' && a[i] <= 'z') << a;
        else
            EXPECT_TRUE(a[i] >= '0' && a[i] <= '9') << a;
    }
    EXPECT_STRNE(a, b); // two draws in the same second differ
}

} // namespace
