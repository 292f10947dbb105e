// Hostile camera answers and streams for the MJPEG streamer: a loopback peer
// answers the first request with the input (a challenge, mode 1) or with a
// fixed challenge, and the authorised request with "200 OK" and the input
// as the stream.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "mac/protocols/QVBrovMTKMjpegStreamer.h"

namespace {

const std::string kChallenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", qop=\"auth\", "
                               "nonce=\"n\", opaque=\"o\"\r\nConnection: close\r\n\r\n";

class Peer {
public:
    Peer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        listen(fd_, 16);
        std::thread([this] { Run(); }).detach();
    }
    void Set(std::string first, std::string second)
    {
        std::lock_guard lock(m_);
        first_ = std::move(first);
        second_ = std::move(second);
        n_ = 0;
    }
    std::uint16_t port = 0;

private:
    void Run()
    {
        for (;;) {
            int s = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (s < 0) continue;
            std::string request;
            char buf[2048];
            pollfd p{s, POLLIN, 0};
            while (request.find("\r\n\r\n") == std::string::npos && poll(&p, 1, 1000) > 0) {
                ssize_t n = read(s, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard lock(m_);
                answer = n_++ == 0 ? first_ : second_;
            }
            send(s, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(s);
        }
    }
    int fd_ = -1;
    std::mutex m_;
    std::string first_, second_;
    int n_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Peer peer;
    if (size == 0) return 0;
    const bool challengeMode = data[0] & 1;
    std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    if (challengeMode)
        peer.Set(input, "HTTP/1.1 200 OK\r\n\r\n");
    else
        peer.Set(kChallenge, "HTTP/1.1 200 OK\r\n\r\n" + input);

    auto s = QVBrovMTKMjpegStreamer::init();
    if (!s) return 0;
    s->setIP("127.0.0.1");
    s->setPort(peer.port);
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
