/*
 * Exchanges DES-encrypted datagrams with cameras over one UDP socket, bound at construction to a
 * system-chosen port. Requests go through
 * encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType, which builds the datagram with
 * the stored key and hands it to the plain sender, aimed at the broadcast address or at one given
 * address. Replies come in through getResponceWithTimeout, which records the sender's address and
 * the raw bytes. The two decrypting readers call it first, then decrypt a padded copy and pass the
 * info to the delegate. status_ and txRxLength_ hold the outcome of the last call, so callers read
 * the status after each call, starting with the constructor.
 */
#include "mac/protocols/QVKesl.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/des_min_do.h"
#include "mac/protocols/ZovCommonLib.h"
#include "mac/protocols/md5_interface.h"
#include "settings/settings.h"
#include "common/kesl_wire.h"

// The class's own constants must stay equal to the wire definitions shared with the datagram
// builder and the reply parser.
static_assert(QVKesl::kHeaderSize == KESL_HEADER_SIZE);
static_assert(QVKesl::kCameraPort == KESL_CAMERA_PORT);

namespace {

// This id is sent in every request, and a search reply must carry it back in bytes 8 and 9, low
// byte first.
constexpr std::uint16_t kPktId = 7;

std::uint32_t ReadPktLength(const std::uint8_t *d)
{
    // The payload length is big-endian in header bytes 4 to 7: bytes 00 00 00 14 give 20.
    return static_cast<std::uint32_t>(d[4]) << 24 | static_cast<std::uint32_t>(d[5]) << 16 |
           static_cast<std::uint32_t>(d[6]) << 8 | d[7];
}

QVKeslDeviceExtInfoRef RawDataRecord(const void *bytes, std::size_t length)
{
    return QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(kQVExtInfoRawData,
                                                                                           nullptr, 0, bytes, length);
}

// The address text as ASCII for the socket layer; empty when it is not ASCII
// (the send then fails).
std::string AsciiAddress(const NSString &ip)
{
    NSData data = ip.dataUsingEncoding(NSASCIIStringEncoding);
    return data.isNil() ? std::string() : std::string(data.view());
}

} // namespace

QVKesl::QVKesl()
{
    // The status stays InitFailed unless both the key and a bound socket are obtained; socketFd_
    // then stays -1, and every sender and reader answers InitFailed.
    status_ = QVKeslStatusInitFailed;
    auto key = corvex::Settings::Get().PayloadKey();
    if (!key) return;
    // Only key_.size() bytes of the settings key are kept.
    std::memcpy(key_.data(), key->data(), key_.size());

    int sock = simpleSocketCreate_udp();
    if (sock < 0) return;
    socklen_t len = sizeof client_;
    // Port 0 lets the system pick a local port; getsockname records the chosen address in client_.
    // On either failure the socket is closed before returning.
    if (simpleSocketBind_udp(sock, 0) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr *>(&client_), &len) != 0) {
        simpleSocketClose(sock);
        return;
    }
    socketFd_ = sock;
    status_ = QVKeslStatusSuccess;
}

QVKesl::~QVKesl()
{
    quit();
}

std::shared_ptr<QVKesl> QVKesl::keslWithDelegate(std::shared_ptr<QVKeslProtocol> delegate)
{
    // The object is returned even when construction failed, so callers must check its status.
    auto kesl = std::make_shared<QVKesl>();
    kesl->setDelegate(std::move(delegate));
    return kesl;
}

void QVKesl::quit()
{
    // Resetting the handle to -1 makes a second call, and the destructor after an explicit quit,
    // do nothing.
    if (socketFd_ >= 0) {
        simpleSocketClose(socketFd_);
        socketFd_ = -1;
    }
}

void QVKesl::sendRequestToWithMessageWithLength(const NSString &ip, const void *message, std::uint64_t length)
{
    // Failed is the default outcome; every path below overwrites it.
    status_ = QVKeslStatusFailed;
    if (socketFd_ < 0) {
        status_ = QVKeslStatusInitFailed;
        return;
    }
    if (!message || length == 0) {
        status_ = QVKeslStatusParameterError;
        return;
    }
    // A nil address broadcasts; a non-ASCII one becomes an empty address, and the send then fails.
    std::string address = ip.isNil() ? std::string("255.255.255.255") : AsciiAddress(ip);
    ssize_t sent = simpleSocketSendto_udp(socketFd_, address.c_str(), kCameraPort, message, length);
    if (sent < 0) {
        txRxLength_ = 0;
        status_ = QVKeslStatusFailed;
        return;
    }
    // txRxLength_ holds the byte count of the last send or receive.
    txRxLength_ = sent;
    status_ = QVKeslStatusSuccess;
}

