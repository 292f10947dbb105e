/*
 * Opens one camera stream over HTTP, either directly or through a relay session, and answers a
 * Digest challenge when the camera sends one. It then reads either multipart JPEG parts or a WAV
 * header followed by fixed-size audio chunks. A receive thread pushes each frame into a live
 * queue, and also into a record queue while the record event is set. A live delivery thread and an
 * optional record thread pop from those queues under one shared critical section and hand the
 * frames to IFrameReceiver objects. Manual-reset events drive every thread: each Stop method sets
 * the stop event, waits for the thread to end, resets the event and closes the handle. StopReceive
 * also chooses between a direct and a relay connection for the next attempt.
 */
#include "windows/viewer/cam_sock.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "windows/platform/fileapi.h"
#include "windows/platform/stringapiset.h"
#include "windows/viewer/relay_connection.h"
#include "windows/viewer/viewer_messages.h"

namespace {

// Copies a wide text into a fixed field; a text that does not fit is not
// stored and leaves the field empty.
template <std::size_t N>
void CopyWide(WCHAR (&field)[N], LPCWSTR text)
{
    // The field is cleared first, so a null or too-long text leaves it empty instead of keeping an
    // older value. The < N test keeps room for the terminator.
    field[0] = L'\0';
    if (text && std::wcslen(text) < N)
        std::wcscpy(field, text);
}

// The 8-bit form of a wide field, as the camera receives it.
std::string Ansi(LPCWSTR text) { return WideToAnsi(text ? text : L""); }

std::wstring TimeText(const char *date)
{
    // The first 19 characters: "YYYY-MM-DD hh:mm:ss".
    return AnsiToWide(std::string(date, strnlen(date, 19)));
}

// X-Timestamp "seconds.microseconds" in microseconds; 0 without a full stop.
std::int64_t TimestampMicros(const char *text)
{
    // Digits before the dot are the seconds, and digits after it are read as a whole count of
    // microseconds, so "12.000345" gives 12 * 1000000 + 345 = 12000345. Scanning stops at the
    // first non-digit. Once a value passes INT64_MAX/100, further digits are ignored. The caps on
    // seconds and micros keep the final sum within INT64_MAX.
    const char *dot = std::strchr(text, '.');
    if (!dot)
        return 0;
    std::int64_t seconds = 0, micros = 0;
    for (const char *p = text; p < dot && *p >= '0' && *p <= '9'; ++p)
        seconds = seconds > INT64_MAX / 100 ? seconds : seconds * 10 + (*p - '0');
    for (const char *p = dot + 1; *p >= '0' && *p <= '9'; ++p)
        micros = micros > INT64_MAX / 100 ? micros : micros * 10 + (*p - '0');
    if (seconds > INT64_MAX / 2000000)
        seconds = INT64_MAX / 2000000;
    return seconds * 1000000 + std::min<std::int64_t>(micros, INT64_MAX / 2);
}

// Copies at most the size of the receiver's buffer, so a longer frame is cut, and reports the
// number of bytes copied. Returns false when the receiver offers no buffer.
bool Deliver(IFrameReceiver *receiver, const BYTE *frame, int length)
{
    BYTE *buffer = nullptr;
    const int size = receiver->AcquireFrameBuffer(&buffer);
    if (size <= 0 || !buffer)
        return false;
    const int n = std::min(length, size);
    std::memcpy(buffer, frame, static_cast<std::size_t>(n));
    receiver->DeliverFrame(n);
    return true;
}

} // namespace

CQVCamSock::CQVCamSock()
{
    // Live queues hold 10 video or 5 audio frames, and record queues hold 1000 of each. The events
    // are unnamed, manual-reset and start unset. A failed creation leaves a null handle, which the
    // destructor and ResetStreamFields skip.
    m_pVideoLive = new CFrameQueue(10);
    m_pAudioLive = new CFrameQueue(5);
    m_pVideoRecord = new CFrameQueue(1000);
    m_pAudioRecord = new CFrameQueue(1000);
    m_hLiveEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hRecordEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hRecordRunningEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hStopLiveEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hStopRecordEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hStopReceiveEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    InitializeCriticalSection(&m_queueLock);
}

