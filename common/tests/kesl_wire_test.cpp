#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "common/des_min_do.h"
#include "common/kesl_wire.h"

namespace {

const KeslKey kKey = {0x7c, 0x31, 0xd9, 0xa4, 0xe2, 0x5b, 0x08, 0x6f, 0x1a, 0xc2, 0x94, 0x3e, 0x5d, 0x77, 0x06, 0xb8};

std::vector<std::uint8_t> Decrypted(std::vector<std::uint8_t> d)
{
    if (d.size() > KESL_HEADER_SIZE)
        des_min_do(d.data() + 28, static_cast<int>(d.size() - 28), d.data() + 28, static_cast<int>(d.size() - 20),
                   kKey.data(), 0);
    return d;
}

TEST(KeslWire, SearchDatagramIsExactly60Bytes)
{
    auto d = KeslBuildSearchRequest(kKey);
    ASSERT_EQ(d.size(), 60u);
    const std::uint8_t head[] = {2, 3, 1, 0, 0x00, 0x00, 0x00, 0x20, 0x07, 0x00, 0x12, 0};
    EXPECT_EQ(0, std::memcmp(d.data(), head, sizeof head));
    auto plain = Decrypted(d);
    EXPECT_EQ(0, std::memcmp(plain.data() + 28, "Velmora KX310 Search Packet\0\0\0\0\0", 32));
    // The digest covers the plain datagram with a zero digest field.
    auto digest = KeslDigest(plain.data(), plain.size());
    EXPECT_EQ(0, std::memcmp(d.data() + 12, digest.data(), 16));
    // Four independent ECB blocks: changing the last block leaves the first three.
    EXPECT_NE(0, std::memcmp(d.data() + 28, plain.data() + 28, 32));
}

struct BuildCase {
    const char *what;
    std::string payload;
    std::size_t wantLength;
};

TEST(KeslWire, RequestLengthsAndPadding)
{
    const BuildCase cases[] = {
        {"empty payload: header alone", "", 0},
        {"8 bytes: no padding block", "12345678", 8},
        {"9 bytes: two blocks", "123456789", 16},
        {"login text", "kelpo\rsecret", 16},
    };
    for (const auto &c : cases) {
        auto d = KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_LOGIN, c.payload, kKey);
        ASSERT_EQ(d.size(), 28 + c.wantLength) << c.what;
        EXPECT_EQ(KeslPktLength(d.data(), d.size()), c.wantLength) << c.what;
        EXPECT_EQ(KeslPktId(d.data(), d.size()), 0) << c.what;
        auto plain = Decrypted(d);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(plain.data()) + 28, c.payload.size()), c.payload) << c.what;
        for (std::size_t i = 28 + c.payload.size(); i < plain.size(); ++i) EXPECT_EQ(plain[i], 0) << c.what;
        auto digest = KeslDigest(plain.data(), plain.size());
        EXPECT_EQ(0, std::memcmp(d.data() + 12, digest.data(), 16)) << c.what;
    }
}

TEST(KeslWire, EmptyPayloadDigestCoversHeaderOnly)
{
    auto d = KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_INTERNET_STATUS, "", kKey);
    ASSERT_EQ(d.size(), 28u);
    auto digest = KeslDigest(d.data(), 28);
    EXPECT_EQ(0, std::memcmp(d.data() + 12, digest.data(), 16));
}

// Digests of known datagrams, worked out apart from this code (MD5 of the
// plain datagram with a zero digest field, by python3 hashlib and openssl).
TEST(KeslWire, DigestsOfKnownDatagrams)
{
    struct Known {
        const char *what;
        std::vector<std::uint8_t> datagram;
        std::array<std::uint8_t, 16> digest;
    };
    const Known cases[] = {
        {"search request", KeslBuildSearchRequest(kKey),
         {0x36, 0xc7, 0x14, 0xd9, 0xbb, 0x20, 0x5d, 0xe9, 0x0d, 0x5f, 0x22, 0x1e, 0xcf, 0x83, 0x4b, 0x4c}},
        {"internet status, no payload", KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_INTERNET_STATUS, "", kKey),
         {0xcb, 0x61, 0xa0, 0xd4, 0xc5, 0xef, 0xbd, 0xd0, 0x20, 0x0f, 0x3c, 0x64, 0x6b, 0x14, 0xe5, 0x23}},
    };
    for (const auto &c : cases) {
        ASSERT_GE(c.datagram.size(), 28u) << c.what;
        EXPECT_EQ(0, std::memcmp(c.datagram.data() + 12, c.digest.data(), 16)) << c.what;
        EXPECT_EQ(KeslDigest(Decrypted(c.datagram).data(), c.datagram.size()), c.digest) << c.what;
    }
}

