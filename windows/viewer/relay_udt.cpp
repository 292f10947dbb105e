// The UDT path to the camera and the local forwarder that offers it as a TCP
// connection on 127.0.0.1.
//
// UDT's header comes first: the Winsock layer's select macro would otherwise
// rename UDT::select in it.
#include <udt/udt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "windows/platform/processthreadsapi.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/winsock_listen.h"
#include "windows/viewer/relay_connection.h"
#include "windows/viewer/relay_internal.h"

namespace {

using corvex::relay::Clock;
using corvex::relay::ShouldStop;

// At most 14 bind tries with 13 pauses of 500 ms between them, 6.5 seconds in all.
constexpr int kBindTries = 14;
constexpr DWORD kBindPauseMs = 500;
constexpr DWORD kRetryMs = 20;

// Forwarding threads that may still run.
std::mutex g_forwardersLock;
// Thread handles, added by KeepForwarder and waited on and closed by RelayWaitForwarders, both
// under g_forwardersLock.
std::vector<HANDLE> g_forwarders;

// Closes and drops the handles of threads that have already ended (a zero wait finds them
// signaled) before adding the new one.
void KeepForwarder(HANDLE thread)
{
    std::lock_guard lock(g_forwardersLock);
    std::erase_if(g_forwarders, [](HANDLE h) {
        if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return false;
        CloseHandle(h);
        return true;
    });
    g_forwarders.push_back(thread);
}

// Shared by RelayStartForwarder and the thread through shared_ptr; running is atomic because the
// starter polls it while the thread sets it. The thread closes listener and udt.
struct ForwardRecord {
    SOCKET listener = INVALID_SOCKET;
    int port = 0;
    RELAY_UDTSOCKET udt = RELAY_INVALID_UDT;
    int slot = -1;
    unsigned epoch = 0;
    std::atomic<bool> running{false};
};

// Sleeps in short steps; false when the slot stops meanwhile.
bool PauseUnlessStopped(DWORD ms, int slot, unsigned epoch)
{
    // For 500 ms: 25 steps of 20 ms with the flags checked before each; the check after the loop
    // catches a stop during the final sleep.
    for (DWORD waited = 0; waited < ms; waited += kRetryMs) {
        if (ShouldStop(slot, epoch)) return false;
        Sleep(std::min(kRetryMs, ms - waited));
    }
    return !ShouldStop(slot, epoch);
}

bool IsLoopback(in_addr a) { return (ntohl(a.s_addr) >> 24) == 127; }

// Writes all of data to the camera socket's side.
bool SendAllTcp(SOCKET tcp, const char *data, int size, int slot, unsigned epoch, Clock::time_point giveUp)
{
    // tcp is non-blocking: on WSAEWOULDBLOCK this waits up to 20 ms for writability and retries,
    // failing on other errors, past giveUp, on a wait error or on a stop.
    while (size > 0) {
        const int n = send(tcp, data, size, 0);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return false;
        if (Clock::now() >= giveUp) return false;
        const auto until = std::min(giveUp, Clock::now() + std::chrono::milliseconds(kRetryMs));
        if (corvex::relay::WaitSocket(tcp, true, until, slot, epoch) < 0 || ShouldStop(slot, epoch)) return false;
    }
    return true;
}

// Writes all of data to the UDT connection.
bool SendAllUdt(RELAY_UDTSOCKET u, const char *data, int size, int slot, unsigned epoch, Clock::time_point giveUp)
{
    while (size > 0) {
        const int n = UDT::send(u, data, size, 0);
        if (n > 0) {
            data += n;
            size -= n;
            continue;
        }
        // UDT gets no writability wait here, so a full send buffer means a 20 ms pause and a retry
        // until giveUp.
        if (n == UDT::ERROR && UDT::getlasterror_code() != RELAY_UDT_EASYNCSND) return false;
        if (Clock::now() >= giveUp || !PauseUnlessStopped(kRetryMs, slot, epoch)) return false;
    }
    return true;
}

// One chunk each way. -1: the path ended; otherwise the number of bytes moved.
int RelayPumpChunk(SOCKET tcp, RELAY_UDTSOCKET u, char *buffer, int slot, unsigned epoch, Clock::time_point giveUp)
{
    // At most one chunk each way; each is sent in full before the next read, so one buffer serves
    // both. Would-block on a side moves nothing, so 8192 bytes from TCP and none from UDT returns
    // 8192.
    int moved = 0;
    int n = recv(tcp, buffer, RELAY_CHUNK, 0);
    if (n == 0) return -1; // the camera socket closed
    if (n > 0) {
        if (!SendAllUdt(u, buffer, n, slot, epoch, giveUp)) return -1;
        moved += n;
    } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
        return -1;
    }
    n = UDT::recv(u, buffer, RELAY_CHUNK, 0);
    if (n > 0) {
        if (!SendAllTcp(tcp, buffer, n, slot, epoch, giveUp)) return -1;
        moved += n;
    } else if (n == 0 || UDT::getlasterror_code() != RELAY_UDT_EASYNCRCV) {
        return -1;
    }
    return moved;
}