CQVCamSock::~CQVCamSock()
{
    // Cleared first so that StopReceive posts no restart message during teardown. The threads are
    // stopped before the queues are deleted because their loops use them.
    m_nRestart = 0;
    StopDelivery();
    StopReceive();
    delete m_pVideoLive;
    delete m_pAudioLive;
    delete m_pVideoRecord;
    delete m_pAudioRecord;
    for (HANDLE h : {m_hLiveEvent, m_hRecordEvent, m_hRecordRunningEvent, m_hStopLiveEvent, m_hStopRecordEvent,
                     m_hStopReceiveEvent})
        if (h)
            CloseHandle(h);
    DeleteCriticalSection(&m_queueLock);
    if (m_nRelaySession >= 0)
        RelayFreeSession(m_nRelaySession);
}

void CQVCamSock::SetUserName(LPCWSTR user) { CopyWide(m_szUser, user); }
void CQVCamSock::SetPassword(LPCWSTR password) { CopyWide(m_szPassword, password); }
void CQVCamSock::SetRecordFilePath(LPCWSTR path) { CopyWide(m_szRecordFile, path); }

// A null argument keeps the stored value, whereas SetUserName and the other setters above clear
// the field on null.
void CQVCamSock::SetCloudSession(LPCWSTR session, LPCWSTR rendezvousHost)
{
    if (session)
        CopyWide(m_szCloudSession, session);
    if (rendezvousHost)
        CopyWide(m_szCloudHost, rendezvousHost);
}

void CQVCamSock::SetCloudInfo(LPCWSTR mac, LPCWSTR address, LPCWSTR dns, int wait)
{
    if (mac)
        CopyWide(m_szCloudMac, mac);
    if (address)
        CopyWide(m_szCloudAddress, address);
    if (dns)
        CopyWide(m_szCloudDns, dns);
    // A wait of zero or less keeps the previous value.
    if (wait > 0)
        m_nCloudWait = wait;
}

// True only while the handle exists and the thread has not ended; the zero-timeout wait does not
// block.
bool CQVCamSock::IsReceiving() const
{
    return m_hReceiveThread && WaitForSingleObject(m_hReceiveThread, 0) == WAIT_TIMEOUT;
}

SOCKET CQVCamSock::Connect()
{
    CloseSocket();
    // A relay is used only when both the cloud flag and m_nUseRelay are set.
    SOCKET s = (m_nCloudFlag && m_nUseRelay) ? ConnectRelay() : CreateAndConnect();
    SetSocket(s);
    m_nStreamState = s == INVALID_SOCKET ? CAM_STREAM_CONNECT_ERROR : CAM_STREAM_OK;
    return s;
}

// ---------------------------------------------------------------------------
// Stream operations

void CQVCamSock::ParseDigestChallenge(char *line, DigestChallenge *fields) { ParseDigestChallengeLine(line, fields); }

int CQVCamSock::OpenVideoStream() { return OpenStream(CAMSTREAM_VIDEO_URI); }
int CQVCamSock::OpenAudioStream() { return OpenStream(CAMSTREAM_AUDIO_URI); }

