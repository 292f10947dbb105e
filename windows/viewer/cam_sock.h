// CQVCamSock: the viewer's connection to one camera stream (video: stream
// type 1, audio: 2). A receive thread opens the stream and reads it part by
// part into bounded frame rings; a live-delivery thread hands the frames to
// the live graph's receiver filter; a record-delivery thread feeds the
// recording graph. The socket reports to the viewer's window with posted
// messages (viewer_messages.h).
#pragma once

#include <atomic>

#include "windows/platform/processthreadsapi.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/winuser.h"
#include "windows/viewer/cam_stream_format.h"
#include "windows/viewer/frame_queue.h"
#include "windows/viewer/frame_receiver.h"
#include "windows/viewer/media_sock_ctrl.h"

class CQVCamSock : public CMediaSockCtrl {
public:
    static constexpr int STREAM_VIDEO = 1;
    static constexpr int STREAM_AUDIO = 2;
    // The password field holds the Base64 form of any password the login
    // page takes (64 characters, up to 192 bytes of 8-bit text: 256 characters).
    static constexpr int USER_CHARS = 64;
    static constexpr int PASSWORD_CHARS = 256;

    CQVCamSock();
    ~CQVCamSock() override;

    // Endpoint and settings (the viewer's thread, before StartThreads).
    void SetUserName(LPCWSTR user);
    void SetPassword(LPCWSTR password);
    void SetStreamType(int type) { m_nStreamType = type; }
    int GetStreamType() const { return m_nStreamType; }
    void SetNotifyWindow(HWND hwnd) { m_hNotifyWnd = hwnd; }
    void SetCloudFlag(int flag) { m_nCloudFlag = flag; }
    void SetCloudSession(LPCWSTR session, LPCWSTR rendezvousHost);
    void SetCloudInfo(LPCWSTR mac, LPCWSTR address, LPCWSTR dns, int wait);
    void SetRestartFlag(int flag) { m_nRestart = flag; }
    int GetRestartFlag() const { return m_nRestart; }
    // Back to a direct connection for the next attempt (a fresh start).
    void ResetRelayAlternation() { m_nUseRelay = 0, m_nRelayPhase = 0; }
    int GetUseRelay() const { return m_nUseRelay; }

    // Filter links, set by the viewer before it sets the live event.
    void SetLiveReceiver(IFrameReceiver *receiver) { m_pLiveReceiver = receiver; }
    void SetRecordReceiver(IFrameReceiver *receiver) { m_pRecordReceiver = receiver; }
    void SetTimeOverlay(ITimeTextOverlay *overlay) { m_pTimeOverlay = overlay; }
    void SetRecordTimeOverlay(ITimeTextOverlay *overlay) { m_pRecordTimeOverlay = overlay; }
    void SetRecordFilePath(LPCWSTR path);
    // The viewer's gate: frames reach the live receiver while it is set.
    void SetLiveEvent() { SetEvent(m_hLiveEvent); }

    // Read by the viewer.
    UINT GetWidth() const { return m_nWidth; }
    UINT GetHeight() const { return m_nHeight; }
    WORD GetChannels() const { return m_wChannels; }
    DWORD GetSamplesPerSec() const { return m_dwSamplesPerSec; }
    WORD GetBitsPerSample() const { return m_wBitsPerSample; }
    CamStreamState GetStreamState() const { return static_cast<CamStreamState>(m_nStreamState.load()); }
    // True while the receive thread runs.
    bool IsReceiving() const;

    // Connection: relay when the cloud and use-relay flags are both set,
    // else direct. Sets the stream state to 1 on failure, 0 on success.
    SOCKET Connect() override;
    // Through the relay connection (relay_connection.h): a session when none
    // is held, the forwarder's port, and a connection to it on 127.0.0.1.
    SOCKET ConnectRelay();
    // Device control for the viewer (reply: 256 bytes): prepares the relay's
    // device text and session; sends nothing and answers 0.
    int SendDeviceControl(LPCWSTR command, char *reply);

    // Threads.
    int StartThreads();
    void StopDelivery();
    void StopReceive();
    void StartRecordDelivery();
    void StopRecordDelivery();

