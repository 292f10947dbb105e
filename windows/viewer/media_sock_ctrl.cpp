/*
 * Holds one TCP connection to a camera. SetHost and SetPort fix an IPv4 address and a port;
 * Connect makes a socket and connects it without blocking for up to CONNECT_TIMEOUT_MS; the send
 * and read calls then move bytes over it. Every wait goes through WaitFor, which polls select in
 * 100 ms slices and checks the interrupt flag between slices, so another thread's Interrupt ends a
 * connect, send or read promptly. RecvAll and RecvLine share one 8 KB receive buffer, so bytes
 * that arrive after a line's CR LF go to the next read of either kind. The mutex guards the
 * socket's writes, the socket still being connected and the interrupt flag; the receive buffer has
 * no lock and is used only by the owner thread.
 */
#include "windows/viewer/media_sock_ctrl.h"

#include <netdb.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "windows/platform/stringapiset.h"
#include "windows/platform/synchapi.h"

namespace {

// The longest single select wait, which bounds how late an interrupt is noticed.
constexpr int kSliceMs = 100;

// Stops at the first mismatch, so a shorter string ends at its NUL without being read past. "Null"
// matches; "nullx" does not.
bool IsNullText(LPCWSTR host)
{
    static const wchar_t null[] = L"null";
    for (int i = 0; i < 4; ++i)
        if (std::towlower(static_cast<wint_t>(host[i])) != static_cast<wint_t>(null[i]))
            return false;
    return host[4] == L'\0';
}

} // namespace

// m_bStarted records whether WSAStartup succeeded, so the destructor calls WSACleanup only in that
// case.
CMediaSockCtrl::CMediaSockCtrl()
{
    WSADATA data;
    m_bStarted = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CMediaSockCtrl::~CMediaSockCtrl()
{
    CloseSocket();
    if (m_bStarted)
        WSACleanup();
}

// A host that cannot be resolved still replaces the stored name and leaves the address at
// INADDR_NONE, so a later connect fails at once instead of reaching the previous host. Of a
// lookup's results, only the first IPv4 one is used.
void CMediaSockCtrl::SetHost(LPCWSTR host)
{
    if (!host || !*host || IsNullText(host))
        return;
    std::wcsncpy(m_szHost, host, 255);
    m_szHost[255] = L'\0';
    const std::string text = WideToAnsi(m_szHost);
    ULONG addr = inet_addr(text.c_str());
    if (addr == INADDR_NONE && !text.empty()) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(text.c_str(), nullptr, &hints, &found) == 0 && found) {
            addr = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(found);
        }
    }
    m_ulAddr = addr;
}

// Emptying the receive buffer drops any bytes left over from an earlier connection.
void CMediaSockCtrl::SetSocket(SOCKET s)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_socket = s;
    m_rxPos = m_rxLen = 0;
}

// The old connection is closed first, and the result is stored whether it is a valid socket or
// INVALID_SOCKET.
SOCKET CMediaSockCtrl::Connect()
{
    CloseSocket();
    SOCKET s = CreateAndConnect();
    SetSocket(s);
    return s;
}

SOCKET CMediaSockCtrl::CreateAndConnect()
{
    if (m_ulAddr == INADDR_NONE || m_nPort == 0)
        return INVALID_SOCKET;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    const int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
    const linger off{0, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&off), sizeof off);
    {
        // The interrupt check and the publishing of m_connecting happen under one lock. An
        // Interrupt is therefore either seen here or finds m_connecting set and shuts that socket
        // down.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bInterrupted) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        m_connecting = s;
    }
    int result = ConnectWithTimeout(s);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_connecting = INVALID_SOCKET;
        // An interrupt during the wait fails the call even if the connect succeeded. The socket is
        // closed only after m_connecting stops naming it.
        if (m_bInterrupted)
            result = CAMSOCK_E_SOCKET;
    }
    if (result != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// An immediate success skips the wait. Otherwise the connect must be pending, the socket must
// become writable in time, and SO_ERROR must be 0. Blocking mode is restored last, so a result of
// 0 means the socket is fully connected and blocking again.
int CMediaSockCtrl::ConnectWithTimeout(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return CAMSOCK_E_CLOSED;
    if (m_ulAddr == INADDR_NONE)
        return CAMSOCK_E_NOADDRESS;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(m_nPort));
    to.sin_addr.s_addr = m_ulAddr;
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0)
        return CAMSOCK_E_SOCKET;
    if (connect(s, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        const int err = WSAGetLastError();
        if (err != WSAEWOULDBLOCK && err != WSAEINPROGRESS)
            return CAMSOCK_E_SOCKET;
        if (WaitFor(s, true, CONNECT_TIMEOUT_MS) != Wait::Ready)
            return CAMSOCK_E_SOCKET;
        // Writable also means refused: the pending error tells.
        int error = 0;
        int length = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) != 0 || error != 0)
            return CAMSOCK_E_SOCKET;
    }
    u_long blocking = 0;
    if (ioctlsocket(s, FIONBIO, &blocking) != 0)
        return CAMSOCK_E_SOCKET;
    return 0;
}