// Sends a plain request and reads the status line. On 200 it goes straight to the Content-Type
// search. Otherwise it reads header lines up to WWW-Authenticate and builds a Digest answer with a
// fresh client nonce. It then sends the answer on a new connection, where 503 gives unavailable
// and any other non-200 status gives an authorisation error. Returns the byte count of the last
// request sent, or a negative error.
int CQVCamSock::OpenStream(const char *uri)
{
    const std::string host = Ansi(m_szHost);
    CloseSocket();
    if (Connect() == INVALID_SOCKET)
        return CAMSOCK_E_CLOSED;

    char request[CAMSTREAM_REQUEST_SIZE];
    int length = FormatStreamRequest(request, sizeof request, uri, host.c_str(), m_nPort, nullptr);
    if (length < 0)
        return CAMSOCK_E_SOCKET;
    int sent = SendAll(request, length);
    if (sent < 0)
        return sent;

    char line[CAMSTREAM_OPEN_LINE + 1];
    int n = RecvLine(line, CAMSTREAM_OPEN_LINE);
    if (n < 0)
        return n;
    bool authorised = false;
    // RecvLine fails on error, so this search ends either at the header or at a failed read.
    if (!StatusLineIs(line, n, "200")) {
        // A challenge: find it among the header lines.
        do {
            n = RecvLine(line, CAMSTREAM_OPEN_LINE);
            if (n < 0)
                return n;
        } while (!LineStartsWithNoCase(line, n, "WWW-Authenticate"));
        DigestChallenge challenge;
        ParseDigestChallenge(line, &challenge);

        const std::string user = Ansi(m_szUser), password = Ansi(m_szPassword);
        char cnonce[CAMSTREAM_CNONCE_LEN + 1];
        MakeClientNonce(cnonce);
        char response[33] = "";
        char authorization[CAMSTREAM_AUTH_SIZE];
        int authLength = -1;
        if (challenge.realm && challenge.nonce) {
            ComputeDigestResponse(challenge, user.c_str(), password.c_str(), uri, cnonce, response);
            authLength = FormatDigestAuthorization(authorization, sizeof authorization, user.c_str(), challenge, uri,
                                                   response, cnonce);
        }
        if (authLength >= 0)
            length = FormatStreamRequest(request, sizeof request, uri, host.c_str(), m_nPort, authorization);
        if (authLength < 0 || length < 0) {
            // Not a Digest challenge we can answer, or an answer that does not fit.
            CloseSocket();
            m_nStreamState = CAM_STREAM_AUTH_ERROR;
            return CAMSTREAM_E_AUTH;
        }

        // The authorised request goes out on a new connection, not on the one that carried the
        // challenge.
        CloseSocket();
        if (Connect() == INVALID_SOCKET)
            return CAMSOCK_E_CLOSED;
        sent = SendAll(request, length);
        if (sent < 0)
            return sent;
        n = RecvLine(line, CAMSTREAM_OPEN_LINE);
        if (n < 0)
            return n;
        if (StatusLineIs(line, n, "503")) {
            m_nStreamState = CAM_STREAM_UNAVAILABLE;
            return CAMSTREAM_E_UNAVAILABLE;
        }
        if (!StatusLineIs(line, n, "200")) {
            m_nStreamState = CAM_STREAM_AUTH_ERROR;
            return CAMSTREAM_E_AUTH;
        }
        authorised = true;
    }

    // Consumes lines up to and including Content-Type; the header lines left after it are skipped
    // later by SkipHeaderLines.
    do {
        n = RecvLine(line, CAMSTREAM_OPEN_LINE);
        if (n < 0)
            return n;
    } while (!LineStartsWithNoCase(line, n, "Content-Type"));
    ExtractBoundary(line, m_szBoundary, sizeof m_szBoundary);
    // Connect already set CAM_STREAM_OK on success; this sets it again after the authorisation
    // round.
    if (authorised)
        m_nStreamState = CAM_STREAM_OK;
    return sent;
}

// A line that RecvLine reports as 2 bytes long is taken as the blank line ending a header block.
int CQVCamSock::SkipHeaderLines()
{
    char line[CAMSTREAM_OPEN_LINE + 1];
    for (;;) {
        const int n = RecvLine(line, CAMSTREAM_OPEN_LINE);
        if (n < 0)
            return n;
        if (n == 2)
            return 2;
    }
}

