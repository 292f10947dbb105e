// Drives the camera socket's stream reading over bytes given in advance, cut
// into reads of varying sizes: the fuzz target and the hostile-input tests
// share it.
//
// Input: byte 0 selects the mode (bit 0: audio) and seeds the read sizes;
// bytes 1-2 (little-endian) are the length of the first connection's bytes;
// then the first connection's bytes (the answer to the first request), then
// the second connection's (the answer to the authorised request).
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "windows/viewer/cam_sock.h"

namespace corvex::streamfuzz {

// A connection that holds `bytes` and then ends; *peer is the other end.
inline SOCKET Prefilled(const std::uint8_t *bytes, std::size_t size, int *peer)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return INVALID_SOCKET;
    int big = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    std::size_t at = 0;
    while (at < size) {
        const ssize_t n = ::send(fds[1], bytes + at, size - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    *peer = fds[1];
    return static_cast<SOCKET>(fds[0]);
}

// A camera socket whose connections are socket pairs filled in advance, and
// whose receives return pieces of the sizes the seed picks.
class ReplaySock : public CQVCamSock {
public:
    std::vector<SOCKET> pending;
    std::uint32_t seed = 1;

    explicit ReplaySock(std::uint32_t readSeed = 1, int streamType = STREAM_VIDEO) : seed(readSeed)
    {
        SetHost(L"127.0.0.1");
        SetPort(8080);
        SetUserName(L"kelpo");
        SetPassword(L"a2VscG8=");
        SetStreamType(streamType);
    }
    SOCKET Connect() override
    {
        CloseSocket();
        SOCKET s = INVALID_SOCKET;
        if (!pending.empty()) {
            s = pending.front();
            pending.erase(pending.begin());
        }
        SetSocket(s);
        return s;
    }
    ~ReplaySock() override
    {
        for (SOCKET s : pending)
            if (s != INVALID_SOCKET)
                closesocket(s);
        for (int fd : peers)
            ::close(fd);
    }
    // Queues a connection that holds `bytes` and then ends; the camera's end
    // stays open (it takes the requests) until the socket goes.
    void AddConnection(const std::uint8_t *bytes, std::size_t size)
    {
        int peer = -1;
        pending.push_back(Prefilled(bytes, size, &peer));
        if (peer >= 0)
            peers.push_back(peer);
    }
    void AddConnection(const std::string &bytes)
    {
        AddConnection(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    }
    std::vector<int> peers;

protected:
    int Receive(char *buffer, int length) override
    {
        seed = seed * 1103515245u + 12345u;
        // Mostly small pieces, sometimes a large one.
        const int piece = (seed >> 16) % 4 == 0 ? 1 + static_cast<int>((seed >> 8) % 4096)
                                                 : 1 + static_cast<int>((seed >> 8) % 17);
        return CQVCamSock::Receive(buffer, std::min(length, piece));
    }
};

// How far one input went: the result of the opening steps (open, header
// lines and, for audio, the WAVE header), the length of each part or chunk
// read, the result that ended the reading, and the picture size probed.
struct StreamRun {
    int open = CAMSOCK_E_CLOSED;
    std::vector<int> reads;
    int end = 0;
    UINT width = 0, height = 0;
};

// Runs one input; never blocks: every connection ends after its bytes.
inline StreamRun RunStreamInput(const std::uint8_t *data, std::size_t size)
{
    StreamRun run;
    if (size < 3 || size > 200000)
        return run;
    const bool audio = data[0] & 1;
    const std::uint32_t seed = data[0];
    std::size_t first = static_cast<std::size_t>(data[1] | data[2] << 8);
    data += 3;
    size -= 3;
    first = std::min(first, size);

    ReplaySock sock(seed, audio ? CQVCamSock::STREAM_AUDIO : CQVCamSock::STREAM_VIDEO);
    sock.AddConnection(data, first);
    sock.AddConnection(data + first, size - first);

    int r = audio ? sock.OpenAudioStream() : sock.OpenVideoStream();
    if (r >= 0)
        r = sock.SkipHeaderLines();
    if (r >= 0 && audio)
        r = sock.ReadWaveHeader();
    run.open = r;
    std::unique_ptr<BYTE[]> frame(new BYTE[CAMSTREAM_FRAME_SIZE]);
    for (int part = 0; r >= 0 && part < 64; ++part) {
        char date[CAMSTREAM_TEXT_SIZE] = "", timestamp[CAMSTREAM_TEXT_SIZE] = "";
        r = audio ? sock.ReadAudioChunk(frame.get()) : sock.ReadVideoPart(frame.get(), date, timestamp);
        if (r < 0) {
            run.end = r;
            break;
        }
        run.reads.push_back(r);
        if (!audio) {
            if (std::strlen(date) >= CAMSTREAM_TEXT_SIZE || std::strlen(timestamp) >= CAMSTREAM_TEXT_SIZE)
                __builtin_trap();
            sock.ParseJpegSize(frame.get(), r);
            sock.SkipHeaderLines();
        }
    }
    run.width = sock.GetWidth();
    run.height = sock.GetHeight();
    if (run.width > CAMSTREAM_MAX_SIDE || run.height > CAMSTREAM_MAX_SIDE)
        __builtin_trap();
    return run;
}

// The pure parsers over the raw bytes.
inline void RunParsers(const std::uint8_t *data, std::size_t size)
{
    std::vector<char> line(data, data + size);
    line.push_back('\0');
    DigestChallenge fields;
    ParseDigestChallengeLine(line.data(), &fields);
    char auth[CAMSTREAM_AUTH_SIZE];
    char response[33];
    if (fields.realm && fields.nonce) {
        ComputeDigestResponse(fields, "kelpo", "a2VscG8=", CAMSTREAM_VIDEO_URI, "a1b2c3d4e5f6g7h8", response);
        FormatDigestAuthorization(auth, sizeof auth, "kelpo", fields, CAMSTREAM_VIDEO_URI, response,
                                  "a1b2c3d4e5f6g7h8");
    }
    std::vector<char> copy(data, data + size);
    copy.push_back('\0');
    char boundary[CAMSTREAM_BOUNDARY_SIZE];
    ExtractBoundary(copy.data(), boundary, sizeof boundary);
    char date[CAMSTREAM_TEXT_SIZE], timestamp[CAMSTREAM_TEXT_SIZE];
    PartHeaders headers;
    headers.date = date;
    headers.timestamp = timestamp;
    ParsePartHeaderLine(reinterpret_cast<const char *>(data), static_cast<int>(size), &headers);
    std::uint32_t w = 0, h = 0;
    if (ProbeJpegSize(data, static_cast<int>(size), &w, &h) && (w > CAMSTREAM_MAX_SIDE || h > CAMSTREAM_MAX_SIDE))
        __builtin_trap();
    if (size >= 20 && CheckWaveHead(data) >= 0) {
        WaveFormat format;
        ParseWaveFmt(data + 20, static_cast<int>(size - 20), &format);
    }
}

} // namespace corvex::streamfuzz