TEST(KeslWire, MultiByteTextIsSentWhole)
{
    // Six double-byte GBK characters and a CR: 7 characters, 13 bytes.
    const std::string bytes = "\xbc\xd2\xb5\xc4\xcd\xf8\xc2\xe7\r\xc3\xdc\xc2\xeb";
    ASSERT_EQ(bytes.size(), 13u);
    auto d = KeslBuildRequest(KESL_TYPE_CONFIG, KESL_SUB_WIFI_SET, bytes, kKey);
    EXPECT_EQ(KeslPktLength(d.data(), d.size()), 16u);
    auto plain = Decrypted(d);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(plain.data()) + 28, 13), bytes);
}

// A reply as a camera sends it.
std::vector<std::uint8_t> Reply(int info, std::string_view text, std::uint16_t pktId = 0)
{
    return KeslBuildDatagram({3, KESL_CODE_REPLY, static_cast<std::uint8_t>(info), pktId, 0x12}, text, kKey);
}

TEST(KeslWire, ReadReplyTextAndStatus)
{
    auto d = Reply(0, "Cam\r00:11:22:33:44:55\r198.18.0.10\r1\r0\r80", 7);
    std::vector<std::uint8_t> buf(KESL_REPLY_BUFFER_SIZE, 0);
    std::memcpy(buf.data(), d.data(), d.size());
    EXPECT_EQ(KeslDecryptPayload(buf.data(), buf.size(), kKey), 40u);
    EXPECT_EQ(KeslReplyInfo(buf.data(), d.size()), 0);
    EXPECT_EQ(KeslPktId(buf.data(), d.size()), 7);
    auto text = KeslReplyText(buf.data(), d.size());
    auto f = KeslSplitDeviceInfo<char>(text);
    EXPECT_EQ(f.name, "Cam");
    EXPECT_EQ(f.mac, "00:11:22:33:44:55");
    EXPECT_EQ(f.ip, "198.18.0.10");
    EXPECT_EQ(f.wifiFlag, "1");
    EXPECT_EQ(f.cloudFlag, "0");
    EXPECT_EQ(f.webPort, "80");
    auto partial = KeslSplitDeviceInfo<wchar_t>(L"Only\rtwo");
    EXPECT_EQ(partial.mac, L"two");
    EXPECT_EQ(partial.ip, L"");
    EXPECT_EQ(partial.webPort, L"");
}

void SetPktLength(std::vector<std::uint8_t> &d, std::uint32_t v)
{
    d[4] = static_cast<std::uint8_t>(v >> 24);
    d[5] = static_cast<std::uint8_t>(v >> 16);
    d[6] = static_cast<std::uint8_t>(v >> 8);
    d[7] = static_cast<std::uint8_t>(v);
}

TEST(KeslWire, HostileRepliesStayInBounds)
{
    // Each case is a received datagram in a buffer exactly as large as the
    // datagram (so that an overread would be caught by the sanitizers).
    struct Hostile {
        const char *what;
        std::vector<std::uint8_t> bytes;
        std::size_t wantDecrypted;
        std::string wantText;
        KeslPayloadError wantError;
    };
    auto longLength = Reply(0, "abcdefgh");
    longLength[4] = 0xff; // PktLength far beyond the received bytes
    auto noNul = Reply(0, std::string(1024, 'x'));
    auto ragged = Reply(0, "abcdefghij");
    ragged.resize(28 + 13); // cut inside the second block
    auto unpadded = Reply(0, "abcdefghijk");
    SetPktLength(unpadded, 11);
    unpadded.resize(28 + 11); // the last block did not come whole
    std::vector<Hostile> cases = {
        {"shorter than a header", {2, 3, 2, 5, 0}, 0, "", KeslPayloadError::NoHeader},
        {"header only", Reply(0, ""), 0, "", KeslPayloadError::None},
        {"PktLength beyond buffer", longLength, 8, "abcdefgh", KeslPayloadError::Incomplete},
        {"1024 bytes without NUL", noNul, 1024, std::string(1024, 'x'), KeslPayloadError::None},
        {"cut inside a block", ragged, 8, "abcdefgh", KeslPayloadError::Incomplete},
        {"last block not whole in the buffer", unpadded, 8, "abcdefgh", KeslPayloadError::Incomplete},
    };
    for (auto &c : cases) {
        std::vector<std::uint8_t> buf = c.bytes;
        const KeslPayload got = KeslDecryptReply(buf.data(), buf.size(), buf.size(), kKey);
        EXPECT_EQ(got.plain, c.wantDecrypted) << c.what;
        EXPECT_EQ(got.error, c.wantError) << c.what;
        std::string text = KeslReplyText(buf.data(), buf.size());
        EXPECT_EQ(text.substr(0, c.wantText.size()), c.wantText) << c.what;
        EXPECT_LE(text.size(), buf.size() > 28 ? buf.size() - 28 : 0) << c.what;
        (void)KeslReplyInfo(buf.data(), buf.size());
        // The three-argument form reads the same.
        buf = c.bytes;
        EXPECT_EQ(KeslDecryptPayload(buf.data(), buf.size(), kKey), c.wantDecrypted) << c.what;
    }
}

