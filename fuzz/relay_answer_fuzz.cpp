// Fuzz target: what the rendezvous service writes on the TLS connection, read
// the way the relay reads it: messages one after another (header, then a
// payload that must fit the 256-byte buffer), each taken as the first answer
// (probe text, refusal, line feed) and as the camera's addresses; the first
// answer then goes into the UDP registration, and the rest of the input is
// classified as a datagram on the punched socket with the probe text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "windows/viewer/relay_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    char probe[RELAY_PROBE_MAX + 1] = "probe";
    const BYTE *p = data;
    int left = static_cast<int>(size > 1 << 20 ? 1 << 20 : size);
    while (left > 0) {
        RelayMessage message;
        std::memset(&message, 0xAB, sizeof message); // what a stale buffer would hold
        const int used = RelayParseMessage(p, left, &message);
        if (used <= 0) break;
        if (message.length > RELAY_MSG_PAYLOAD_MAX || message.payload[message.length] != '\0') __builtin_trap();
        if (RelayParseFirstAnswer(message, probe) == 0) {
            if (std::strlen(probe) > RELAY_PROBE_MAX) __builtin_trap();
            BYTE datagram[RELAY_REGISTER_MAX];
            const int n = RelayBuildRegistration(65535, message.payload, datagram, sizeof datagram);
            if (n > RELAY_REGISTER_MAX) __builtin_trap();
        }
        RelayPeerAddresses peers;
        (void)RelayParsePeerAnswer(message, &peers);
        p += used;
        left -= used;
    }
    (void)RelayClassifyDatagram(p, left, probe);
    return 0;
}
