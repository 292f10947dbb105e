#include "mac/protocols/QVBrovMTKMjpegStreamer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

#include <unistd.h>

#include "common/digcalc.h"
#include "mac/protocols/ZovCommonLib.h"
#include "mac/uikit/ZovTools.h"

namespace {

constexpr char kUri[] = "/stream/getvideo";
constexpr char kChallenge[] = "WWW-Authenticate: Digest ";
// Hex MD5 of the empty request body, H(entity).
constexpr char kEmptyBodyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

std::once_flag g_seedOnce;

std::size_t Find(std::string_view haystack, std::string_view needle)
{
    return haystack.find(needle);
}

bool SendAll(QVMjpegTransport &transport, int sock, const std::string &text)
{
    return transport.write(sock, text.data(), text.size()) == static_cast<long>(text.size());
}

// The socket layer's TCP calls.
class SocketTransport final : public QVMjpegTransport {
public:
    int create() override { return simpleSocketCreate_tcp(); }
    int connect(int handle, const char *ip, std::uint16_t port, const timeval *timeout) override
    {
        return simpleSocketConnect_internet(handle, ip, port, timeout);
    }
    long write(int handle, const void *bytes, std::size_t length) override
    {
        return simpleSocketWrite_tcp(handle, bytes, length);
    }
    long read(int handle, void *buffer, std::size_t size, const timeval *timeout) override
    {
        return simpleSocketRead_tcp(handle, buffer, size, timeout);
    }
    void close(int handle) override { simpleSocketClose(handle); }
};

NSRange FindInData(const NSData &data, std::string_view needle)
{
    std::size_t at = data.view().find(needle);
    if (at == std::string_view::npos) return NSRange{};
    return NSMakeRange(at, needle.size());
}

} // namespace

QVBrovMTKMjpegStreamer::QVBrovMTKMjpegStreamer() : QVBrovMTKMjpegStreamer(std::make_shared<SocketTransport>()) {}

QVBrovMTKMjpegStreamer::QVBrovMTKMjpegStreamer(std::shared_ptr<QVMjpegTransport> transport)
    : transport_(transport ? std::move(transport) : std::make_shared<SocketTransport>()),
      // Left uncleared: only the bytes before bufferSize_ (and the NUL behind
      // them) are ever read, and clearing a whole MiB per streamer would cost
      // more than a short-lived streamer does all its life.
      buffer_(new std::uint8_t[kBufferCapacity + 4])
{
    emptyBuffer();
    std::call_once(g_seedOnce, [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::srand(static_cast<unsigned>(ts.tv_sec ^ ts.tv_nsec ^ getpid()));
    });
    newSocket();
}

std::shared_ptr<QVBrovMTKMjpegStreamer> QVBrovMTKMjpegStreamer::init()
{
    auto streamer = std::make_shared<QVBrovMTKMjpegStreamer>();
    return streamer->socket_ >= 0 ? streamer : nullptr;
}

std::shared_ptr<QVBrovMTKMjpegStreamer> QVBrovMTKMjpegStreamer::initWithTransport(
    std::shared_ptr<QVMjpegTransport> transport)
{
    auto streamer = std::make_shared<QVBrovMTKMjpegStreamer>(std::move(transport));
    return streamer->socket_ >= 0 ? streamer : nullptr;
}

QVBrovMTKMjpegStreamer::~QVBrovMTKMjpegStreamer()
{
    invalidate();
}

void QVBrovMTKMjpegStreamer::invalidate()
{
    if (socket_ >= 0) transport_->close(socket_);
    socket_ = -1;
}

bool QVBrovMTKMjpegStreamer::newSocket()
{
    invalidate();
    socket_ = transport_->create();
    return socket_ >= 0;
}

bool QVBrovMTKMjpegStreamer::fail()
{
    emptyBuffer();
    newSocket();
    return false;
}

void QVBrovMTKMjpegStreamer::emptyBuffer()
{
    bufferSize_ = 0;
    buffer_[0] = 0;
}

void QVBrovMTKMjpegStreamer::dropFront(std::size_t n)
{
    if (n >= bufferSize_) {
        emptyBuffer();
        return;
    }
    std::memmove(buffer_.get(), buffer_.get() + n, bufferSize_ - n);
    bufferSize_ -= n;
    buffer_[bufferSize_] = 0;
}

long QVBrovMTKMjpegStreamer::readMore(const timeval &timeout, std::size_t limit)
{
    const std::size_t room = kBufferCapacity - bufferSize_;
    const std::size_t want = std::min(room, limit);
    if (want == 0) return -1; // a full buffer: nothing more can come in
    long n = transport_->read(socket_, buffer_.get() + bufferSize_, want, &timeout);
    if (n > 0) {
        bufferSize_ += static_cast<std::size_t>(n);
        buffer_[bufferSize_] = 0;
    }
    return static_cast<long>(n);
}