    // Stream operations (receive thread).
    int OpenVideoStream();
    int OpenAudioStream();
    int SkipHeaderLines();
    int ReadVideoPart(BYTE *frame, char *date, char *timestamp);
    void ParseJpegSize(const BYTE *frame, int length);
    static void ParseDigestChallenge(char *line, DigestChallenge *fields);
    int ReadWaveHeader();
    int ReadAudioChunk(BYTE *buffer);

    const char *GetBoundary() const { return m_szBoundary; }

    // Frame rings, for the viewer's tests and the recording.
    CFrameQueue *VideoLiveQueue() { return m_pVideoLive; }
    CFrameQueue *AudioLiveQueue() { return m_pAudioLive; }
    CFrameQueue *VideoRecordQueue() { return m_pVideoRecord; }
    CFrameQueue *AudioRecordQueue() { return m_pAudioRecord; }

private:
    static DWORD ReceiveThreadProc(LPVOID param);
    static DWORD LiveDeliveryThreadProc(LPVOID param);
    static DWORD RecordDeliveryThreadProc(LPVOID param);
    void ReceiveLoop();
    void LiveDeliveryLoop();
    void VideoRecordLoop();
    void AudioRecordLoop();
    int OpenStream(const char *uri);
    void ResetStreamFields();
    void StopRecordThread();
    int OpenRelaySession();
    int BuildRelayDeviceText(char *out, int size) const;
    static bool IsSet(HANDLE event) { return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

    WCHAR m_szUser[USER_CHARS + 1] = {};
    WCHAR m_szPassword[PASSWORD_CHARS + 1] = {};
    int m_nCloudFlag = 0;
    WCHAR m_szCloudSession[256] = {};
    WCHAR m_szCloudHost[256] = {};
    WCHAR m_szCloudMac[18] = {};
    WCHAR m_szCloudAddress[16] = {};
    WCHAR m_szCloudDns[256] = {};
    int m_nCloudWait = 0;
    int m_nRelaySession = -1;
    char m_szBoundary[CAMSTREAM_BOUNDARY_SIZE] = {};

    CFrameQueue *m_pVideoLive = nullptr;
    CFrameQueue *m_pAudioLive = nullptr;
    CFrameQueue *m_pVideoRecord = nullptr;
    CFrameQueue *m_pAudioRecord = nullptr;

    HANDLE m_hLiveThread = nullptr;
    HANDLE m_hRecordThread = nullptr;
    HANDLE m_hReceiveThread = nullptr;

    HANDLE m_hLiveEvent = nullptr;
    HANDLE m_hRecordEvent = nullptr;
    HANDLE m_hRecordRunningEvent = nullptr;
    HANDLE m_hStopLiveEvent = nullptr;
    HANDLE m_hStopRecordEvent = nullptr;
    HANDLE m_hStopReceiveEvent = nullptr;

    HWND m_hNotifyWnd = nullptr;
    CRITICAL_SECTION m_queueLock;

    std::atomic<UINT> m_nWidth{0};
    std::atomic<UINT> m_nHeight{0};
    std::atomic<WORD> m_wChannels{0};
    std::atomic<DWORD> m_dwSamplesPerSec{0};
    std::atomic<WORD> m_wBitsPerSample{0};
    int m_nRestart = 1;
    int m_nUseRelay = 0;
    int m_nRelayPhase = 0;
    int m_nStreamType = 0;

    std::atomic<IFrameReceiver *> m_pLiveReceiver{nullptr};
    std::atomic<IFrameReceiver *> m_pRecordReceiver{nullptr};
    std::atomic<ITimeTextOverlay *> m_pTimeOverlay{nullptr};
    std::atomic<ITimeTextOverlay *> m_pRecordTimeOverlay{nullptr};
    WCHAR m_szRecordFile[260] = {};
    std::int64_t m_llRecordBase = 0;
    std::uint64_t m_ullLastFreeSpace = 0;

    std::atomic<int> m_nStreamState{CAM_STREAM_OK};
};