// The first line must carry the stored boundary. Header lines then fill the caller's date and
// timestamp buffers and the content length, up to the 2-byte line. A missing or zero length
// returns 0, a frame with no bytes. A length above CAMSTREAM_FRAME_SIZE is rejected before any
// body is read, so the frame buffer is never overrun.
int CQVCamSock::ReadVideoPart(BYTE *frame, char *date, char *timestamp)
{
    if (!frame)
        return CAMSTREAM_E_TOO_LARGE;
    char line[CAMSTREAM_PART_LINE + 1];
    int n = RecvLine(line, CAMSTREAM_PART_LINE);
    if (n < 0 || !PartLineHasBoundary(line, n, m_szBoundary))
        return CAMSTREAM_E_FORMAT;
    PartHeaders headers;
    headers.date = date;
    headers.timestamp = timestamp;
    for (;;) {
        n = RecvLine(line, CAMSTREAM_PART_LINE);
        if (n < 0)
            return CAMSTREAM_E_FORMAT;
        if (n == 2)
            break;
        ParsePartHeaderLine(line, n, &headers);
    }
    if (headers.contentLength <= 0)
        return 0;
    if (headers.contentLength > CAMSTREAM_FRAME_SIZE)
        return CAMSTREAM_E_TOO_LARGE;
    const int length = static_cast<int>(headers.contentLength);
    int got = 0;
    while (got < length) {
        const int r = RecvAll(reinterpret_cast<char *>(frame) + got, std::min(length - got, CAMSTREAM_BODY_READ));
        if (r < 0)
            return r;
        // A zero-byte read in the middle of a body means the stream ended early.
        if (r == 0)
            return CAMSTREAM_E_FORMAT;
        got += r;
    }
    return got;
}

void CQVCamSock::ParseJpegSize(const BYTE *frame, int length)
{
    // Only the first frame whose size can be read sets the dimensions, and the format message is
    // posted once per stream, until ResetStreamFields clears them.
    if (m_nWidth != 0 && m_nHeight != 0)
        return;
    std::uint32_t width = 0, height = 0;
    if (!ProbeJpegSize(frame, length, &width, &height))
        return;
    m_nWidth = width;
    m_nHeight = height;
    if (m_hNotifyWnd)
        PostMessageW(m_hNotifyWnd, WM_VIEWER_VIDEO_FORMAT, 0, 0);
}

// Reads 4 + 4 + 8 + 4 = 20 bytes, which CheckWaveHead turns into the size of the fmt body. That
// body is read at offset 20 and parsed, and then 8 further bytes are read. Returns the total
// consumed, e.g. 44 for a 16-byte fmt body.
int CQVCamSock::ReadWaveHeader()
{
    BYTE header[CAMSTREAM_WAVE_BUFFER];
    char *p = reinterpret_cast<char *>(header);
    auto read = [&](int offset, int count) { return RecvAll(p + offset, count) == count; };
    if (!read(0, 4) || !read(4, 4) || !read(8, 8) || !read(16, 4))
        return CAMSTREAM_E_FORMAT;
    const int fmtSize = CheckWaveHead(header);
    if (fmtSize < 0 || !read(20, fmtSize))
        return CAMSTREAM_E_FORMAT;
    WaveFormat format;
    if (!ParseWaveFmt(header + 20, fmtSize, &format))
        return CAMSTREAM_E_FORMAT;
    // The format is kept only when all three fields are zero, that is, from the first header since
    // the last reset. The message is posted on every call.
    if (m_wChannels == 0 && m_dwSamplesPerSec == 0 && m_wBitsPerSample == 0) {
        m_wChannels = format.channels;
        m_dwSamplesPerSec = format.samplesPerSec;
        m_wBitsPerSample = format.bitsPerSample;
    }
    if (m_hNotifyWnd)
        PostMessageW(m_hNotifyWnd, WM_VIEWER_AUDIO_FORMAT, 0, 0);
    if (!read(20 + fmtSize, 8))
        return CAMSTREAM_E_FORMAT;
    return 28 + fmtSize;
}

