// CCameraPlugin: the live camera viewer. It takes over a window that another
// part of the program owns (the completion page's preview window): lays a
// black "Video Viewer" child over it, replaces its procedure, runs a check
// timer on it, fetches the camera's stream with a CQVCamSock and shows the
// frames through the live graph (CLiveGraph) inside the "Video Viewer" window.
// While no picture can be shown it paints the stream's state as a red status
// line on black.
//
// The class is also a browser plug-in instance (nsPluginInstanceBase) with a
// scriptable object, and carries audio, recording, snapshots, overlays, zoom,
// full screen, motion-region settings and a device-control request for it;
// the wizard itself calls only CreateInstance, PlayVideo(0), StopVideo, shut
// and the destructor.
//
// Results: 1 for success, 0 for failure, unless said otherwise. Everything
// runs on the thread that owns the preview window; the sockets and the
// viewer's worker threads reach it only by posting viewer messages.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "windows/platform/npapi/npapi.h"
#include "windows/platform/npapi/npruntime.h"
#include "windows/platform/npapi/pluginbase.h"
#include "windows/platform/processthreadsapi.h"
#include "windows/platform/synchapi.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser.h"
#include "windows/viewer/cam_sock.h"
#include "windows/viewer/live_graph.h"

class CQVScriptObj;
class CRecordGraph;

class CCameraPlugin : public nsPluginInstanceBase {
public:
    // Text field sizes in characters, the terminating NUL included.
    static constexpr int ADDRESS_CHARS = 256;
    static constexpr int USER_CHARS = 65;
    // The completion page hands over the Base64 form of the camera password,
    // which the camera socket takes up to its own field's size.
    static constexpr int PASSWORD_CHARS = CQVCamSock::PASSWORD_CHARS + 1;
    static constexpr int NAME_CHARS = 256;
    static constexpr int CLOUD_MAC_CHARS = 18;
    static constexpr int CLOUD_IP_CHARS = 16;
    static constexpr int REGIONS = 25;
    static constexpr int STREAM_PORT = 8080;

    // Timers on the preview window.
    static constexpr UINT_PTR TIMER_CHECK = 1;        // every CHECK_PERIOD_MS: restart a failed stream, repaint
    static constexpr UINT_PTR TIMER_RECORD_BLINK = 2; // 1000 ms while recording
    static constexpr UINT_PTR TIMER_NEXT_SEGMENT = 3; // 600300 ms while recording
    static constexpr UINT CHECK_PERIOD_MS = 5000;
    static constexpr UINT RECORD_BLINK_MS = 1000;
    static constexpr UINT SEGMENT_MS = 600300;        // ten minutes and 300 ms

    CCameraPlugin();
    ~CCameraPlugin() override;

    // The wizard's entry points.
    // Makes the viewer (g_pCameraPlugin), takes over the preview window and
    // stores address, port 8080, the factory-default user name and password.
    // 0 when the viewer cannot be made. Overwrites g_pCameraPlugin: the caller
    // destroys any previous viewer first.
    static int CreateInstance(HINSTANCE hInstance, HWND hPreview, const wchar_t *pszAddress,
                              const wchar_t *pszPassword);
    // 0: fresh start, 1: restart. The first call makes the video socket and
    // starts it; later calls stop its threads so that it starts again.
    int PlayVideo(int nRestartMode);
    // 0 unless the video socket and the live graph exist; stops both.
    int StopVideo();

    // Plug-in instance slots.
    NPBool init(NPWindow *window) override;
    void shut() override; // the complete teardown
    NPBool isInitialized() override { return m_bInitialized; }
    NPError SetWindow(NPWindow *window) override;
    NPError NewStream(NPMIMEType type, NPStream *stream, NPBool seekable, std::uint16_t *stype) override;
    NPError DestroyStream(NPStream *stream, NPError reason) override;
    void StreamAsFile(NPStream *stream, const char *fname) override;
    std::int32_t WriteReady(NPStream *stream) override;
    std::int32_t Write(NPStream *stream, std::int32_t offset, std::int32_t len, void *buffer) override;
    void Print(NPPrint *printInfo) override;
    std::uint16_t HandleEvent(void *event) override;
    void URLNotify(const char *url, NPReason reason, void *notifyData) override;
    NPError GetValue(NPPVariable variable, void *value) override;
    NPError SetValue(NPNVariable variable, void *value) override;

