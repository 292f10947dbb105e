// Relay sessions, the TLS exchange with the rendezvous service and the UDP
// registration.
#include "windows/viewer/relay_connection.h"

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "settings/settings.h"
#include "windows/platform/synchapi.h"
#include "windows/viewer/relay_internal.h"

namespace {

using corvex::relay::Clock;
using corvex::relay::CloseSocket;
using corvex::relay::WaitSocket;

// One entry per slot handed out by RelayOpenSession. inUse, host and name change under
// g_relayLock. closing, epoch and expectedClient are atomics, read without the lock by the waits
// of a connect in progress.
struct RelaySession {
    bool inUse = false;
    char host[RELAY_TEXT_SIZE] = {};
    char name[RELAY_TEXT_SIZE] = {};
    // Set by RelayCloseSession and RelayFreeSession; cleared when the slot is opened or connected
    // again.
    std::atomic<bool> closing{false};
    // Raised by every RelayConnect and RelayFreeSession. Work that captured an older value stops
    // at its next wait. Nothing resets it, not even RelayInit.
    std::atomic<unsigned> epoch{0};
    std::atomic<u_short> expectedClient{0};
};

// Guards g_relayReady, the making of g_tlsContext and slot allocation.
std::mutex g_relayLock;
bool g_relayReady = false;
SSL_CTX *g_tlsContext = nullptr;
RelaySession g_sessions[RELAY_SESSION_COUNT];

bool ValidSlot(int slot) { return slot >= 0 && slot < RELAY_SESSION_COUNT; }

void CopyText(char (&to)[RELAY_TEXT_SIZE], const char *from)
{
    // Truncates to the array and always ends with a NUL; null copies as empty text.
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

SSL_CTX *MakeTlsContext()
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) return nullptr;
    // Current versions only; the peer must prove it is the rendezvous host.
    bool ok = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1;
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    // A configured CA file replaces the system's default trust store. If that file cannot be
    // loaded, the context fails instead of falling back.
    const std::string caFile = corvex::Settings::Get().String(corvex::keys::kRelayCaFile);
    if (!caFile.empty())
        ok = ok && SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) == 1;
    else
        ok = ok && SSL_CTX_set_default_verify_paths(ctx) == 1;
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

// --- TLS over a non-blocking socket, every step bounded by a deadline --------

// OpenSSL writes to the socket with write(), which raises SIGPIPE on a
// connection the peer has reset. While one of these lives, this thread
// holds SIGPIPE back and drops one that its writes raised.
class SigpipeGuard {
public:
    // Records whether SIGPIPE was already pending before blocking, so the destructor consumes only
    // a signal raised while the guard lived.
    SigpipeGuard()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        // Only this thread's signal mask changes.
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe, &old_) == 0;
    }
    ~SigpipeGuard()
    {
        if (!blocked_) return;
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            // A zero timeout takes the pending signal without waiting; the call is retried only
            // when interrupted.
            while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        // The old mask is restored after the pending signal is gone, so unblocking does not
        // deliver it.
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard &) = delete;
    SigpipeGuard &operator=(const SigpipeGuard &) = delete;

private:
    sigset_t old_;
    bool blocked_ = false, wasPending_ = false;
};

// One TLS connection to the rendezvous service. deadline bounds every wait on it, and slot with
// epoch lets those waits end early when the session is closed or connected again.
struct TlsLink {
    SOCKET socket = INVALID_SOCKET;
    SSL *ssl = nullptr;
    Clock::time_point deadline;
    int slot = -1;
    unsigned epoch = 0;

