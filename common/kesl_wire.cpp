/*
 * Builds and reads KESL datagrams: a 28-byte header whose Digest field holds an MD5 of the plain
 * datagram, then a payload padded to whole 8-byte blocks and encrypted in place by des_min_do.
 * KeslBuildDatagram fills the header, digests with KeslDigest, then encrypts; KeslDecryptReply
 * clamps the header's PktLength to what came and to the buffer before decrypting in place, after
 * which KeslReplyText extracts the text. Templated parsers turn reply texts into device fields,
 * Wi-Fi entries and cloud statuses.
 */
#include "common/kesl_wire.h"

#include <openssl/md5.h>

#include <algorithm>
#include <cstring>

#include "common/des_min_do.h"

std::array<std::uint8_t, 16> KeslDigest(const std::uint8_t *datagram, std::size_t length)
{
    std::array<std::uint8_t, 16> digest{};
    // A datagram shorter than the header gets a zero-filled digest without being read.
    if (length < KESL_HEADER_SIZE) return digest;
    std::uint8_t header[KESL_HEADER_SIZE];
    std::memcpy(header, datagram, KESL_HEADER_SIZE);
    // Bytes 12 to 27 are the Digest field; hashing them as zeros lets the same routine digest a
    // datagram before or after its digest is stored.
    std::memset(header + 12, 0, 16);
    MD5_CTX ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, header, KESL_HEADER_SIZE);
    MD5_Update(&ctx, datagram + KESL_HEADER_SIZE, length - KESL_HEADER_SIZE);
    MD5_Final(digest.data(), &ctx);
    return digest;
}

std::vector<std::uint8_t> KeslBuildDatagram(const KeslFields &fields, std::string_view payload, const KeslKey &key)
{
    const std::size_t n = payload.size();
    // Rounds up to whole DES blocks: 27 bytes give p = 32, so the search datagram is 28 + 32 = 60
    // bytes; the zeroed vector supplies the padding.
    const std::size_t p = (n + 7) / 8 * 8;
    std::vector<std::uint8_t> d(KESL_HEADER_SIZE + p, 0);
    d[0] = KESL_VERSION;
    d[1] = fields.type;
    d[2] = fields.code;
    d[3] = fields.replyInfo;
    // PktLength holds the padded length p, most significant byte first, while PktID below goes
    // least significant byte first.
    d[4] = static_cast<std::uint8_t>(p >> 24);
    d[5] = static_cast<std::uint8_t>(p >> 16);
    d[6] = static_cast<std::uint8_t>(p >> 8);
    d[7] = static_cast<std::uint8_t>(p);
    d[8] = static_cast<std::uint8_t>(fields.pktId & 0xff);
    d[9] = static_cast<std::uint8_t>(fields.pktId >> 8);
    d[10] = fields.subType;
    d[11] = 0;
    if (n) std::memcpy(d.data() + KESL_HEADER_SIZE, payload.data(), n);
    // The digest covers the plain, padded payload while the Digest field is still zero.
    auto digest = KeslDigest(d.data(), d.size());
    std::memcpy(d.data() + 12, digest.data(), digest.size());
    // Passing n with capacity n + 8 meets des_min_do's check and makes it write p bytes, which fit
    // in the vector's 28 + p.
    if (p) {
        // The zero completion of the last block equals the zero padding.
        des_min_do(d.data() + KESL_HEADER_SIZE, static_cast<int>(n), d.data() + KESL_HEADER_SIZE,
                   static_cast<int>(n + 8), key.data(), 1);
    }
    return d;
}

std::vector<std::uint8_t> KeslBuildRequest(std::uint8_t type, std::uint8_t subType, std::string_view payload,
                                           const KeslKey &key)
{
    return KeslBuildDatagram({type, KESL_CODE_REQUEST, 0, 0, subType}, payload, key);
}

std::vector<std::uint8_t> KeslBuildSearchRequest(const KeslKey &key)
{
    return KeslBuildDatagram({KESL_TYPE_CONFIG, KESL_CODE_REQUEST, 0, KESL_SEARCH_PKTID, KESL_SUB_SEARCH},
                             std::string_view(KESL_SEARCH_TEXT, sizeof KESL_SEARCH_TEXT - 1), key);
}

