// A rendezvous service for tests: TLS on a TCP port and the UDP registration
// on the same port number of one address. It serves one viewer as a script
// says, records what it got, and can hand the viewer's registered UDP address
// to a relay test camera. Every datagram that reaches its UDP port while it
// lives is recorded as a registration, also after it has answered one.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/relay/test_authority.h"

namespace corvex::relaytest {

using Bytes = std::vector<std::uint8_t>;

// One message as the service writes it: header 0x10, length / 4, type, 0,
// then the text and NULs up to a multiple of 4 bytes.
Bytes Message(int type, const std::string &text);
// The text of the second answer (type 69).
std::string PeerText(const std::string &publicAddress, unsigned publicPort, const std::string &privateAddress,
                     unsigned privatePort);

struct RendezvousScript {
    // The first answer (type 1).
    std::string firstAnswer = "corvex-probe-1\nsession ok\n";
    // When not empty: these bytes go out instead of the first answer, and the
    // service then closes the connection.
    Bytes firstRaw;
    // Registration datagrams taken before the UDP answer; 0: never answer.
    int answerAfter = 1;
    // Reads the request and then says nothing.
    bool silent = false;
    // The second answer, given the viewer's registered UDP address; empty: none.
    std::function<Bytes(const sockaddr_in &viewer)> second;
    // Highest TLS version the service speaks (0: the library's highest).
    int maxTlsVersion = 0;
    // Resets the connection (TCP RST) once the request is read.
    bool resetAfterRequest = false;
};

struct Registration {
    Bytes datagram;
    sockaddr_in from{};
    std::chrono::system_clock::time_point at; // when it arrived (the kernel's time stamp)
};

class RendezvousPeer {
public:
    // Listens on address (TCP and UDP, one port number; port 0: any free one).
    RendezvousPeer(const std::string &address, std::uint16_t port, const Credential &credential,
                   RendezvousScript script);
    ~RendezvousPeer();
    RendezvousPeer(const RendezvousPeer &) = delete;
    RendezvousPeer &operator=(const RendezvousPeer &) = delete;

    std::uint16_t Port() const { return port_; }
    // The request text (type-1 payload up to its NUL) once it has come.
    std::optional<std::string> WaitRequest(std::chrono::milliseconds timeout);
    int RequestType() const { return requestType_; }
    std::vector<Registration> Registrations() const;
    // The registrations that came before a datagram of the caller's own,
    // sent now to the service's UDP port from the calling thread's network
    // namespace: once no sender that could still register runs, all that
    // was sent there (earlier fences left out). Nullopt when the fence does
    // not come within 60 s.
    std::optional<std::vector<Registration>> RegistrationsBeforeFence() const;
    // Until the viewer has closed the TLS connection after the exchange.
    bool WaitFinished(std::chrono::milliseconds timeout);

private:
    void Run();
    void Serve(void *ssl);
    // Reads one datagram of the UDP port into the registrations, waiting up
    // to 100 ms; its place in them, or -1.
    long ReadRegistration();
    bool Stopped() const { return stop_.load(); }

    RendezvousScript script_;
    std::string address_;
    void *ctx_ = nullptr;
    int listener_ = -1, udp_ = -1;
    std::atomic<int> client_{-1};
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::optional<std::string> request_;
    int requestType_ = -1;
    std::vector<Registration> registrations_;
    mutable std::vector<std::size_t> fences_; // the fences' places in registrations_
    bool finished_ = false;
    std::thread thread_;
};

} // namespace corvex::relaytest