    ~TlsLink() { Close(); }
    void Close()
    {
        if (ssl) {
            SigpipeGuard guard;
            SSL_shutdown(ssl); // best effort: a close_notify, no wait for the peer's
            SSL_free(ssl);
            ssl = nullptr;
        }
        // CloseSocket marks the socket invalid, so the destructor's call after an explicit Close
        // does nothing more.
        CloseSocket(socket);
    }
    // After an SSL call returned r: waits as the library asks. true to try again.
    bool Retry(int r)
    {
        switch (SSL_get_error(ssl, r)) {
        case SSL_ERROR_WANT_READ: return WaitSocket(socket, false, deadline, slot, epoch) == 1;
        case SSL_ERROR_WANT_WRITE: return WaitSocket(socket, true, deadline, slot, epoch) == 1;
        // Any other outcome, including a closed connection, ends the operation with false.
        default: return false;
        }
    }
    // Writes all of data, or reads exactly size bytes into it.
    bool Transfer(BYTE *data, int size, bool write)
    {
        SigpipeGuard guard;
        while (size > 0) {
            // SSL_get_error consults this thread's error queue, so entries left by earlier calls
            // are cleared before each call.
            ERR_clear_error();
            const int r = write ? SSL_write(ssl, data, size) : SSL_read(ssl, data, size);
            // Partial transfers advance the buffer. Asked for 260 bytes and given 100, the next
            // call asks for 160.
            if (r > 0) {
                data += r;
                size -= r;
            } else if (!Retry(r)) {
                return false;
            }
        }
        return true;
    }
};

// Only the first character is tested: any host starting with a digit is treated as an IPv4
// literal.
bool IsDottedHost(const char *host) { return host && std::isdigit(static_cast<unsigned char>(host[0])); }

// TCP to the service (SO_REUSEADDR, SO_KEEPALIVE), then TLS with the
// certificate checked against the host text.
bool TlsConnect(TlsLink &link, const char *host, const sockaddr_in &service)
{
    link.socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (link.socket == INVALID_SOCKET) return false;
    const BOOL on = TRUE;
    setsockopt(link.socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on);
    setsockopt(link.socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char *>(&on), sizeof on);
    // Non-blocking mode lets WaitSocket bound the connect and every TLS step by the deadline.
    if (corvex::relay::SetNonBlocking(link.socket, true) != 0) return false;
    // WSAEWOULDBLOCK means the connect is in progress; the socket becomes writable when it
    // finishes.
    if (connect(link.socket, reinterpret_cast<const sockaddr *>(&service), sizeof service) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        return false;
    if (WaitSocket(link.socket, true, link.deadline, link.slot, link.epoch) != 1) return false;
    int error = 0, len = sizeof error;
    // SO_ERROR holds the connect's outcome.
    if (getsockopt(link.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &len) != 0 || error != 0)
        return false;

    link.ssl = SSL_new(g_tlsContext);
    if (!link.ssl || SSL_set_fd(link.ssl, static_cast<int>(link.socket)) != 1) return false;
    // An address literal is checked against the certificate's IP entries. A name is checked as a
    // host name and also sent as SNI.
    if (IsDottedHost(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(link.ssl), host) != 1) return false;
    } else {
        if (SSL_set1_host(link.ssl, host) != 1 || SSL_set_tlsext_host_name(link.ssl, host) != 1) return false;
    }
    SigpipeGuard guard;
    for (;;) {
        ERR_clear_error();
        const int r = SSL_connect(link.ssl);
        if (r == 1) break;
        if (!link.Retry(r)) return false;
    }
    // The handshake must both pass chain verification and show a peer certificate.
    return SSL_get_verify_result(link.ssl) == X509_V_OK && SSL_get0_peer_certificate(link.ssl) != nullptr;
}

bool TlsSendMessage(TlsLink &link, int type, const char *text)
{
    BYTE buffer[RELAY_MSG_BUFFER];
    // Encoding yields n ≤ 0 when the text does not fit the payload limit or the buffer.
    const int n = RelayEncodeMessage(type, text, buffer, sizeof buffer);
    return n > 0 && link.Transfer(buffer, n, true);
}

