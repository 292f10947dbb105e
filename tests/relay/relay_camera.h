// A camera at the far end of the relay, for tests: it punches toward the
// viewer's registered UDP address with the probe text, then opens a UDT
// connection in rendezvous mode from the same port, sends a greeting and
// echoes what it receives.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvex::relaytest {

struct CameraScript {
    std::string probe = "corvex-probe-1";
    bool sendProbes = true;  // probes the viewer every 500 ms
    bool answer = true;      // answers a probe with the answer form
    bool udtOnly = false;    // on the viewer's first probe or answer goes straight to UDT, without answering
    bool silent = false;     // sends nothing at all
    std::string greeting = "hello from the camera";
};

struct SeenDatagram {
    std::vector<std::uint8_t> bytes;
    sockaddr_in from{};
};

class RelayCamera {
public:
    // A UDP socket on address:port (port 0: any), made in network namespace
    // netns (empty: this one).
    RelayCamera(std::string netns, const std::string &address, std::uint16_t port, CameraScript script);
    ~RelayCamera();
    RelayCamera(const RelayCamera &) = delete;
    RelayCamera &operator=(const RelayCamera &) = delete;

    std::uint16_t Port() const { return port_; }
    // Starts punching toward the viewer.
    void Start(const sockaddr_in &viewer);
    bool WaitConnected(std::chrono::milliseconds timeout);
    // Waits until the camera has received at least size bytes over UDT.
    std::string WaitReceived(std::size_t size, std::chrono::milliseconds timeout);
    // Waits until the UDT connection has broken or closed.
    bool WaitDisconnected(std::chrono::milliseconds timeout);
    std::vector<SeenDatagram> Seen() const;

private:
    void Run();

    std::string netns_;
    CameraScript script_;
    sockaddr_in local_{};
    int udp_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool started_ = false, connected_ = false, disconnected_ = false;
    sockaddr_in viewer_{};
    std::string received_;
    std::vector<SeenDatagram> seen_;
    std::thread thread_;
};

} // namespace corvex::relaytest
