// The live camera viewer: taking over the preview window, the stream's
// start, stop and restart cycle, the status line, the live graph's build on
// the first frame, and the plug-in instance slots.
#include "windows/viewer/camera_plugin.h"

#include <cwchar>
#include <new>
#include <string>

#include "settings/settings.h"
#include "windows/platform/resources.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/winuser_ui.h"
#include "windows/viewer/viewer_messages.h"

// Set by each CreateInstance call to the instance it makes, replacing any earlier value, and left
// null when the allocation fails.
CCameraPlugin *g_pCameraPlugin = nullptr;

namespace {

// One name serves both as the registered window class and as the viewer window's title.
constexpr wchar_t kViewerClass[] = L"Video Viewer";
// GetValue hands out this same text as both the plug-in's name and its description.
constexpr char kPluginName[] = "IP Camera Plugin";
// Tool window, no parent notify; child, visible, clip siblings and children.
constexpr DWORD kViewerExStyle = WS_EX_TOOLWINDOW | WS_EX_NOPARENTNOTIFY;
constexpr DWORD kViewerStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Gives a plugin only for the preview window, between CreateViewerWindow storing `this` there and
// shut restoring the old data; the viewer window's user data holds the preview HWND instead.
CCameraPlugin *FromWindow(HWND hwnd) { return reinterpret_cast<CCameraPlugin *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

} // namespace

// ---------------------------------------------------------------------------
// Making and ending

CCameraPlugin::CCameraPlugin()
{
    // The lock guards the text settings and the port written by StoreText and SetPort, so it must
    // exist before any setter runs; the destructor deletes it last.
    InitializeCriticalSection(&m_settingsLock);
    m_pScriptClass = MakeScriptClass();
    // A host that makes an instance expects it to be ready a moment later.
    Sleep(200);
}

// Any leftover socket, graph, window or hooked procedure means shut has not run; shut nulls all of
// these, so after it the check is false.
CCameraPlugin::~CCameraPlugin()
{
    // The wizard always shuts the viewer first; a viewer deleted without it
    // must not leave threads or a procedure behind that point at it.
    if (m_pVideoSock || m_pAudioSock || m_pLiveGraph || m_pRecordGraph || m_hViewerWnd || m_pfnPrevWndProc)
        CCameraPlugin::shut();
    ReleaseScriptableObject();
    delete m_pScriptClass;
    m_pScriptClass = nullptr;
    DeleteCriticalSection(&m_settingsLock);
}

// Returns 1 once the object exists, even if the viewer window could not be made. A missing address
// or password leaves that field as it was, and so does one StoreText refuses as too long.
int CCameraPlugin::CreateInstance(HINSTANCE hInstance, HWND hPreview, const wchar_t *pszAddress,
                                  const wchar_t *pszPassword)
{
    // The nothrow form turns an allocation failure into a 0 result instead of an exception.
    g_pCameraPlugin = new (std::nothrow) CCameraPlugin;
    CCameraPlugin *plugin = g_pCameraPlugin;
    if (!plugin)
        return 0;
    plugin->CreateViewerWindow(hPreview, hInstance);
    if (pszAddress)
        plugin->SetCameraAddress(pszAddress);
    plugin->SetPort(STREAM_PORT);
    // The camera account's factory-default user name is the same text as its
    // factory-default password.
    const std::optional<std::string> user = corvex::Settings::Get().DefaultCredential();
    // With no default credential stored, the user name becomes the empty string, which StoreText
    // accepts.
    plugin->SetUserName(AnsiToWide(user.value_or(std::string())).c_str());
    if (pszPassword)
        plugin->SetPassword(pszPassword);
    return 1;
}

// Subclasses the preview window by swapping in ParentWndProc and `this` as its user data, and
// keeps both old values for shut to put back. A null preview returns 0 with nothing changed.
int CCameraPlugin::CreateViewerWindow(HWND hPreview, HINSTANCE hInstance)
{
    if (!hPreview)
        return 0;
    m_hPreviewWnd = hPreview;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = 0;
    wc.lpfnWndProc = ViewerWndProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kViewerClass;
    // Registering fails once the class exists; the result is ignored, so a second instance still
    // creates its window from the first registration.
    RegisterClassExW(&wc); // a class registered before is fine
    RECT client{};
    GetClientRect(hPreview, &client);
    // The viewer is sized to the preview's client area only here; later size changes reach the
    // video through WM_SIZE and FitVideoWindow.
    m_hViewerWnd = CreateWindowExW(kViewerExStyle, kViewerClass, kViewerClass, kViewerStyle, 0, 0,
                                   client.right - client.left, client.bottom - client.top, hPreview, nullptr,
                                   hInstance, nullptr);
    m_pfnPrevWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hPreview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CCameraPlugin::ParentWndProc)));
    m_prevUserData = SetWindowLongPtrW(hPreview, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // ViewerWndProc reads this HWND to forward clicks, Escape and graph events to the preview.
    if (m_hViewerWnd)
        SetWindowLongPtrW(m_hViewerWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hPreview));
    // Every CHECK_PERIOD_MS the timer calls OnCheckTimer on this thread, which finds the plugin
    // through the preview's user data.
    SetTimer(hPreview, TIMER_CHECK, CHECK_PERIOD_MS, &CCameraPlugin::OnCheckTimer);
    m_bInitialized = 1;
    return 1;
}