// The header (mark 0x10, type below 70), then a payload that fits the
// 256-byte buffer with its header.
bool TlsReadMessage(TlsLink &link, RelayMessage *message)
{
    BYTE header[RELAY_MSG_HEADER];
    int type = 0, length = 0;
    // The header gives the payload length, and exactly that many bytes are read next, so the
    // following message starts on its own header.
    if (!link.Transfer(header, sizeof header, false) || RelayDecodeHeader(header, &type, &length) != 0) return false;
    message->type = type;
    message->length = length;
    if (!link.Transfer(reinterpret_cast<BYTE *>(message->payload), length, false)) return false;
    message->payload[length] = '\0';
    return true;
}

// Splits the next line off text (up to its LF); false when no LF is left.
bool NextLine(const char *&text, const char *end, std::string &line)
{
    // Searches only up to end, so text need not be NUL-terminated.
    const void *lf = std::memchr(text, '\n', static_cast<size_t>(end - text));
    if (!lf) return false;
    line.assign(text, static_cast<const char *>(lf));
    text = static_cast<const char *>(lf) + 1;
    return true;
}

bool ParsePort(const std::string &text, u_short *port)
{
    // At most five digits keeps value in range before the check. "99999" is rejected and "08080"
    // gives 8080. Zero passes here.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    *port = static_cast<u_short>(value);
    return true;
}

bool ParseAddress(const std::string &text, in_addr *address)
{
    // inet_pton accepts only dotted-quad IPv4.
    return !text.empty() && text.size() < INET_ADDRSTRLEN && inet_pton(AF_INET, text.c_str(), address) == 1;
}

} // namespace

namespace corvex::relay {

int EffectiveWait(int waitSeconds)
{
    if (waitSeconds > 0) return waitSeconds;
    const std::string text = Settings::Get().String(keys::kRelayDefaultWait, "10");
    const int value = std::atoi(text.c_str());
    // Clamped to 3600 seconds: "7200" gives 3600, while "abc" or "0" give 10.
    return value > 0 ? std::min(value, 3600) : 10;
}

u_short ServicePort()
{
    const std::string text = Settings::Get().String(keys::kRelayPort, "443");
    u_short port = 0;
    // A bad or zero setting falls back to 443.
    return ParsePort(text, &port) && port != 0 ? port : 443;
}

unsigned SessionEpoch(int slot) { return ValidSlot(slot) ? g_sessions[slot].epoch.load() : 0; }

bool ShouldStop(int slot, unsigned epoch)
{
    // Slot −1 means no session, so only the deadline ends the wait.
    if (slot == -1) return false;
    if (!ValidSlot(slot)) return true;
    return g_sessions[slot].closing.load() || g_sessions[slot].epoch.load() != epoch;
}

u_short ExpectedClient(int slot) { return ValidSlot(slot) ? g_sessions[slot].expectedClient.load() : 0; }

int WaitSocket(SOCKET s, bool forWrite, Clock::time_point deadline, int slot, unsigned epoch)
{
    for (;;) {
        if (ShouldStop(slot, epoch)) return 0;
        // Rounded up, so 0.4 ms left counts as 1 ms rather than as already expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        // Waits run in slices of at most 100 ms, so a close or epoch change is noticed within one
        // slice. For example, 250 ms left gives slices of 100, 100 and 50 ms.
        const long slice = static_cast<long>(std::min<long long>(left, 100));
        fd_set set, failed;
        FD_ZERO(&set);
        FD_ZERO(&failed);
        FD_SET(static_cast<int>(s), &set);
        FD_SET(static_cast<int>(s), &failed);
        timeval tv{slice / 1000, (slice % 1000) * 1000};
        // Winsock ignores select's first argument.
        const int r = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &failed, &tv);
        if (r < 0) return -1;
        // Returns −1 when the socket shows up only in the exception set, which is where Winsock
        // reports a failed non-blocking connect.
        if (r > 0) return FD_ISSET(static_cast<int>(s), &set) ? 1 : -1;
    }
}

int SetNonBlocking(SOCKET s, bool nonBlocking)
{
    u_long mode = nonBlocking ? 1 : 0;
    return ioctlsocket(s, FIONBIO, &mode) == 0 ? 0 : -1;
}