// Both sides become non-blocking and data moves until a stop, an end, or idle time with nothing
// moved. Partial sends share the deadline lastMove + idle, so a stalled write also ends at the
// idle limit; nothing is pumped if tcp cannot be made non-blocking.
void PumpEpoch(SOCKET tcp, RELAY_UDTSOCKET u, int slot, unsigned epoch, int idleSeconds)
{
    if (corvex::relay::SetNonBlocking(tcp, true) != 0) return;
    const bool off = false;
    UDT::setsockopt(u, 0, UDT_SNDSYN, &off, sizeof off);
    UDT::setsockopt(u, 0, UDT_RCVSYN, &off, sizeof off);

    // Waits for either side with UDT's poller; each wait is short, so the
    // flags and the idle limit are looked at often.
    const int eid = UDT::epoll_create();
    if (eid >= 0) {
        const int udtEvents = UDT_EPOLL_IN | UDT_EPOLL_ERR;
        UDT::epoll_add_usock(eid, u, &udtEvents);
        const int tcpEvents = UDT_EPOLL_IN;
        UDT::epoll_add_ssock(eid, static_cast<SYSSOCKET>(tcp), &tcpEvents);
    }
    std::unique_ptr<char[]> buffer(new char[RELAY_CHUNK]);
    const auto idle = std::chrono::seconds(idleSeconds > 0 ? idleSeconds : RELAY_IDLE_SECONDS);
    auto lastMove = Clock::now();
    while (!ShouldStop(slot, epoch)) {
        const int moved = RelayPumpChunk(tcp, u, buffer.get(), slot, epoch, lastMove + idle);
        if (moved < 0) break;
        const auto now = Clock::now();
        if (moved > 0) {
            lastMove = now;
            continue;
        }
        if (now - lastMove >= idle) break;
        // Without a poller, 20 ms sleeps take its place.
        if (eid >= 0) {
            std::set<UDTSOCKET> readable;
            std::set<SYSSOCKET> tcpReadable;
            // The result sets are thrown away: the call only waits up to 20 ms for either side,
            // and the loop then tries both.
            UDT::epoll_wait(eid, &readable, nullptr, kRetryMs, &tcpReadable, nullptr);
        } else {
            Sleep(kRetryMs);
        }
    }
    if (eid >= 0) UDT::epoll_release(eid);
}

