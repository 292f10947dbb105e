// The streamer over an injected transport: no socket, answers cut into reads
// of any size, every byte sent recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mac/protocols/QVBrovMTKMjpegStreamer.h"

namespace {

class Script final : public QVMjpegTransport {
public:
    Script(std::vector<std::string> answers, std::size_t chunk) : answers_(std::move(answers)), chunk_(chunk) {}
    int create() override { return ++created; }
    int connect(int, const char *ip, std::uint16_t port, const timeval *) override
    {
        if (next_ >= answers_.size()) return -1;
        targets.push_back(std::string(ip) + ":" + std::to_string(port));
        current_ = next_++;
        at_ = 0;
        sent.emplace_back();
        return 0;
    }
    long write(int, const void *bytes, std::size_t length) override
    {
        sent.back().append(static_cast<const char *>(bytes), length);
        return static_cast<long>(length);
    }
    long read(int, void *buffer, std::size_t size, const timeval *) override
    {
        const std::string &a = answers_[current_];
        // A connection's first read brings the answer's whole header (the
        // streamer reads it once), later reads come in chunks.
        std::size_t header = a.find("\r\n\r\n");
        std::size_t n = std::min({size, a.size() - at_, at_ == 0 && header != std::string::npos ? header + 4 : chunk_});
        std::memcpy(buffer, a.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }
    void close(int) override { ++closed; }

    int created = 0, closed = 0;
    std::vector<std::string> targets, sent;

private:
    std::vector<std::string> answers_;
    std::size_t chunk_;
    std::size_t next_ = 0, current_ = 0, at_ = 0;
};

std::string Jpeg(std::size_t n, char fill)
{
    std::string body(n, fill);
    body[0] = '\xFF', body[1] = '\xD8', body[n - 2] = '\xFF', body[n - 1] = '\xD9';
    return body;
}

std::string Part(const std::string &body)
{
    return "--b\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
           "\r\n";
}

} // namespace

TEST(QVBrovMTKMjpegStreamerReplay, ChallengeThenPicturesInReadsOfAnySize)
{
    const std::string challenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"cam\", qop=\"auth\", "
                                  "nonce=\"abc\", opaque=\"o\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // (The picture's first two bytes come in one read, so reads are at least two bytes.)
    for (std::size_t chunk : {std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{7}, std::size_t{100000}}) {
        SCOPED_TRACE(chunk);
        // The part right after the answer's header goes with the first read
        // when everything comes at once; the later ones are pictures.
        const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n";
        auto script = std::make_shared<Script>(
            std::vector<std::string>{challenge, ok + Part(Jpeg(50, 'a')) + Part(Jpeg(60, 'b')) + Part(Jpeg(70, 'c'))},
            chunk);
        auto s = QVBrovMTKMjpegStreamer::initWithTransport(script);
        ASSERT_TRUE(s);
        s->setIP("198.18.0.10");
        s->setUsername("admin");
        s->setPassword("kelpo");
        const timeval wait{0, 100000};
        ASSERT_TRUE(s->startStreamingWithTimeout(wait));
        ASSERT_EQ(script->sent.size(), 2u);
        EXPECT_EQ(script->targets, (std::vector<std::string>{"198.18.0.10:8080", "198.18.0.10:8080"}));
        EXPECT_EQ(script->sent[0].rfind("GET /stream/getvideo HTTP/1.1\r\n", 0), 0u);
        EXPECT_NE(script->sent[1].find("\r\nAuthorization: Digest username="), std::string::npos);
        EXPECT_NE(script->sent[1].find("abc"), std::string::npos);
        std::vector<std::string> pictures;
        for (NSData p = s->fetchJpegDataWithTimeout(wait); !p.isNil(); p = s->fetchJpegDataWithTimeout(wait))
            pictures.emplace_back(p.view());
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures.back(), Jpeg(70, 'c'));
        for (const std::string &p : pictures) EXPECT_TRUE(p == Jpeg(50, 'a') || p == Jpeg(60, 'b') || p == Jpeg(70, 'c'));
    }
}
