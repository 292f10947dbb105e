// Small probes of the rig's tests: can a UDP socket reach an address.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace corvex::rig {

// 0 when a UDP socket (broadcast allowed) connects to the address, port 1068;
// else the errno (ENETUNREACH when there is no route).
inline int ConnectUdp(const char *address)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(1068);
    inet_pton(AF_INET, address, &to.sin_addr);
    int rc = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    int err = rc == 0 ? 0 : errno;
    close(fd);
    return err;
}

} // namespace corvex::rig