void QVKesl::encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(const NSString &ip,
                                                                              const void *payload,
                                                                              std::uint64_t length, int type,
                                                                              int subType)
{
    status_ = QVKeslStatusFailed;
    if (socketFd_ < 0) {
        status_ = QVKeslStatusInitFailed;
        return;
    }
    // A zero-length payload is allowed and builds a datagram with empty text; a non-zero length
    // needs a pointer and at most kMaxPayload bytes.
    if (length > kMaxPayload || (length > 0 && !payload)) {
        status_ = QVKeslStatusParameterError;
        return;
    }
    const std::string_view text(length ? static_cast<const char *>(payload) : "", length);
    KeslKey key{};  // DES takes the first 8 bytes, all that the object keeps
    std::memcpy(key.data(), key_.data(), key_.size());
    const std::vector<std::uint8_t> datagram =
        KeslBuildDatagram({static_cast<std::uint8_t>(type), KESL_CODE_REQUEST, 0, kPktId, static_cast<std::uint8_t>(subType)},
                          text, key);
    // The final status is whatever this send sets.
    sendRequestToWithMessageWithLength(ip, datagram.data(), datagram.size());
}

void QVKesl::sendSearchRequestTo(const NSString &ip)
{
    // Taking one from sizeof drops the literal's NUL from the payload.
    encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(ip, KESL_SEARCH_TEXT, sizeof KESL_SEARCH_TEXT - 1,
                                                                     KESL_TYPE_CONFIG, KESL_SUB_SEARCH);
}

void QVKesl::sendSearchRequest()
{
    sendSearchRequestTo("255.255.255.255");
}

QVKeslDeviceInfoRef QVKesl::getResponceWithTimeout(std::int64_t timeoutMs)
{
    status_ = QVKeslStatusFailed;
    txRxLength_ = 0;
    if (socketFd_ < 0) {
        status_ = QVKeslStatusInitFailed;
        return nullptr;
    }
    std::memset(&server_, 0, sizeof server_);
    server_.sin_family = AF_INET;
    auto info = std::make_shared<QVKeslDeviceInfo>();

    timeval tv{};
    const timeval *wait = nullptr;
    // A negative timeout passes no timeval to the receive; 2500 ms gives 2 s and 500000 µs.
    if (timeoutMs >= 0) {
        tv.tv_sec = static_cast<time_t>(timeoutMs / 1000);
        tv.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000 * 1000);
        wait = &tv;
    }
    std::uint8_t buffer[kBufferSize];
    ssize_t n = simpleSocketReceiveFrom_udp(socketFd_, nullptr, &server_, buffer, sizeof buffer, wait);
    // A count of 0 is reported as no response; in both failure cases the info object is dropped.
    if (n == 0) {
        status_ = QVKeslStatusNoResponce;
        return nullptr;
    }
    if (n < 0) {
        status_ = QVKeslStatusFailed;
        txRxLength_ = 0;
        return nullptr;
    }
    txRxLength_ = n;
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &server_.sin_addr, address, sizeof address);
    // The sender's address becomes the device IP, which the decrypting reader compares with the
    // expected address.
    info->setDeviceIp(address);
    info->addExtInfo(RawDataRecord(buffer, static_cast<std::size_t>(n)));
    status_ = QVKeslStatusSuccess;
    return info;
}

QVKeslDeviceInfoRef QVKesl::getResponceAndDecryptFromIpTimeout(const NSString &ip, std::int64_t timeoutMs)
{
    QVKeslDeviceInfoRef info = getResponceWithTimeout(timeoutMs);
    // This reader and getSearchResponceWithTimeout both rely on txRxLength_ and the raw record
    // that getResponceWithTimeout has just set.
    if (status_ != QVKeslStatusSuccess) return info;
    if (!info->deviceIp().isEqualToString(ip)) {
        status_ = QVKeslStatusIPNotMatch;
        return info;
    }
    const std::size_t n = static_cast<std::size_t>(txRxLength_);
    if (n < kHeaderSize) {
        // Too short for a header: no answer at all, so that nobody reads a
        // result from its fourth byte.
        status_ = QVKeslStatusNoResponce;
        return nullptr;
    }
    auto raw = info->getRawData();
    // The datagram and ten zero bytes (nine here, the record adds its NUL).
    std::vector<std::uint8_t> copy(raw->cInfoData(), raw->cInfoData() + n);
    // For n = 44 the copy is 53 bytes, and the 16 bytes behind the header are decrypted in place;
    // the whole rest of the datagram is decrypted here, not only PktLength bytes.
    copy.resize(n + 9, 0);
    const std::size_t payload = n - kHeaderSize;
    if (payload > 0) {
        // Reads at most 7 zero bytes of the copy behind the payload, writes
        // exactly the payload.
        des_min_do(copy.data() + kHeaderSize, static_cast<int>(payload), copy.data() + kHeaderSize,
                   static_cast<int>(payload + 8), key_.data(), 0);
    }
    // The decrypted copy is added as a raw-data record after the one that was received.
    info->addExtInfo(RawDataRecord(copy.data(), copy.size()));
    status_ = QVKeslStatusSuccess;
    // The status is Success before the delegate runs, whether or not a delegate is set.
    if (delegate_ && delegate_->respondsToSelector(kSelQVKeslParseResponseWith))
        delegate_->QVKeslParseResponseWith(info);
    return info;
}

