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

// How long a test here waits for a datagram that the camera sends: it comes
// as soon as the camera has read the request, so this only ends a hang.
inline constexpr std::chrono::seconds kAnswerWait{30};

struct Answer {
    UdpProbe::Datagram d;
    int replyInfo() const { return KeslReplyInfo(d.bytes.data(), d.bytes.size()); }
    std::string text() const { return KeslReplyText(d.bytes.data(), d.bytes.size()); }
};

// Sends one request and takes the first datagram back (payload decrypted).
// For a request that is answered: the wait ends with the answer and its
// limit only ends a hang. That a request gets NO answer is not asked here
// (nullopt after the wait proves nothing on a busy machine): see AskAll's
// fence in simcam_state_test.cpp.
inline std::optional<Answer> Ask(const std::string &address, std::uint8_t type, std::uint8_t sub,
                                 const std::string &payload,
                                 std::chrono::milliseconds wait = kAnswerWait)
{
    UdpProbe probe;
    probe.Send(KeslBuildRequest(type, sub, payload, Key()), address);
    auto d = probe.Receive(wait);
    if (!d) return std::nullopt;
    KeslDecryptPayload(d->bytes.data(), d->bytes.size(), Key());
    return Answer{std::move(*d)};
}

} // namespace corvex::simcam::test
