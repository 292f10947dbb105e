/*
 * Plays the camera in relay tests on its own thread. The constructor binds a UDP socket inside the
 * given namespace and starts Run, which waits for Start to hand it the viewer's address. Run
 * punches with the script's probe text until it learns a peer. It then closes the UDP socket and
 * binds a rendezvous UDT socket to the same local address, connects, greets and echoes. Progress
 * flags, received bytes and seen datagrams are guarded by lock_ and announced on changed_, and the
 * Wait methods block on changed_.
 */
#include <udt/udt.h>

#include "tests/relay/relay_camera.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "tests/relay/netns_scope.h"

namespace corvex::relaytest {

namespace {

using Clock = std::chrono::steady_clock;
// Compared with the first 20 bytes of each datagram during the punch. A datagram that matches
// makes its sender the peer.
constexpr std::uint8_t kUdtRequest[20] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};

} // namespace

RelayCamera::RelayCamera(std::string netns, const std::string &address, std::uint16_t port, CameraScript script)
    : netns_(std::move(netns)), script_(std::move(script))
{
    // The scope switches back at the end of the constructor, but a socket made under it stays in
    // that namespace.
    NetnsScope scope(netns_);
    udp_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    local_.sin_family = AF_INET;
    local_.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &local_.sin_addr);
    socklen_t len = sizeof local_;
    // With port 0, getsockname fills in the port the kernel chose, so local_ holds the real
    // address that the later UDT bind reuses.
    if (udp_ < 0 || bind(udp_, reinterpret_cast<sockaddr *>(&local_), sizeof local_) != 0 ||
        getsockname(udp_, reinterpret_cast<sockaddr *>(&local_), &len) != 0)
        throw std::runtime_error("relay camera: cannot bind " + address);
    port_ = ntohs(local_.sin_port);
    UDT::startup();
    thread_ = std::thread([this] { Run(); });
}

RelayCamera::~RelayCamera()
{
    // Run checks stop_ in its start wait, between 50 ms polls of the punch and between 100 ms UDT
    // reads, so join can return.
    stop_ = true;
    changed_.notify_all();
    thread_.join();
    if (udp_ >= 0) close(udp_);
    UDT::cleanup();
}

void RelayCamera::Start(const sockaddr_in &viewer)
{
    std::lock_guard lock(lock_);
    viewer_ = viewer;
    started_ = true;
    changed_.notify_all();
}

bool RelayCamera::WaitConnected(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, timeout, [this] { return connected_; });
}

std::string RelayCamera::WaitReceived(std::size_t size, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, timeout, [&] { return received_.size() >= size; });
    return received_;
}

bool RelayCamera::WaitDisconnected(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, timeout, [this] { return disconnected_; });
}

std::vector<SeenDatagram> RelayCamera::Seen() const
{
    std::lock_guard lock(lock_);
    return seen_;
}