void CloseSocket(SOCKET &s)
{
    if (s != INVALID_SOCKET) closesocket(s);
    s = INVALID_SOCKET;
}

} // namespace corvex::relay

// --- Sessions ---------------------------------------------------------------------

int RelayInit()
{
    std::lock_guard lock(g_relayLock);
    // Initialisation happens once; later calls return 0 at once.
    if (g_relayReady) return 0;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
    OPENSSL_init_ssl(0, nullptr);
    g_tlsContext = MakeTlsContext();
    // WSAStartup is undone so that a later call can try again from the start.
    if (!g_tlsContext) {
        WSACleanup();
        return -1;
    }
    // Every slot is reset except its epoch.
    for (auto &s : g_sessions) {
        s.inUse = false;
        s.host[0] = s.name[0] = '\0';
        s.closing = false;
        s.expectedClient = 0;
    }
    g_relayReady = true;
    return 0;
}

int RelayOpenSession(const char *host, const char *sessionName)
{
    // RelayInit takes g_relayLock itself and the mutex is not recursive, so it is called before
    // locking.
    if (RelayInit() != 0) return -1;
    std::lock_guard lock(g_relayLock);
    // Takes the first free slot; returns −1 when all slots are in use.
    for (int slot = 0; slot < RELAY_SESSION_COUNT; ++slot) {
        RelaySession &s = g_sessions[slot];
        if (s.inUse) continue;
        s.inUse = true;
        CopyText(s.host, host);
        CopyText(s.name, sessionName);
        s.closing = false;
        s.expectedClient = 0;
        return slot;
    }
    return -1;
}

void RelayCloseSession(int slot)
{
    // The slot stays in use. Only the waits of work in progress end.
    if (ValidSlot(slot)) g_sessions[slot].closing = true;
}

void RelayFreeSession(int slot)
{
    if (!ValidSlot(slot)) return;
    std::lock_guard lock(g_relayLock);
    RelaySession &s = g_sessions[slot];
    s.closing = true;
    s.epoch.fetch_add(1); // a later owner's connect must not revive this one's forwarder
    s.inUse = false;
    s.host[0] = s.name[0] = '\0';
    s.expectedClient = 0;
}

int RelayExpectClient(int slot, u_short localPort)
{
    if (!ValidSlot(slot)) return -1;
    // Stored without the lock; ExpectedClient reads it from other threads.
    g_sessions[slot].expectedClient = localPort;
    return 0;
}

// An invalid slot counts as closing.
bool RelayIsClosing(int slot) { return !ValidSlot(slot) || g_sessions[slot].closing.load(); }

int RelayConnect(int slot, const char *deviceText, int waitSeconds)
{
    if (!ValidSlot(slot) || !deviceText) return -1;
    char host[RELAY_TEXT_SIZE], name[RELAY_TEXT_SIZE];
    {
        std::lock_guard lock(g_relayLock);
        RelaySession &s = g_sessions[slot];
        if (!s.inUse) return -1;
        // Host and name are copied so the long handshake runs without holding the lock.
        std::memcpy(host, s.host, sizeof host);
        std::memcpy(name, s.name, sizeof name);
        // A new path: whatever ran on this slot before ends, and a close from
        // now on stops this one. The announced client port stays.
        s.closing = false;
        s.epoch.fetch_add(1);
    }
    const int wait = corvex::relay::EffectiveWait(waitSeconds);
    RelayPeerAddresses peers{};
    char probe[RELAY_PROBE_MAX + 1] = {};
    // Each stage returns −1 on failure, so the session stays open and can be connected again.
    SOCKET udp = RelayHandshake(host, name, deviceText, wait, &peers, probe, slot);
    if (udp == INVALID_SOCKET) return -1;
    RELAY_UDTSOCKET u = UdtOpenOnSocket(udp, peers, probe, wait, slot);
    if (u == RELAY_INVALID_UDT) return -1;
    return RelayStartForwarder(u, slot);
}

