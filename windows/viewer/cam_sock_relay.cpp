// The camera socket's relay path: a session with the rendezvous service, the
// relay connection (hole punch, UDT, local forwarder), and the connection to
// the forwarder on 127.0.0.1 from which the stream is read as from a camera.
#include "windows/viewer/cam_sock.h"

#include <netinet/tcp.h>

#include <string>

#include "windows/platform/stringapiset.h"
#include "windows/viewer/relay_connection.h"

int CQVCamSock::OpenRelaySession()
{
    if (m_nRelaySession < 0)
        m_nRelaySession = RelayOpenSession(WideToAnsi(m_szCloudHost).c_str(), WideToAnsi(m_szCloudSession).c_str());
    return m_nRelaySession;
}

int CQVCamSock::BuildRelayDeviceText(char *out, int size) const
{
    return RelayFormatDeviceText(out, static_cast<std::size_t>(size), WideToAnsi(m_szUser).c_str(),
                                 WideToAnsi(m_szPassword).c_str(), WideToAnsi(m_szCloudMac).c_str(),
                                 WideToAnsi(m_szCloudAddress).c_str(), WideToAnsi(m_szCloudDns).c_str());
}

SOCKET CQVCamSock::ConnectRelay()
{
    char deviceText[RELAY_DEVICE_TEXT_MAX + 1];
    if (OpenRelaySession() < 0 || BuildRelayDeviceText(deviceText, sizeof deviceText) < 0)
        return INVALID_SOCKET;

    // Our end of the forwarder's connection is bound before the relay starts,
    // so that the forwarder takes this socket's connection and no other.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int localLength = sizeof local;
    if (bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
        RelayExpectClient(m_nRelaySession, ntohs(local.sin_port)) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    const int port = RelayConnect(m_nRelaySession, deviceText, m_nCloudWait);
    if (port < 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
    const linger off{0, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&off), sizeof off);
    const DWORD timeout = 1000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
    if (ConnectLocal(s, port) != 0) {
        closesocket(s);
        RelayCloseSession(m_nRelaySession); // ends the forwarder that waits for us
        return INVALID_SOCKET;
    }
    return s;
}

int CQVCamSock::SendDeviceControl(LPCWSTR /*command*/, char * /*reply*/)
{
    // The relay's device text and session are made ready; no request goes out.
    char deviceText[RELAY_DEVICE_TEXT_MAX + 1];
    BuildRelayDeviceText(deviceText, sizeof deviceText);
    OpenRelaySession();
    return 0;
}
