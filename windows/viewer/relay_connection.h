// Relay connection: reaches a camera outside the local network.
//
// A rendezvous service (TLS on TCP and a UDP port of a configured host) tells
// us the camera's public and private UDP addresses; we punch a hole through
// the NAT with UDP probes, open a UDT connection to the camera in rendezvous
// mode over that path, and offer it as a plain TCP connection on 127.0.0.1
// through a local forwarder, from which the camera socket reads the stream as
// from a direct connection.
//
// Every operation answers -1 on failure and closes what it opened. Each phase
// is bounded in time: a wait value of 0 or less means the relay.default_wait
// setting. The rendezvous port is the relay.port setting (443), the trust
// store for the service's certificate the relay.ca_file setting (empty: the
// system's store); the certificate must name the rendezvous host.
#pragma once

#include <cstddef>

#include "windows/platform/winsock2.h"

// UDT's socket id (UDTSOCKET); -1 is none.
using RELAY_UDTSOCKET = int;
inline constexpr RELAY_UDTSOCKET RELAY_INVALID_UDT = -1;

inline constexpr int RELAY_SESSION_COUNT = 16;
inline constexpr int RELAY_TEXT_SIZE = 64;          // host and session name, with the NUL
inline constexpr int RELAY_DEVICE_TEXT_MAX = 427;   // characters of the device text
inline constexpr BYTE RELAY_MSG_MARK = 0x10;        // byte 0 of every message header
inline constexpr int RELAY_MSG_TYPE_LIMIT = 70;     // types are below this
inline constexpr int RELAY_MSG_HELLO = 1;           // our request and the first answer
inline constexpr int RELAY_MSG_PEER = 69;           // the camera's addresses
inline constexpr int RELAY_MSG_HEADER = 4;
inline constexpr int RELAY_MSG_BUFFER = 256;        // header and payload
inline constexpr int RELAY_MSG_PAYLOAD_MAX = RELAY_MSG_BUFFER - RELAY_MSG_HEADER;
inline constexpr int RELAY_PROBE_MAX = 63;          // characters of the probe text
inline constexpr BYTE RELAY_REGISTER_MARK = 0x5A;   // byte 0 of the UDP registration
inline constexpr int RELAY_REGISTER_MAX = 256;
inline constexpr int RELAY_RUN_MAX = 512;           // public ports probed beyond the reported one
inline constexpr int RELAY_UDT_MSS = 1420;
inline constexpr int RELAY_UDT_CONNECT_MS = 7000;
inline constexpr int RELAY_FORWARD_FIRST_PORT = 25175;
inline constexpr int RELAY_FORWARD_START_MS = 3000;
inline constexpr int RELAY_CHUNK = 8192;
inline constexpr int RELAY_IDLE_SECONDS = 30;
// UDT's would-block codes on a non-blocking socket.
inline constexpr int RELAY_UDT_EASYNCSND = 6001;
inline constexpr int RELAY_UDT_EASYNCRCV = 6002;

// The camera's addresses as the rendezvous service reports them (ports in
// host order).
struct RelayPeerAddresses {
    in_addr publicAddress;
    u_short publicPort;
    in_addr privateAddress;
    u_short privatePort;
};

// One message of the TLS exchange; payload holds `length` bytes and a NUL.
struct RelayMessage {
    int type;
    int length;
    char payload[RELAY_MSG_BUFFER + 1];
};

// --- Sessions ---------------------------------------------------------------

// Once per process: Winsock 2.2, the TLS library and its client context, an
// empty session table. 0, or -1 when the context cannot be made.
int RelayInit();
// The first free slot with both texts copied (63 characters each at most), or -1.
int RelayOpenSession(const char *host, const char *sessionName);
// Handshake, hole punch, UDT connection and local forwarder; the forwarder's
// TCP port on 127.0.0.1, or -1.
int RelayConnect(int slot, const char *deviceText, int waitSeconds);
// Sets the slot's closing flag: its forwarder and a running connect end.
void RelayCloseSession(int slot);
// Sets the closing flag and frees the slot.
void RelayFreeSession(int slot);
// The forwarders of this slot take only a client connecting from this local
// TCP port (the camera socket binds, announces, then calls RelayConnect);
// 0: any loopback client. Holds until changed or the slot is freed. 0 or -1.
int RelayExpectClient(int slot, u_short localPort);
// Whether the slot's closing flag is set (a slot outside the table counts as closing).
bool RelayIsClosing(int slot);

// "devinfo:user%password@mac@address@dns" into out; its length, or -1 when it
// would pass RELAY_DEVICE_TEXT_MAX characters or the buffer.
int RelayFormatDeviceText(char *out, std::size_t size, const char *user, const char *password, const char *mac,
                          const char *address, const char *dns);