int KeslReplyInfo(const std::uint8_t *datagram, std::size_t received)
{
    // Each header read returns 0 unless the bytes it needs were received.
    return received > 3 ? datagram[3] : 0;
}

std::uint32_t KeslPktLength(const std::uint8_t *datagram, std::size_t received)
{
    if (received < 8) return 0;
    return static_cast<std::uint32_t>(datagram[4]) << 24 | static_cast<std::uint32_t>(datagram[5]) << 16 |
           static_cast<std::uint32_t>(datagram[6]) << 8 | datagram[7];
}

std::uint16_t KeslPktId(const std::uint8_t *datagram, std::size_t received)
{
    if (received < 10) return 0;
    return static_cast<std::uint16_t>(datagram[8] | datagram[9] << 8);
}

KeslPayload KeslDecryptReply(std::uint8_t *buffer, std::size_t bufferSize, std::size_t received, const KeslKey &key)
{
    // A received count beyond the buffer is cut, so nothing below reads past bufferSize.
    if (received > bufferSize) received = bufferSize;
    if (received < KESL_HEADER_SIZE) return {0, KeslPayloadError::NoHeader};
    // room is the payload space the buffer offers, came the payload bytes that arrived; both leave
    // out the header.
    const std::size_t room = bufferSize - KESL_HEADER_SIZE;
    const std::size_t came = received - KESL_HEADER_SIZE;
    const std::uint32_t wanted = KeslPktLength(buffer, received);
    // Never more than came, and never a block that the buffer does not hold
    // whole: des_min_do reads the last block whole.
    std::size_t length = std::min<std::size_t>(wanted, came);
    // Judged before the buffer clamp: with wanted 27 and came 30, length is 27 but its padded 32
    // exceeds 30, so the last block came cut and the result is Incomplete, though decryption still
    // goes ahead.
    const bool blocksCameWhole = (length + 7) / 8 * 8 <= came;
    // If the padded length would run past the buffer, only the whole blocks that fit are
    // decrypted, e.g. room 20 allows 16.
    if ((length + 7) / 8 * 8 > room) length = room / 8 * 8;
    length = std::min<std::size_t>(length, 0x7ffffff0); // des_min_do counts in int
    KeslPayload result;
    result.error =
        length < wanted || !blocksCameWhole ? KeslPayloadError::Incomplete : KeslPayloadError::None;
    // An empty payload returns plain 0 with the error already set, without calling des_min_do.
    if (length == 0) return result;
    // Capacity length + 8 meets des_min_do's check; it reads the padded blocks, which lie within
    // room, and writes back exactly length bytes.
    const int done = des_min_do(buffer + KESL_HEADER_SIZE, static_cast<int>(length), buffer + KESL_HEADER_SIZE,
                                static_cast<int>(length + 8), key.data(), 0);
    result.plain = done > 0 ? static_cast<std::size_t>(done) : 0;
    return result;
}

std::size_t KeslDecryptPayload(std::uint8_t *buffer, std::size_t bufferSize, const KeslKey &key)
{
    // With received equal to bufferSize, room equals came, so a last block running past them is
    // dropped and only the count is returned.
    return KeslDecryptReply(buffer, bufferSize, bufferSize, key).plain;
}

std::string KeslReplyText(const std::uint8_t *datagram, std::size_t received)
{
    if (received <= KESL_HEADER_SIZE) return {};
    const char *text = reinterpret_cast<const char *>(datagram + KESL_HEADER_SIZE);
    const std::size_t avail = received - KESL_HEADER_SIZE;
    // The search stops at the received bytes, so a payload with no NUL yields all of them.
    const void *nul = std::memchr(text, 0, avail);
    return std::string(text, nul ? static_cast<const char *>(nul) - text : avail);
}

template <class Ch>
KeslDeviceFields<Ch> KeslSplitDeviceInfo(std::basic_string_view<Ch> text)
{
    KeslDeviceFields<Ch> f;
    std::basic_string<Ch> *slots[] = {&f.name, &f.mac, &f.ip, &f.wifiFlag, &f.cloudFlag, &f.webPort};
    std::size_t start = 0;
    for (auto *slot : slots) {
        // Once start passes the end, the remaining slots stay empty: "a\rb" fills only name and
        // mac, and text after a sixth CR is ignored.
        if (start > text.size()) break;
        std::size_t cr = text.find(static_cast<Ch>('\r'), start);
        std::size_t end = cr == std::basic_string_view<Ch>::npos ? text.size() : cr;
        *slot = std::basic_string<Ch>(text.substr(start, end - start));
        start = end + 1;
    }
    return f;
}

