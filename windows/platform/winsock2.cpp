/*
 * Provides Winsock 2 socket calls over BSD sockets: each call checks its SOCKET and arguments,
 * narrows the handle to a descriptor, calls the system, and turns a failure into SOCKET_ERROR plus
 * a WSA code taken from errno and stored with WSASetLastError. Interrupted system calls are
 * retried inside each wrapper, so a caller sees EINTR only where a wrapper does not loop.
 * Receiving goes through one shared helper that adds Winsock's datagram truncation rule, and
 * sending adds MSG_NOSIGNAL and an interface-pinned path for limited broadcasts. WSAStartup and
 * WSACleanup share a mutex-guarded start count, and select is rebuilt on poll with a steady-clock
 * deadline.
 */
#include "windows/platform/winsock2.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "windows/platform/errhandlingapi.h"
#include "windows/platform/testing.h"

namespace {

// The version WSAStartup grants. It is atomic because a test may lower it with SetHighestVersion
// while other threads start up.
std::atomic<WORD> g_highestVersion{MAKEWORD(2, 2)};
std::mutex g_startupMutex;
// Successful WSAStartup calls not yet matched by WSACleanup; read and written only under
// g_startupMutex.
int g_startupCount = 0;

// Records the WSA code for this thread and returns SOCKET_ERROR, so every wrapper can fail with
// one return statement.
int Fail(int wsaError)
{
    WSASetLastError(wsaError);
    return SOCKET_ERROR;
}

// Reads errno at once, before any other call can overwrite it.
int FailErrno() { return Fail(corvex::winsock::ErrorFromErrno(errno)); }

// A SOCKET that names no descriptor of ours.
bool BadSocket(SOCKET s) { return s == INVALID_SOCKET || s > static_cast<SOCKET>(INT32_MAX); }

// The narrowing cannot lose bits, because every caller first rejects handles above INT32_MAX with
// BadSocket.
int Fd(SOCKET s) { return static_cast<int>(s); }

// A failed getsockopt, for example on a descriptor that is not a socket, counts as "not a datagram
// socket".
bool IsDatagram(int fd)
{
    int type = 0;
    socklen_t len = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_DGRAM;
}

// The index of the interface that holds a local IPv4 address; 0 when none.
unsigned InterfaceOfAddress(in_addr address)
{
    // If the interface list cannot be read, this returns 0, which callers treat as "no interface
    // found".
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    unsigned index = 0;
    // The loop stops at the first entry that yields a nonzero index. An address whose name cannot
    // be resolved leaves index at 0, so the walk goes on.
    for (ifaddrs *i = list; i && !index; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_name) continue;
        if (reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr != address.s_addr) continue;
        std::string name = i->ifa_name;
        // For example "eth0:1" becomes "eth0". A name without a colon is kept whole, because find
        // returns npos and substr then takes the entire string.
        name = name.substr(0, name.find(':')); // an alias label names its device before the colon
        index = if_nametoindex(name.c_str());
    }
    // The list from getifaddrs is freed on every path that reached this point.
    freeifaddrs(list);
    return index;
}

// Sends a limited broadcast out of the interface of the socket's bound
// address. Returns -2 when the socket is not bound to one local address.
ssize_t SendBroadcastOnBoundInterface(int fd, const char *buf, int len, int flags, const sockaddr *to, int tolen)
{
    sockaddr_in local{};
    socklen_t localLen = sizeof local;
    // An unbound socket, a non-IPv4 socket or one bound to INADDR_ANY has no single interface to
    // pin, so the caller falls back to a plain sendto.
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLen) != 0 || local.sin_family != AF_INET ||
        local.sin_addr.s_addr == htonl(INADDR_ANY))
        return -2;
    const unsigned ifindex = InterfaceOfAddress(local.sin_addr);
    if (!ifindex) return -2;

    iovec iov{const_cast<char *>(buf), static_cast<size_t>(len)};
    // The buffer is aligned for cmsghdr and sized by CMSG_SPACE, so CMSG_FIRSTHDR on it cannot
    // return null and exactly one in_pktinfo fits.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr *>(to);
    msg.msg_namelen = static_cast<socklen_t>(tolen);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = IPPROTO_IP;
    cm->cmsg_type = IP_PKTINFO;
    cm->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // IP_PKTINFO on send takes the outgoing interface from ipi_ifindex and the source address from
    // ipi_spec_dst, whatever the routing table would choose.
    info.ipi_ifindex = static_cast<int>(ifindex);
    info.ipi_spec_dst = local.sin_addr;
    std::memcpy(CMSG_DATA(cm), &info, sizeof info);
    // Returns -1 with errno set on failure; the caller retries on EINTR and maps any other errno.
    return sendmsg(fd, &msg, flags | MSG_NOSIGNAL);
}

