// A scripted HTTP peer on 127.0.0.1 for the streamer's tests: each accepted
// connection reads one request (up to CR LF CR LF), records it, then plays
// its script: pieces of bytes, each after a pause, then closes (or keeps the
// connection open until the peer goes).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvex::test {

// One scripted write; the pause comes before its bytes, and bytes sent at once may still arrive
// split.
struct Piece {
    std::string bytes;
    int pauseMs = 0;
};

struct Connection {
    std::vector<Piece> pieces;
    bool keepOpen = false; // wait for the peer to close instead of closing
};

// Plays its connection scripts in order, one at a time, on a thread of its own, and keeps every
// request it read.
class LoopbackHttp {
public:
    explicit LoopbackHttp(std::vector<Connection> script) : script_(std::move(script))
    {
        // Binds to port 0 so the system chooses, reads the port back with getsockname, and listens
        // before the thread starts, so a client may connect as soon as the constructor returns.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 8);
        thread_ = std::thread([this] { Run(); });
    }
    // stop_ is polled every 20 ms; joining before close keeps the thread from polling a closed
    // descriptor.
    ~LoopbackHttp()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }

    std::uint16_t Port() const { return port_; }
    std::vector<std::string> Requests() const
    {
        // Returns a copy taken under the lock, since the thread appends while tests read.
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int Accepted() const { return accepted_; }

private:
    bool WaitReadable(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

    // Once stop is set while waiting to accept, the remaining scripts are skipped.
    void Run()
    {
        for (const Connection &c : script_) {
            int s = -1;
            while (!stop_ && s < 0) {
                if (WaitReadable(fd_, 20)) s = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            }
            if (s < 0) return;
            ++accepted_;
            std::string request;
            char buf[4096];
            // Reading ends at the blank line, at end of stream or error, or at stop; bytes sent
            // after the header in the same read are kept with it.
            while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
                if (!WaitReadable(s, 20)) continue;
                ssize_t n = read(s, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            for (const Piece &p : c.pieces) {
                if (p.pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(p.pauseMs));
                // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE in
                // the test process.
                send(s, p.bytes.data(), p.bytes.size(), MSG_NOSIGNAL);
            }
            // Anything the peer sends is discarded; only its close or a read error ends the wait.
            while (c.keepOpen && !stop_) {
                if (!WaitReadable(s, 20)) continue;
                if (read(s, buf, sizeof buf) <= 0) break;
            }
            close(s);
        }
    }

    std::vector<Connection> script_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace corvex::test
