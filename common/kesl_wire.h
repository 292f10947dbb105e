// The KESL datagram: a 28-byte header and a DES-ECB encrypted payload.
//
// These routines build and read datagrams; the client object, the search and
// the workers only call them. Reply parsing never reads past the bytes that
// were received nor writes past the caller's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t KESL_HEADER_SIZE = 28;
inline constexpr std::size_t KESL_MAX_PAYLOAD = 1024;
inline constexpr std::size_t KESL_REPLY_BUFFER_SIZE = KESL_HEADER_SIZE + KESL_MAX_PAYLOAD; // 1052
inline constexpr std::uint16_t KESL_CAMERA_PORT = 1068;
inline constexpr std::uint16_t KESL_SEARCH_PORT = 61000;
inline constexpr int KESL_NO_REPLY = -2;

inline constexpr std::uint8_t KESL_VERSION = 2;
inline constexpr std::uint8_t KESL_CODE_REQUEST = 1;
inline constexpr std::uint8_t KESL_CODE_REPLY = 2;
inline constexpr std::uint16_t KESL_SEARCH_PKTID = 7;

// KESL request types and subtypes.
inline constexpr std::uint8_t KESL_TYPE_CONFIG = 3;
inline constexpr std::uint8_t KESL_TYPE_RENAME = 1;
enum KeslSubType : std::uint8_t {
    KESL_SUB_RENAME = 0x00,
    KESL_SUB_LOGIN = 0x11,
    KESL_SUB_SEARCH = 0x12,
    KESL_SUB_WIFI_SCAN = 0x13,
    KESL_SUB_WIFI_SET = 0x14,
    KESL_SUB_CLOUD = 0x15,
    KESL_SUB_INTERNET_STATUS = 0x1b,
    KESL_SUB_WIFI_CHECK = 0x1c,
};

inline constexpr char KESL_SEARCH_TEXT[] = "Velmora KX310 Search Packet";
inline constexpr char KESL_REGISTER_FORMAT[] = "REGISTER\nUSERNAME:%s\nACCOUNT:%s\nPASSWORD:%s\n";
inline constexpr char KESL_BIND_FORMAT[] = "BIND\nUSERNAME:%s\nPASSWORD:%s\nDEVICENAME:%s\n";

#pragma pack(push, 1)
struct KeslHeader {
    std::uint8_t Ver;
    std::uint8_t Type;
    std::uint8_t Code;
    std::uint8_t ReplyInfo;
    std::uint32_t PktLength; // big-endian on the wire
    std::uint16_t PktID;     // little-endian on the wire
    std::uint8_t SubType;
    std::uint8_t Reserve;
    std::uint8_t Digest[16];
};
#pragma pack(pop)
static_assert(sizeof(KeslHeader) == KESL_HEADER_SIZE);

// The 16-byte payload key; DES uses its first 8 bytes. The callers hand it
// in: the programs' settings hold it (Settings::PayloadKey, kesl.payload_key).
using KeslKey = std::array<std::uint8_t, 16>;

// Header fields of a datagram to build.
struct KeslFields {
    std::uint8_t type = KESL_TYPE_CONFIG;
    std::uint8_t code = KESL_CODE_REQUEST;
    std::uint8_t replyInfo = 0;
    std::uint16_t pktId = 0;
    std::uint8_t subType = 0;
};

// Builds header + padded payload, stores the MD5 digest, then encrypts the
// payload. The payload is the 8-bit text, every byte of it.
std::vector<std::uint8_t> KeslBuildDatagram(const KeslFields &fields, std::string_view payload, const KeslKey &key);

// A request of the Windows client (Code 1, ReplyInfo 0, PktID 0).
std::vector<std::uint8_t> KeslBuildRequest(std::uint8_t type, std::uint8_t subType, std::string_view payload,
                                           const KeslKey &key);

// The 60-byte search datagram.
std::vector<std::uint8_t> KeslBuildSearchRequest(const KeslKey &key);

// MD5 over a plain datagram with its Digest field taken as zero.
std::array<std::uint8_t, 16> KeslDigest(const std::uint8_t *datagram, std::size_t length);