int CQVCamSock::ReadAudioChunk(BYTE *buffer)
{
    if (!buffer)
        return CAMSTREAM_E_TOO_LARGE;
    char chunk[CAMSTREAM_AUDIO_CHUNK];
    // The whole fixed-size chunk is requested, but only the n bytes RecvAll reports are copied and
    // returned.
    const int n = RecvAll(chunk, sizeof chunk);
    if (n < 0)
        return n;
    std::memcpy(buffer, chunk, static_cast<std::size_t>(n));
    return n;
}

// ---------------------------------------------------------------------------
// Threads

int CQVCamSock::StartThreads()
{
    if (!m_hLiveThread)
        m_hLiveThread = CreateThread(nullptr, 0, LiveDeliveryThreadProc, this, 0, nullptr);
    if (!m_hReceiveThread)
        m_hReceiveThread = CreateThread(nullptr, 0, ReceiveThreadProc, this, 0, nullptr);
    return m_hLiveThread && m_hReceiveThread ? 1 : 0;
}

DWORD CQVCamSock::ReceiveThreadProc(LPVOID param)
{
    if (!param)
        return 0;
    static_cast<CQVCamSock *>(param)->ReceiveLoop();
    return 1;
}

DWORD CQVCamSock::LiveDeliveryThreadProc(LPVOID param)
{
    if (!param)
        return 0;
    static_cast<CQVCamSock *>(param)->LiveDeliveryLoop();
    return 1;
}

DWORD CQVCamSock::RecordDeliveryThreadProc(LPVOID param)
{
    if (!param)
        return 0;
    auto *self = static_cast<CQVCamSock *>(param);
    // The record thread picks its loop once, from the stream type at start.
    if (self->m_nStreamType == STREAM_VIDEO)
        self->VideoRecordLoop();
    else
        self->AudioRecordLoop();
    return 1;
}

// Opens the stream, skips its headers and, for audio, reads the WAV header. It then loops: read
// one frame, push it to the live queue and, while the record event is set, to the record queue,
// all under the queue lock. Between frames it waits up to 10 ms on the stop event, which both
// paces the loop and ends it. Any read error also ends the loop.
void CQVCamSock::ReceiveLoop()
{
    const bool video = m_nStreamType == STREAM_VIDEO;
    if (!IsSet(m_hStopReceiveEvent)) {
        int r = video ? OpenVideoStream() : OpenAudioStream();
        if (r >= 0)
            r = SkipHeaderLines();
        if (r >= 0 && !video)
            r = ReadWaveHeader();
        if (r >= 0 && !IsSet(m_hStopReceiveEvent)) {
            std::unique_ptr<BYTE[]> frame(new BYTE[CAMSTREAM_FRAME_SIZE]);
            char date[CAMSTREAM_TEXT_SIZE], timestamp[CAMSTREAM_TEXT_SIZE];
            CFrameQueue *live = video ? m_pVideoLive : m_pAudioLive;
            CFrameQueue *record = video ? m_pVideoRecord : m_pAudioRecord;
            do {
                // The length tells how much of the frame buffer is valid: only the texts are cleared.
                date[0] = timestamp[0] = '\0';
                const int n = video ? ReadVideoPart(frame.get(), date, timestamp) : ReadAudioChunk(frame.get());
                if (n < 0)
                    break;
                if (video)
                    ParseJpegSize(frame.get(), n);
                // The loop also ends when there is no live queue or, for audio, no audio record
                // queue.
                if (!live || (!video && !m_pAudioRecord))
                    break;
                // Audio chunks carry no date or timestamp text.
                const int dateLength = video ? static_cast<int>(std::strlen(date)) : 0;
                const int timestampLength = video ? static_cast<int>(std::strlen(timestamp)) : 0;
                EnterCriticalSection(&m_queueLock);
                live->Push(frame.get(), n, date, dateLength, timestamp, timestampLength);
                if (record && IsSet(m_hRecordEvent))
                    record->Push(frame.get(), n, date, dateLength, timestamp, timestampLength);
                LeaveCriticalSection(&m_queueLock);
                // Consumes the lines that follow a video part, up to the next 2-byte line.
                if (video)
                    SkipHeaderLines();
            } while (WaitForSingleObject(m_hStopReceiveEvent, 10) == WAIT_TIMEOUT);
        }
    }
    // Result 2 tells the window that the receive loop ended while a video recording was running.
    if (video && IsSet(m_hRecordRunningEvent) && m_pRecordReceiver && m_hNotifyWnd)
        PostMessageW(m_hNotifyWnd, WM_VIEWER_RECORD_RESULT, 2, 0);
    CloseSocket();
}