std::size_t QVBrovMTKMjpegStreamer::findInBuffer(std::string_view text, std::size_t searched) const
{
    std::string_view data(reinterpret_cast<const char *>(buffer_.get()), bufferSize_);
    // The first `searched` bytes were searched already: look again only where
    // a match could still end in the new ones.
    const std::size_t from = searched > text.size() ? searched - text.size() + 1 : 0;
    if (from >= data.size()) return std::string_view::npos;
    const std::size_t at = Find(data.substr(from), text);
    return at == std::string_view::npos ? at : from + at;
}

bool QVBrovMTKMjpegStreamer::bufferHas(std::string_view text, std::size_t searched) const
{
    return findInBuffer(text, searched) != std::string_view::npos;
}

bool QVBrovMTKMjpegStreamer::parseChallenge()
{
    auth_.realm.reset();
    auth_.qop.reset();
    auth_.nonce.reset();
    auth_.algorithm.reset();
    auth_.opaque.reset();
    std::string_view data(reinterpret_cast<const char *>(buffer_.get()), bufferSize_);
    std::size_t at = Find(data, kChallenge);
    if (at == std::string_view::npos) return false;
    // The challenge line ends at CR, LF or the end of what came.
    std::string_view line = data.substr(at + sizeof kChallenge - 1);
    line = line.substr(0, std::min(line.find('\r'), line.find('\n')));

    struct Field {
        std::string_view name;
        std::optional<std::string> *value;
    } const fields[] = {{"realm=", &auth_.realm},
                        {"qop=", &auth_.qop},
                        {"nonce=", &auth_.nonce},
                        {"algorithm=", &auth_.algorithm},
                        {"opaque=", &auth_.opaque}};
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size()) break;
        for (const Field &f : fields) {
            if (line.compare(pos, f.name.size(), f.name) != 0) continue;
            std::size_t start = pos + f.name.size();
            std::size_t close = start < line.size() && line[start] == '"' ? line.find('"', start + 1)
                                                                          : std::string_view::npos;
            if (close != std::string_view::npos) {
                *f.value = std::string(line.substr(start + 1, close - start - 1));
                pos = close;
            } else if (std::size_t comma = line.find(',', start); comma != std::string_view::npos) {
                *f.value = std::string(line.substr(start, comma - start));
                pos = comma;
            } else {
                *f.value = std::string(line.substr(std::min(start, line.size())));
                pos = line.size() - 1;
            }
        }
        ++pos;
    }
    return auth_.realm && auth_.nonce && auth_.qop;
}

std::string QVBrovMTKMjpegStreamer::makeClientNonce()
{
    std::string cnonce;
    for (int i = 0; i < 16; ++i) {
        int r = randInt(0, 35);
        cnonce.push_back(static_cast<char>(r < 10 ? '0' + r : 'A' + (r - 10)));
    }
    return cnonce;
}

BOOL QVBrovMTKMjpegStreamer::startStreamingWithTimeout(timeval timeout)
{
    if (ZovTools::stringIsEmpty(ip_) || ZovTools::stringIsEmpty(username_) || socket_ < 0) return NO;
    if (port_ == 0 || port_ > 65535) return NO;

    // Everything that can refuse without the camera does so before any
    // traffic: the address as ASCII, the user name as UTF-8 within its room,
    // the secret as the Base64 of the password's bytes within its room.
    NSData ipData = ip_.dataUsingEncoding(NSASCIIStringEncoding);
    NSData userData = username_.dataUsingEncoding(NSUTF8StringEncoding);
    NSData passwordData = ZovTools::dataWithString(password_.isNil() ? NSString::string() : password_);
    if (ipData.isNil() || userData.isNil() || passwordData.isNil()) return NO;
    if (userData.length() > kMaxUsernameBytes) return NO;
    NSString secret = ZovTools::base64EncodeWith(passwordData);
    if (secret.isNil() || secret.length() > kMaxSecretBytes) return NO;
    const std::string ip(ipData.view());
    const auto port = static_cast<std::uint16_t>(port_);
    const std::string host = "Host: " + ip + ":" + std::to_string(port_) + "\r\n";

    emptyBuffer();
    // 1-3: the first request and its answer.
    if (transport_->connect(socket_, ip.c_str(), port, &timeout) != 0) return fail();
    if (!SendAll(*transport_, socket_, std::string("GET ") + kUri + " HTTP/1.1\r\n" + host + "\r\n")) return fail();
    if (readMore(timeout, kBufferCapacity) <= 0) return fail();
    // 4: a camera that asks no authentication.
    if (bufferHas("200 OK")) {
        emptyBuffer();
        return YES;
    }
    // 5: the whole challenge, up to "Connection: close".
    for (std::size_t searched = 0; !bufferHas("Connection: close", searched);) {
        searched = bufferSize_;
        if (readMore(timeout, kBufferCapacity) <= 0) return fail();
    }
    // 6: the challenge's values, copied out; then the buffer is free again.
    bool complete = parseChallenge();
    emptyBuffer();
    if (!complete) return fail();

    // 7-10: the authorised request.
    auth_.username = std::string(userData.view());
    auth_.password = secret.UTF8String();
    auth_.uri = kUri;
    auth_.nc = "00000001";
    auth_.cnonce = makeClientNonce();
    HASHHEX ha1, response;
    DigestCalcHA1(auth_.algorithm ? auth_.algorithm->c_str() : nullptr, auth_.username.c_str(),
                  auth_.realm->c_str(), auth_.password.c_str(), auth_.nonce->c_str(), auth_.cnonce.c_str(), ha1);
    DigestCalcResponse(ha1, auth_.nonce->c_str(), auth_.nc.c_str(), auth_.cnonce.c_str(), auth_.qop->c_str(), "GET",
                       kUri, kEmptyBodyMd5, response);
    auth_.response = response;
    std::string authorization = "Digest username=" + auth_.username + ", realm=" + *auth_.realm +
                                ", nonce=" + *auth_.nonce + ", uri=" + auth_.uri + ", response=" + auth_.response;
    // A challenge without opaque: the field is left out rather than sent empty.
    if (auth_.opaque) authorization += ", opaque=" + *auth_.opaque;
    authorization += ", qop=" + *auth_.qop + ", nc=" + auth_.nc + ", cnonce=" + auth_.cnonce;
    const std::string request =
        std::string("GET ") + kUri + " HTTP/1.1\r\n" + host + "Authorization: " + authorization + "\r\n\r\n";

    // 11: a new connection for the authorised request.
    if (!newSocket()) return fail();
    if (transport_->connect(socket_, ip.c_str(), port, &timeout) != 0) return fail();
    if (!SendAll(*transport_, socket_, request)) return fail();
    if (readMore(timeout, kBufferCapacity) <= 0) return fail();
    // 12: accepted, the stream follows the answer's header.
    if (bufferHas("200 OK")) {
        isAccountError_ = false;
        std::string_view data(reinterpret_cast<const char *>(buffer_.get()), bufferSize_);
        std::size_t end = Find(data, "\r\n\r\n");
        dropFront(end == std::string_view::npos ? bufferSize_ : end + 4);
        return YES;
    }
    isAccountError_ = true;
    return fail();
}