// The stored address and port are swapped in for the call and restored afterwards, whatever the
// result.
int CMediaSockCtrl::ConnectLocal(SOCKET s, int port)
{
    const ULONG addr = m_ulAddr;
    const int savedPort = m_nPort;
    m_ulAddr = htonl(INADDR_LOOPBACK);
    m_nPort = port;
    const int result = ConnectWithTimeout(s);
    m_ulAddr = addr;
    m_nPort = savedPort;
    return result;
}

CMediaSockCtrl::Wait CMediaSockCtrl::WaitFor(SOCKET s, bool write, int milliseconds)
{
    // The whole time, never a little less: a steady clock, rounded up to whole milliseconds per slice.
    using Clock = std::chrono::steady_clock;
    // For a 250 ms wait, the selects last 100, 100 and 50 ms; 0.3 ms left rounds up to a 1 ms
    // slice. Only reaching the deadline gives TimedOut.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (IsInterrupted())
            return Wait::Interrupted;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return Wait::TimedOut;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int slice = static_cast<int>(std::min<long long>(kSliceMs, left));
        // A socket value that cannot go into an fd_set fails here instead of being written outside
        // the set.
        if (static_cast<int>(s) < 0 || static_cast<int>(s) >= FD_SETSIZE)
            return Wait::Failed;
        // A failed connect or a socket error shows in the exception set.
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(static_cast<int>(s), &ready);
        FD_SET(static_cast<int>(s), &failed);
        timeval tv{slice / 1000, (slice % 1000) * 1000};
        const int n = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &tv);
        if (n == SOCKET_ERROR)
            return IsInterrupted() ? Wait::Interrupted : Wait::Failed;
        // An interrupt beats readiness. A socket flagged only in the exception set is Failed.
        if (n > 0) {
            if (IsInterrupted())
                return Wait::Interrupted;
            return FD_ISSET(static_cast<int>(s), &ready) ? Wait::Ready : Wait::Failed;
        }
    }
}

// The socket must be writable within WAIT_TIMEOUT_MS even for a length below 1, so an empty send
// can still give -4 or -2. Partial sends loop, waiting for writability again before each remaining
// part, and a send of 0 bytes counts as an error.
int CMediaSockCtrl::SendAll(const char *data, int length)
{
    if (!data)
        return CAMSOCK_E_NOBUFFER;
    if (m_socket == INVALID_SOCKET)
        return CAMSOCK_E_CLOSED;
    switch (WaitFor(m_socket, true, WAIT_TIMEOUT_MS)) {
    case Wait::Ready:
        break;
    case Wait::TimedOut:
        return CAMSOCK_E_TIMEOUT;
    default:
        return CAMSOCK_E_CLOSED;
    }
    if (length < 1)
        return 0;
    int sent = 0;
    while (sent < length) {
        const int n = send(m_socket, data + sent, length - sent, 0);
        if (n == SOCKET_ERROR || n == 0)
            return CAMSOCK_E_SOCKET;
        sent += n;
        if (sent < length && WaitFor(m_socket, true, WAIT_TIMEOUT_MS) != Wait::Ready)
            return CAMSOCK_E_SOCKET;
    }
    return sent;
}

int CMediaSockCtrl::Receive(char *buffer, int length) { return recv(m_socket, buffer, length, 0); }

// Called only when the buffer is empty. A successful read restarts it at position 0; a closed or
// failed read leaves it empty.
int CMediaSockCtrl::Fill()
{
    const int n = Receive(m_rx, static_cast<int>(sizeof m_rx));
    if (n > 0) {
        m_rxPos = 0;
        m_rxLen = n;
    }
    return n == SOCKET_ERROR ? -1 : n;
}