// Polls every 10 ms. Each pop copies the frame into this thread's own buffer under the lock, and
// the delivery happens outside it. Frames popped while the live event is unset are dropped, so the
// queue keeps draining.
void CQVCamSock::LiveDeliveryLoop()
{
    std::unique_ptr<BYTE[]> frame(new BYTE[CAMSTREAM_FRAME_SIZE]);
    char date[CAMSTREAM_TEXT_SIZE], timestamp[CAMSTREAM_TEXT_SIZE];
    const bool video = m_nStreamType == STREAM_VIDEO;
    while (!IsSet(m_hStopLiveEvent)) {
        CFrameQueue *queue = video ? m_pVideoLive : m_pAudioLive;
        if (!queue)
            break;
        date[0] = timestamp[0] = '\0';
        EnterCriticalSection(&m_queueLock);
        const int n = queue->Pop(frame.get(), date, sizeof date, timestamp, sizeof timestamp);
        LeaveCriticalSection(&m_queueLock);
        if (n >= 0) {
            if (video) {
                if (ITimeTextOverlay *overlay = m_pTimeOverlay)
                    overlay->SetText(TimeText(date).c_str());
            }
            IFrameReceiver *receiver = m_pLiveReceiver;
            if (receiver && IsSet(m_hLiveEvent))
                Deliver(receiver, frame.get(), n);
        }
        WaitForSingleObject(m_hStopLiveEvent, 10);
    }
}