NSData QVBrovMTKMjpegStreamer::fetchJpegDataWithTimeout(timeval timeout)
{
    if (socket_ < 0) return NSData();
    // 2, 3: a whole part header, as ASCII text.
    std::size_t headerLength;
    NSString block;
    for (std::size_t searched = 0;;) {
        const std::size_t end = findInBuffer("\r\n\r\n", searched);
        if (end == std::string_view::npos) {
            searched = bufferSize_;
            if (readMore(timeout, kBufferCapacity) <= 0) return NSData();
            continue;
        }
        headerLength = end + 4;
        block = NSString::initWithBytesLengthEncoding(buffer_.get(), headerLength, NSASCIIStringEncoding);
        if (!block.isNil()) break;
        // Binary bytes before the header (the rest of a part that gave no
        // picture): drop them and read the header behind them.
        std::size_t last = headerLength;
        while (buffer_[last - 1] < 0x80) --last;
        dropFront(last);
        searched = 0;
    }
    NSMutableDictionary<NSString, NSString> fields;
    for (const NSString &line : block.lowercaseString().componentsSeparatedByString("\r\n")) {
        NSArray<NSString> pieces = line.componentsSeparatedByString(": ");
        if (pieces.size() == 2) fields[pieces[0]] = pieces[1];
    }
    NSString lengthText = objectForKey(fields, "content-length");
    if (lengthText.isNil()) return NSData();
    attributesForLastImage_ = fields;
    const long long length = lengthText.longLongValue();
    // 4: no picture of no length.
    if (length <= 0) return NSData();
    // 5: the header is used up.
    dropFront(headerLength);
    // A picture that cannot fit the buffer is skipped: the next call looks
    // for the next part header.
    if (static_cast<unsigned long long>(length) > kBufferCapacity) return NSData();
    if (bufferSize_ < 2) readMore(timeout, 2 - bufferSize_);
    // 6: a JPEG starts with FF D8.
    if (bufferSize_ < 2 || buffer_[0] != 0xFF || buffer_[1] != 0xD8) return NSData();
    // 7: the rest of the picture.
    const auto need = static_cast<std::size_t>(length);
    while (bufferSize_ < need) {
        if (readMore(timeout, need - bufferSize_) <= 0) return NSData();
    }
    // 8: the picture, ending FF D9.
    std::vector<std::uint8_t> picture(buffer_.get(), buffer_.get() + need);
    if (need < 2 || picture[need - 2] != 0xFF || picture[need - 1] != 0xD9) {
        picture.push_back(0xFF);
        picture.push_back(0xD9);
    }
    dropFront(need);
    return NSData(std::move(picture));
}

NSRange QVBrovMTKMjpegStreamer::rangeOfHeaderEndInData(const NSData &data)
{
    return FindInData(data, "\r\n\r\n");
}

NSRange QVBrovMTKMjpegStreamer::rangeOfJpegEndInData(const NSData &data)
{
    return FindInData(data, "\xFF\xD9");
}

NSRange QVBrovMTKMjpegStreamer::rangeOfJpegStartInData(const NSData &data)
{
    return FindInData(data, "\xFF\xD8");
}
