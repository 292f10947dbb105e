// Test fixture for the simulated camera. Use it in tests registered with
// corvex_gtest(... RIG), which run inside a private network of their own:
//
//   corvex::simcam::SimCamera cam(R"(
//   camera a
//   address 198.18.0.10
//   reply login info=3
//   )");
//   ... send KESL to 198.18.0.10 ...
//   auto e = cam.WaitForLog([](const LogEntry &e) { return e.dir == "in" && e.kind == "login"; });
//
// Everything here throws std::runtime_error with a clear message when it
// cannot do its work (not inside the rig, a bad scenario, a camera that does
// not start); GoogleTest reports that as the test's failure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/camera/simcam_log.h"
#include "tests/camera/simcam_scenario.h"

namespace corvex::simcam {

// The rig's addresses: 198.18.<link>.1 on the computer side, .2 on the camera side.
std::string ComputerAddress(int link = 0);
std::string CameraSideAddress(int link = 0);

// Throws unless this process runs inside rig run.
void RequireRig();

class SimCamera {
public:
    // Starts corvex-simcam in the rig's camera namespace with this scenario,
    // after giving the camera side every address the scenario names; returns
    // when the camera listens (throws when it has not after 60 s).
    explicit SimCamera(std::string_view scenarioText);
    ~SimCamera(); // stops the camera
    SimCamera(const SimCamera &) = delete;
    SimCamera &operator=(const SimCamera &) = delete;

    // Every log entry so far.
    std::vector<LogEntry> Log() const;
    // Waits until an entry satisfies pred; nullopt after the timeout. The
    // wait ends as soon as the entry is there: the timeout only ends a hang,
    // so it is long, and a check that an entry did NOT come is a Fence, never
    // a WaitForLog that runs out.
    std::optional<LogEntry> WaitForLog(const std::function<bool(const LogEntry &)> &pred,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // Waits until count entries satisfy pred; returns those found by then
    // (the timeout as above).
    std::vector<LogEntry> WaitForLogCount(const std::function<bool(const LogEntry &)> &pred, std::size_t count,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // A fence through the camera, for checks that something was NOT sent:
    // a search of the test's own, broadcast from the computer's side of
    // `link` and awaited in the log by its port. Datagrams toward the camera
    // over one link arrive in the order they were sent, and the camera logs
    // each as it reads it; so whatever was sent over that link before the
    // call (let the sender finish first) is in the log once the fence is.
    // The cameras of the link answer the fence as any search (to its own
    // socket), and it counts for `move_on search N` and takes a scripted
    // search reply. Returns the log's entries before the fence's own, those
    // of earlier fences left out; throws when the fence does not come
    // within 30 s.
    std::vector<LogEntry> Fence(int link = 0) const;

    // Ends every answer that repeats (a reply with every=): returns once the
    // camera has logged that it stopped them (a "control" line), so that
    // none comes after; returns how many it ended. Throws when the camera
    // does not confirm within 30 s.
    std::size_t StopRepeating() const;

    // Stops the camera process (SIGSTOP) and returns once it is stopped:
    // what is sent to it now waits in its socket unread. Resume lets it go
    // on (Stop and the destructor do too).
    void Pause() const;
    void Resume() const;

    const Scenario &Config() const { return scenario_; }
    // The address of the camera with this id (dotted text).
    std::string Address(std::string_view id) const;
    const std::string &LogPath() const { return logPath_; }

    // Stops the camera now (the destructor does it otherwise).
    void Stop();

private:
    Scenario scenario_;
    std::string dir_, scenarioPath_, logPath_, stderrPath_;
    pid_t pid_ = -1;
    mutable std::vector<std::size_t> fences_; // the fences' places in the log
};

// A plain UDP socket for tests that talk KESL by hand.
class UdpProbe {
public:
    struct Datagram {
        std::vector<std::uint8_t> bytes; // what was read (at most the size asked for)
        std::size_t size = 0;            // the datagram's real size
        std::string from;
        std::uint16_t fromPort = 0;
    };

    // Bound to localAddress:port (port 0: any), broadcast allowed.
    explicit UdpProbe(const std::string &localAddress = "0.0.0.0", std::uint16_t port = 0);
    ~UdpProbe();
    UdpProbe(const UdpProbe &) = delete;
    UdpProbe &operator=(const UdpProbe &) = delete;

    std::uint16_t Port() const { return port_; }
    bool Send(const std::vector<std::uint8_t> &datagram, const std::string &address,
              std::uint16_t port = 1068);
    // One datagram, or nullopt after the timeout. Where the datagram is
    // expected, the timeout only ends a hang (30 s); that none came is shown
    // by a fence of the caller's own (a later request's answer), after which
    // Receive(0ms) may look.
    std::optional<Datagram> Receive(std::chrono::milliseconds timeout, std::size_t maxBytes = 65536);
    // Every datagram until none came for `quiet` (a client's search that does
    // not know how many answer; no test's check).
    std::vector<Datagram> ReceiveUntilQuiet(std::chrono::milliseconds quiet, std::size_t maxBytes = 65536);

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace corvex::simcam