// Timestamps are compared against m_llRecordBase, the expected time of the next 50,000-microsecond
// slot. While the gap d exceeds 75,000, the previous frame is delivered again and d drops by
// 50,000. For example, with a base of 1,000,000 and t of 1,180,000, d goes 180,000 → 130,000 →
// 80,000 → 30,000: three repeats, then the current frame. The new base is 1,150,000 + 50,000 =
// 1,200,000.
void CQVCamSock::VideoRecordLoop()
{
    // At most 2 s of repeated frames for one gap, whatever the timestamps say.
    constexpr int kMaxRepeats = 40;
    std::unique_ptr<BYTE[]> current(new BYTE[CAMSTREAM_FRAME_SIZE]), previous(new BYTE[CAMSTREAM_FRAME_SIZE]);
    int previousLength = -1;
    char date[CAMSTREAM_TEXT_SIZE], timestamp[CAMSTREAM_TEXT_SIZE];
    bool ending = false;
    for (;;) {
        if (IsSet(m_hStopRecordEvent))
            ending = true;
        date[0] = timestamp[0] = '\0';
        EnterCriticalSection(&m_queueLock);
        const int n = m_pVideoRecord ? m_pVideoRecord->Pop(current.get(), date, sizeof date, timestamp, sizeof timestamp)
                                     : -1;
        LeaveCriticalSection(&m_queueLock);
        // On an empty queue the loop returns only after a stop has been seen; otherwise it polls
        // again in 10 ms. Frames already queued when the stop arrives are still handled first.
        if (n < 0) {
            if (ending) {
                m_llRecordBase = 0;
                return;
            }
            Sleep(10);
            continue;
        }
        const bool running = IsSet(m_hRecordRunningEvent);
        if (ITimeTextOverlay *overlay = m_pRecordTimeOverlay; overlay && running)
            overlay->SetText(TimeText(date).c_str());
        const std::int64_t t = TimestampMicros(timestamp);
        IFrameReceiver *receiver = m_pRecordReceiver;
        if (running && receiver) {
            if (m_llRecordBase == 0)
                m_llRecordBase = t;
            std::int64_t d = t - m_llRecordBase;
            for (int repeats = 0; d > 75000 && repeats < kMaxRepeats; ++repeats) {
                if (previousLength >= 0)
                    Deliver(receiver, previous.get(), previousLength);
                d -= 50000;
            }
            Deliver(receiver, current.get(), n);
            ULARGE_INTEGER space{};
            // When free space has not changed since the previous frame and is below five times
            // this frame's size, result 3 is posted and the loop ends once the queue is empty.
            // Otherwise the new value is remembered.
            GetDiskFreeSpaceExW(m_szRecordFile, &space, nullptr, nullptr);
            if (space.QuadPart == m_ullLastFreeSpace && space.QuadPart < 5ull * static_cast<std::uint64_t>(n)) {
                if (m_hNotifyWnd)
                    PostMessageW(m_hNotifyWnd, WM_VIEWER_RECORD_RESULT, 3, 0);
                ending = true;
            } else {
                m_ullLastFreeSpace = space.QuadPart;
            }
            // Swapping the buffers keeps this frame as the one to repeat for the next gap, without
            // copying.
            current.swap(previous);
            previousLength = n;
            m_llRecordBase = (t / 50000) * 50000 + (d < 50000 ? 50000 : 0);
        } else {
            // While not running or without a receiver, the base is cleared, so the next delivered
            // frame starts a new time base with no repeats.
            m_llRecordBase = 0;
        }
        Sleep(10);
    }
}

// Audio has no gap filling. Chunks popped while the running event is unset are dropped, and the
// loop exits once a stop has been seen and the queue is empty.
void CQVCamSock::AudioRecordLoop()
{
    std::unique_ptr<BYTE[]> chunk(new BYTE[CAMSTREAM_FRAME_SIZE]);
    bool ending = false;
    for (;;) {
        if (IsSet(m_hStopRecordEvent))
            ending = true;
        EnterCriticalSection(&m_queueLock);
        const int n = m_pAudioRecord ? m_pAudioRecord->Pop(chunk.get(), nullptr, 0, nullptr, 0) : -1;
        LeaveCriticalSection(&m_queueLock);
        if (n >= 0) {
            IFrameReceiver *receiver = m_pRecordReceiver;
            if (receiver && IsSet(m_hRecordRunningEvent))
                Deliver(receiver, chunk.get(), n);
        } else if (ending) {
            return;
        }
        Sleep(10);
    }
}

void CQVCamSock::StopRecordThread()
{
    if (!m_hRecordEvent || !m_hStopRecordEvent || !m_hRecordThread)
        return;
    // Resetting the record event first stops the receive thread from feeding the record queue
    // before the record thread is told to end. The stop event is reset after the join so that a
    // later record thread does not exit at once.
    ResetEvent(m_hRecordEvent);
    if (WaitForSingleObject(m_hRecordThread, 0) == WAIT_TIMEOUT) {
        SetEvent(m_hStopRecordEvent);
        WaitForSingleObject(m_hRecordThread, INFINITE);
        ResetEvent(m_hStopRecordEvent);
    }
    CloseHandle(m_hRecordThread);
    m_hRecordThread = nullptr;
}