// Header reads of a received datagram; safe for any length.
int KeslReplyInfo(const std::uint8_t *datagram, std::size_t received);
std::uint32_t KeslPktLength(const std::uint8_t *datagram, std::size_t received);
std::uint16_t KeslPktId(const std::uint8_t *datagram, std::size_t received);

// How a reply's payload was read.
enum class KeslPayloadError {
    None,
    NoHeader,   // fewer than 28 bytes came
    Incomplete, // PktLength asks for more payload than came, or its last block came cut
};
struct KeslPayload {
    std::size_t plain = 0; // payload bytes decrypted in place at offset 28
    KeslPayloadError error = KeslPayloadError::None;
};

// Decrypts a received reply's payload in place: PktLength bytes at offset 28.
// The datagram's `received` bytes lie at the start of a buffer of
// `bufferSize` bytes; the bytes behind them are the caller's (a receive
// buffer zeroed before the read). A PktLength that ends inside a block
// decrypts that block whole and keeps its leading bytes, so a payload of any
// length comes out entire; the block is read as far as the buffer goes, never
// further. A datagram cut inside its last block still has that block
// decrypted over the buffer's bytes behind it (those plain bytes are then no
// text of the camera's) and reports Incomplete, as does a PktLength beyond
// what came, of which only what came is decrypted.
KeslPayload KeslDecryptReply(std::uint8_t *buffer, std::size_t bufferSize, std::size_t received, const KeslKey &key);

// KeslDecryptReply of a datagram that fills its buffer exactly; the count of
// bytes decrypted.
std::size_t KeslDecryptPayload(std::uint8_t *buffer, std::size_t bufferSize, const KeslKey &key);

// The reply's text: the payload up to its first NUL, never past the bytes
// received.
std::string KeslReplyText(const std::uint8_t *datagram, std::size_t received);

// The six fields of a device information text, split at CR; missing fields
// are empty.
template <class Ch>
struct KeslDeviceFields {
    std::basic_string<Ch> name, mac, ip, wifiFlag, cloudFlag, webPort;
};
template <class Ch>
KeslDeviceFields<Ch> KeslSplitDeviceInfo(std::basic_string_view<Ch> text);

// One entry of a Wi-Fi scan reply.
template <class Ch>
struct KeslWifiEntry {
    std::basic_string<Ch> ssid;
    bool secured = true;
};
// Entries separated by CR (empty ones skipped); an entry is the SSID, LF and
// the security text ("None" = open; anything else or no LF = secured).
template <class Ch>
std::vector<KeslWifiEntry<Ch>> KeslParseWifiList(std::basic_string_view<Ch> text);

// The number at the start of a text as the shell's StrToIntW reads it:
// leading blanks and one sign allowed, 0 without digits, wraps like int.
template <class Ch>
int KeslStrToInt(std::basic_string_view<Ch> text);

// Cloud statuses that the client itself gives.
inline constexpr int KESL_CLOUD_OK = 0;
inline constexpr int KESL_CLOUD_COMMAND_FAILED = 1004;

// Cloud reply rules of the account commands, the one set that every reader of
// a cloud reply uses. A reply is success only when its text says "OK" (or the
// camera states the number 0); a text that says neither "OK" nor a number is
// no success but a failure of the command.
template <class Ch>
bool KeslCloudTextIsOk(std::basic_string_view<Ch> text);
// The status of a reply text that does not say "OK": the number at its start
// (as KeslStrToInt reads it), or KESL_CLOUD_COMMAND_FAILED when it does not
// start with a number.
template <class Ch>
int KeslCloudTextStatus(std::basic_string_view<Ch> text);
// The result of a sign-up reply: nullopt when it says "OK" (go on to bind),
// else the request result when not 0, else KeslCloudTextStatus.
template <class Ch>
std::optional<int> KeslCloudSignUpResult(int requestResult, std::basic_string_view<Ch> text);
// The result of a bind reply: the request result when not 0, else
// KESL_CLOUD_OK when the text says "OK", else KeslCloudTextStatus.
template <class Ch>
int KeslCloudBindResult(int requestResult, std::basic_string_view<Ch> text);