// The order matters: streams stop first, then worker threads are joined, and only then are sockets
// and graphs deleted and timers killed, before the windows go. The preview's procedure and data
// are restored last.
void CCameraPlugin::shut()
{
    StopVideo();
    // Audio is stopped only when both its socket and the live graph exist and no recording is
    // flagged.
    if (m_pAudioSock && m_pLiveGraph && !m_bRecording) {
        StopSocket(m_pAudioSock);
        m_pLiveGraph->StopAudio();
    }
    // A worker in its Save dialog ends with Cancel; while it closes the
    // dialog it still sends to the preview window (its owner), so the wait
    // answers sent messages.
    CancelMediaDialogs();
    // Record and snapshot workers are joined while sent messages are handled; the device-control
    // and update threads get a plain blocking wait.
    JoinWorker(m_hRecordThread);
    JoinWorker(m_hSnapshotThread);
    JoinThread(m_hDevCtrlThread);
    JoinThread(m_hUpdateThread);

    delete m_pVideoSock; // stops its threads once more
    m_pVideoSock = nullptr;
    delete m_pAudioSock;
    m_pAudioSock = nullptr;
    // Destroy runs before delete, and only when a live graph exists.
    if (m_pLiveGraph) {
        m_pLiveGraph->Destroy();
        delete m_pLiveGraph;
        m_pLiveGraph = nullptr;
    }
    DestroyRecordGraph();

    if (m_hPreviewWnd) {
        KillTimer(m_hPreviewWnd, TIMER_CHECK);
        // The recording's timers read the viewer from the window: they must
        // not outlive it.
        KillTimer(m_hPreviewWnd, TIMER_RECORD_BLINK);
        KillTimer(m_hPreviewWnd, TIMER_NEXT_SEGMENT);
    }
    // The viewer child is destroyed while ParentWndProc is still the preview's procedure.
    if (m_hViewerWnd)
        DestroyWindow(m_hViewerWnd);
    // Nothing is restored unless CreateViewerWindow actually swapped the procedure.
    if (m_hPreviewWnd && m_pfnPrevWndProc) {
        SetWindowLongPtrW(m_hPreviewWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnPrevWndProc));
        // The window's own data comes back too, so nothing can find the
        // viewer through it once the viewer is gone.
        if (FromWindow(m_hPreviewWnd) == this)
            SetWindowLongPtrW(m_hPreviewWnd, GWLP_USERDATA, m_prevUserData);
    }
    m_pfnPrevWndProc = nullptr;
    m_prevUserData = 0;
    m_hPreviewWnd = nullptr;
    m_hViewerWnd = nullptr;
    m_bInitialized = 0;
}

// It polls every 10 ms rather than blocking. A worker that sends to the preview window while the
// thread waits on it would otherwise never get its answer, so neither thread could finish.
void CCameraPlugin::JoinWorker(HANDLE &thread)
{
    if (!thread)
        return;
    MSG msg;
    while (WaitForSingleObject(thread, 10) == WAIT_TIMEOUT)
        PeekMessageW(&msg, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE); // services sent messages only
    // Closing and nulling the handle makes a later join of the same handle return at once.
    CloseHandle(thread);
    thread = nullptr;
}

