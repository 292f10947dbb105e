// Hostile camera answers and streams for the MJPEG streamer, replayed in
// memory: the first connection is answered with the input (a challenge, mode
// 1) or with a fixed challenge, the authorised request's connection with
// "200 OK" and the input as the stream. The first input byte also sets how
// many bytes each read hands over, so that answers arrive cut anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "mac/protocols/QVBrovMTKMjpegStreamer.h"

namespace {

const std::string kChallenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", qop=\"auth\", "
                               "nonce=\"n\", opaque=\"o\"\r\nConnection: close\r\n\r\n";

class Replay final : public QVMjpegTransport {
public:
    Replay(std::string first, std::string second, std::size_t chunk)
        : answers_{std::move(first), std::move(second)}, chunk_(chunk) {}
    int create() override { return ++handles_; }
    int connect(int, const char *, std::uint16_t, const timeval *) override
    {
        if (connections_ >= 2) return -1;
        current_ = &answers_[connections_++];
        at_ = 0;
        return 0;
    }
    long write(int, const void *, std::size_t length) override
    {
        return current_ ? static_cast<long>(length) : -1;
    }
    long read(int, void *buffer, std::size_t size, const timeval *) override
    {
        if (!current_) return -1;
        // A connection's first read brings the answer's whole header (the
        // streamer reads it once), later reads come in chunks.
        std::size_t piece = chunk_;
        if (at_ == 0) {
            const std::size_t header = current_->find("\r\n\r\n");
            if (header != std::string::npos) piece = header + 4;
        }
        std::size_t n = std::min({size, current_->size() - at_, piece});
        std::memcpy(buffer, current_->data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    void close(int) override { current_ = nullptr; }

private:
    std::string answers_[2];
    std::size_t chunk_;
    int handles_ = 0;
    int connections_ = 0;
    const std::string *current_ = nullptr;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) return 0;
    const bool challengeMode = data[0] & 1;
    // 1..128 bytes a read, or everything at once.
    const std::size_t chunk = (data[0] >> 1) == 0 ? std::string::npos : (data[0] >> 1);
    std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    auto replay = challengeMode ? std::make_shared<Replay>(input, "HTTP/1.1 200 OK\r\n\r\n", chunk)
                                : std::make_shared<Replay>(kChallenge, "HTTP/1.1 200 OK\r\n\r\n" + input, chunk);

    auto s = QVBrovMTKMjpegStreamer::initWithTransport(replay);
    if (!s) return 0;
    s->setIP("127.0.0.1");
    s->setPort(8080);
    s->setUsername("admin");
    s->setPassword("kelpo");
    const timeval wait{0, 200000};
    if (!s->startStreamingWithTimeout(wait)) return 0;
    for (int i = 0; i < 64; ++i) {
        NSData picture = s->fetchJpegDataWithTimeout(wait);
        if (picture.isNil()) break;
    }
    return 0;
}