int RelayFormatDeviceText(char *out, std::size_t size, const char *user, const char *password, const char *mac,
                          const char *address, const char *dns)
{
    if (!out || size == 0) return -1;
    // "%%" prints a literal '%', giving devinfo:user%password@mac@address@dns, with any null
    // argument written as empty.
    const int n = std::snprintf(out, size, "devinfo:%s%%%s@%s@%s@%s", user ? user : "", password ? password : "",
                                mac ? mac : "", address ? address : "", dns ? dns : "");
    // On truncation, or when the text exceeds RELAY_DEVICE_TEXT_MAX, out is emptied and −1 is
    // returned.
    if (n < 0 || n > RELAY_DEVICE_TEXT_MAX || static_cast<std::size_t>(n) >= size) {
        out[0] = '\0';
        return -1;
    }
    return n;
}

// --- Messages ---------------------------------------------------------------------

int RelayEncodeMessage(int type, const char *text, BYTE *out, int outSize)
{
    if (!text || !out || type < 0 || type >= RELAY_MSG_TYPE_LIMIT) return -1;
    const size_t textLength = std::strlen(text);
    // For example, "abc" gives a 4-byte payload and "abcd" gives 8, of which 4 are NUL.
    const size_t payload = (textLength + 1 + 3) / 4 * 4; // at least one NUL, then to a multiple of 4
    if (payload > static_cast<size_t>(RELAY_MSG_PAYLOAD_MAX) || RELAY_MSG_HEADER + payload > static_cast<size_t>(outSize))
        return -1;
    out[0] = RELAY_MSG_MARK;
    // The length byte counts 4-byte words: an 8-byte payload is stored as 2.
    out[1] = static_cast<BYTE>(payload / 4);
    out[2] = static_cast<BYTE>(type);
    out[3] = 0;
    std::memcpy(out + RELAY_MSG_HEADER, text, textLength);
    std::memset(out + RELAY_MSG_HEADER + textLength, 0, payload - textLength);
    return static_cast<int>(RELAY_MSG_HEADER + payload);
}

int RelayDecodeHeader(const BYTE header[RELAY_MSG_HEADER], int *type, int *payloadLength)
{
    if (!header || header[0] != RELAY_MSG_MARK || header[2] >= RELAY_MSG_TYPE_LIMIT) return -1;
    // A length byte of 3 means 12 payload bytes. The fourth header byte is not checked.
    const int length = header[1] * 4;
    if (length > RELAY_MSG_PAYLOAD_MAX) return -1;
    if (type) *type = header[2];
    if (payloadLength) *payloadLength = length;
    return 0;
}

int RelayParseMessage(const BYTE *data, int size, RelayMessage *message)
{
    // 0 means the header is not complete yet; the caller should wait for more data.
    if (!data || size < RELAY_MSG_HEADER) return 0;
    int type = 0, length = 0;
    if (RelayDecodeHeader(data, &type, &length) != 0) return -1;
    // 0 again until the whole payload is present. A positive result is the number of bytes
    // consumed.
    if (size < RELAY_MSG_HEADER + length) return 0;
    message->type = type;
    message->length = length;
    std::memcpy(message->payload, data + RELAY_MSG_HEADER, static_cast<size_t>(length));
    message->payload[length] = '\0';
    return RELAY_MSG_HEADER + length;
}

int RelayParseFirstAnswer(const RelayMessage &message, char probe[RELAY_PROBE_MAX + 1])
{
    if (message.type != RELAY_MSG_HELLO || message.length < 0 || message.length > RELAY_MSG_PAYLOAD_MAX) return -1;
    const char *text = message.payload;
    // strnlen stops at the payload's length even if there is no NUL.
    const size_t length = strnlen(text, static_cast<size_t>(message.length));
    if (length >= 3 && std::memcmp(text, "ER\n", 3) == 0) return -1; // the service refused us
    const void *lf = std::memchr(text, '\n', length);
    if (!lf) return -1;
    // The probe is the first line without its LF, cut to RELAY_PROBE_MAX characters.
    const size_t first = std::min<size_t>(static_cast<const char *>(lf) - text, RELAY_PROBE_MAX);
    std::memcpy(probe, text, first);
    probe[first] = '\0';
    return 0;
}

