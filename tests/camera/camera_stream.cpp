// The picture stream of each camera on TCP 8080 (stream_server.h), as a
// service of corvex-simcam. Scenario lines "stream_<knob> value" before the
// first camera apply to every camera, those after a camera to it alone.
// Log lines: "in" for each request (kind=stream, auth=ok|none|<what failed>),
// "out" for each answer (status=) and for the end of a stream (frames=).
#include <memory>
#include <string>
#include <vector>

#include "tests/camera/camera_service.h"
#include "tests/camera/simcam_text.h"
#include "tests/camera/stream_server.h"

namespace corvex::simcam {

namespace {

constexpr std::uint16_t kStreamPort = 8080;

// Field values of a log line hold no blanks.
std::string FieldValue(const std::string &value)
{
    std::string out = Escape(value);
    std::string safe;
    for (char c : out)
        safe += c == ' ' ? std::string("\\x20") : std::string(1, c);
    return safe.empty() ? std::string("-") : safe;
}

class StreamService : public Service {
public:
    explicit StreamService(Context &ctx) : ctx_(ctx) {}
    ~StreamService() override
    {
        for (auto &s : servers_)
            s->Stop();
    }

    bool Start(std::string *error) override
    {
        for (const CameraConfig &camera : ctx_.scenario.cameras) {
            // A camera that moves serves its stream on both addresses.
            std::vector<std::uint32_t> addresses = {camera.address};
            if (camera.moveTo) addresses.push_back(*camera.moveTo);
            for (std::uint32_t streamAddress : addresses)
                if (!StartOne(camera, streamAddress, error)) return false;
        }
        return true;
    }

private:
    bool StartOne(const CameraConfig &camera, std::uint32_t streamAddress, std::string *error)
    {
        {
            StreamConfig config;
            config.address = Ipv4Text(streamAddress);
            config.port = kStreamPort;
            config.user = camera.user;
            config.password = camera.password;
            for (const ExtraLine &line : ctx_.scenario.extra) {
                if (!line.camera.empty() && line.camera != camera.id)
                    continue;
                std::string why;
                if (!SetStreamKey(config.scenario, line.key, line.value, &why)) {
                    if (error)
                        *error = "scenario line " + std::to_string(line.line) + ": " + why;
                    return false;
                }
            }
            const std::string id = camera.id;
            const std::string address = config.address;
            auto server = std::make_unique<StreamServer>(
                config, [this, id, address](const std::string &event, const auto &fields) {
                    if (event == "stream-listen") {
                        ctx_.log.Comment("camera " + id + ": stream on " + address + ":" + std::to_string(kStreamPort));
                        return;
                    }
                    std::vector<std::pair<std::string, std::string>> out = {{"cam", id}, {"kind", "stream"},
                                                                            {"event", event}};
                    for (const auto &[k, v] : fields)
                        out.emplace_back(k, FieldValue(v));
                    out.emplace_back("dst", address + ":" + std::to_string(kStreamPort));
                    ctx_.log.Write(event == "stream-request" ? "in" : "out", out, "");
                });
            if (!server->Start(error))
                return false;
            servers_.push_back(std::move(server));
        }
        return true;
    }

    Context &ctx_;
    std::vector<std::unique_ptr<StreamServer>> servers_;
};

std::unique_ptr<Service> MakeStreamService(Context &ctx) { return std::make_unique<StreamService>(ctx); }

// Registration with every knob the stream reads.
struct StreamRegistration {
    StreamRegistration()
    {
        ServiceInfo info{"stream", {}, MakeStreamService};
        for (const char *key : StreamKeys())
            info.keys.emplace_back(key);
        Services().push_back(std::move(info));
    }
} streamRegistration;

} // namespace

} // namespace corvex::simcam