// It blocks without handling sent messages, so the thread joined must be able to finish without an
// answer from this thread's windows.
void CCameraPlugin::JoinThread(HANDLE &thread)
{
    if (!thread)
        return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

// ---------------------------------------------------------------------------
// Settings

int CCameraPlugin::StoreText(WCHAR *field, int chars, const wchar_t *text)
{
    // Text of `chars` characters or more is refused and leaves the field unchanged. With `chars`
    // 64, 63 characters plus the NUL fit, while 64 give 0.
    if (!text || std::wcslen(text) >= static_cast<std::size_t>(chars))
        return 0;
    EnterCriticalSection(&m_settingsLock);
    std::wcscpy(field, text);
    LeaveCriticalSection(&m_settingsLock);
    return 1;
}

int CCameraPlugin::SetCameraAddress(const wchar_t *pszAddress)
{
    return StoreText(m_szAddress, ADDRESS_CHARS, pszAddress);
}

// The port is stored as given, with no range check.
void CCameraPlugin::SetPort(int nPort)
{
    EnterCriticalSection(&m_settingsLock);
    m_nPort = nPort;
    LeaveCriticalSection(&m_settingsLock);
}

int CCameraPlugin::SetUserName(const wchar_t *pszUser) { return StoreText(m_szUser, USER_CHARS, pszUser); }

int CCameraPlugin::SetPassword(const wchar_t *pszPassword)
{
    return StoreText(m_szPassword, PASSWORD_CHARS, pszPassword);
}

// ---------------------------------------------------------------------------
// Video stream

void CCameraPlugin::ConfigureSocket(CQVCamSock *sock, int streamType)
{
    // The current settings are copied into the socket at each start, so a changed address or
    // password reaches the stream only at its next start. The cloud values are passed only when
    // m_nCloud is nonzero.
    sock->SetHost(m_szAddress);
    sock->SetPort(m_nPort);
    sock->SetUserName(m_szUser);
    sock->SetPassword(m_szPassword);
    sock->SetStreamType(streamType);
    sock->SetNotifyWindow(m_hPreviewWnd);
    sock->SetCloudFlag(m_nCloud);
    if (m_nCloud) {
        sock->SetCloudSession(m_szCloudUser, m_szCloudToken);
        sock->SetCloudInfo(m_szCloudMac, m_szCloudIp, m_szCloudDns, m_nCloudTime);
    }
}

// The first call creates and starts the socket. Later calls only set the restart flag and stop it,
// returning 1 whatever happens next. Mode 0 also resets the relay alternation; CheckStreams uses
// mode 1, which keeps it.
int CCameraPlugin::PlaySocket(CQVCamSock *&sock, int restartMode, int streamType)
{
    if (!sock) {
        // `sock` is a reference to the member, so the new socket stays stored even if StartSocket
        // fails.
        sock = new (std::nothrow) CQVCamSock;
        if (!sock)
            return 0;
        return StartSocket(sock, streamType);
    }
    // The socket's stop posts the restart message, whose handler starts the
    // next attempt.
    sock->SetRestartFlag(1);
    sock->StopDelivery();
    sock->StopReceive();
    if (restartMode == 0)
        sock->ResetRelayAlternation();
    return 1;
}

int CCameraPlugin::StartSocket(CQVCamSock *sock, int streamType)
{
    if (!sock)
        return 0;
    ConfigureSocket(sock, streamType);
    return sock->StartThreads();
}

// Clearing the restart flag first keeps CheckStreams from starting this socket again.
void CCameraPlugin::StopSocket(CQVCamSock *sock)
{
    sock->SetRestartFlag(0);
    sock->StopDelivery();
    sock->StopReceive();
}

int CCameraPlugin::PlayVideo(int nRestartMode) { return PlaySocket(m_pVideoSock, nRestartMode, CQVCamSock::STREAM_VIDEO); }

// Static so the window procedure can call it; it returns 0 when the plugin is null, and also when
// no video socket exists, because StartSocket checks for null.
int CCameraPlugin::StartVideoSocket(CCameraPlugin *pPlugin)
{
    return pPlugin ? pPlugin->StartSocket(pPlugin->m_pVideoSock, CQVCamSock::STREAM_VIDEO) : 0;
}

// Returns 0, doing nothing, unless both the video socket and the live graph exist. Any recording
// is stopped before the socket.
int CCameraPlugin::StopVideo()
{
    if (!m_pVideoSock || !m_pLiveGraph)
        return 0;
    if (m_bRecording)
        StopRecord();
    StopSocket(m_pVideoSock);
    m_pLiveGraph->StopVideo();
    // Both overlays are set again with 0 in their second argument, keeping their stored position,
    // colour and size.
    m_pLiveGraph->SetStringOverlay(m_szOsdText, 0, m_nOsdX, m_nOsdY, static_cast<COLORREF>(m_nOsdColor), m_nOsdSize);
    m_pLiveGraph->SetTimeOverlay(0, m_nTimeX, m_nTimeY, static_cast<COLORREF>(m_nTimeColor), m_nTimeSize);
    return 1;
}

// A socket is restarted only while its restart flag is still set and it has stopped receiving, so
// a stream stopped by StopSocket stays down.
void CCameraPlugin::CheckStreams()
{
    if (m_pVideoSock && m_pVideoSock->GetRestartFlag() && !m_pVideoSock->IsReceiving())
        PlayVideo(1);
    if (m_pAudioSock && m_pAudioSock->GetRestartFlag() && !m_pAudioSock->IsReceiving())
        PlayAudio(1);
}

void CCameraPlugin::OnCheckTimer(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    CCameraPlugin *plugin = FromWindow(hwnd);
    if (!plugin)
        return;
    plugin->CheckStreams();
    // Invalidating the preview on every tick makes its WM_PAINT redraw the status line through
    // OnPaintStatus.
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Handles WM_VIEWER_VIDEO_FORMAT. Any failure returns 0 before SetLiveEvent, so the socket never
// starts handing frames to a graph that is not running.
int CCameraPlugin::OnVideoFormat()
{
    if (!BuildVideoGraph())
        return 0;
    if (FAILED(m_pLiveGraph->RunVideo()))
        return 0;
    ApplyStringOverlay(m_bOsdOn, m_szOsdText);
    ApplyTimeOverlay(m_bTimeOn);
    if (CMotionDetection *motion = m_pLiveGraph->m_pMotionDetection) {
        // Stored motion values other than 0 or 1 leave the detector's own setting untouched; the
        // same holds for the edit mode and each region.
        if (m_bMotionDetection == 0 || m_bMotionDetection == 1)
            motion->m_bEnabled = m_bMotionDetection;
        if (m_bMotionEditMode == 0 || m_bMotionEditMode == 1)
            motion->m_bEditMode = m_bMotionEditMode;
        for (int i = 0; i < REGIONS; ++i)
            if (m_nRegionOn[i] == 0 || m_nRegionOn[i] == 1)
                motion->m_nRegion[i] = m_nRegionOn[i];
    }
    // From now on the socket hands its frames to the receiver filter.
    m_pVideoSock->SetLiveEvent();
    return 1;
}

// Rebuilds only when the socket's frame size differs from the last one built. For example, 640x480
// after 640x480 keeps the graph and only re-attaches the receiver, while 1280x720 after it tears
// the graph down and builds it again.
int CCameraPlugin::BuildVideoGraph()
{
    // The graph object is made on first use and stays even when a later step fails.
    if (!m_pLiveGraph) {
        m_pLiveGraph = new (std::nothrow) CLiveGraph;
        if (!m_pLiveGraph)
            return 0;
    }
    if (!m_pVideoSock)
        return 0;
    if (m_bRecording)
        StopRecord();

    CLiveGraph *live = m_pLiveGraph;
    const int width = static_cast<int>(m_pVideoSock->GetWidth());
    const int height = static_cast<int>(m_pVideoSock->GetHeight());
    if (width != live->m_nFrameWidth || height != live->m_nFrameHeight) {
        live->m_nFrameWidth = width;
        live->m_nFrameHeight = height;
        live->m_bVideoRebuild = 1;
    } else {
        live->m_bVideoRebuild = 0;
    }
    // A zoom outside 1..4 is never applied, so the graph keeps its own zoom; a valid one is set on
    // the old graph and set again after a rebuild.
    const bool zoomOk = m_nZoom >= 1 && m_nZoom <= 4;
    if (live->m_pVideoGraph && zoomOk)
        live->m_pVideoGraph->m_nZoom = m_nZoom;

    if (live->m_bVideoRebuild) {
        // A build that fails leaves no size behind, so that the next first
        // frame, of whatever size, builds the graph again.
        auto fail = [live] {
            live->m_nFrameWidth = 0;
            live->m_nFrameHeight = 0;
            return 0;
        };
        // Each step must succeed in turn: stop, release filters, destroy the graph control,
        // create, add filters, connect them, and attach the window.
        if (FAILED(live->StopVideo()))
            return fail();
        live->ReleaseVideoFilters();
        CLiveGraph::DestroyGraphControl(live->m_pVideoGraph);
        if (live->CreateVideoGraph() != 0)
            return fail();
        if (zoomOk)
            live->m_pVideoGraph->m_nZoom = m_nZoom;
        if (live->AddVideoFilters() != 0)
            return fail();
        if (live->ConnectVideoFilters() != 0)
            return fail();
        if (live->SetVideoWindow(m_hPreviewWnd, m_hViewerWnd) != 0)
            return fail();
    }
    // The receiver and the time overlay are handed to the socket on every call, whether or not the
    // graph was rebuilt.
    if (live->m_pVideoReceiver)
        m_pVideoSock->SetLiveReceiver(live->m_pVideoReceiver);
    if (live->m_pTimeOverlay)
        m_pVideoSock->SetTimeOverlay(live->m_pTimeOverlay);
    return 1;
}

// ---------------------------------------------------------------------------
// Status line

const wchar_t *CCameraPlugin::StatusText(CamStreamState state)
{
    // CAM_STREAM_OK and any value not listed give the empty text, which OnPaintStatus reads as a
    // good stream.
    switch (state) {
    case CAM_STREAM_CONNECT_ERROR: return L"Connection Error";
    case CAM_STREAM_AUTH_ERROR: return L"Authentication Error";
    case CAM_STREAM_UNAVAILABLE: return L"Service Unavailable";
    default: return L"";
    }
}

// The stream counts as good only when a socket exists and its state has no text. With no socket,
// the text is empty but the stream is not good, so full screen ends, the video is hidden and a
// black window with no text is drawn.
void CCameraPlugin::OnPaintStatus()
{
    const wchar_t *text = L"";
    bool good = false;
    if (m_pVideoSock) {
        text = StatusText(m_pVideoSock->GetStreamState());
        good = *text == 0;
    }
    if (m_pLiveGraph) {
        if (!good)
            SetFullScreen(0);
        CGraphControl *graph = m_pLiveGraph->m_pVideoGraph;
        if (graph && graph->m_pVideoWindow)
            graph->m_pVideoWindow->put_Visible(good ? OATRUE : OAFALSE);
    }
    if (!m_hViewerWnd)
        return;
    // The whole window is painted, whatever part of it was invalid.
    InvalidateRect(m_hViewerWnd, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hViewerWnd, &ps);
    if (dc) {
        RECT client{};
        GetClientRect(m_hViewerWnd, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The status text is drawn red on black, as one line centred both ways in the viewer's
        // client area.
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkColor(dc, RGB(0, 0, 0));
        DrawTextW(dc, text, -1, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    EndPaint(m_hViewerWnd, &ps);
}

// ---------------------------------------------------------------------------
// Window procedures

LRESULT CCameraPlugin::ParentWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message, handled or not, ends in DefWindowProcW; the saved previous procedure is used
    // only when shut restores it. Without a plugin in the user data, the window gets default
    // handling alone.
    CCameraPlugin *plugin = FromWindow(hwnd);
    if (!plugin)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    CGraphControl *graph = plugin->m_pLiveGraph ? plugin->m_pLiveGraph->m_pVideoGraph : nullptr;
    switch (message) {
    case WM_SIZE:
        if (graph && plugin->m_hViewerWnd)
            graph->FitVideoWindow(plugin->m_hViewerWnd);
        break;
    case WM_PAINT: plugin->OnPaintStatus(); break;
    // A nonzero return reports the background as erased, so no erase is drawn under the video or
    // the status text.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && graph && graph->m_bFullScreen)
            plugin->SetFullScreen(0);
        break;
    case WM_LBUTTONDOWN: plugin->OnRegionClick(); break;
    case WM_VIEWER_VIDEO_FORMAT: plugin->OnVideoFormat(); break;
    case WM_VIEWER_AUDIO_FORMAT: plugin->OnAudioFormat(); break;
    // These restart messages are the ones a socket posts when it stops with its restart flag set,
    // and they are handled on the preview window's thread.
    case WM_VIEWER_RESTART_VIDEO: StartVideoSocket(plugin); break;
    case WM_VIEWER_RESTART_AUDIO: StartAudioSocket(plugin); break;
    case WM_VIEWER_RECORD_RESULT: plugin->OnRecordResult(wParam); break;
    case WM_VIEWER_SNAPSHOT_RESULT: plugin->OnSnapshotResult(wParam); break;
    case WM_VIEWER_DEVCTRL_RESULT: plugin->OnDeviceControlResult(wParam); break;
    case WM_VIEWER_UPDATE_RESULT: plugin->OnUpdateResult(wParam); break;
    case WM_VIEWER_GRAPH_EVENT:
        if (graph && graph->m_pMediaEvent)
            graph->HandleEvents();
        break;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The child window forwards only clicks, Escape and graph events to the preview, where
// ParentWndProc handles them. Until CreateViewerWindow stores the preview HWND, nothing is
// forwarded.
LRESULT CCameraPlugin::ViewerWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND preview = reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (preview && (message == WM_LBUTTONDOWN || (message == WM_KEYDOWN && wParam == VK_ESCAPE) ||
                    message == WM_VIEWER_GRAPH_EVENT))
        SendMessageW(preview, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Plug-in instance slots (a browser host's entry points; the wizard calls
// only shut).

NPBool CCameraPlugin::init(NPWindow *window)
{
    // A window of zero width and height is accepted without making a viewer.
    if (!window || !window->window)
        return false;
    if (window->width == 0 && window->height == 0)
        return true;
    m_pNPWindow = window;
    // The class is registered under the executable's module handle, since a null argument names
    // the process's own module.
    CreateViewerWindow(static_cast<HWND>(window->window), GetModuleHandleW(nullptr));
    return true;
}

NPError CCameraPlugin::SetWindow(NPWindow *window)
{
    // Only the stored preview handle changes; the window procedure is not swapped again and the
    // viewer window is not moved.
    if (window)
        m_hPreviewWnd = static_cast<HWND>(window->window);
    return NPERR_NO_ERROR;
}

NPError CCameraPlugin::NewStream(NPMIMEType, NPStream *, NPBool, std::uint16_t *) { return NPERR_NO_ERROR; }
NPError CCameraPlugin::DestroyStream(NPStream *, NPError) { return NPERR_NO_ERROR; }
void CCameraPlugin::StreamAsFile(NPStream *, const char *) {}
// Together with Write, which reports all `len` bytes taken, the host's stream data is accepted and
// dropped.
std::int32_t CCameraPlugin::WriteReady(NPStream *) { return 0x0FFFFFFF; }
std::int32_t CCameraPlugin::Write(NPStream *, std::int32_t, std::int32_t len, void *) { return len; }
void CCameraPlugin::Print(NPPrint *) {}
std::uint16_t CCameraPlugin::HandleEvent(void *) { return 0; }
void CCameraPlugin::URLNotify(const char *, NPReason, void *) {}
NPError CCameraPlugin::SetValue(NPNVariable, void *) { return NPERR_NO_ERROR; }

// A null `value` or an unknown variable gives NPERR_GENERIC_ERROR, and so does a scriptable object
// that cannot be had, though the null pointer is still written out.
NPError CCameraPlugin::GetValue(NPPVariable variable, void *value)
{
    if (!value)
        return NPERR_GENERIC_ERROR;
    switch (variable) {
    case NPPVpluginNameString:
    case NPPVpluginDescriptionString: *static_cast<const char **>(value) = kPluginName; return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject: {
        NPObject *object = GetScriptableObject();
        *static_cast<NPObject **>(value) = object;
        return object ? NPERR_NO_ERROR : NPERR_GENERIC_ERROR;
    }
    default: return NPERR_GENERIC_ERROR;
    }
}
