/*
 * Plays the relay service in tests. A TLS listener and a UDP socket share one port, and a worker
 * thread serves a single viewer, then keeps recording UDP datagrams. Serve reads the viewer's
 * framed request and acts on it as the script says. It answers the UDP registration and writes an
 * optional second message. Every registration is stored with its arrival time under lock_. Tests
 * wait on changed_ through WaitRequest, WaitFinished and RegistrationsBeforeFence.
 */
#include "tests/relay/rendezvous_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace corvex::relaytest {

namespace {

using Clock = std::chrono::steady_clock;
// How long the service waits for each step of the viewer: only a hang takes it.
constexpr auto kStepLimit = std::chrono::seconds(60);

int Listen(const std::string &address, std::uint16_t port, int type)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Address reuse lets the rig's service take port 443 again at once. Not
    // on a free port of loopback: there Linux may give two sockets that both
    // reuse addresses one port, and the viewer's registration socket reuses.
    const int on = 1;
    if (port != 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    // Only the stream socket listens. On failure the socket is closed and -1 is returned.
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || (type == SOCK_STREAM && listen(fd, 4) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t LocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

} // namespace

Bytes Message(int type, const std::string &text)
{
    // The text plus a null terminator is padded to a multiple of four. For example, 5 characters
    // need 6 bytes, which gives an 8-byte payload, m[1] = 2 and a 12-byte message.
    const size_t payload = (text.size() + 1 + 3) / 4 * 4;
    Bytes m(4 + payload, 0);
    m[0] = 0x10;
    m[1] = static_cast<std::uint8_t>(payload / 4);
    m[2] = static_cast<std::uint8_t>(type);
    std::memcpy(m.data() + 4, text.data(), text.size());
    return m;
}

std::string PeerText(const std::string &publicAddress, unsigned publicPort, const std::string &privateAddress,
                     unsigned privatePort)
{
    // Four lines, each ending in a newline: public address, public port, private address, private
    // port.
    return publicAddress + "\n" + std::to_string(publicPort) + "\n" + privateAddress + "\n" +
           std::to_string(privatePort) + "\n";
}

RendezvousPeer::RendezvousPeer(const std::string &address, std::uint16_t port, const Credential &credential,
                               RendezvousScript script)
    : script_(std::move(script)), address_(address)
{
    // With port 0 the TCP listener takes a free port, and UDP must bind that same number. If UDP
    // cannot, both are dropped and another pair is tried, up to 20 times.
    for (int tries = 0; tries < 20 && udp_ < 0; ++tries) {
        listener_ = Listen(address, port, SOCK_STREAM);
        if (listener_ < 0) break;
        udp_ = Listen(address, LocalPort(listener_), SOCK_DGRAM);
        const int on = 1;
        // SO_TIMESTAMP makes the kernel attach each datagram's arrival time, which
        // ReadRegistration reads.
        if (udp_ >= 0) setsockopt(udp_, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
        if (udp_ < 0 && port == 0) {
            close(listener_);
            listener_ = -1;
        }
    }
    if (listener_ < 0 || udp_ < 0) throw std::runtime_error("rendezvous peer: cannot listen on " + address);
    port_ = LocalPort(listener_);

    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate(ctx, credential.cert) != 1 || SSL_CTX_use_PrivateKey(ctx, credential.key) != 1)
        throw std::runtime_error("rendezvous peer: no TLS context");
    // A maximum TLS version also drops the security level and the minimum version, so that old
    // protocol versions can be negotiated.
    if (script_.maxTlsVersion) {
        SSL_CTX_set_security_level(ctx, 0);
        SSL_CTX_set_min_proto_version(ctx, 0);
        SSL_CTX_set_max_proto_version(ctx, script_.maxTlsVersion);
    }
    ctx_ = ctx;
    thread_ = std::thread([this] { Run(); });
}

RendezvousPeer::~RendezvousPeer()
{
    // Run's loops and Serve's waits check Stopped() between polls of at most 100 ms, so join can
    // return even without a viewer.
    stop_ = true;
    thread_.join();
    SSL_CTX_free(static_cast<SSL_CTX *>(ctx_));
    close(listener_);
    close(udp_);
}

std::optional<std::string> RendezvousPeer::WaitRequest(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, timeout, [this] { return request_.has_value(); });
    return request_;
}

std::vector<Registration> RendezvousPeer::Registrations() const
{
    std::lock_guard lock(lock_);
    return registrations_;
}

// Sends "fence" from a fresh socket and waits up to kStepLimit for Run to record it. It returns
// the registrations stored before the fence, minus earlier fences, or nullopt when the send fails
// or the fence never shows up.
std::optional<std::vector<Registration>> RendezvousPeer::RegistrationsBeforeFence() const
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    inet_pton(AF_INET, address_.c_str(), &to.sin_addr);
    const Bytes fence = {'f', 'e', 'n', 'c', 'e'};
    if (sendto(fd, fence.data(), fence.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) !=
        static_cast<ssize_t>(fence.size())) {
        close(fd);
        return std::nullopt;
    }
    // The fence is recognised by its sending port and its bytes, so a viewer's datagram with the
    // same text is not mistaken for it.
    const std::uint16_t from = htons(LocalPort(fd));
    std::unique_lock lock(lock_);
    std::optional<std::vector<Registration>> before;
    changed_.wait_for(lock, kStepLimit, [&] {
        for (std::size_t i = 0; i < registrations_.size(); ++i) {
            if (registrations_[i].from.sin_port != from || registrations_[i].datagram != fence) continue;
            before.emplace();
            for (std::size_t j = 0; j < i; ++j)
                if (std::find(fences_.begin(), fences_.end(), j) == fences_.end())
                    before->push_back(registrations_[j]);
            // Recording the fence's index keeps it out of the list returned by any later fence
            // call.
            fences_.push_back(i);
            return true;
        }
        return false;
    });
    close(fd);
    return before;
}