// Shared by recvfrom and recv, with from and fromlen both null for recv.
int Receive(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    // A zero-length read with a null buffer is accepted; only a positive length needs memory
    // behind it.
    if (len < 0 || (len > 0 && !buf)) return Fail(WSAEFAULT);
    // The peer address lands in a local sockaddr_storage first, so an address longer than the
    // caller's buffer cannot overrun it.
    sockaddr_storage storage{};
    socklen_t storageLen = sizeof storage;
    if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(sockaddr)))) return Fail(WSAEFAULT);
    const int fd = Fd(s);
    const bool datagram = IsDatagram(fd);
    ssize_t n;
    do {
        // Example: with a 100-byte buffer and a 150-byte datagram, the first 100 bytes are copied
        // and n is 150, which the check below turns into WSAEMSGSIZE. On a stream socket no
        // MSG_TRUNC is added and n never exceeds len.
        n = ::recvfrom(fd, static_cast<void *>(buf), static_cast<size_t>(len), flags | (datagram ? MSG_TRUNC : 0),
                       from ? reinterpret_cast<sockaddr *>(&storage) : nullptr, from ? &storageLen : nullptr);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FailErrno();
    if (from) {
        // Copies at most the caller's capacity but reports the full address length, so a caller
        // can see that the address was cut short.
        const int copy = std::min(static_cast<int>(storageLen), *fromlen);
        std::memcpy(from, &storage, static_cast<size_t>(copy));
        *fromlen = static_cast<int>(storageLen);
    }
    // MSG_TRUNC makes a datagram socket return the datagram's real length.
    if (datagram && n > len) return Fail(WSAEMSGSIZE);
    return static_cast<int>(n);
}

} // namespace

namespace corvex::winsock {

// Takes effect for later WSAStartup calls; earlier results keep the version they were given.
void SetHighestVersion(WORD version) { g_highestVersion = version; }

// Any errno not listed falls to WSAEINVAL.
int ErrorFromErrno(int err)
{
    switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    // Winsock reports an unfinished non-blocking connect as WSAEWOULDBLOCK rather than
    // WSAEINPROGRESS.
    case EINPROGRESS: return WSAEWOULDBLOCK; // a non-blocking connect under way
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    // A write to a closed peer (EPIPE) is reported as a reset, as Winsock has no broken-pipe code.
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

} // namespace corvex::winsock

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
    // A null WSADATA is reported through the return value, not through WSASetLastError, because
    // WSAStartup returns its error directly.
    if (!lpWSAData) return WSAEFAULT;
    const WORD highest = g_highestVersion;
    // A WORD from MAKEWORD keeps the major version in the low byte, so the bytes are swapped to
    // compare. Example: a request of 1.1 gives 257 and the highest version 2.2 gives 514, so
    // wVersion becomes 1.1; a request of 3.0 gives 768, so wVersion becomes 2.2.
    const int requested = LOBYTE(wVersionRequested) * 256 + HIBYTE(wVersionRequested);
    const int high = LOBYTE(highest) * 256 + HIBYTE(highest);
    // Zeroing fills every field not set below, including iMaxSockets, iMaxUdpDg and lpVendorInfo.
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    lpWSAData->wHighVersion = highest;
    // A request with major version 0 fails and is not counted, so it needs no WSACleanup.
    if (LOBYTE(wVersionRequested) < 1) {
        lpWSAData->wVersion = highest;
        return WSAVERNOTSUPPORTED;
    }
    lpWSAData->wVersion = requested < high ? wVersionRequested : highest;
    std::strcpy(lpWSAData->szDescription, "WinSock 2.0");
    std::strcpy(lpWSAData->szSystemStatus, "Running");
    // Only the counter needs the lock; the WSADATA belongs to the caller.
    std::lock_guard lock(g_startupMutex);
    ++g_startupCount;
    return 0;
}

