// The camera socket's TCP transport: host and port, a connection made with a
// 10-second limit, and sends and reads that wait at most 30 seconds.
//
// Results are non-negative counts or negative codes (cam_stream_format.h):
// -1 no buffer, -2 no connection or the peer closed it, -3 no address,
// -4 time-out, -5 socket error or a line that does not fit.
//
// One thread owns the connection and does every connect, send and read. Any
// other thread may call Interrupt: it wakes the owner's wait at once (a
// connect, a send, a read) and refuses new connections until
// ClearInterrupt. The descriptor itself is closed only by the owner thread
// or after it has ended, so it is never reused under a waiting call.
#pragma once

#include <mutex>

#include "windows/platform/winsock2.h"
#include "windows/viewer/cam_stream_format.h"

class CMediaSockCtrl {
public:
    static constexpr int CONNECT_TIMEOUT_MS = 10000;
    static constexpr int WAIT_TIMEOUT_MS = 30000;    // first byte of a send or read
    static constexpr int RECEIVE_TIMEOUT_MS = 10000; // each further receive once data flows

    CMediaSockCtrl();
    virtual ~CMediaSockCtrl();
    CMediaSockCtrl(const CMediaSockCtrl &) = delete;
    CMediaSockCtrl &operator=(const CMediaSockCtrl &) = delete;

    // Ignored for null, empty or "NULL" in any case; otherwise keeps up to
    // 255 characters and resolves them: dotted IPv4 first, else a name lookup.
    // A failed lookup leaves the address INADDR_NONE.
    void SetHost(LPCWSTR host);
    void SetPort(int port) { m_nPort = port; }
    LPCWSTR GetHost() const { return m_szHost; }
    int GetPort() const { return m_nPort; }
    ULONG GetAddress() const { return m_ulAddr; }

    // Makes the connection and keeps it; INVALID_SOCKET on failure.
    virtual SOCKET Connect();
    // A TCP socket with TCP_NODELAY and no lingering, connected to the host;
    // INVALID_SOCKET at once without address or port, or on any failure.
    SOCKET CreateAndConnect();
    // Non-blocking connect, up to 10 s; 0, or -2 invalid socket, -3 no
    // address, -5 refused, failed or too slow.
    int ConnectWithTimeout(SOCKET s);
    // The same to 127.0.0.1:port.
    int ConnectLocal(SOCKET s, int port);

    // Sends everything: bytes sent, 0 for a length below 1, -1 no data, -2 no
    // connection, -4 not writable within 30 s, -5 send error.
    int SendAll(const char *data, int length);
    // Reads exactly `length` bytes: the count, 0 for a length below 1, -1 no
    // buffer, -2 no connection or the peer closed it, -4 nothing within 30 s,
    // -5 receive error before any byte (after some: the bytes so far).
    int RecvAll(char *buffer, int length);
    // Reads one line ending in CR LF (a lone LF does not end it) of at most
    // `size` bytes with its CR LF. `buffer` holds size + 1 bytes: the line is
    // NUL-terminated inside it. The length with the CR LF, or -2 closed,
    // -4 nothing within 30 s, -5 too long (or size below 1) or receive error.
    int RecvLine(char *buffer, int size);

    // Closes the connection (owner thread).
    void CloseSocket();
    bool IsConnected() const { return m_socket != INVALID_SOCKET; }

    // From any thread: ends the owner's waits now and refuses connections.
    void Interrupt();
    void ClearInterrupt();
    bool IsInterrupted() const;

protected:
    // Stores the connection (owner thread), under the lock that Interrupt takes.
    void SetSocket(SOCKET s);
    // One receive from the connection (recv); tests cut reads smaller here.
    virtual int Receive(char *buffer, int length);

    SOCKET m_socket = INVALID_SOCKET;
    WCHAR m_szHost[256] = {};
    int m_nPort = 0;
    ULONG m_ulAddr = INADDR_NONE;

private:
    enum class Wait { Ready, TimedOut, Interrupted, Failed };
    // Waits for the socket to become readable or writable, in short slices
    // so that an interrupt is seen even where shutdown wakes nothing.
    Wait WaitFor(SOCKET s, bool write, int milliseconds);
    // Fills the receive buffer once; bytes read, 0 closed, -1 error.
    int Fill();

    mutable std::mutex m_lock; // m_socket writes, m_connecting, m_bInterrupted
    SOCKET m_connecting = INVALID_SOCKET;
    bool m_bInterrupted = false;
    bool m_bStarted = false;

    // Bytes received but not yet handed out.
    char m_rx[8192];
    int m_rxPos = 0;
    int m_rxLen = 0;
};