bool RendezvousPeer::WaitFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, timeout, [this] { return finished_; });
}

void RendezvousPeer::Run()
{
    // One viewer.
    const auto until = Clock::now() + kStepLimit;
    int fd = -1;
    // Only the first connection is accepted, within kStepLimit. Without a viewer, finished_ is
    // never set.
    while (fd < 0 && !Stopped() && Clock::now() < until) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 100) == 1) fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    }
    if (fd >= 0) {
        SSL *ssl = SSL_new(static_cast<SSL_CTX *>(ctx_));
        SSL_set_fd(ssl, fd);
        Serve(ssl);
        SSL_free(ssl);
        close(fd);
        std::lock_guard lock(lock_);
        finished_ = true;
        changed_.notify_all();
    }
    // Whatever comes later is recorded too, so that a test can show that
    // nothing more came (RegistrationsBeforeFence).
    while (!Stopped()) ReadRegistration();
}

// Returns the new registration's index, or -1 when nothing arrived within 100 ms or the read
// failed.
long RendezvousPeer::ReadRegistration()
{
    pollfd p{udp_, POLLIN, 0};
    if (poll(&p, 1, 100) != 1) return -1;
    Registration r;
    r.datagram.resize(2048);
    // The kernel's arrival time, whatever this thread's scheduling.
    iovec iov{r.datagram.data(), r.datagram.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
    msghdr msg{};
    msg.msg_name = &r.from;
    msg.msg_namelen = sizeof r.from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(udp_, &msg, 0);
    if (n < 0) return -1;
    r.datagram.resize(static_cast<size_t>(n));
    r.at = std::chrono::system_clock::now();
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMP) continue;
        timeval tv;
        std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
        r.at = std::chrono::system_clock::time_point(std::chrono::seconds(tv.tv_sec) +
                                                     std::chrono::microseconds(tv.tv_usec));
    }
    std::lock_guard lock(lock_);
    registrations_.push_back(std::move(r));
    changed_.notify_all();
    return static_cast<long>(registrations_.size()) - 1;
}