DWORD RelayForwardThread(LPVOID parameter)
{
    // The holder deletes the heap copy of the shared_ptr on return, dropping this thread's
    // reference to the record.
    std::unique_ptr<std::shared_ptr<ForwardRecord>> holder(static_cast<std::shared_ptr<ForwardRecord> *>(parameter));
    ForwardRecord &r = **holder;
    r.running = true;

    // One client: the camera socket's connection from loopback (from the
    // port it announced, when it did), within the idle limit.
    SOCKET client = INVALID_SOCKET;
    // The expected port is read for each connection, so a RelayExpectClient change after start
    // still applies; rejected connections are closed and the wait goes on until the deadline or a
    // stop.
    const auto deadline = Clock::now() + std::chrono::seconds(RELAY_IDLE_SECONDS);
    while (client == INVALID_SOCKET &&
           corvex::relay::WaitSocket(r.listener, false, deadline, r.slot, r.epoch) == 1) {
        sockaddr_in from{};
        int fromLength = sizeof from;
        SOCKET c = accept(r.listener, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (c == INVALID_SOCKET) continue;
        const u_short expected = corvex::relay::ExpectedClient(r.slot);
        if (from.sin_family == AF_INET && IsLoopback(from.sin_addr) &&
            (expected == 0 || ntohs(from.sin_port) == expected))
            client = c;
        else
            closesocket(c);
    }
    // The listener closes after one client or the time-out, so each forwarder serves one
    // connection.
    corvex::relay::CloseSocket(r.listener);
    if (client != INVALID_SOCKET) {
        PumpEpoch(client, r.udt, r.slot, r.epoch, RELAY_IDLE_SECONDS);
        closesocket(client);
    }
    // The close and cleanup here match the UDT::startup in UdtOpenOnSocket that made this
    // connection.
    UDT::close(r.udt);
    UDT::cleanup();
    return 0;
}

} // namespace

// Every failure after UDT::startup calls cleanup, and the punch closes udp itself when it fails.
// On success the local address is read before udp is closed, and the UDT socket binds that same
// address so the punched NAT mapping carries the rendezvous connection.
RELAY_UDTSOCKET UdtOpenOnSocket(SOCKET udp, const RelayPeerAddresses &peers, const char *probe, int waitSeconds,
                                int slot)
{
    if (udp == INVALID_SOCKET) return RELAY_INVALID_UDT;
    if (UDT::startup() != 0) {
        closesocket(udp);
        return RELAY_INVALID_UDT;
    }
    const unsigned epoch = corvex::relay::SessionEpoch(slot);
    sockaddr_in camera{};
    if (RelayPunchHole(udp, peers, probe, waitSeconds, slot, &camera) != 0) {
        UDT::cleanup();
        return RELAY_INVALID_UDT;
    }
    sockaddr_in local{};
    int localLength = sizeof local;
    const int named = getsockname(udp, reinterpret_cast<sockaddr *>(&local), &localLength);
    closesocket(udp);

    // A failed getsockname leaves no UDT socket and takes the failure path below.
    UDTSOCKET u = named == 0 ? UDT::socket(AF_INET, SOCK_STREAM, 0) : UDT::INVALID_SOCK;
    bool bound = false;
    if (u != UDT::INVALID_SOCK) {
        const bool on = true;
        const int mss = RELAY_UDT_MSS;
        UDT::setsockopt(u, 0, UDT_REUSEADDR, &on, sizeof on);
        UDT::setsockopt(u, 0, UDT_RENDEZVOUS, &on, sizeof on);
        UDT::setsockopt(u, 0, UDT_MSS, &mss, sizeof mss);
        // The punched port may take a moment to come free.
        for (int i = 0; i < kBindTries && !bound; ++i) {
            if (i > 0 && !PauseUnlessStopped(kBindPauseMs, slot, epoch)) break;
            bound = UDT::bind(u, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0;
        }
    }
    if (!bound || UdtRendezvousConnect(u, camera, slot) != 0) {
        if (u != UDT::INVALID_SOCK) UDT::close(u);
        UDT::cleanup();
        return RELAY_INVALID_UDT;
    }
    return u;
}

// The non-blocking connect returns at once; the state is then polled every 20 ms for up to 7000
// ms. Broken or closed states fail at once, other states keep waiting, and a stop fails; u stays
// non-blocking and the caller closes it on -1.
int UdtRendezvousConnect(RELAY_UDTSOCKET u, const sockaddr_in &camera, int slot)
{
    const unsigned epoch = corvex::relay::SessionEpoch(slot);
    const bool off = false;
    UDT::setsockopt(u, 0, UDT_RCVSYN, &off, sizeof off);
    UDT::setsockopt(u, 0, UDT_SNDSYN, &off, sizeof off);
    if (UDT::connect(u, reinterpret_cast<const sockaddr *>(&camera), sizeof camera) == UDT::ERROR) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(RELAY_UDT_CONNECT_MS);
    while (Clock::now() < deadline) {
        switch (UDT::getsockstate(u)) {
        case CONNECTED: return 0;
        case BROKEN:
        case CLOSING:
        case CLOSED:
        case NONEXIST: return -1;
        default: break;
        }
        if (!PauseUnlessStopped(kRetryMs, slot, epoch)) return -1;
    }
    return -1;
}

// Tries ports from 25175 upwards with a fresh socket each, closing any that fails to bind or
// listen; a socket() failure ends the search, and port is written only on success.
SOCKET ListenLocal(int *port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int p = RELAY_FORWARD_FIRST_PORT; p <= 65535; ++p) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) return INVALID_SOCKET;
        a.sin_port = htons(static_cast<u_short>(p));
        if (bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0 && listen(s, 5) == 0) {
            if (port) *port = p;
            return s;
        }
        closesocket(s);
    }
    return INVALID_SOCKET;
}

