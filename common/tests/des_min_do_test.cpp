/*
 * Tests des_min_do with GoogleTest: a known-answer block, agreement with OpenSSL's DES_ecb_encrypt
 * on each zero-padded block, a table of accepted and refused argument sets that also checks
 * nothing is written on refusal, and in-place encrypt-then-decrypt round trips.
 */
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <array>
#include <cstring>
#include <vector>

#include "common/des_min_do.h"

namespace {

// One key, shared by every test.
const unsigned char kKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};

TEST(DesMinDo, TextbookVector)
{
    // The classic worked example: key 133457799BBCDFF1, plain 0123456789ABCDEF.
    const unsigned char plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const unsigned char expect[8] = {0x85, 0xE8, 0x13, 0x54, 0x0F, 0x0A, 0xB4, 0x05};
    unsigned char out[16] = {};
    ASSERT_EQ(des_min_do(plain, 8, out, 16, kKey, 1), 8);
    EXPECT_EQ(0, std::memcmp(out, expect, 8));
}

TEST(DesMinDo, MatchesOpenSslBlockByBlock)
{
    std::vector<unsigned char> plain(37);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * 7 + 3);
    std::vector<unsigned char> out(48, 0xEE);
    // 37 bytes need capacity 37 + 8 = 45 and encrypt to 5 blocks, 40 bytes; the 48-byte buffer
    // lets the test see whether byte 40 was touched.
    ASSERT_EQ(des_min_do(plain.data(), 37, out.data(), 45, kKey, 1), 40);

    DES_cblock key;
    std::memcpy(key, kKey, 8);
    DES_key_schedule ks;
    DES_set_key_unchecked(&key, &ks);
    // The reference zero-pads the plaintext to 40 bytes, as des_min_do completes its last block,
    // then encrypts each block separately.
    std::vector<unsigned char> padded(plain);
    padded.resize(40, 0);
    for (int b = 0; b < 5; ++b) {
        DES_cblock in, expect;
        std::memcpy(in, padded.data() + b * 8, 8);
        DES_ecb_encrypt(&in, &expect, &ks, DES_ENCRYPT);
        EXPECT_EQ(0, std::memcmp(out.data() + b * 8, expect, 8)) << "block " << b;
    }
    EXPECT_EQ(out[40], 0xEE) << "wrote past the padded length";
}

// One argument set: which pointers are null, the lengths, the direction and the expected return.
struct Case {
    const char *what;
    bool nullIn, nullOut, nullKey;
    int len, cap, encrypt, expect;
};

TEST(DesMinDo, ArgumentTable)
{
    // Capacities sit on both sides of the in_len + 8 limit; the huge length with capacity 16
    // checks that the comparison does not overflow.
    const Case cases[] = {
        {"1 byte encrypts to a block", false, false, false, 1, 9, 1, 8},
        {"1 byte decrypts to 1", false, false, false, 1, 9, 0, 1},
        {"capacity below len+8 refused", false, false, false, 16, 23, 1, 0},
        {"capacity len+8 works", false, false, false, 16, 24, 1, 16},
        {"zero length refused", false, false, false, 0, 64, 1, 0},
        {"negative length refused", false, false, false, -8, 64, 1, 0},
        {"null input refused", true, false, false, 8, 64, 1, 0},
        {"null output refused", false, true, false, 8, 64, 1, 0},
        {"null key refused", false, false, true, 8, 64, 1, 0},
        {"tiny capacity refused", false, false, false, 1, 3, 1, 0},
        {"huge length refused", false, false, false, 0x7fffffff, 16, 1, 0},
    };
    for (const Case &c : cases) {
        std::array<unsigned char, 64> in{}, out{};
        out.fill(0x5A);
        int r = des_min_do(c.nullIn ? nullptr : in.data(), c.len, c.nullOut ? nullptr : out.data(),
                           c.cap, c.nullKey ? nullptr : kKey, c.encrypt);
        EXPECT_EQ(r, c.expect) << c.what;
        // A refused call must leave all 64 bytes at 0x5A.
        if (c.expect == 0) {
            for (unsigned char b : out) ASSERT_EQ(b, 0x5A) << c.what << ": wrote on refusal";
        } else if (!c.encrypt) {
            // Decryption writes exactly len bytes, so the byte at index len keeps 0x5A.
            EXPECT_EQ(out[static_cast<size_t>(c.len)], 0x5A) << c.what << ": wrote past input length";
        }
    }
}

TEST(DesMinDo, InPlaceRoundTrip)
{
    // Lengths just under, at and over one block, plus longer whole and partial ones.
    for (int len : {1, 7, 8, 9, 27, 32, 1024}) {
        // len + 8 bytes give the capacity des_min_do asks for and hold the padded ciphertext that
        // decryption reads back whole.
        std::vector<unsigned char> buf(static_cast<size_t>(len) + 8);
        for (int i = 0; i < len; ++i) buf[static_cast<size_t>(i)] = static_cast<unsigned char>(i ^ 0xA5);
        const std::vector<unsigned char> original(buf.begin(), buf.begin() + len);
        const int padded = des_min_do(buf.data(), len, buf.data(), len + 8, kKey, 1);
        ASSERT_EQ(padded, (len + 7) / 8 * 8);
        ASSERT_EQ(des_min_do(buf.data(), len, buf.data(), len + 8, kKey, 0), len);
        EXPECT_EQ(std::vector<unsigned char>(buf.begin(), buf.begin() + len), original) << "len " << len;
    }
}

} // namespace
