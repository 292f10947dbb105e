// The hole punch: UDP probes between us and the camera until both sides have
// heard each other, so that the NAT on each side lets the UDT path through.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "windows/viewer/relay_connection.h"
#include "windows/viewer/relay_internal.h"

namespace {

using corvex::relay::Clock;

// Run sizes by widening step, all below RELAY_RUN_MAX; RelayRunSize clamps the step into the
// table, so step 3 gives 113 and step 9 gives 503.
constexpr int kRunTable[] = {0, 13, 43, 113, 223, 383, 503};
constexpr int kRunSteps = sizeof kRunTable / sizeof kRunTable[0];

// The first 20 bytes of a UDT connection request: control packet of type 0
// (handshake), no extra word, time stamp or destination id, UDT version 4.
constexpr BYTE kUdtHandshake[20] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};

bool SameEndpoint(const sockaddr_in &a, const sockaddr_in &b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// 1 only when the whole datagram went out, else 0, so callers can add the results to count
// datagrams sent.
int SendText(SOCKET s, const BYTE *text, int size, const sockaddr_in &to)
{
    return sendto(s, reinterpret_cast<const char *>(text), size, 0, reinterpret_cast<const sockaddr *>(&to),
                  sizeof to) == size
               ? 1
               : 0;
}

sockaddr_in Endpoint(in_addr address, u_short port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = address;
    a.sin_port = htons(port);
    return a;
}

} // namespace

int RelayRunSize(int step)
{
    return kRunTable[std::clamp(step, 0, kRunSteps - 1)];
}

bool RelayIsPrivateAddress(in_addr address)
{
    const uint32_t a = ntohl(address.s_addr);
    return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1) || (a >> 16) == ((192u << 8) | 168);
}

// With probe "abc", the datagram "abc", with or without its NUL, is a probe and "bbc" is an
// answer; with an empty probe, the single byte 0 is a probe and 1 an answer. The 20 fixed UDT
// handshake bytes are looked at only after those checks.
RelayDatagramKind RelayClassifyDatagram(const BYTE *data, int size, const char *probe)
{
    if (!data || size <= 0) return RELAY_DGRAM_OTHER;
    if (probe) {
        // The probe is the text with its NUL; a peer that leaves the NUL off
        // is understood as well.
        const int length = static_cast<int>(strnlen(probe, RELAY_PROBE_MAX));
        if (length == 0) {
            if (size == 1 && data[0] <= 1) return data[0] == 0 ? RELAY_DGRAM_PROBE : RELAY_DGRAM_ANSWER;
        } else if ((size == length + 1 && data[length] == 0) || size == length) {
            if (std::memcmp(data, probe, static_cast<size_t>(length)) == 0) return RELAY_DGRAM_PROBE;
            if (data[0] == static_cast<BYTE>(probe[0] + 1) &&
                std::memcmp(data + 1, probe + 1, static_cast<size_t>(length - 1)) == 0)
                return RELAY_DGRAM_ANSWER;
        }
    }
    if (size >= 20 && std::memcmp(data, kUdtHandshake, sizeof kUdtHandshake) == 0) return RELAY_DGRAM_UDT;
    return RELAY_DGRAM_OTHER;
}

// With n 13 and public port 40000 this sends one datagram to the private endpoint (skipped when it
// is 0 or loopback), then one to each of ports 40000 to 40013, 15 in all; run drops to 0 when both
// addresses match.
int RelaySendProbes(SOCKET s, const RelayPeerAddresses &peers, const char *probe, int n)
{
    BYTE text[RELAY_PROBE_MAX + 1] = {};
    const int length = static_cast<int>(strnlen(probe, RELAY_PROBE_MAX));
    std::memcpy(text, probe, static_cast<size_t>(length));
    int sent = 0;
    const in_addr loopback{htonl(INADDR_LOOPBACK)};
    if (peers.privateAddress.s_addr != 0 && peers.privatePort != 0 && peers.privateAddress.s_addr != loopback.s_addr)
        sent += SendText(s, text, length + 1, Endpoint(peers.privateAddress, peers.privatePort));
    int run = std::clamp(n, 0, RELAY_RUN_MAX);
    run = std::min(run, 65535 - static_cast<int>(peers.publicPort));
    if (peers.publicAddress.s_addr == peers.privateAddress.s_addr) run = 0;
    for (int i = 0; i <= run; ++i)
        sent += SendText(s, text, length + 1,
                         Endpoint(peers.publicAddress, static_cast<u_short>(peers.publicPort + i)));
    return sent;
}

