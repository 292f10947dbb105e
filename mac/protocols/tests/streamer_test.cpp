/*
 * Drives the MJPEG streamer against a loopback HTTP server that answers each accepted connection
 * from its own scripted list of pieces, then checks the requests the server recorded and the
 * pictures the streamer hands back. Each test builds the server first, then a streamer through
 * Streamer(), and calls fetchJpegDataWithTimeout only after startStreamingWithTimeout has
 * succeeded. Recorded requests are taken apart with AuthFields and compared with digests rebuilt
 * here with OpenSSL's MD5. Part, Jpeg, kOk and Challenge build the reply bytes, so each expected
 * picture is written with the same helper that made it.
 */
#include <gtest/gtest.h>

#include <openssl/md5.h>

#include <chrono>
#include <map>
#include <string>

#include "mac/protocols/QVBrovMTKMjpegStreamer.h"
#include "mac/protocols/tests/loopback_http.h"
#include "settings/settings.h"

namespace {

using corvex::test::Connection;
using corvex::test::LoopbackHttp;
using corvex::test::Piece;

// A wait for bytes the peer sends at once: long enough that only a hang
// reaches it; it ends when they come.
const timeval kWait{30, 0};

// Returns the lowercase hex of the MD5 of text, high nibble first, 32 characters in all; this is
// the form in which the digest fields of the Authorization header are compared.
std::string Md5Hex(const std::string &text)
{
    unsigned char d[16];
    MD5(reinterpret_cast<const unsigned char *>(text.data()), text.size(), d);
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : d) s += {hex[c >> 4], hex[c & 15]};
    return s;
}

// Returns the 16 raw digest bytes rather than hex; the md5-sess test feeds them into the next hash
// as the first part of H(A1).
std::string Md5Raw(const std::string &text)
{
    unsigned char d[16];
    MD5(reinterpret_cast<const unsigned char *>(text.data()), text.size(), d);
    return std::string(reinterpret_cast<char *>(d), 16);
}

// The fields of the request's Authorization header.
std::map<std::string, std::string> AuthFields(const std::string &request)
{
    std::map<std::string, std::string> fields;
    auto at = request.find("Authorization: Digest ");
    if (at == std::string::npos) return fields;
    // 22 is the length of "Authorization: Digest ", so the line runs from just after it up to the
    // next CRLF.
    std::string line = request.substr(at + 22, request.find("\r\n", at) - at - 22);
    std::size_t pos = 0;
    // Items are split only on ", " and each at its first '='; any quotes stay in the value, so the
    // checks see exactly what the streamer wrote.
    while (pos < line.size()) {
        std::size_t end = line.find(", ", pos);
        if (end == std::string::npos) end = line.size();
        std::string item = line.substr(pos, end - pos);
        // For an item with no '=', eq is npos: substr(0, npos) makes the whole item the name, and
        // npos + 1 wraps to 0, so the value is the whole item too.
        auto eq = item.find('=');
        fields[item.substr(0, eq)] = item.substr(eq + 1);
        // Steps over the two-character separator; after the last item pos passes size() and the
        // loop ends.
        pos = end + 2;
    }
    return fields;
}

// Builds an n-byte body of 'j' bytes, with FF D8 written over the first two bytes and FF D9 over
// the last two; n must be at least 2, and at least 4 for both markers to survive.
std::string Jpeg(std::size_t n, bool start = true, bool end = true)
{
    std::string body(n, 'j');
    if (start) body[0] = '\xFF', body[1] = '\xD8';
    if (end) body[n - 2] = '\xFF', body[n - 1] = '\xD9';
    return body;
}

// One multipart part using the boundary kOk announces, with a Content-Length equal to body.size()
// and a trailing CRLF; extra headers go between Content-Type and Content-Length and must end in
// their own CRLF.
std::string Part(const std::string &body, const std::string &headers = "")
{
    return "--myboundary\r\nContent-Type: image/jpeg\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body + "\r\n";
}

// A 200 reply header whose boundary matches the one Part writes.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n";