// --- Messages -----------------------------------------------------------------

// Header and payload of a message carrying text (with at least one NUL, padded
// to a multiple of 4 bytes); its length, or -1 when the payload would pass 252
// bytes, the type is not below 70 or out is too small.
int RelayEncodeMessage(int type, const char *text, BYTE *out, int outSize);
// Checks a header: mark 0x10, type below 70, payload fitting the 256-byte
// buffer. 0 with type and payload length, or -1.
int RelayDecodeHeader(const BYTE header[RELAY_MSG_HEADER], int *type, int *payloadLength);
// One message from the front of data (a byte stream); the bytes it took, 0
// when more bytes are needed, -1 for a bad header.
int RelayParseMessage(const BYTE *data, int size, RelayMessage *message);
// The first answer: type 1, not "ER\n", holding a line feed. Its first line
// (at most 63 characters) goes to probe. 0 or -1.
int RelayParseFirstAnswer(const RelayMessage &message, char probe[RELAY_PROBE_MAX + 1]);
// The second answer: type 69, four lines: public address, public port,
// private address, private port. 0 or -1.
int RelayParsePeerAnswer(const RelayMessage &message, RelayPeerAddresses *peers);

// --- Rendezvous ---------------------------------------------------------------

// The rendezvous host's address (dotted when the text starts with a digit,
// else looked up) with the relay port; 0 or -1.
int RelayResolveHost(const char *host, sockaddr_in *address);
// The UDP registration datagram: 0x5A, the length of "%u\n%s" with its NUL,
// then that text and its NUL. Its length, or -1 past 256 bytes.
int RelayBuildRegistration(u_short localPort, const char *answer, BYTE *out, int outSize);
// Registers a new UDP socket (bound to localAddress, any port) with the
// service in growing bursts; the socket, or INVALID_SOCKET.
SOCKET RelayRegisterUdp(const sockaddr_in &service, in_addr localAddress, const char *answer, int waitSeconds,
                        int slot = -1);
// The TLS exchange and the UDP registration: the registered UDP socket with
// the camera's addresses and the probe text, or INVALID_SOCKET.
SOCKET RelayHandshake(const char *host, const char *sessionName, const char *deviceText, int waitSeconds,
                      RelayPeerAddresses *peers, char probe[RELAY_PROBE_MAX + 1], int slot = -1);

// --- Hole punch -----------------------------------------------------------------

enum RelayDatagramKind { RELAY_DGRAM_OTHER, RELAY_DGRAM_PROBE, RELAY_DGRAM_ANSWER, RELAY_DGRAM_UDT };

// The run of public ports probed after `step` widenings: 0, 13, 43, 113, 223, 383, 503.
int RelayRunSize(int step);
// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16.
bool RelayIsPrivateAddress(in_addr address);
// What a datagram on the punched socket is.
RelayDatagramKind RelayClassifyDatagram(const BYTE *data, int size, const char *probe);
// Sends one probe set with a run of n; the number of datagrams sent.
int RelaySendProbes(SOCKET s, const RelayPeerAddresses &peers, const char *probe, int n);
// Punches the hole: 0 with the camera's address, or -1 (the socket is then closed).
int RelayPunchHole(SOCKET s, const RelayPeerAddresses &peers, const char *probe, int waitSeconds, int slot,
                   sockaddr_in *camera);

// --- UDT and the forwarder --------------------------------------------------------

// Punches the hole on the registered socket, then opens a rendezvous UDT
// connection to the camera from the same local address. The UDT socket, or
// RELAY_INVALID_UDT; the UDP socket is closed either way.
RELAY_UDTSOCKET UdtOpenOnSocket(SOCKET udp, const RelayPeerAddresses &peers, const char *probe, int waitSeconds,
                                int slot);
// Non-blocking rendezvous connect, up to 7000 ms. 0 or -1.
int UdtRendezvousConnect(RELAY_UDTSOCKET u, const sockaddr_in &camera, int slot);
// A TCP listener on 127.0.0.1, from port 25175 upwards; INVALID_SOCKET when none binds.
SOCKET ListenLocal(int *port);
// Starts the forwarding thread for this UDT connection; the local port, or -1
// (the UDT socket is then closed). The thread owns the connection.
int RelayStartForwarder(RELAY_UDTSOCKET u, int slot);
// Waits until every forwarding thread has ended (the slots' flags end them);
// true when none is left.
bool RelayWaitForwarders(DWORD milliseconds);
// Moves data both ways between tcp and u until the slot closes, a side fails
// or ends, or nothing moves for idleSeconds; closes neither.
void RelayPump(SOCKET tcp, RELAY_UDTSOCKET u, int slot, int idleSeconds);