// Owns s: each failure closes it, while success leaves it open so the caller can read its local
// name.
int RelayPunchHole(SOCKET s, const RelayPeerAddresses &peers, const char *probe, int waitSeconds, int slot,
                   sockaddr_in *camera)
{
    if (s == INVALID_SOCKET || !probe || !camera) {
        if (s != INVALID_SOCKET) closesocket(s);
        return -1;
    }
    // Taken once, so a new connect on the slot stops this punch through ShouldStop.
    const unsigned epoch = corvex::relay::SessionEpoch(slot);
    const int wait = corvex::relay::EffectiveWait(waitSeconds);
    if (corvex::relay::SetNonBlocking(s, true) != 0) {
        closesocket(s);
        return -1;
    }
    const int length = static_cast<int>(strnlen(probe, RELAY_PROBE_MAX));
    BYTE answer[RELAY_PROBE_MAX + 1] = {};
    std::memcpy(answer, probe, static_cast<size_t>(length));
    // The answer is the probe with its first byte one higher.
    answer[0] = static_cast<BYTE>(answer[0] + 1);

    // The run widens every 7 silent seconds until a probe is heard: second 7 gives step 1 (13
    // ports), second 14 gives step 2 (43).
    int step = 0;
    RelaySendProbes(s, peers, probe, RelayRunSize(step));

    bool fixed = false, heardProbe = false;
    sockaddr_in peer{};
    // Datagrams that are not silence keep the punch going, but never past
    // twice the wait value in all.
    const auto giveUp = Clock::now() + std::chrono::seconds(2 * wait);
    // Ends after wait silent seconds or 2 * wait seconds in all; WaitSocket gets slot -1, so the
    // slot's flags are checked here after each wait of at most one second.
    for (int silent = 0; silent < wait && Clock::now() < giveUp;) {
        const int ready = corvex::relay::WaitSocket(s, false, Clock::now() + std::chrono::seconds(1), -1, 0);
        if (corvex::relay::ShouldStop(slot, epoch)) break;
        if (ready != 1) {
            ++silent;
            if (!heardProbe && silent % 7 == 0) ++step;
            if (silent % 2 == 0) {
                if (fixed)
                    SendText(s, answer, length + 1, peer);
                else
                    RelaySendProbes(s, peers, probe, RelayRunSize(step));
            }
            continue;
        }
        BYTE data[512];
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int n = recvfrom(s, reinterpret_cast<char *>(data), sizeof data, 0, reinterpret_cast<sockaddr *>(&from),
                               &fromLength);
        if (n <= 0 || from.sin_family != AF_INET) continue;
        // Only the addresses the service reported may speak for the camera.
        const bool fromCamera = from.sin_addr.s_addr == peers.publicAddress.s_addr ||
                                (peers.privateAddress.s_addr != 0 &&
                                 from.sin_addr.s_addr == peers.privateAddress.s_addr);
        // Only addresses are compared, not ports, so a datagram from any port of a reported
        // address counts.
        if (!fromCamera) continue;
        switch (RelayClassifyDatagram(data, n, probe)) {
        case RELAY_DGRAM_PROBE:
            heardProbe = true;
            // A probe from a private address replaces a fixed public endpoint, preferring the
            // local path; every probe is answered.
            if (!fixed || RelayIsPrivateAddress(from.sin_addr)) {
                peer = from;
                fixed = true;
            }
            SendText(s, answer, length + 1, from);
            break;
        case RELAY_DGRAM_ANSWER:
            heardProbe = true;
            // A first answer fixes the endpoint and is answered back; a later one ends the punch
            // when the fixed endpoint is public or the answer comes from that same private
            // endpoint.
            if (!fixed) {
                peer = from;
                fixed = true;
                SendText(s, answer, length + 1, from);
            } else if (!RelayIsPrivateAddress(peer.sin_addr) || SameEndpoint(from, peer)) {
                *camera = from;
                return 0;
            }
            break;
        case RELAY_DGRAM_UDT:
            // A UDT handshake from the fixed endpoint means the camera has already moved on to UDT
            // over that path.
            if (fixed && SameEndpoint(from, peer)) {
                *camera = peer;
                return 0;
            }
            break;
        default: break;
        }
    }
    closesocket(s);
    return -1;
}