int WSACleanup()
{
    std::lock_guard lock(g_startupMutex);
    // A cleanup without a matching start fails with WSANOTINITIALISED and leaves the count at
    // zero.
    if (g_startupCount == 0) return Fail(WSANOTINITIALISED);
    --g_startupCount;
    return 0;
}

// The Winsock error shares the thread's last-error slot, so a later SetLastError from another
// layer replaces it.
int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

int closesocket(SOCKET s)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    // close() releases the descriptor even when it reports EINTR.
    if (::close(Fd(s)) != 0 && errno != EINTR) return FailErrno();
    return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long *argp)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (!argp) return Fail(WSAEFAULT);
    const int fd = Fd(s);
    // Nonzero *argp turns O_NONBLOCK on and zero turns it off; all other status flags are kept
    // from F_GETFL.
    if (cmd == static_cast<long>(FIONBIO)) {
        const int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || fcntl(fd, F_SETFL, *argp ? fl | O_NONBLOCK : fl & ~O_NONBLOCK) < 0) return FailErrno();
        return 0;
    }
    if (cmd == static_cast<long>(FIONREAD)) {
        int avail = 0;
        // The kernel writes an int, which is then widened to u_long for the caller.
        if (::ioctl(fd, FIONREAD, &avail) < 0) return FailErrno();
        *argp = static_cast<u_long>(avail);
        return 0;
    }
    // Every other command is refused with WSAEINVAL.
    return Fail(WSAEINVAL);
}

int bind(SOCKET s, const sockaddr *name, int namelen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    // namelen must cover at least a generic sockaddr; the kernel then checks it against the
    // address family.
    if (!name || namelen < static_cast<int>(sizeof(sockaddr))) return Fail(WSAEFAULT);
    if (::bind(Fd(s), name, static_cast<socklen_t>(namelen)) != 0) return FailErrno();
    return 0;
}

int connect(SOCKET s, const sockaddr *name, int namelen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (!name || namelen < static_cast<int>(sizeof(sockaddr))) return Fail(WSAEFAULT);
    int r;
    // Retried while a signal interrupts it; any other failure, such as EINPROGRESS on a
    // non-blocking socket, is mapped and returned.
    do {
        r = ::connect(Fd(s), name, static_cast<socklen_t>(namelen));
    } while (r != 0 && errno == EINTR);
    if (r != 0) return FailErrno();
    return 0;
}

