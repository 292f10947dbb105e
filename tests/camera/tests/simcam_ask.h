// What the simulated camera's rig tests share: the payload key and a KESL
// request asked by hand, answered by one datagram with its payload decrypted.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/camera/simcam_fixture.h"
#include "common/kesl_wire.h"
#include "settings/settings.h"

namespace corvex::simcam::test {

inline KeslKey Key()
{
    auto key = corvex::Settings::Get().PayloadKey();
    if (!key) throw std::runtime_error("no payload key in the settings");
    return *key;
}

struct Answer {
    UdpProbe::Datagram d;
    int replyInfo() const { return KeslReplyInfo(d.bytes.data(), d.bytes.size()); }
    std::string text() const { return KeslReplyText(d.bytes.data(), d.bytes.size()); }
};

// Sends one request and takes the first datagram back (payload decrypted).
inline std::optional<Answer> Ask(const std::string &address, std::uint8_t type, std::uint8_t sub,
                                 const std::string &payload,
                                 std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
{
    UdpProbe probe;
    probe.Send(KeslBuildRequest(type, sub, payload, Key()), address);
    auto d = probe.Receive(wait);
    if (!d) return std::nullopt;
    KeslDecryptPayload(d->bytes.data(), d->bytes.size(), Key());
    return Answer{std::move(*d)};
}

} // namespace corvex::simcam::test