void RendezvousPeer::Serve(void *handle)
{
    SSL *ssl = static_cast<SSL *>(handle);
    const int fd = SSL_get_fd(ssl);
    // Runs one TLS call until it is done, the peer is gone or we stop.
    auto io = [&](auto call) -> int {
        const auto until = Clock::now() + kStepLimit;
        for (;;) {
            ERR_clear_error();
            const int r = call();
            if (r > 0) return r;
            const int e = SSL_get_error(ssl, r);
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || Stopped() || Clock::now() >= until)
                return -1;
            pollfd p{fd, static_cast<short>(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
            poll(&p, 1, 100);
        }
    };
    // SSL_read may return fewer bytes than asked, so the loop reads until all size bytes are in.
    auto readExactly = [&](std::uint8_t *data, int size) {
        while (size > 0) {
            const int n = io([&] { return SSL_read(ssl, data, size); });
            if (n <= 0) return false;
            data += n;
            size -= n;
        }
        return true;
    };
    auto write = [&](const Bytes &bytes) {
        return bytes.empty() || io([&] { return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())); }) > 0;
    };

    if (io([&] { return SSL_accept(ssl); }) <= 0) return;
    std::uint8_t header[4];
    if (!readExactly(header, 4)) return;
    // The header's second byte gives the payload length in four-byte words. The request text ends
    // at its first null.
    Bytes payload(header[1] * 4u);
    if (!readExactly(payload.data(), static_cast<int>(payload.size()))) return;
    {
        std::lock_guard lock(lock_);
        requestType_ = header[2];
        request_ = std::string(reinterpret_cast<const char *>(payload.data()), strnlen(reinterpret_cast<const char *>(payload.data()), payload.size()));
        changed_.notify_all();
    }
    // A zero linger time makes the later close in Run reset the connection instead of ending it
    // normally.
    if (script_.resetAfterRequest) {
        const linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        shutdown(fd, SHUT_RDWR);
        return;
    }
    if (script_.silent) {
        while (!Stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }
    // firstRaw replaces the framed answer with raw bytes, then ends TLS without waiting for any
    // registration.
    if (!script_.firstRaw.empty()) {
        write(script_.firstRaw);
        SSL_shutdown(ssl);
        return;
    }
    if (!write(Message(1, script_.firstAnswer))) return;

    // The UDP registration.
    sockaddr_in viewer{};
    bool answered = false;
    const auto until = Clock::now() + kStepLimit;
    while (!answered && !Stopped() && Clock::now() < until) {
        // Counts from the first datagram ever stored. For example, answerAfter 3 answers the
        // datagram at index 2, so the first two go unanswered. With answerAfter 0 nothing is
        // answered and the step ends at kStepLimit.
        const long at = ReadRegistration();
        if (at < 0) continue;
        if (script_.answerAfter > 0 && at + 1 >= script_.answerAfter) {
            {
                std::lock_guard lock(lock_);
                viewer = registrations_[static_cast<size_t>(at)].from;
            }
            const std::uint8_t ok = 1;
            // The one-byte reply goes to the address that sent this registration, as seen from
            // here.
            sendto(udp_, &ok, 1, 0, reinterpret_cast<sockaddr *>(&viewer), sizeof viewer);
            answered = true;
        }
    }
    if (!answered) return;
    // second receives the registered address and builds the follow-up message from it.
    if (script_.second && !write(script_.second(viewer))) return;

    // Until the viewer closes.
    std::uint8_t byte;
    // Waits for one byte. The read returns when the viewer closes, a stop comes or kStepLimit
    // passes, and only then is finished_ set.
    io([&] { return SSL_read(ssl, &byte, 1); });
}

} // namespace corvex::relaytest