int getsockname(SOCKET s, sockaddr *name, int *namelen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (!name || !namelen || *namelen < 0) return Fail(WSAEFAULT);
    // *namelen is in/out: capacity going in, the address's real length coming out, which may
    // exceed the capacity when the kernel truncates.
    socklen_t len = static_cast<socklen_t>(*namelen);
    if (::getsockname(Fd(s), name, &len) != 0) return FailErrno();
    *namelen = static_cast<int>(len);
    return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (optlen < 0 || (optlen > 0 && !optval)) return Fail(WSAEFAULT);
    // Winsock takes a BOOL as any non-zero value, also in fewer bytes.
    int flag = 0;
    // Example: a one-byte option value of 1 becomes an int flag of 1 with optlen 4, the size Linux
    // expects for these options.
    if (level == SOL_SOCKET && (optname == SO_BROADCAST || optname == SO_REUSEADDR || optname == SO_KEEPALIVE) &&
        optlen > 0 && optlen < static_cast<int>(sizeof flag)) {
        for (int i = 0; i < optlen; ++i) flag |= optval[i];
        optval = reinterpret_cast<const char *>(&flag);
        optlen = sizeof flag;
    }
    // Winsock's time-outs are DWORD milliseconds; the system wants a timeval.
    timeval tv{};
    if (level == SOL_SOCKET && (optname == SO_RCVTIMEO || optname == SO_SNDTIMEO)) {
        // Winsock takes these options as a DWORD, so a shorter value is rejected before it is
        // read.
        if (optlen < static_cast<int>(sizeof(DWORD))) return Fail(WSAEFAULT);
        DWORD ms = 0;
        std::memcpy(&ms, optval, sizeof ms);
        // Example: 2500 ms becomes tv_sec 2 and tv_usec 500000.
        tv.tv_sec = static_cast<time_t>(ms / 1000);
        tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        optval = reinterpret_cast<const char *>(&tv);
        optlen = sizeof tv;
    }
    if (::setsockopt(Fd(s), level, optname, static_cast<const void *>(optval), static_cast<socklen_t>(optlen)) != 0) return FailErrno();
    return 0;
}

int getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (!optval || !optlen || *optlen < 0) return Fail(WSAEFAULT);
    socklen_t len = static_cast<socklen_t>(*optlen);
    if (::getsockopt(Fd(s), level, optname, optval, &len) != 0) return FailErrno();
    // SO_ERROR holds an errno value; it is rewritten in place as the matching WSA code (for
    // example ECONNREFUSED becomes WSAECONNREFUSED), and 0 is left at 0.
    if (level == SOL_SOCKET && optname == SO_ERROR && len >= sizeof(int)) {
        int err = 0;
        std::memcpy(&err, optval, sizeof err);
        if (err) err = corvex::winsock::ErrorFromErrno(err);
        std::memcpy(optval, &err, sizeof err);
    }
    *optlen = static_cast<int>(len);
    return 0;
}

