/*
 * Checks the MD5 routines against the RFC 1321 suite and against OpenSSL, fed whole and one byte
 * at a time, then checks the HTTP Digest helpers against the RFC 2617 example. It also checks how
 * the algorithm name, nonces, qop and entity hash change the result. Md5Whole and Md5ByteByByte
 * must agree on every input, so the carrying of partial blocks between updates is covered.
 * Response computes the hash of an empty body with MD5 and passes it as the entity hash.
 */
#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <cstring>
#include <string>

#include "common/digcalc.h"
#include "common/md5.h"

namespace {

// CvtHex fills the HASHHEX with 32 lowercase hex digits and a NUL, and the returned string copies
// up to that NUL.
std::string Hex(const unsigned char d[16])
{
    HASHHEX h;
    CvtHex(d, h);
    return h;
}

std::string Md5Whole(const std::string &s)
{
    MD5Context ctx;
    unsigned char d[16];
    MD5Init(&ctx);
    MD5Update(&ctx, s.data(), s.size());
    MD5Final(d, &ctx);
    return Hex(d);
}

std::string Md5ByteByByte(const std::string &s)
{
    MD5Context ctx;
    unsigned char d[16];
    MD5Init(&ctx);
    // One byte per call makes MD5Update keep a partial block across calls; the zero-length update
    // after the loop must leave the digest unchanged.
    for (char c : s) MD5Update(&ctx, &c, 1);
    MD5Update(&ctx, "", 0);
    MD5Final(d, &ctx);
    return Hex(d);
}

TEST(Md5, Rfc1321Suite)
{
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &[in, want] : suite) {
        EXPECT_EQ(Md5Whole(in), want) << '"' << in << '"';
        EXPECT_EQ(Md5ByteByByte(in), want) << '"' << in << '"';
    }
}

TEST(Md5, BlockEdgesAgreeWithOpenSsl)
{
    // These lengths sit where padding changes: 55 bytes plus the 0x80 byte and the 8-byte length
    // fill exactly one 64-byte block, while 56 needs a second block.
    for (size_t len : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string s(len, '\0');
        // i * 31 + 1 spreads byte values over the whole range, including NUL and high bytes, so
        // the input is not one repeated value.
        for (size_t i = 0; i < len; ++i) s[i] = static_cast<char>(i * 31 + 1);
        unsigned char ref[16];
        MD5(reinterpret_cast<const unsigned char *>(s.data()), s.size(), ref);
        EXPECT_EQ(Md5Whole(s), Hex(ref)) << len;
        EXPECT_EQ(Md5ByteByByte(s), Hex(ref)) << len;
    }
}

TEST(Md5, CvtHexIsLowerCaseAndTerminated)
{
    const unsigned char d[16] = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89,
                                 0xFF, 0x00, 0x10, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F};
    HASHHEX h;
    // Filling with 'X' first shows that CvtHex itself writes the NUL at index 32 rather than
    // leaving one already there.
    std::memset(h, 'X', sizeof h);
    CvtHex(d, h);
    EXPECT_STREQ(h, "abcdef0123456789ff00109abcdef00f");
    EXPECT_EQ(h[32], '\0');
}

// RFC 2617 section 3.5.
constexpr const char *kNonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
constexpr const char *kCnonce = "0a4f113b";

std::string Response(const char *alg, const char *qop, const char *nc = "00000001",
                     const char *cnonce = kCnonce, const char *nonce = kNonce)
{
    HASHHEX ha1, resp, empty;
    unsigned char d[16];
    MD5Context ctx;
    MD5Init(&ctx);
    // MD5 of no input is H(entity-body) for an empty body; only auth-int takes it into A2.
    MD5Final(d, &ctx);
    CvtHex(d, empty);
    DigestCalcHA1(alg, "Mufasa", "testrealm@host.com", "Circle Of Life", nonce, cnonce, ha1);
    DigestCalcResponse(ha1, nonce, nc, cnonce, qop, "GET", "/dir/index.html", empty, resp);
    return resp;
}

TEST(Digest, Rfc2617Example)
{
    EXPECT_EQ(Response(nullptr, "auth"), "6629fae49393a05397450978507c4ef1");
    EXPECT_EQ(Response("MD5", "auth"), "6629fae49393a05397450978507c4ef1");
}

TEST(Digest, Md5SessDependsOnNonces)
{
    HASHHEX plain, sess1, sess2, upper;
    DigestCalcHA1(nullptr, "u", "r", "p", "n1", "c1", plain);
    DigestCalcHA1("md5-sess", "u", "r", "p", "n1", "c1", sess1);
    DigestCalcHA1("md5-sess", "u", "r", "p", "n2", "c1", sess2);
    DigestCalcHA1("MD5-SESS", "u", "r", "p", "n1", "c1", upper);
    EXPECT_STRNE(plain, sess1);
    EXPECT_STRNE(sess1, sess2);
    EXPECT_STREQ(plain, upper) << "algorithm names compare case-sensitively";

    // md5-sess hashes the raw 16 bytes of the first digest, not its hex text.
    MD5Context ctx;
    unsigned char raw[16], d[16];
    MD5Init(&ctx);
    MD5Update(&ctx, "u:r:p", 5);
    MD5Final(raw, &ctx);
    MD5Init(&ctx);
    MD5Update(&ctx, raw, 16);
    MD5Update(&ctx, ":n1:c1", 6);
    MD5Final(d, &ctx);
    HASHHEX want;
    CvtHex(d, want);
    EXPECT_STREQ(sess1, want);
}

TEST(Digest, QopVariants)
{
    // Empty qop: the RFC 2069 form ignores nonce count and client nonce.
    EXPECT_EQ(Response(nullptr, ""), Response(nullptr, "", "00000002", "zzzz"));
    // A null qop gives the same response as an empty one.
    EXPECT_EQ(Response(nullptr, nullptr), Response(nullptr, ""));
    EXPECT_NE(Response(nullptr, "auth"), Response(nullptr, "auth", "00000002"));
    // auth-int takes H(entity) into A2.
    EXPECT_NE(Response(nullptr, "auth-int"), Response(nullptr, "auth"));
    HASHHEX ha1, a, b;
    // e1 is MD5 of the empty string and e2 is all zeros, so only an entity hash that is actually
    // read can tell the two responses apart.
    const HASHHEX e1 = "d41d8cd98f00b204e9800998ecf8427e", e2 = "00000000000000000000000000000000";
    DigestCalcHA1(nullptr, "u", "r", "p", "n", "c", ha1);
    DigestCalcResponse(ha1, "n", "00000001", "c", "auth-int", "GET", "/x", e1, a);
    DigestCalcResponse(ha1, "n", "00000001", "c", "auth-int", "GET", "/x", e2, b);
    EXPECT_STRNE(a, b);
    DigestCalcResponse(ha1, "n", "00000001", "c", "auth", "GET", "/x", e1, a);
    DigestCalcResponse(ha1, "n", "00000001", "c", "auth", "GET", "/x", e2, b);
    EXPECT_STREQ(a, b);
}

} // namespace