// A 401 reply carrying fields verbatim after "Digest ", followed by Connection: close; tests that
// split it find their cut points in this text.
std::string Challenge(const std::string &fields)
{
    return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest " + fields +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

std::shared_ptr<QVBrovMTKMjpegStreamer> Streamer(const LoopbackHttp &server, const char *user = "admin",
                                                 const char *password = "kelpo")
{
    auto s = QVBrovMTKMjpegStreamer::init();
    EXPECT_TRUE(s);
    s->setIP("127.0.0.1");
    s->setPort(server.Port());
    s->setUsername(user);
    s->setPassword(password);
    return s;
}

// Copies the bytes into a string, binary bytes included, so EXPECT_EQ can compare them with
// Jpeg()'s output.
std::string Text(const NSData &data)
{
    return std::string(data.view());
}

TEST(QVBrovMTKMjpegStreamer, DirectOkStreamsOnTheFirstConnection)
{
    // A single connection: the 200 header comes at once and the part follows in a later piece of
    // its own.
    LoopbackHttp server({{{{kOk, 0}, {Part(Jpeg(100)), 20}}, true}});
    auto s = Streamer(server);
    EXPECT_EQ(s->port(), server.Port());
    ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
    // A direct 200 needs exactly one connection.
    EXPECT_EQ(server.Accepted(), 1);
    // The rest of the first read is dropped, so the part that follows it is
    // the first picture.
    EXPECT_EQ(Text(s->fetchJpegDataWithTimeout(kWait)), Jpeg(100));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Without a challenge, the request is only the request line and a Host of address:port, with
    // no Authorization.
    EXPECT_EQ(requests[0], "GET /stream/getvideo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                               "\r\n\r\n");
}

TEST(QVBrovMTKMjpegStreamer, ChallengeInThreePiecesThenAuthorisedStream)
{
    const std::string challenge = Challenge("realm=\"Cam Realm\", qop=\"auth\", nonce=\"n0nce\", opaque=\"0paque\"");
    // a cuts the first piece right after the word realm, and b cuts just after "Conne", so the
    // header's fields and its end arrive over three reads.
    const std::size_t a = challenge.find("WWW-Authenticate") + 30, b = challenge.find("Connection") + 5;
    // The second connection sends the 200 header and both parts in one piece.
    LoopbackHttp server({{{{challenge.substr(0, a), 0}, {challenge.substr(a, b - a), 30}, {challenge.substr(b), 30}}},
                         {{{kOk + Part(Jpeg(3000)) + Part(Jpeg(3000, true, false)), 0}}, true}});
    auto s = Streamer(server, "admin", "kelpo");
    ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
    EXPECT_FALSE(s->isAccountError());
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The second request is the authorised one; the first drew the challenge.
    auto f = AuthFields(requests[1]);
    EXPECT_EQ(f["username"], "admin");
    EXPECT_EQ(f["realm"], "Cam Realm"); // quotes are not put back
    EXPECT_EQ(f["nonce"], "n0nce");
    EXPECT_EQ(f["opaque"], "0paque");
    EXPECT_EQ(f["qop"], "auth");
    EXPECT_EQ(f["nc"], "00000001");
    EXPECT_EQ(f["uri"], "/stream/getvideo");
    // The cnonce is random, so only its form is checked, and the response below is rebuilt with
    // the cnonce the streamer sent.
    ASSERT_EQ(f["cnonce"].size(), 16u);
    EXPECT_EQ(f["cnonce"].find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    // The secret is the Base64 of the password; no algorithm: plain H(A1).
    std::string ha1 = Md5Hex("admin:Cam Realm:a2VscG8=");
    std::string ha2 = Md5Hex("GET:/stream/getvideo");
    // The qop=auth form is MD5 of HA1:nonce:nc:cnonce:qop:HA2, with every part in hex.
    EXPECT_EQ(f["response"], Md5Hex(ha1 + ":n0nce:00000001:" + f["cnonce"] + ":auth:" + ha2));
    EXPECT_EQ(requests[1].find("GET /stream/getvideo HTTP/1.1\r\nHost: 127.0.0.1:"), 0u);

    // Pictures: one that ends FF D9 comes whole; one that does not gets it.
    NSData first = s->fetchJpegDataWithTimeout(kWait);
    EXPECT_EQ(Text(first), Jpeg(3000));
    // The attributes of the last frame carry the part's Content-Type header.
    EXPECT_TRUE(objectForKey(s->attributesForLastFrame(), "content-type").isEqualToString("image/jpeg"));
    NSData second = s->fetchJpegDataWithTimeout(kWait);
    // 3002 is the 3000 bytes of the part plus the FF D9 the streamer appends.
    ASSERT_EQ(second.length(), 3002u);
    EXPECT_EQ(Text(second), Jpeg(3000, true, false) + "\xFF\xD9");
}

TEST(QVBrovMTKMjpegStreamer, Md5SessAndUnquotedValuesEndAtTheLine)
{
    // The last value is unquoted: it ends at the line's CR, not in the
    // lines behind it.
    LoopbackHttp server({{{{Challenge("realm=r, nonce=\"abc\", algorithm=md5-sess, qop=auth, opaque=op"), 0}}},
                         {{{kOk, 0}}, true}});
    auto s = Streamer(server, "u", "p");
    ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
    // at(1) throws if only one request arrived, which fails the test instead of reading past the
    // end.
    auto f = AuthFields(server.Requests().at(1));
    EXPECT_EQ(f["opaque"], "op");
    EXPECT_EQ(f["realm"], "r");
    std::string secret = "cA=="; // Base64 of "p"
    // For md5-sess, H(A1) is the hex MD5 of the raw 16-byte MD5 of user:realm:secret, followed by
    // :nonce:cnonce.
    std::string ha1 = Md5Hex(Md5Raw("u:r:" + secret) + ":abc:" + f["cnonce"]);
    EXPECT_EQ(f["response"], Md5Hex(ha1 + ":abc:00000001:" + f["cnonce"] + ":auth:" + Md5Hex("GET:/stream/getvideo")));
}

TEST(QVBrovMTKMjpegStreamer, RefusedAuthorisationSetsTheAccountErrorAndStartsAfresh)
{
    const std::string challenge = Challenge("realm=\"r\", qop=\"auth\", nonce=\"n\"");
    // Three connections: the challenge, a 401 to the authorised request, and then a plain 200 for
    // the next start.
    LoopbackHttp server({{{{challenge, 0}}},
                         {{{"HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n\r\n", 0}}},
                         {{{kOk, 0}}, true}});
    auto s = Streamer(server);
    // A 401 that answers sent credentials makes the start fail and sets the account error.
    EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
    EXPECT_TRUE(s->isAccountError());
    EXPECT_EQ(AuthFields(server.Requests().at(1)).count("opaque"), 0u); // no opaque: left out
    // The same object connects again from the first request.
    EXPECT_TRUE(s->startStreamingWithTimeout(kWait));
    // The third request carries no Authorization, so the earlier nonce is not reused.
    EXPECT_EQ(server.Requests().at(2).find("Authorization"), std::string::npos);
}

TEST(QVBrovMTKMjpegStreamer, ChallengeWithoutNonceOrWithoutEndFails)
{
    // The first connection sends a complete challenge with no nonce; the second sends a header cut
    // off with no blank line and no Connection line.
    LoopbackHttp server({{{{Challenge("realm=\"r\", qop=\"auth\""), 0}}},
                         {{{"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\"", 0}}}});
    auto s = Streamer(server);
    EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
    // A malformed challenge is not counted as an account error.
    EXPECT_FALSE(s->isAccountError());
    EXPECT_EQ(server.Requests().size(), 1u); // no authorised request over missing values
    // The peer closes before "Connection: close": NO.
    EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
    // The second start opened a new connection and sent one request on it.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(QVBrovMTKMjpegStreamer, HostileChallenges)
{
    // Only the start is checked for this 100000-character nonce; its value is not compared.
    const std::string longNonce(100000, 'N');
    struct {
        std::string fields;
        bool opens;
        const char *nonce;
    } const cases[] = {
        {"Realm=\"r\", qop=\"auth\", nonce=\"n\"", false, nullptr}, // names are case-sensitive
        {"realm=\"r\", qop=auth, nonce=n", true, "n"},                 // unquoted to the comma and the line end
        {"realm=\"r\" qop=\"auth\" nonce=\"n\"", true, "n"},       // no commas
        {"realm=\"\", qop=\"auth\", nonce=\"\"", true, ""},        // empty values are values
        {"realm=\"r\"\nqop=\"auth\", nonce=\"n\"", false, nullptr}, // the line ends at LF
        {"realm=\"r, qop=\"auth\", nonce=\"n\"", false, nullptr},   // the open quote swallows qop
        {"realm=\"r\", qop=\"auth\", nonce=\"" + longNonce + "\"", true, nullptr},
        {"", false, nullptr},
    };
    // Each case gets a fresh server with a challenge connection followed by a 200 connection; a
    // refused challenge must stop after the first request.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields.substr(0, 60));
        LoopbackHttp server({{{{Challenge(c.fields), 0}}}, {{{kOk, 0}}, true}});
        auto s = Streamer(server);
        EXPECT_EQ(s->startStreamingWithTimeout(kWait), c.opens);
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), c.opens ? 2u : 1u);
        if (c.opens && c.nonce) {
            EXPECT_EQ(AuthFields(requests[1])["nonce"], c.nonce);
        }
    }
}

TEST(QVBrovMTKMjpegStreamer, HeaderTogetherWithBinaryPictureBytes)
{
    // Four non-text bytes, one of them NUL, follow the challenge in the same read; the picture on
    // the next connection must still come whole.
    const std::string challenge = Challenge("realm=\"r\", qop=\"auth\", nonce=\"n\"") + "\x80\xFF\x00\x01";
    LoopbackHttp server({{{{challenge, 0}}}, {{{kOk + Part(Jpeg(64)), 0}}, true}});
    auto s = Streamer(server);
    ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
    EXPECT_EQ(Text(s->fetchJpegDataWithTimeout(kWait)), Jpeg(64));
}

TEST(QVBrovMTKMjpegStreamer, PartsThatGiveNoPicture)
{
    std::string stream = kOk;
    stream += Part(Jpeg(50, false));                                          // wrong start marker
    stream += Part(Jpeg(40));                                                 // then a good one
    stream += "--myboundary\r\nContent-Type: image/jpeg\r\n\r\n" + Jpeg(30); // no length
    // The answer's header, then the parts in a read of their own.
    LoopbackHttp second({{{{"HTTP/1.1 200 OK\r\n\r\n", 0}, {stream.substr(kOk.size()), 50}}, true}});
    auto t = Streamer(second);
    ASSERT_TRUE(t->startStreamingWithTimeout(kWait));
    // The part lacking FF D8 yields nil instead of the next picture.
    EXPECT_TRUE(t->fetchJpegDataWithTimeout(kWait).isNil());
    EXPECT_EQ(Text(t->fetchJpegDataWithTimeout(kWait)), Jpeg(40));
    // No content-length: nothing, at once. A fetch that waited for more would
    // end only by the 30 s time-out; the bound tells the two apart, and only
    // a stall of 20 s could break it.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(t->fetchJpegDataWithTimeout(kWait).isNil());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST(QVBrovMTKMjpegStreamer, OversizedPartIsSkippedWithoutOverrun)
{
    // The part claims 2000000 bytes, but only 100 follow; its CRLF and a good part come in a later
    // piece.
    std::string big = "--myboundary\r\nContent-Length: 2000000\r\n\r\n" + Jpeg(100);
    LoopbackHttp server({{{{"HTTP/1.1 200 OK\r\n\r\n", 0}, {big, 50}, {"\r\n" + Part(Jpeg(80)), 50}}, true}});
    auto s = Streamer(server);
    ASSERT_TRUE(s->startStreamingWithTimeout(kWait));
    // The oversized part yields nil, and the next fetch finds the part after it.
    EXPECT_TRUE(s->fetchJpegDataWithTimeout(kWait).isNil());
    EXPECT_EQ(Text(s->fetchJpegDataWithTimeout(kWait)), Jpeg(80));
}

TEST(QVBrovMTKMjpegStreamer, RefusesWithoutTraffic)
{
    // This server must accept nothing while the refused cases run; the check at the end confirms
    // it.
    LoopbackHttp server({{{{kOk, 0}}}});
    const std::string longName(64, 'u');
    // Each case must be refused before any connect: an empty or nil IP, an empty name, a name with
    // a newline, a 64-character name, a 96-character password and a non-ASCII address.
    struct {
        NSString ip, user, password;
    } const cases[] = {{"", "admin", "p"},
                       {NSString(), "admin", "p"},
                       {"127.0.0.1", "", "p"},
                       {"127.0.0.1", "\nadmin", "p"},
                       {"127.0.0.1", longName.c_str(), "p"},
                       {"127.0.0.1", "admin", std::string(96, 'p').c_str()}, // secret of 128 characters
                       {"127.0.0.\xC3\xA9", "admin", "p"}};
    for (const auto &c : cases) {
        auto s = QVBrovMTKMjpegStreamer::init();
        s->setIP(c.ip);
        s->setPort(server.Port());
        s->setUsername(c.user);
        s->setPassword(c.password);
        EXPECT_FALSE(s->startStreamingWithTimeout(kWait)) << c.user.UTF8String();
    }
    // A password the 8-bit encoding cannot hold.
    corvex::Settings original = corvex::Settings::Get();
    corvex::Settings latin1 = original;
    latin1.Set(corvex::keys::kCodePage, "ISO-8859-1");
    corvex::Settings::Install(latin1);
    auto s = Streamer(server, "admin", "\xE4\xB8\xAD");
    EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
    // Restored before the next check, so the rest of the test runs with the original settings.
    corvex::Settings::Install(original);
    EXPECT_EQ(server.Accepted(), 0);

    // An empty password is accepted.
    auto t = Streamer(server, "admin", "");
    // This is the server's first accepted connection.
    EXPECT_TRUE(t->startStreamingWithTimeout(kWait));
    // After invalidate, a fetch returns nil at once.
    t->invalidate();
    EXPECT_TRUE(t->fetchJpegDataWithTimeout(kWait).isNil());
    EXPECT_FALSE(t->startStreamingWithTimeout(kWait)); // no socket
}

TEST(QVBrovMTKMjpegStreamer, ClosedPortFails)
{
    std::uint16_t port;
    {
        // The server is destroyed at the end of the block, so the port it had is left without a
        // listener.
        LoopbackHttp server({});
        port = server.Port();
    }
    auto s = QVBrovMTKMjpegStreamer::init();
    s->setIP("127.0.0.1");
    s->setPort(port);
    s->setUsername("admin");
    // No password is set on this streamer.
    EXPECT_FALSE(s->startStreamingWithTimeout(kWait));
}

TEST(QVBrovMTKMjpegStreamer, SearchRoutines)
{
    // The 12 bytes are "ab", CRLF CRLF at offset 2, FF D8 at 6, "xx", and FF D9 at 10.
    NSData d = NSData::dataWithBytesLength("ab\r\n\r\n\xFF\xD8xx\xFF\xD9", 12);
    // The header end is located at the start of the CRLF CRLF.
    EXPECT_EQ(QVBrovMTKMjpegStreamer::rangeOfHeaderEndInData(d).location, 2u);
    EXPECT_EQ(QVBrovMTKMjpegStreamer::rangeOfJpegStartInData(d).location, 6u);
    EXPECT_EQ(QVBrovMTKMjpegStreamer::rangeOfJpegEndInData(d).location, 10u);
    EXPECT_EQ(QVBrovMTKMjpegStreamer::rangeOfJpegEndInData(d).length, 2u);
    // Empty data gives a range that is not found.
    EXPECT_FALSE(QVBrovMTKMjpegStreamer::rangeOfJpegEndInData(NSData()).found());
}

} // namespace