void RelayCamera::Run()
{
    sockaddr_in viewer{};
    {
        std::unique_lock lock(lock_);
        // Nothing happens until Start supplies the viewer or the destructor stops the camera. The
        // address is copied so that the rest runs without the lock.
        changed_.wait(lock, [this] { return started_ || stop_; });
        if (stop_) return;
        viewer = viewer_;
    }
    std::string answer = script_.probe;
    // The answer form is the probe with its first character raised by one, e.g. "corvex-probe-1"
    // becomes "dorvex-probe-1".
    if (!answer.empty()) answer[0] = static_cast<char>(answer[0] + 1);
    auto send = [&](const std::string &text, const sockaddr_in &to) {
        // Sends text.size() + 1 bytes, so the terminating null goes out too.
        if (!script_.silent) sendto(udp_, text.c_str(), text.size() + 1, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    };

    // The punch.
    sockaddr_in peer{};
    bool done = false;
    auto nextProbe = Clock::now();
    // The viewer's punch comes as soon as the service has answered it: only a
    // hang meets this limit.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!done && !stop_ && Clock::now() < until) {
        if (script_.sendProbes && Clock::now() >= nextProbe) {
            send(script_.probe, viewer);
            nextProbe = Clock::now() + std::chrono::milliseconds(500);
        }
        pollfd p{udp_, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        SeenDatagram d;
        d.bytes.resize(2048);
        socklen_t len = sizeof d.from;
        const ssize_t n = recvfrom(udp_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr *>(&d.from), &len);
        if (n < 0) continue;
        d.bytes.resize(static_cast<size_t>(n));
        {
            std::lock_guard lock(lock_);
            seen_.push_back(d);
        }
        // The text stops at the first null byte, so a probe sent with its terminator compares
        // equal to the probe string.
        const std::string text(reinterpret_cast<const char *>(d.bytes.data()), strnlen(reinterpret_cast<const char *>(d.bytes.data()), d.bytes.size()));
        // With udtOnly, the first probe or answer sets the peer and gets no reply. Otherwise a
        // probe only gets an answer back. An answer is echoed and ends the punch, as does a
        // datagram that starts with kUdtRequest.
        if (script_.udtOnly && (text == script_.probe || text == answer)) {
            peer = d.from;
            done = true;
        } else if (text == script_.probe) {
            if (script_.answer) send(answer, d.from);
        } else if (text == answer) {
            send(answer, d.from);
            peer = d.from;
            done = true;
        } else if (n >= 20 && std::memcmp(d.bytes.data(), kUdtRequest, sizeof kUdtRequest) == 0) {
            peer = d.from;
            done = true;
        }
    }
    // Closing the UDP socket frees the port for the UDT bind below, which retries for up to 30 s
    // while the port is still held.
    if (!done || script_.silent) return;
    close(udp_);
    udp_ = -1;

    // UDT from the same port, in rendezvous mode. Without address reuse, so
    // that it never shares a port with a viewer in this process.
    UDTSOCKET u = UDT::INVALID_SOCK;
    {
        NetnsScope scope(netns_);
        u = UDT::socket(AF_INET, SOCK_STREAM, 0);
        const bool on = true, off = false;
        const int mss = 1420;
        UDT::setsockopt(u, 0, UDT_REUSEADDR, &off, sizeof off);
        UDT::setsockopt(u, 0, UDT_RENDEZVOUS, &on, sizeof on);
        UDT::setsockopt(u, 0, UDT_MSS, &mss, sizeof mss);
        bool bound = false;
        for (const auto end = Clock::now() + std::chrono::seconds(30); !bound && Clock::now() < end;) {
            bound = UDT::bind(u, reinterpret_cast<const sockaddr *>(&local_), sizeof local_) == 0;
            if (!bound) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!bound) {
            UDT::close(u);
            return;
        }
    }
    // In rendezvous mode, connect meets the peer's own connect toward this address. A failure ends
    // Run with neither connected_ nor disconnected_ set.
    if (UDT::connect(u, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == UDT::ERROR) {
        UDT::close(u);
        return;
    }
    {
        std::lock_guard lock(lock_);
        connected_ = true;
        changed_.notify_all();
    }
    const int timeout = 100;
    // The 100 ms receive timeout lets the loop see stop_ and check the socket state between reads.
    UDT::setsockopt(u, 0, UDT_RCVTIMEO, &timeout, sizeof timeout);
    if (!script_.greeting.empty()) UDT::send(u, script_.greeting.data(), static_cast<int>(script_.greeting.size()), 0);
    std::vector<char> buffer(65536);
    while (!stop_) {
        const int n = UDT::recv(u, buffer.data(), static_cast<int>(buffer.size()), 0);
        if (n > 0) {
            {
                std::lock_guard lock(lock_);
                received_.append(buffer.data(), static_cast<size_t>(n));
                changed_.notify_all();
            }
            for (int sent = 0; sent < n;) {
                const int m = UDT::send(u, buffer.data() + sent, n - sent, 0);
                if (m <= 0) break;
                sent += m;
            }
            continue;
        }
        const UDTSTATUS state = UDT::getsockstate(u);
        // An empty read ends the loop only once the socket is no longer connected.
        if (state != CONNECTED) break;
    }
    UDT::close(u);
    std::lock_guard lock(lock_);
    disconnected_ = true;
    changed_.notify_all();
}

} // namespace corvex::relaytest