// A reply whose PktLength ends inside a block (8k + 3) keeps its last bytes,
// in a buffer of exactly the datagram as in a larger zeroed receive buffer.
TEST(KeslWire, PktLengthInsideTheLastBlockKeepsItsBytes)
{
    const std::string text = "Home\nWPA2\rCafe\nNone"; // 19 bytes = 2 * 8 + 3
    auto d = Reply(0, text);
    ASSERT_EQ(d.size(), 28u + 24u);
    SetPktLength(d, 19);
    for (std::size_t bufferSize : {d.size(), std::size_t{KESL_REPLY_BUFFER_SIZE}}) {
        SCOPED_TRACE(bufferSize);
        std::vector<std::uint8_t> buf(bufferSize, 0);
        std::memcpy(buf.data(), d.data(), d.size());
        const KeslPayload got = KeslDecryptReply(buf.data(), buf.size(), d.size(), kKey);
        EXPECT_EQ(got.plain, 19u);
        EXPECT_EQ(got.error, KeslPayloadError::None);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf.data()) + 28, 19), text);
    }

    // The camera sent only 19 bytes of its 24-byte cipher: the last block is
    // read whole within a larger buffer, never past it, and the reply is
    // reported as cut; the whole blocks before it are the camera's text.
    std::vector<std::uint8_t> cut(d.begin(), d.begin() + 28 + 19);
    std::vector<std::uint8_t> buf(28 + 24, 0);
    std::memcpy(buf.data(), cut.data(), cut.size());
    const KeslPayload got = KeslDecryptReply(buf.data(), buf.size(), cut.size(), kKey);
    EXPECT_EQ(got.plain, 19u);
    EXPECT_EQ(got.error, KeslPayloadError::Incomplete);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf.data()) + 28, 16), text.substr(0, 16));
}

TEST(KeslWire, WifiListRules)
{
    auto list = KeslParseWifiList<char>("\rHome\nWPA2\r\rCafe\nNone\rHidden\rOdd\nNone\nextra\rLower\nnone\r");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].ssid, "Home");
    EXPECT_TRUE(list[0].secured);
    EXPECT_EQ(list[1].ssid, "Cafe");
    EXPECT_FALSE(list[1].secured);
    EXPECT_EQ(list[2].ssid, "Hidden");
    EXPECT_TRUE(list[2].secured) << "an entry without LF is secured";
    EXPECT_FALSE(list[3].secured) << "a second LF and what follows are not read";
    EXPECT_TRUE(list[4].secured) << "\"None\" is case-sensitive";
    EXPECT_TRUE(KeslParseWifiList<wchar_t>(L"").empty());
}

TEST(KeslWire, CloudReplyTable)
{
    struct Cloud {
        int requestResult;
        const char *text;
        std::optional<int> signUp;
        int bind;
    };
    const Cloud cases[] = {
        {0, "OK", std::nullopt, 0},
        {5, "OK", std::nullopt, 5},          // sign-up tests "OK" first, bind the result first
        {0, "1008", 1008, 1008},
        {0, "  +1006 bound", 1006, 1006},
        {0, "-12", -12, -12},
        {0, "0", 0, 0},                      // the number 0 is the camera's own success
        {0, "error", 1004, 1004},            // no number is no success: a failure of the command
        {0, "", 1004, 1004},
        {0, "+", 1004, 1004},
        {3, "1007", 3, 3},
        {3, "", 3, 3},
        {KESL_NO_REPLY, "", KESL_NO_REPLY, KESL_NO_REPLY},
        {0, "xx OK xx", std::nullopt, 0},
        {0, "ok", 1004, 1004},               // "OK" is case-sensitive
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KeslCloudSignUpResult<char>(c.requestResult, c.text), c.signUp) << c.text;
        EXPECT_EQ(KeslCloudBindResult<char>(c.requestResult, c.text), c.bind) << c.text;
        std::wstring wide(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(KeslCloudSignUpResult<wchar_t>(c.requestResult, wide), c.signUp) << c.text;
        EXPECT_EQ(KeslCloudBindResult<wchar_t>(c.requestResult, wide), c.bind) << c.text;
    }
    EXPECT_EQ(KeslStrToInt<char>("99999999999"), static_cast<int>(99999999999ull & 0xffffffffu));
}

} // namespace