    // Window, timer and stream handling.
    int CreateViewerWindow(HWND hPreview, HINSTANCE hInstance);
    static int StartVideoSocket(CCameraPlugin *pPlugin);
    static LRESULT ParentWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT ViewerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void OnCheckTimer(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD dwTime);
    void CheckStreams();
    void OnPaintStatus();
    int OnVideoFormat();
    int BuildVideoGraph();
    // The status text for a stream state; empty for a good picture.
    static const wchar_t *StatusText(CamStreamState state);

    // Audio.
    int PlayAudio(int nRestartMode);
    static int StartAudioSocket(CCameraPlugin *pPlugin);
    int StopAudio();
    int OnAudioFormat();
    int BuildAudioGraph();

    // Recording.
    int Record();
    static DWORD RecordThread(LPVOID pParam);
    int BuildRecordGraph(int nAsk);
    int StartRecording();
    int StopRecord();
    // nKind: 0 snapshot, 1 recording.
    int MakeMediaFileName(int nKind, int nAsk);
    static void OnRecordBlinkTimer(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD dwTime);
    static void OnNextSegmentTimer(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD dwTime);
    // A device name as part of a file name: no path separators, no "..", no
    // characters a file name cannot hold (each becomes '_').
    static std::wstring FileNamePart(const wchar_t *name);
    // The record and snapshot threads show the Save dialog; shut cancels one
    // that is open (and any that would open) before it waits for them.
    void MediaDialogOpened(HWND dialog);
    void CancelMediaDialogs();

    // Snapshots.
    int Snapshot();
    static DWORD SnapshotThread(LPVOID pParam);
    int SaveSnapshot();

    // Overlays, zoom, full screen.
    int ShowOSD(int bOn, int x, int y, int nColor, int nSize, const wchar_t *pszText);
    int ShowTime(int bOn, int x, int y, int nColor, int nSize);
    int ApplyStringOverlay(int bOn, const wchar_t *pszText);
    int ApplyTimeOverlay(int bOn);
    // nMode: 1 toggles the red "REC" indicator, 0 hides it.
    int UpdateRecordIndicator(int nMode);
    int SetVideoZoom(int nFactor);
    void SetFullScreen(int bOn);

    // Motion regions.
    int SetMotionDetection(int bOn, int nSensitivity);
    int SetMotionDetectionEditMode(int nMode);
    int SetMotionDetectionRegionOn(int nRegion, int bOn); // regions 1 to 25
    int GetMotionDetectionRegionOn(int nRegion) const;
    int OnRegionClick();

    // Device control.
    int DeviceControl(const wchar_t *pszCommand);
    static DWORD DeviceControlThread(LPVOID pParam);
    int RunDeviceControl();

    // Worker results (wParam of the viewer's result messages).
    int OnRecordResult(WPARAM wResult);
    int OnSnapshotResult(WPARAM wResult);
    int OnDeviceControlResult(WPARAM wResult);
    int OnUpdateResult(WPARAM wResult);
    int StartUpdateThread();
    static DWORD UpdateThread(LPVOID pParam);

    // Settings (each write under the settings lock). A text that does not fit
    // its field is refused (0) and the field keeps its value.
    int SetCameraAddress(const wchar_t *pszAddress);
    void SetPort(int nPort);
    int SetUserName(const wchar_t *pszUser);
    int SetPassword(const wchar_t *pszPassword);
    int SetDeviceName(const wchar_t *pszName);
    void SetCloudFlag(int nFlag);
    int SetCloudUser(const wchar_t *pszUser);
    int SetCloudToken(const wchar_t *pszToken);
    int SetCloudMac(const wchar_t *pszMac);
    int SetCloudIp(const wchar_t *pszIp);
    int SetCloudDns(const wchar_t *pszDns);
    int SetCloudTime(int nTime);
    int SetVolume(int nPercent); // 0 to 100

    // The scripting object's class record (structure version 3, twelve hooks).
    NPClass *MakeScriptClass();

    // --- Fields, in declaration order ---
    CRITICAL_SECTION m_settingsLock;
    NPP m_pNPInstance = nullptr;
    NPBool m_bInitialized = 0;
    NPWindow *m_pNPWindow = nullptr;
    HWND m_hPreviewWnd = nullptr;
    HWND m_hViewerWnd = nullptr;
    CQVScriptObj *m_pScriptObj = nullptr;
    NPClass *m_pScriptClass = nullptr;
    WNDPROC m_pfnPrevWndProc = nullptr;