int RelayParsePeerAnswer(const RelayMessage &message, RelayPeerAddresses *peers)
{
    if (message.type != RELAY_MSG_PEER || message.length < 0 || message.length > RELAY_MSG_PAYLOAD_MAX) return -1;
    const char *text = message.payload;
    const char *end = text + strnlen(text, static_cast<size_t>(message.length));
    // Four lines; the last may end at the text's end.
    std::string lines[4];
    for (int i = 0; i < 4; ++i) {
        if (!NextLine(text, end, lines[i])) {
            // A missing LF on the first three lines, or an empty fourth line, fails the parse.
            if (i < 3 || text == end) return -1;
            lines[i].assign(text, end);
            text = end;
        }
    }
    // The addresses are built in a local first, so *peers is left untouched on failure.
    RelayPeerAddresses p{};
    if (!ParseAddress(lines[0], &p.publicAddress) || !ParsePort(lines[1], &p.publicPort) ||
        !ParseAddress(lines[2], &p.privateAddress) || !ParsePort(lines[3], &p.privatePort))
        return -1;
    *peers = p;
    return 0;
}

// --- Rendezvous -------------------------------------------------------------------

int RelayResolveHost(const char *host, sockaddr_in *address)
{
    if (!host || !*host || !address) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port comes from settings, stored in network byte order.
    a.sin_port = htons(corvex::relay::ServicePort());
    if (IsDottedHost(host)) {
        if (inet_pton(AF_INET, host, &a.sin_addr) != 1) return -1;
    } else {
        addrinfo hints{}, *list = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        // Only IPv4 is asked for, and the first result is used.
        if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return -1;
        a.sin_addr = reinterpret_cast<const sockaddr_in *>(list->ai_addr)->sin_addr;
        freeaddrinfo(list);
    }
    *address = a;
    return 0;
}

int RelayBuildRegistration(u_short localPort, const char *answer, BYTE *out, int outSize)
{
    if (!answer || !out) return -1;
    char text[RELAY_REGISTER_MAX];
    // For example, port 5000 with answer "xy" gives "5000\nxy", so n = 7.
    const int n = std::snprintf(text, sizeof text, "%u\n%s", static_cast<unsigned>(localPort), answer);
    // Mark, length byte, text, NUL: 256 bytes at most.
    if (n < 0 || n + 3 > RELAY_REGISTER_MAX || n + 3 > outSize) return -1;
    out[0] = RELAY_REGISTER_MARK;
    // The length byte counts the text and its NUL, 8 in that example, making 10 bytes in all.
    out[1] = static_cast<BYTE>(n + 1);
    std::memcpy(out + 2, text, static_cast<size_t>(n) + 1);
    return n + 3;
}