void CQVCamSock::StopDelivery()
{
    // The record thread is stopped before the live thread.
    StopRecordThread();
    if (m_hLiveThread) {
        if (WaitForSingleObject(m_hLiveThread, 0) == WAIT_TIMEOUT) {
            SetEvent(m_hStopLiveEvent);
            WaitForSingleObject(m_hLiveThread, INFINITE);
            ResetEvent(m_hStopLiveEvent);
        }
        CloseHandle(m_hLiveThread);
        m_hLiveThread = nullptr;
    }
}

void CQVCamSock::StopReceive()
{
    if (m_hStopReceiveEvent && m_hReceiveThread) {
        if (WaitForSingleObject(m_hReceiveThread, 0) == WAIT_TIMEOUT) {
            SetEvent(m_hStopReceiveEvent);
            // Wakes a connect, send or read that waits; the thread closes its own socket.
            Interrupt();
            if (m_nCloudFlag && m_nRelaySession >= 0)
                RelayCloseSession(m_nRelaySession);
            WaitForSingleObject(m_hReceiveThread, INFINITE);
            ResetEvent(m_hStopReceiveEvent);
        }
        CloseSocket();
        ClearInterrupt();
        // Direct, relay, relay, direct, ...
        if (m_nUseRelay == 0) {
            m_nUseRelay = 1;
        } else {
            m_nRelayPhase = !m_nRelayPhase;
            if (m_nRelayPhase == 0)
                m_nUseRelay = 0;
        }
        // This also clears the receivers and every event, including the recording ones.
        ResetStreamFields();
        CloseHandle(m_hReceiveThread);
        m_hReceiveThread = nullptr;
    }
    // Posted whenever m_nRestart is set, even when no receive thread was running.
    if (m_nRestart && m_hNotifyWnd)
        PostMessageW(m_hNotifyWnd, m_nStreamType == STREAM_VIDEO ? WM_VIEWER_RESTART_VIDEO : WM_VIEWER_RESTART_AUDIO,
                     0, 0);
}

// Zeroing the formats lets ParseJpegSize and ReadWaveHeader take the next stream's format, and
// clearing the receiver and overlay pointers stops delivery until they are set again.
void CQVCamSock::ResetStreamFields()
{
    m_nWidth = 0;
    m_nHeight = 0;
    m_wChannels = 0;
    m_dwSamplesPerSec = 0;
    m_wBitsPerSample = 0;
    m_pLiveReceiver = nullptr;
    m_pRecordReceiver = nullptr;
    m_pTimeOverlay = nullptr;
    m_pRecordTimeOverlay = nullptr;
    for (HANDLE h : {m_hLiveEvent, m_hRecordEvent, m_hRecordRunningEvent, m_hStopLiveEvent, m_hStopRecordEvent,
                     m_hStopReceiveEvent})
        if (h)
            ResetEvent(h);
}

void CQVCamSock::StartRecordDelivery()
{
    // The record queues are emptied under the lock before recording starts, so frames queued
    // earlier are not recorded.
    EnterCriticalSection(&m_queueLock);
    if (m_pVideoRecord)
        m_pVideoRecord->Reset();
    if (m_pAudioRecord)
        m_pAudioRecord->Reset();
    LeaveCriticalSection(&m_queueLock);
    SetEvent(m_hRecordEvent);
    // A record thread is created only while the receive thread is running; the running event is
    // set last.
    if (IsReceiving() && !m_hRecordThread) {
        m_hRecordThread = CreateThread(nullptr, 0, RecordDeliveryThreadProc, this, 0, nullptr);
        SetEvent(m_hRecordEvent);
    }
    SetEvent(m_hRecordRunningEvent);
}

void CQVCamSock::StopRecordDelivery()
{
    // The record thread is joined before m_pRecordReceiver is cleared, so the loop cannot pick up
    // the receiver after it is dropped.
    ResetEvent(m_hRecordEvent);
    StopRecordThread();
    m_pRecordReceiver = nullptr;
    ResetEvent(m_hRecordRunningEvent);
}