template <class Ch>
std::vector<KeslWifiEntry<Ch>> KeslParseWifiList(std::basic_string_view<Ch> text)
{
    std::vector<KeslWifiEntry<Ch>> list;
    std::size_t start = 0;
    // Using <= makes the piece after a trailing CR, or an empty text, come out empty and be
    // skipped: "Home\nWPA2\rCafe\nNone\r" yields Home secured and Cafe open.
    while (start <= text.size()) {
        std::size_t cr = text.find(static_cast<Ch>('\r'), start);
        std::size_t end = cr == std::basic_string_view<Ch>::npos ? text.size() : cr;
        auto entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        KeslWifiEntry<Ch> e;
        std::size_t lf = entry.find(static_cast<Ch>('\n'));
        if (lf == std::basic_string_view<Ch>::npos) {
            e.ssid = std::basic_string<Ch>(entry);
            e.secured = true;
        } else {
            e.ssid = std::basic_string<Ch>(entry.substr(0, lf));
            auto rest = entry.substr(lf + 1);
            // Only the text between the first and second LF is the security field, compared with
            // None case-sensitively.
            auto security = rest.substr(0, rest.find(static_cast<Ch>('\n')));
            static const Ch kNone[] = {'N', 'o', 'n', 'e'};
            e.secured = security != std::basic_string_view<Ch>(kNone, 4);
        }
        list.push_back(std::move(e));
    }
    return list;
}

template <class Ch>
int KeslStrToInt(std::basic_string_view<Ch> text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<unsigned>(text[i] - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

template <class Ch>
bool KeslCloudTextIsOk(std::basic_string_view<Ch> text)
{
    static const Ch kOk[] = {'O', 'K'};
    // Matches upper-case OK anywhere in the text, not only at its start.
    return text.find(std::basic_string_view<Ch>(kOk, 2)) != std::basic_string_view<Ch>::npos;
}

template <class Ch>
int KeslCloudTextStatus(std::basic_string_view<Ch> text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Skips the same blanks as KeslStrToInt plus one sign, then demands a digit, so "-" or "busy"
    // gives 1004 where KeslStrToInt would give 0, while "+0" gives KESL_CLOUD_OK.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return KESL_CLOUD_COMMAND_FAILED;
    return KeslStrToInt(text);
}

template <class Ch>
std::optional<int> KeslCloudSignUpResult(int requestResult, std::basic_string_view<Ch> text)
{
    // An OK text ends the sign-up check whatever requestResult is; for bind, a non-zero
    // requestResult wins instead.
    if (KeslCloudTextIsOk(text)) return std::nullopt;
    return requestResult != 0 ? requestResult : KeslCloudTextStatus(text);
}

template <class Ch>
int KeslCloudBindResult(int requestResult, std::basic_string_view<Ch> text)
{
    if (requestResult != 0) return requestResult;
    return KeslCloudTextIsOk(text) ? KESL_CLOUD_OK : KeslCloudTextStatus(text);
}

#define CORVEX_KESL_TEXT_ROUTINES(Ch)                                                                     \
    template KeslDeviceFields<Ch> KeslSplitDeviceInfo<Ch>(std::basic_string_view<Ch>);                    \
    template std::vector<KeslWifiEntry<Ch>> KeslParseWifiList<Ch>(std::basic_string_view<Ch>);            \
    template int KeslStrToInt<Ch>(std::basic_string_view<Ch>);                                           \
    template bool KeslCloudTextIsOk<Ch>(std::basic_string_view<Ch>);                                      \
    template int KeslCloudTextStatus<Ch>(std::basic_string_view<Ch>);                                    \
    template std::optional<int> KeslCloudSignUpResult<Ch>(int, std::basic_string_view<Ch>);               \
    template int KeslCloudBindResult<Ch>(int, std::basic_string_view<Ch>);
// The template bodies exist only here, so these explicit instantiations give the header's
// declarations their char and wchar_t definitions.
CORVEX_KESL_TEXT_ROUTINES(char)
CORVEX_KESL_TEXT_ROUTINES(wchar_t)
