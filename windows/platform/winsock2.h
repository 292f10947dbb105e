// Winsock 2 over BSD sockets.
//
// The socket calls keep their Windows shape: a SOCKET handle, char buffers,
// int lengths, SOCKET_ERROR and a per-thread WSAGetLastError. They are C++
// overloads of the BSD names that take a SOCKET, so a call with a SOCKET
// reaches ours; socket() itself is the system's (its -1 becomes
// INVALID_SOCKET when stored in a SOCKET).
//
// What differs from plain BSD sockets, as on Windows:
// - recvfrom/recv on a datagram socket: a datagram longer than the buffer
//   fills the buffer and fails with WSAEMSGSIZE;
// - sendto 255.255.255.255 from a socket bound to one local address leaves
//   on that address's interface, whatever the routing table says;
// - select ignores its first argument (glibc declares its own select in every
//   C++ translation unit, so the name is routed to ours by a macro);
// - no send ever raises SIGPIPE.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#include <type_traits>

#include "windows/platform/windef.h"

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr *;
using LPSOCKADDR = sockaddr *;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in *;
using IN_ADDR = in_addr;

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

// Error codes of WSAGetLastError.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char *lpVendorInfo;
};
using LPWSADATA = WSADATA *;

// Version negotiation as Winsock 2.2 does it: a request below 1.0 fails with
// WSAVERNOTSUPPORTED; otherwise wVersion is the lower of the request and the
// highest version, wHighVersion the highest version (2.2). Each successful
// start needs one WSACleanup.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

int closesocket(SOCKET s);
int ioctlsocket(SOCKET s, long cmd, u_long *argp);
int bind(SOCKET s, const sockaddr *name, int namelen);
int connect(SOCKET s, const sockaddr *name, int namelen);
int getsockname(SOCKET s, sockaddr *name, int *namelen);
int setsockopt(SOCKET s, int level, int optname, const char *optval, int optlen);
int getsockopt(SOCKET s, int level, int optname, char *optval, int *optlen);
int sendto(SOCKET s, const char *buf, int len, int flags, const sockaddr *to, int tolen);
int send(SOCKET s, const char *buf, int len, int flags);
int recvfrom(SOCKET s, char *buf, int len, int flags, sockaddr *from, int *fromlen);
int recv(SOCKET s, char *buf, int len, int flags);
int shutdown(SOCKET s, int how);

// Lengths given as sizeof or size_t: without these forms a call such as
// recv(s, buf, sizeof buf, 0) would be ambiguous with the BSD declaration.
template <class N>
concept WinsockLength = std::is_integral_v<N> && !std::is_same_v<N, int>;
template <WinsockLength N>
inline int send(SOCKET s, const char *buf, N len, int flags)
{
    return send(s, buf, static_cast<int>(len), flags);
}
template <WinsockLength N>
inline int recv(SOCKET s, char *buf, N len, int flags)
{
    return recv(s, buf, static_cast<int>(len), flags);
}
template <WinsockLength N, class T>
inline int sendto(SOCKET s, const char *buf, N len, int flags, const sockaddr *to, T tolen)
{
    return sendto(s, buf, static_cast<int>(len), flags, to, static_cast<int>(tolen));
}
template <WinsockLength N>
inline int recvfrom(SOCKET s, char *buf, N len, int flags, sockaddr *from, int *fromlen)
{
    return recvfrom(s, buf, static_cast<int>(len), flags, from, fromlen);
}

// Winsock's select: the sets name sockets, nfds is ignored, a null timeout
// waits for ever; returns the number of sockets set in all three sets, 0 on
// time-out, SOCKET_ERROR (WSAEINVAL) when all sets are empty.
int WinsockSelect(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, const timeval *timeout);
#define select(nfds, readfds, writefds, exceptfds, timeout) \
    WinsockSelect((nfds), (readfds), (writefds), (exceptfds), (timeout))

namespace corvex::winsock {
// The highest version WSAStartup grants (2.2 unless a test lowers it, to see
// how a caller copes with an older stack).
void SetHighestVersion(WORD version);
// The WSA error code of a system errno value.
int ErrorFromErrno(int err);
} // namespace corvex::winsock
