// QVBrovMTKMjpegStreamer: fetches a camera's live JPEG pictures over HTTP
// with Digest authentication (GET /stream/getvideo on port 8080). No thread
// of its own: the preview thread that makes it starts it once and then asks
// it for pictures; every wait is bounded by the caller's timeval.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "mac/platform/NSData.h"
#include "mac/platform/NSDictionary.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

// _DIGEST_AUTH_ITEM: the values of one Digest exchange, each a copy.
struct _DIGEST_AUTH_ITEM {
    std::optional<std::string> realm, qop, nonce, algorithm, opaque;
    std::string username, password, uri, response, nc, cnonce;
};

// Where the streamer's bytes go and come from: TCP sockets through the
// socket layer (ZovCommonLib) unless a test or a fuzz target hands it a
// replay. Handles are the transport's own; the calls mean what the socket
// layer's do (0 or a count on success, -1 on failure, 0 from read at the end).
class QVMjpegTransport {
public:
    virtual ~QVMjpegTransport() = default;
    virtual int create() = 0;
    virtual int connect(int handle, const char *ip, std::uint16_t port, const timeval *timeout) = 0;
    virtual long write(int handle, const void *bytes, std::size_t length) = 0;
    virtual long read(int handle, void *buffer, std::size_t size, const timeval *timeout) = 0;
    virtual void close(int handle) = 0;
};

class QVBrovMTKMjpegStreamer : public NSObject {
public:
    static constexpr std::size_t kBufferCapacity = 1048576; // 1 MiB of data
    static constexpr std::size_t kMaxUsernameBytes = 63;    // UTF-8, NUL not counted
    static constexpr std::size_t kMaxSecretBytes = 127;     // Base64, NUL not counted

    // init: port 8080, an empty buffer and a new TCP socket; nullptr when the
    // socket cannot be made.
    static std::shared_ptr<QVBrovMTKMjpegStreamer> init();
    // The same over another transport (tests, fuzzing).
    static std::shared_ptr<QVBrovMTKMjpegStreamer> initWithTransport(std::shared_ptr<QVMjpegTransport> transport);
    QVBrovMTKMjpegStreamer();
    explicit QVBrovMTKMjpegStreamer(std::shared_ptr<QVMjpegTransport> transport);
    // Releasing the streamer calls invalidate.
    ~QVBrovMTKMjpegStreamer() override;
    QVBrovMTKMjpegStreamer(const QVBrovMTKMjpegStreamer &) = delete;
    QVBrovMTKMjpegStreamer &operator=(const QVBrovMTKMjpegStreamer &) = delete;

    NSString IP() const { return ip_; }
    void setIP(const NSString &ip) { ip_ = ip; }
    NSString username() const { return username_; }
    void setUsername(const NSString &username) { username_ = username; }
    NSString password() const { return password_; }
    void setPassword(const NSString &password) { password_ = password; }
    std::uint32_t port() const { return port_; }
    void setPort(std::uint32_t port) { port_ = port; }
    BOOL isAccountError() const { return isAccountError_; }

    // Opens the stream: YES when the camera answers "200 OK", at once or to
    // the authorised request on a second connection. Every NO past the first
    // checks leaves a fresh socket. NO without any traffic for an empty
    // address or user name, and for a user name or password that cannot be
    // encoded or would not fit.
    BOOL startStreamingWithTimeout(timeval timeout);
    // The next JPEG picture (FF D9 appended when its part lacks it), or nil.
    NSData fetchJpegDataWithTimeout(timeval timeout);
    // Closes the socket.
    void invalidate();

    // The header fields of the last part header that gave a length.
    NSDictionary<NSString, NSString> attributesForLastFrame() const { return attributesForLastImage_; }

    // Searches over data: the first CR LF CR LF, FF D9 and FF D8.
    static NSRange rangeOfHeaderEndInData(const NSData &data);
    static NSRange rangeOfJpegEndInData(const NSData &data);
    static NSRange rangeOfJpegStartInData(const NSData &data);

    // The Digest values of the last open (tests and diagnostics).
    const _DIGEST_AUTH_ITEM &digestAuthItem() const { return auth_; }

    const char *className() const override { return "QVBrovMTKMjpegStreamer"; }

private:
    bool newSocket();
    bool fail(); // a fresh socket, then NO
    // One read appended to the buffer, at most `limit` bytes and never past
    // the free room; the count, 0 or -1.
    long readMore(const timeval &timeout, std::size_t limit);
    void dropFront(std::size_t n);
    void emptyBuffer();
    // Where the text stands in the buffer (npos: nowhere), searching again
    // only what a match could end in after the first `searched` bytes.
    std::size_t findInBuffer(std::string_view text, std::size_t searched = 0) const;
    bool bufferHas(std::string_view text, std::size_t searched = 0) const;
    bool parseChallenge();
    std::string makeClientNonce();

    std::shared_ptr<QVMjpegTransport> transport_;
    NSString ip_, username_, password_;
    std::uint32_t port_ = 8080;
    int socket_ = -1; // -1: no socket
    bool isAccountError_ = false;
    std::unique_ptr<std::uint8_t[]> buffer_; // capacity + 4 bytes
    std::size_t bufferSize_ = 0;
    NSDictionary<NSString, NSString> attributesForLastImage_;
    _DIGEST_AUTH_ITEM auth_;
};