int sendto(SOCKET s, const char *buf, int len, int flags, const sockaddr *to, int tolen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (len < 0 || (len > 0 && !buf)) return Fail(WSAEFAULT);
    // With no destination, the call behaves as send on a connected socket.
    if (!to) return send(s, buf, len, flags);
    // The destination must be at least as long as an IPv4 address.
    if (tolen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
    const int fd = Fd(s);
    // -2 marks "not sent yet": it stays -2 for non-broadcast destinations and is also returned by
    // the broadcast helper when the socket has no single bound address.
    ssize_t n = -2;
    if (to->sa_family == AF_INET &&
        reinterpret_cast<const sockaddr_in *>(to)->sin_addr.s_addr == htonl(INADDR_BROADCAST)) {
        // Only -1 with EINTR retries; -2 ends the loop and falls through to the plain send below.
        do {
            n = SendBroadcastOnBoundInterface(fd, buf, len, flags, to, tolen);
        } while (n == -1 && errno == EINTR);
    }
    if (n == -2) {
        do {
            // MSG_NOSIGNAL makes a send on a closed connection fail with EPIPE instead of raising
            // SIGPIPE.
            n = ::sendto(fd, static_cast<const void *>(buf), static_cast<size_t>(len), flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(tolen));
        } while (n < 0 && errno == EINTR);
    }
    if (n < 0) return FailErrno();
    return static_cast<int>(n);
}

int send(SOCKET s, const char *buf, int len, int flags)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (len < 0 || (len > 0 && !buf)) return Fail(WSAEFAULT);
    ssize_t n;
    do {
        // As in sendto, MSG_NOSIGNAL turns a broken connection into an error return instead of a
        // signal.
        n = ::send(Fd(s), static_cast<const void *>(buf), static_cast<size_t>(len), flags | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return FailErrno();
    return static_cast<int>(n);
}

int recvfrom(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
    return Receive(s, buf, len, flags, from, fromlen);
}

int recv(SOCKET s, char *buf, int len, int flags) { return Receive(s, buf, len, flags, nullptr, nullptr); }

int shutdown(SOCKET s, int how)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    // Values outside 0..2 are refused here; those inside pass to the kernel unchanged.
    if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
    static_assert(SD_RECEIVE == SHUT_RD && SD_SEND == SHUT_WR && SD_BOTH == SHUT_RDWR);
    if (::shutdown(Fd(s), how) != 0) {
        // Winsock shuts an unconnected datagram socket down without complaint;
        // Linux wakes its waiters and answers ENOTCONN.
        if (errno == ENOTCONN && IsDatagram(Fd(s))) return 0;
        return FailErrno();
    }
    return 0;
}

// nfds is ignored; every descriptor below FD_SETSIZE is checked against the three sets.
int WinsockSelect(int, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, const timeval *timeout)
{
    std::vector<pollfd> fds;
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        short events = 0;
        if (readfds && FD_ISSET(fd, readfds)) events |= POLLIN;
        if (writefds && FD_ISSET(fd, writefds)) events |= POLLOUT;
        // Winsock's exception set asks for out-of-band data, which poll reports as POLLPRI.
        if (exceptfds && FD_ISSET(fd, exceptfds)) events |= POLLPRI;
        if (events) fds.push_back({fd, events, 0});
    }
    // Three empty or null sets are an error rather than a sleep.
    if (fds.empty()) return Fail(WSAEINVAL);
    if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return Fail(WSAEINVAL);
    // The requested time-out is recorded in milliseconds for tests; for example {1, 500000} is
    // noted as 1500.
    if (timeout)
        corvex::win::testing::NoteSelectTimeout(static_cast<std::uint64_t>(timeout->tv_sec) * 1000 +
                                                static_cast<std::uint64_t>(timeout->tv_usec) / 1000);

    using Clock = std::chrono::steady_clock;
    const bool forever = !timeout;
    // The deadline is fixed once, so retries after a signal wait only for the time that is left.
    const auto deadline = forever ? Clock::time_point::max()
                                  : Clock::now() + std::chrono::seconds(timeout->tv_sec) +
                                        std::chrono::microseconds(timeout->tv_usec);
    int r;
    for (;;) {
        int waitMs = -1;
        if (!forever) {
            // Rounding up means poll never returns before the deadline; an expired deadline polls
            // once with 0. The value is capped so it fits poll's int argument.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            waitMs = left > 0 ? static_cast<int>(std::min<long long>(left, INT32_MAX)) : 0;
        }
        r = ::poll(fds.data(), fds.size(), waitMs);
        // Only EINTR retries; any other failure leaves the loop with r below 0.
        if (r >= 0 || errno != EINTR) break;
    }
    if (r < 0) return FailErrno();

    for (const pollfd &p : fds) {
        // A closed or unknown descriptor fails the whole call with WSAENOTSOCK and leaves the
        // caller's sets as they were.
        if (p.revents & POLLNVAL) return Fail(WSAENOTSOCK);
    }
    // The sets are cleared only after poll succeeded, then refilled with the ready sockets only.
    if (readfds) FD_ZERO(readfds);
    if (writefds) FD_ZERO(writefds);
    if (exceptfds) FD_ZERO(exceptfds);
    int count = 0;
    for (const pollfd &p : fds) {
        // As on Windows: a failed connect is an exception, not writability.
        const bool failed = p.revents & POLLERR;
        // Errors and hang-ups count as readable, so the following recv reports the error or end of
        // stream.
        if ((p.events & POLLIN) && (p.revents & (POLLIN | POLLERR | POLLHUP))) {
            FD_SET(p.fd, readfds);
            ++count;
        }
        // A descriptor with POLLERR is never reported writable, even when poll also set POLLOUT.
        if ((p.events & POLLOUT) && (p.revents & POLLOUT) && !failed) {
            FD_SET(p.fd, writefds);
            ++count;
        }
        if ((p.events & POLLPRI) && (p.revents & (POLLPRI | POLLERR))) {
            FD_SET(p.fd, exceptfds);
            ++count;
        }
    }
    // A socket ready in two sets is counted twice, once for each set.
    return count;
}