int RelayStartForwarder(RELAY_UDTSOCKET u, int slot)
{
    auto record = std::make_shared<ForwardRecord>();
    record->udt = u;
    record->slot = slot;
    // Taken now, so a later connect on the slot ends this forwarder.
    record->epoch = corvex::relay::SessionEpoch(slot);
    record->listener = ListenLocal(&record->port);
    HANDLE thread = nullptr;
    if (record->listener != INVALID_SOCKET) {
        // The thread takes over this copy of the record.
        auto *copy = new std::shared_ptr<ForwardRecord>(record);
        // The copy is deleted here only when CreateThread fails; otherwise the thread's holder
        // deletes it.
        thread = CreateThread(nullptr, 0, RelayForwardThread, copy, 0, nullptr);
        if (!thread) delete copy;
    }
    // On failure the listener and the UDT connection are closed, and the UDT startup is ended.
    if (!thread) {
        corvex::relay::CloseSocket(record->listener);
        UDT::close(u);
        UDT::cleanup();
        return -1;
    }
    KeepForwarder(thread);
    // Waits in 20 ms steps until the thread runs, at most 3000 ms, then returns the port either
    // way.
    for (int waited = 0; waited < RELAY_FORWARD_START_MS && !record->running; waited += 20) Sleep(20);
    return record->port;
}

// One deadline covers all handles: each wait gets the time left, rounded up, or 0 once it has
// passed. Handles of ended threads are closed and removed, and the lock is held throughout, so
// KeepForwarder waits meanwhile.
bool RelayWaitForwarders(DWORD milliseconds)
{
    std::lock_guard lock(g_forwardersLock);
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::erase_if(g_forwarders, [&](HANDLE h) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (WaitForSingleObject(h, static_cast<DWORD>(std::max<long long>(left, 0))) != WAIT_OBJECT_0) return false;
        CloseHandle(h);
        return true;
    });
    return g_forwarders.empty();
}

void RelayPump(SOCKET tcp, RELAY_UDTSOCKET u, int slot, int idleSeconds)
{
    // Uses the slot's current epoch, so a later connect on the slot ends this pump.
    PumpEpoch(tcp, u, slot, corvex::relay::SessionEpoch(slot), idleSeconds);
}
