// Services of the simulated camera. Each protocol the camera speaks (KESL on
// UDP 1068; more can follow, such as the picture stream) is a service in a
// source file camera_<name>.cpp of its own that registers itself:
//
//   CORVEX_SIMCAM_SERVICE(stream, {"stream_user", "stream_frames"}, MakeStreamService);
//
// The program starts every registered service on one event loop (Loop). A
// service claims the scenario keys it reads; lines with keys nobody claims are
// refused. Services share the scenario's cameras (Context::scenario): they
// run on the loop thread, so they need no lock for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/camera/camera_loop.h"
#include "tests/camera/simcam_log.h"
#include "tests/camera/simcam_scenario.h"
#include "common/kesl_wire.h"

namespace corvex::simcam {

// The log file; safe from any thread. Each call writes one whole line.
class LogWriter {
public:
    bool Open(const std::string &path, std::string *error);
    void Write(std::string_view dir, const std::vector<std::pair<std::string, std::string>> &fields,
               std::string_view payload);
    void Comment(std::string_view text);
    ~LogWriter();

    // Time fields t= and mono= of a line written now.
    static std::vector<std::pair<std::string, std::string>> TimeFields();

private:
    void WriteLine(std::string line);
    int fd_ = -1;
    std::mutex mutex_;
};

struct Context {
    Scenario &scenario;
    Loop &loop;
    LogWriter &log;
    KeslKey key{};
    std::string credential;
    std::uint16_t keslPort = KESL_CAMERA_PORT;
};

class Service {
public:
    virtual ~Service() = default;
    // Opens the service's sockets; false and *error when it cannot run.
    virtual bool Start(std::string *error) = 0;
    // Ends the answers it repeats (a reply with every=) at once, as the test
    // asks with SIGUSR1; returns how many it ended.
    virtual std::size_t StopRepeating() { return 0; }
};

using ServiceFactory = std::unique_ptr<Service> (*)(Context &);

struct ServiceInfo {
    const char *name;
    std::vector<std::string> keys; // scenario keys the service reads
    ServiceFactory make;
};

std::vector<ServiceInfo> &Services();

struct ServiceRegistration {
    ServiceRegistration(const char *name, std::initializer_list<const char *> keys, ServiceFactory make);
};

#define CORVEX_SIMCAM_SERVICE(name, keys, factory) \
    static ::corvex::simcam::ServiceRegistration corvex_simcam_service_##name(#name, keys, factory)

} // namespace corvex::simcam