    WCHAR m_szAddress[ADDRESS_CHARS] = {};
    int m_nPort = 0;
    WCHAR m_szUser[USER_CHARS] = {};
    WCHAR m_szPassword[PASSWORD_CHARS] = {};
    WCHAR m_szDeviceName[NAME_CHARS] = L"KX310";

    // Cloud (relay) settings.
    int m_nCloud = 0;
    WCHAR m_szCloudUser[NAME_CHARS] = {};
    WCHAR m_szCloudToken[NAME_CHARS] = {};
    WCHAR m_szCloudMac[CLOUD_MAC_CHARS] = {};
    WCHAR m_szCloudIp[CLOUD_IP_CHARS] = {};
    WCHAR m_szCloudDns[NAME_CHARS] = {};
    int m_nCloudTime = 0;

    // Device control.
    WCHAR m_szDevCtrlCommand[NAME_CHARS] = {};
    char m_szDevCtrlReply[256] = {};

    // String overlay.
    int m_bOsdOn = 0;
    int m_nOsdX = 0;
    int m_nOsdY = 0;
    int m_nOsdSize = 0;
    int m_nOsdColor = 0;
    WCHAR m_szOsdText[NAME_CHARS] = {};
    // Time overlay.
    int m_bTimeOn = 0;
    int m_nTimeX = 0;
    int m_nTimeY = 0;
    int m_nTimeColor = 0;
    int m_nTimeSize = 0;

    int m_nVolume = 100;
    int m_nZoom = 1;

    CQVCamSock *m_pVideoSock = nullptr;
    CQVCamSock *m_pAudioSock = nullptr;
    CLiveGraph *m_pLiveGraph = nullptr;
    CRecordGraph *m_pRecordGraph = nullptr;

    WCHAR m_szMediaFile[NAME_CHARS] = {};
    WCHAR m_szRecordFolder[NAME_CHARS] = {};
    int m_bRecording = 0;
    int m_nRecordIndicator = 0;
    int m_bMotionDetection = 0;
    int m_bMotionEditMode = 0;
    int m_nRegionOn[REGIONS] = {};
    int m_nSensitivity = 3;

    HANDLE m_hRecordThread = nullptr;
    HANDLE m_hSnapshotThread = nullptr;
    HANDLE m_hDevCtrlThread = nullptr;
    HANDLE m_hUpdateThread = nullptr;

    // The update callback's text (8-bit); nothing in the viewer writes it.
    char m_szUpdateText[256] = {};
    // The preview window's own user data, put back by shut.
    LONG_PTR m_prevUserData = 0;
    // The Save dialog a worker shows, and whether the viewer is going.
    std::mutex m_dialogLock;
    HWND m_hMediaDialog = nullptr;
    int m_bDialogsClosed = 0;

protected:
    // Stores a text setting under the settings lock; refuses (0) a text that
    // does not fit `chars` characters including the NUL.
    int StoreText(WCHAR *field, int chars, const wchar_t *text);
    // Hands a socket the current settings (no lock: the owning thread, before
    // the socket's threads start).
    void ConfigureSocket(CQVCamSock *sock, int streamType);
    // The shared steps of the video and audio socket: play (make and start,
    // or stop so that the restart message starts it again), start with the
    // current settings, and stop without a restart.
    int PlaySocket(CQVCamSock *&sock, int restartMode, int streamType);
    int StartSocket(CQVCamSock *sock, int streamType);
    static void StopSocket(CQVCamSock *sock);
    // Places the "REC" indicator for the current mode and zoom and shows it
    // in the given state.
    int PlaceRecordIndicator(int state);
    // The scripting object: made through the host on first request (GetValue)
    // and released through it when the viewer goes.
    NPObject *GetScriptableObject();
    void ReleaseScriptableObject();
    // Tears down and frees the recording graph holder.
    void DestroyRecordGraph();
    // Waits for a worker thread without a time limit, closes and clears it.
    static void JoinThread(HANDLE &thread);
    // The same for a worker that may be in a dialog owned by the preview
    // window: sent messages are answered while it waits.
    static void JoinWorker(HANDLE &thread);
    // Starts a worker on this viewer unless one of its kind runs (0).
    int StartWorker(HANDLE &thread, LPTHREAD_START_ROUTINE routine);
};

extern CCameraPlugin *g_pCameraPlugin;