SOCKET RelayRegisterUdp(const sockaddr_in &service, in_addr localAddress, const char *answer, int waitSeconds,
                        int slot)
{
    using namespace std::chrono;
    // The epoch is captured once, so a reconnect or free of the slot during registration stops it.
    const unsigned epoch = corvex::relay::SessionEpoch(slot);
    const int wait = corvex::relay::EffectiveWait(waitSeconds);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    const BOOL on = TRUE;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&on), sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The port is left 0 so the system picks one; the socket binds to the TCP link's local
    // address.
    local.sin_addr = localAddress;
    int localLength = sizeof local;
    BYTE datagram[RELAY_REGISTER_MAX];
    int size = -1;
    // getsockname reads back the chosen port, which goes into the datagram.
    if (bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
        (size = RelayBuildRegistration(ntohs(local.sin_port), answer, datagram, sizeof datagram)) < 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }

    // Growing bursts: one datagram, then one more after each silent wait.
    int burst = 1;
    // Each round listens for 500 ms, so 2 × wait rounds take about wait seconds. With wait = 10
    // there are 20 rounds and at most 1 + 2 + … + 20 = 210 datagrams.
    for (int silent = 0; silent < 2 * wait;) {
        for (int i = 0; i < burst; ++i)
            sendto(s, reinterpret_cast<const char *>(datagram), size, 0, reinterpret_cast<const sockaddr *>(&service),
                   sizeof service);
        const auto until = Clock::now() + milliseconds(500);
        for (;;) {
            // Any result other than readable (round over, stop, or error) ends this round's
            // listening.
            const int r = WaitSocket(s, false, until, slot, epoch);
            if (r != 1) break;
            char reply[1500];
            sockaddr_in from{};
            int fromLength = sizeof from;
            const int n = recvfrom(s, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
            // WSAEMSGSIZE means a datagram over 1500 bytes was truncated; it still counts as a
            // reply.
            const bool received = n >= 1 || (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE);
            // Only the service's own address and port end the registration.
            if (received && from.sin_addr.s_addr == service.sin_addr.s_addr && from.sin_port == service.sin_port)
                return s;
        }
        if (corvex::relay::ShouldStop(slot, epoch)) break;
        ++silent;
        ++burst;
    }
    closesocket(s);
    return INVALID_SOCKET;
}

SOCKET RelayHandshake(const char *host, const char *sessionName, const char *deviceText, int waitSeconds,
                      RelayPeerAddresses *peers, char probe[RELAY_PROBE_MAX + 1], int slot)
{
    // Slot may be −1, in which case only the deadlines end the waits.
    if (!host || !sessionName || !deviceText || !peers || !probe || RelayInit() != 0) return INVALID_SOCKET;
    const int wait = corvex::relay::EffectiveWait(waitSeconds);
    sockaddr_in service{};
    if (RelayResolveHost(host, &service) != 0) return INVALID_SOCKET;

    TlsLink link;
    link.slot = slot;
    link.epoch = corvex::relay::SessionEpoch(slot);
    // One deadline covers the TCP connect, the TLS handshake, the request and the first answer.
    link.deadline = Clock::now() + std::chrono::seconds(wait);
    if (!TlsConnect(link, host, service)) return INVALID_SOCKET;

    sockaddr_in local{};
    int localLength = sizeof local;
    // The TCP link's local address and port go into the request, and the UDP socket binds to the
    // same address.
    if (getsockname(link.socket, reinterpret_cast<sockaddr *>(&local), &localLength) != 0) return INVALID_SOCKET;
    char localText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, localText, sizeof localText);
    // Four LF-terminated lines: session name, device text, local address and local port.
    std::string request = std::string(sessionName) + "\n" + deviceText + "\n" + localText + "\n" +
                          std::to_string(ntohs(local.sin_port)) + "\n";
    if (!TlsSendMessage(link, RELAY_MSG_HELLO, request.c_str())) return INVALID_SOCKET;

    RelayMessage first{};
    if (!TlsReadMessage(link, &first) || RelayParseFirstAnswer(first, probe) != 0) return INVALID_SOCKET;

    // The whole first answer, NUL-terminated by TlsReadMessage, goes into the registration
    // datagram.
    SOCKET udp = RelayRegisterUdp(service, local.sin_addr, first.payload, wait, slot);
    if (udp == INVALID_SOCKET) return INVALID_SOCKET;

    // The camera's addresses come once the service has seen our registration.
    link.deadline = Clock::now() + std::chrono::seconds(wait);
    RelayMessage second{};
    if (!TlsReadMessage(link, &second) || RelayParsePeerAnswer(second, peers) != 0) {
        closesocket(udp);
        return INVALID_SOCKET;
    }
    // The TLS link closes only once the peer addresses are known. The UDP socket passes to the
    // caller, who must close it.
    link.Close();
    return udp;
}
