/*
 * Supplies the listening side of Winsock, namely listen, accept and getpeername, over BSD sockets
 * with Winsock's int lengths and error reporting. Each call rejects handles that cannot be
 * descriptors, calls the system and maps errno through ErrorFromErrno into the thread's WSA error.
 * accept retries after interrupts and returns a new socket whose descriptor is closed on exec.
 */
#include "windows/platform/winsock_listen.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

int Fail(int wsaError)
{
    WSASetLastError(wsaError);
    return SOCKET_ERROR;
}

bool BadSocket(SOCKET s) { return s == INVALID_SOCKET || s > static_cast<SOCKET>(INT_MAX); }

} // namespace

int listen(SOCKET s, int backlog)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    // A negative backlog is passed as 0 instead of reaching the kernel.
    if (::listen(static_cast<int>(s), backlog < 0 ? 0 : backlog) != 0)
        return Fail(corvex::winsock::ErrorFromErrno(errno));
    return 0;
}

SOCKET accept(SOCKET s, sockaddr *addr, int *addrlen)
{
    if (BadSocket(s)) {
        Fail(WSAENOTSOCK);
        return INVALID_SOCKET;
    }
    if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(sockaddr)))) {
        Fail(WSAEFAULT);
        return INVALID_SOCKET;
    }
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    int fd;
    do {
        // SOCK_CLOEXEC keeps the accepted socket out of child processes started later; an
        // interrupted wait is retried.
        fd = ::accept4(static_cast<int>(s), reinterpret_cast<sockaddr *>(&storage), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(corvex::winsock::ErrorFromErrno(errno));
        return INVALID_SOCKET;
    }
    if (addr) {
        // Copies at most the caller's capacity, then reports the full length, as recvfrom does.
        std::memcpy(addr, &storage, static_cast<size_t>(std::min(static_cast<int>(len), *addrlen)));
        *addrlen = static_cast<int>(len);
    }
    return static_cast<SOCKET>(fd);
}

int getpeername(SOCKET s, sockaddr *name, int *namelen)
{
    if (BadSocket(s)) return Fail(WSAENOTSOCK);
    if (!name || !namelen || *namelen < 0) return Fail(WSAEFAULT);
    socklen_t len = static_cast<socklen_t>(*namelen);
    if (::getpeername(static_cast<int>(s), name, &len) != 0) return Fail(corvex::winsock::ErrorFromErrno(errno));
    *namelen = static_cast<int>(len);
    return 0;
}