QVKeslDeviceInfoRef QVKesl::getSearchResponceWithTimeout(std::int64_t timeoutMs)
{
    QVKeslDeviceInfoRef info = getResponceWithTimeout(timeoutMs);
    if (status_ != QVKeslStatusSuccess) return info;
    auto raw = info->getRawData();
    if (!raw || !raw->cInfoData()) {
        status_ = QVKeslStatusFailed;
        return info;
    }
    const std::size_t n = static_cast<std::size_t>(txRxLength_);
    if (n < kHeaderSize) {
        status_ = QVKeslStatusMD5Error;
        return info;
    }
    const std::uint32_t length = ReadPktLength(raw->cInfoData());
    // An empty payload is reported as an MD5 error, as is a datagram shorter than the header.
    if (length == 0) {
        status_ = QVKeslStatusMD5Error;
        return info;
    }
    if (length > n - kHeaderSize) {
        // The header claims more payload than came: never decrypt past it.
        status_ = QVKeslStatusDataFormatError;
        return info;
    }
    // Decryption reads whole blocks: work on a copy with a block of room.
    std::vector<std::uint8_t> copy(raw->cInfoData(), raw->cInfoData() + n);
    copy.resize(n + 8, 0);
    // When the decryption returns zero or less, the status is MD5Error and only the received
    // record holds raw data.
    if (des_min_do(copy.data() + kHeaderSize, static_cast<int>(length), copy.data() + kHeaderSize,
                   static_cast<int>(length + 8), key_.data(), 0) <= 0) {
        status_ = QVKeslStatusMD5Error;
        return info;
    }
    // The payload is PktLength bytes: what follows it (the rest of a last
    // block that the payload ends inside) is no text and stays no cipher.
    std::fill(copy.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + length),
              copy.begin() + static_cast<std::ptrdiff_t>(n), std::uint8_t{0});
    // For example, n = 60 with PktLength 20 decrypts bytes 28 to 47 and zeroes bytes 48 to 59; the
    // record keeps n bytes and leaves out the extra block.
    info->addExtInfo(RawDataRecord(copy.data(), n));

    const std::uint8_t *d = copy.data();
    // The reply is accepted only with the request's packet id, a zero byte 3, and a non-zero byte
    // among the first four payload bytes, or among fewer when PktLength is under four.
    const bool pktIdOk = d[8] == (kPktId & 0xff) && d[9] == (kPktId >> 8);
    bool payloadStarts = false;
    for (std::size_t i = 0; i < 4 && i < length; ++i) payloadStarts |= d[kHeaderSize + i] != 0;
    if (!pktIdOk || d[3] != 0 || !payloadStarts) {
        status_ = QVKeslStatusDataFormatError;
        return info;
    }
    // Without a delegate that parses device information, the decrypted record is still added, but
    // the status becomes DelegateNotSet.
    if (!delegate_ || !delegate_->respondsToSelector(kSelQVKeslParseDeviceInfoWith)) {
        status_ = QVKeslStatusDelegateNotSet;
        return info;
    }
    delegate_->QVKeslParseDeviceInfoWith(info);
    status_ = QVKeslStatusSuccess;
    return info;
}

NSString QVKesl::keslStatusString() const
{
    static const char *const kTexts[] = {"Success",
                                         "Failed",
                                         "Fail in initialization",
                                         "Delegate not set",
                                         "No responce",
                                         "Parameter error",
                                         "MD5 error",
                                         "Data format error",
                                         "IP not match",
                                         "Unknown status"};
    // status_ indexes the table directly, so the table's order must follow the status values; any
    // value outside 0 to 9 reads as "Unknown status".
    if (status_ < 0 || status_ > 9) return kTexts[9];
    return kTexts[status_];
}
