// The listening side of Winsock over BSD sockets: listen, accept and
// getpeername with Winsock's int lengths and error codes (WSAGetLastError).
#pragma once

#include "windows/platform/winsock2.h"

int listen(SOCKET s, int backlog);
// Returns the new socket, or INVALID_SOCKET; a non-blocking listener with no
// pending connection fails with WSAEWOULDBLOCK.
SOCKET accept(SOCKET s, sockaddr *addr, int *addrlen);
int getpeername(SOCKET s, sockaddr *name, int *namelen);