// Buffered bytes are used before any wait. For 300 bytes with 100 buffered: the 100 are copied,
// then one wait and one Fill of up to 8192 bytes supply the other 200, and the rest stays
// buffered.
int CMediaSockCtrl::RecvAll(char *buffer, int length)
{
    if (!buffer)
        return CAMSOCK_E_NOBUFFER;
    if (m_socket == INVALID_SOCKET)
        return CAMSOCK_E_CLOSED;
    if (length < 1)
        return 0;
    int got = 0;
    bool first = true;
    while (got < length) {
        if (m_rxPos < m_rxLen) {
            const int n = std::min(length - got, m_rxLen - m_rxPos);
            std::memcpy(buffer + got, m_rx + m_rxPos, static_cast<std::size_t>(n));
            m_rxPos += n;
            got += n;
            first = false;
            continue;
        }
        // The first byte may take 30 s; once data flows, each receive 10 s.
        switch (WaitFor(m_socket, false, first ? WAIT_TIMEOUT_MS : RECEIVE_TIMEOUT_MS)) {
        case Wait::Ready:
            break;
        case Wait::TimedOut:
            // After some bytes, a time-out or an error returns the count so far, while an
            // interrupt returns -2.
            return first ? CAMSOCK_E_TIMEOUT : (got > 0 ? got : CAMSOCK_E_SOCKET);
        case Wait::Interrupted:
            return CAMSOCK_E_CLOSED;
        case Wait::Failed:
            return got > 0 ? got : CAMSOCK_E_SOCKET;
        }
        first = false;
        int n;
        if (length - got >= static_cast<int>(sizeof m_rx)) {
            n = Receive(buffer + got, length - got); // large reads skip the copy
            if (n > 0)
                got += n;
        } else {
            n = Fill();
        }
        if (n == 0)
            return CAMSOCK_E_CLOSED;
        if (n < 0)
            return got > 0 ? got : CAMSOCK_E_SOCKET;
    }
    return got;
}

// The wait and Fill happen only when the buffer is empty. Bytes are then taken one at a time, so
// anything after the CR LF stays buffered. The CR LF test comes before the size test: with size 4,
// "AB\r\n" returns 4, while "ABCD" returns -5 with the NUL in the extra byte.
int CMediaSockCtrl::RecvLine(char *buffer, int size)
{
    if (!buffer || size < 1)
        return CAMSOCK_E_SOCKET;
    buffer[0] = '\0';
    if (m_socket == INVALID_SOCKET)
        return CAMSOCK_E_CLOSED;
    int length = 0;
    bool first = true;
    for (;;) {
        if (m_rxPos == m_rxLen) {
            switch (WaitFor(m_socket, false, first ? WAIT_TIMEOUT_MS : RECEIVE_TIMEOUT_MS)) {
            case Wait::Ready:
                break;
            case Wait::TimedOut:
                return first ? CAMSOCK_E_TIMEOUT : CAMSOCK_E_SOCKET;
            case Wait::Interrupted:
                return CAMSOCK_E_CLOSED;
            case Wait::Failed:
                return CAMSOCK_E_SOCKET;
            }
            const int n = Fill();
            if (n == 0)
                return CAMSOCK_E_CLOSED;
            if (n < 0)
                return CAMSOCK_E_SOCKET;
        }
        first = false;
        while (m_rxPos < m_rxLen) {
            const char c = m_rx[m_rxPos++];
            buffer[length++] = c;
            if (c == '\n' && length >= 2 && buffer[length - 2] == '\r') {
                buffer[length] = '\0';
                return length;
            }
            if (length == size) {
                buffer[length] = '\0';
                return CAMSOCK_E_SOCKET;
            }
        }
    }
}

// Closing happens under the lock Interrupt takes, so Interrupt never shuts down a descriptor while
// it is being closed.
void CMediaSockCtrl::CloseSocket()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    m_socket = INVALID_SOCKET;
    m_rxPos = m_rxLen = 0;
}

// The sockets are shut down rather than closed, so the owner's descriptor stays valid until the
// owner closes it itself.
void CMediaSockCtrl::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bInterrupted = true;
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SD_BOTH);
    if (m_connecting != INVALID_SOCKET)
        shutdown(m_connecting, SD_BOTH);
}

void CMediaSockCtrl::ClearInterrupt()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bInterrupted = false;
}

bool CMediaSockCtrl::IsInterrupted() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bInterrupted;
}
