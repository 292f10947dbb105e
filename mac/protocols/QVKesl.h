// QVKesl: the macOS wizard's KESL client. One UDP socket for the whole run
// (0.0.0.0, a port the system chooses); primitive steps only: send one
// request, wait once for one datagram, check and decrypt it, and hand it to
// the delegate. The outcome of every call is left in status().
//
// Not thread-safe: one thread at a time (the pages take turns).
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"
#include "mac/protocols/QVKeslDeviceInfo.h"
#include "mac/protocols/QVKeslProtocol.h"

using QVKeslStatus = std::int32_t;
enum : QVKeslStatus {
    QVKeslStatusSuccess = 0,
    QVKeslStatusFailed = 1,
    QVKeslStatusInitFailed = 2,
    QVKeslStatusDelegateNotSet = 3,
    QVKeslStatusNoResponce = 4,
    QVKeslStatusParameterError = 5,
    QVKeslStatusMD5Error = 6,
    QVKeslStatusDataFormatError = 7,
    QVKeslStatusIPNotMatch = 8,
    QVKeslStatusUnknown = 9,
};

class QVKesl : public NSObject {
public:
    static constexpr std::size_t kHeaderSize = 28;
    static constexpr std::size_t kMaxPayload = 4096;
    static constexpr std::size_t kBufferSize = kHeaderSize + kMaxPayload; // 4124
    static constexpr std::uint16_t kCameraPort = 1068;

    // init: status 2; makes the socket, binds it and reads the bound address
    // back (status 0 when all three work). The payload key comes from the
    // settings; without a usable key the client has no socket (status 2).
    QVKesl();
    // Releasing the client calls quit.
    ~QVKesl() override;
    QVKesl(const QVKesl &) = delete;
    QVKesl &operator=(const QVKesl &) = delete;

    // keslWithDelegate: a new client holding the delegate strongly.
    static std::shared_ptr<QVKesl> keslWithDelegate(std::shared_ptr<QVKeslProtocol> delegate);

    // Closes the socket; later calls answer status 2.
    void quit();

    // sendRequestTo:withMessage:withLength: one datagram to the address, port
    // 1068; nil: 255.255.255.255 (the broadcast option then stays on).
    void sendRequestToWithMessageWithLength(const NSString &ip, const void *message, std::uint64_t length);
    // encryptAndSendRequestToIp:withRawPayload:length:keslType:keslSubType:
    // builds one request (PktID 7) and sends it. A payload above 4096 bytes,
    // or a missing payload of non-zero length: status 5, nothing sent.
    void encryptAndSendRequestToIpWithRawPayloadLengthKeslTypeKeslSubType(const NSString &ip, const void *payload,
                                                                        std::uint64_t length, int type,
                                                                        int subType);
    // sendSearchRequestTo: / sendSearchRequest
    void sendSearchRequestTo(const NSString &ip);
    void sendSearchRequest();

    // Time-outs in milliseconds: negative waits without limit, 0 only looks.
    // getResponceWithTimeout: one datagram from any sender, undecrypted.
    QVKeslDeviceInfoRef getResponceWithTimeout(std::int64_t timeoutMs);
    // getResponceAndDecryptFromIp:timeout: one unicast reply, checked against
    // the address asked for, decrypted and handed to the delegate.
    QVKeslDeviceInfoRef getResponceAndDecryptFromIpTimeout(const NSString &ip, std::int64_t timeoutMs);
    // getSearchResponceWithTimeout: one search reply, decrypted, checked and
    // handed to the delegate.
    QVKeslDeviceInfoRef getSearchResponceWithTimeout(std::int64_t timeoutMs);

    QVKeslStatus status() const { return status_; }
    std::shared_ptr<QVKeslProtocol> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<QVKeslProtocol> delegate) { delegate_ = std::move(delegate); }
    std::int64_t txRxLength() const { return txRxLength_; }
    // The socket's own address and the sender of the last datagram.
    const sockaddr_in &client() const { return client_; }
    const sockaddr_in &server() const { return server_; }
    // The text of the current status.
    NSString keslStatusString() const;

    const char *className() const override { return "QVKesl"; }

private:
    QVKeslStatus status_ = QVKeslStatusInitFailed;
    std::shared_ptr<QVKeslProtocol> delegate_;
    int socketFd_ = -1; // -1: no socket
    sockaddr_in client_{};
    sockaddr_in server_{};
    std::int64_t txRxLength_ = 0;
    std::array<std::uint8_t, 8> key_{};
};
