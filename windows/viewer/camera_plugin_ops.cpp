// The viewer's further operations: audio, overlays, zoom, full screen,
// motion regions, device control and the settings the scripting object
// writes (recording, snapshots and worker results: camera_plugin_media.cpp).
#include <cstring>
#include <cwchar>
#include <new>

#include "windows/platform/winuser_ui.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/viewer/record_graph.h"
#include "windows/viewer/viewer_messages.h"

namespace {

// Text size of the overlays for a frame width.
int OverlayTextSize(int frameWidth) { return frameWidth < 640 ? 7 : 13; }

} // namespace

// ---------------------------------------------------------------------------
// Audio

int CCameraPlugin::PlayAudio(int nRestartMode) { return PlaySocket(m_pAudioSock, nRestartMode, CQVCamSock::STREAM_AUDIO); }

// A null viewer gives 0. Otherwise the audio socket is started with the current settings.
int CCameraPlugin::StartAudioSocket(CCameraPlugin *pPlugin)
{
    return pPlugin ? pPlugin->StartSocket(pPlugin->m_pAudioSock, CQVCamSock::STREAM_AUDIO) : 0;
}

int CCameraPlugin::StopAudio()
{
    // Refused while recording, since the record graph may be taking the audio socket's data.
    if (!m_pAudioSock || !m_pLiveGraph || m_bRecording)
        return 0;
    StopSocket(m_pAudioSock);
    m_pLiveGraph->StopAudio();
    return 1;
}

// Called once the audio format is known. The graph is built for it, the stored volume is applied,
// and the live event is set on the socket only after the graph runs.
int CCameraPlugin::OnAudioFormat()
{
    if (!BuildAudioGraph())
        return 0;
    m_pLiveGraph->SetVolume(m_nVolume);
    if (FAILED(m_pLiveGraph->RunAudio()))
        return 0;
    m_pAudioSock->SetLiveEvent();
    return 1;
}

// Makes the live graph if there is none, which lets audio start before video. Returns 0 without an
// audio socket.
int CCameraPlugin::BuildAudioGraph()
{
    if (!m_pLiveGraph) {
        m_pLiveGraph = new (std::nothrow) CLiveGraph;
        if (!m_pLiveGraph)
            return 0;
    }
    if (!m_pAudioSock)
        return 0;
    CLiveGraph *live = m_pLiveGraph;
    live->SetAudioFormat(m_pAudioSock->GetChannels(), m_pAudioSock->GetSamplesPerSec(),
                         m_pAudioSock->GetBitsPerSample());
    // The graph is rebuilt only when SetAudioFormat flags it. The order is: stop, release the
    // filters, destroy the graph control, then create, add and connect; each of the last three
    // returns 0 for success.
    if (live->m_bAudioRebuild) {
        if (FAILED(live->StopAudio()))
            return 0;
        live->ReleaseAudioFilters();
        CLiveGraph::DestroyGraphControl(live->m_pAudioGraph);
        if (live->CreateAudioGraph() != 0 || live->AddAudioFilters() != 0 || live->ConnectAudioFilters() != 0)
            return 0;
    }
    if (live->m_pAudioReceiver)
        m_pAudioSock->SetLiveReceiver(live->m_pAudioReceiver);
    return 1;
}

// ---------------------------------------------------------------------------
// Overlays, zoom, full screen

int CCameraPlugin::ShowOSD(int bOn, int x, int y, int nColor, int nSize, const wchar_t *pszText)
{
    // ShowOSD only stores the values, and they take effect when a recording starts. A null text,
    // or one of NAME_CHARS characters or more, keeps the old text, yet the call still returns 1.
    m_bOsdOn = bOn;
    m_nOsdX = x;
    m_nOsdY = y;
    m_nOsdColor = nColor;
    m_nOsdSize = nSize;
    if (pszText && std::wcslen(pszText) < static_cast<std::size_t>(NAME_CHARS))
        std::wcscpy(m_szOsdText, pszText);
    return 1;
}

int CCameraPlugin::ShowTime(int bOn, int x, int y, int nColor, int nSize)
{
    m_bTimeOn = bOn;
    m_nTimeX = x;
    m_nTimeY = y;
    m_nTimeColor = nColor;
    m_nTimeSize = nSize;
    return 1;
}

// Position, colour and size come from the frame width, not from the values ShowOSD stored. At 640
// pixels wide or more, s is 13, so the white text sits at (26, 26) in size 13. Below that width, s
// is 7 and the text sits at (14, 14).
int CCameraPlugin::ApplyStringOverlay(int bOn, const wchar_t *pszText)
{
    if (!m_pVideoSock)
        return 0;
    const int s = OverlayTextSize(static_cast<int>(m_pVideoSock->GetWidth()));
    int ok = 1;
    if (m_pLiveGraph && m_pLiveGraph->m_bVideoRunning)
        ok &= m_pLiveGraph->SetStringOverlay(pszText, bOn, 2 * s, 2 * s, RGB(255, 255, 255), s) == 0;
    if (m_pRecordGraph)
        ok &= m_pRecordGraph->SetStringOverlay(pszText, bOn, 2 * s, 2 * s, RGB(255, 255, 255), s) == 0;
    return ok;
}

int CCameraPlugin::ApplyTimeOverlay(int bOn)
{
    if (!m_pVideoSock)
        return 0;
    // The time is right-aligned. Its width is measured from a sample in Arial of height s. At
    // width 640, s is 13, and a measured 120 pixels gives x = 640 - 120 - 26 = 494. When no DC can
    // be made, textWidth stays 0 and x = width - 2s.
    const int width = static_cast<int>(m_pVideoSock->GetWidth());
    const int s = OverlayTextSize(width);
    int textWidth = 0;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc) {
        HFONT font = CreateFontW(s, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY,
                                 VARIABLE_PITCH | FF_SWISS, L"Arial");
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        SIZE extent{};
        const wchar_t sample[] = L"0000-00-00 00:00:00";
        if (GetTextExtentPoint32W(dc, sample, static_cast<int>(std::wcslen(sample)), &extent))
            textWidth = extent.cx;
        if (font) {
            SelectObject(dc, old);
            DeleteObject(font);
        }
        DeleteDC(dc);
    }
    int ok = 1;
    if (m_pLiveGraph && m_pLiveGraph->m_bVideoRunning)
        ok &= m_pLiveGraph->SetTimeOverlay(bOn, width - textWidth - 2 * s, 2 * s, RGB(255, 255, 255), s) == 0;
    if (m_pRecordGraph && m_bRecording)
        ok &= m_pRecordGraph->SetTimeOverlay(bOn, width - textWidth - 2 * s, 2 * s, RGB(255, 255, 255), s) == 0;
    return ok;
}

// In full screen the indicator is placed at size 15, at (40, h - 55). Otherwise it is pulled
// inward for zoom z (1 to 4). At z 1 this gives the same values. At z 2 with 640 by 480 it gives
// size 8, x = 160 + 8 + 10 = 178, and y = 480 - 10 - 8 - 120 - 8 = 334.
int CCameraPlugin::PlaceRecordIndicator(int state)
{
    if (!m_pLiveGraph || !m_pVideoSock)
        return 0;
    const int w = static_cast<int>(m_pVideoSock->GetWidth());
    const int h = static_cast<int>(m_pVideoSock->GetHeight());
    const CGraphControl *graph = m_pLiveGraph->m_pVideoGraph;
    int size = 15, x = 40, y = h - 55;
    if (!(graph && graph->m_bFullScreen)) {
        const int z = m_nZoom >= 1 && m_nZoom <= 4 ? m_nZoom : 1;
        size = (15 + z - 1) / z;
        x = ((z - 1) * w) / (2 * z) + (2 * size) / z + 10;
        y = h - 10 - size - ((z - 1) * h) / (2 * z) - (2 * size) / z;
    }
    m_nRecordIndicator = state;
    m_pLiveGraph->SetRecordOverlay(state, x, y, RGB(255, 0, 0), size);
    return 1;
}

// Mode 1 shows the opposite of the current state, which is what makes the blink timer blink. Any
// other mode hides the indicator.
int CCameraPlugin::UpdateRecordIndicator(int nMode)
{
    if (!m_pLiveGraph || !m_pVideoSock)
        return 0;
    return PlaceRecordIndicator(nMode == 1 ? !m_nRecordIndicator : 0);
}

// The zoom is stored even without a graph, so PlaceRecordIndicator uses it later. With a graph,
// the video is refitted and the indicator is placed again in its current state.
int CCameraPlugin::SetVideoZoom(int nFactor)
{
    if (nFactor < 1 || nFactor > 4)
        return 0;
    m_nZoom = nFactor;
    if (m_pLiveGraph && m_hViewerWnd) {
        if (CGraphControl *graph = m_pLiveGraph->m_pVideoGraph) {
            graph->m_nZoom = nFactor;
            graph->FitVideoWindow(m_hViewerWnd);
        }
        PlaceRecordIndicator(m_nRecordIndicator);
    }
    return 1;
}

void CCameraPlugin::SetFullScreen(int bOn)
{
    if (!m_pLiveGraph)
        return;
    CGraphControl *graph = m_pLiveGraph->m_pVideoGraph;
    const BOOL wanted = bOn ? TRUE : FALSE;
    // Only a real change of mode moves the windows and takes the keyboard
    // focus (so that Escape reaches the preview window in full screen): the
    // status painter asks to leave full screen on every paint while the
    // stream fails, and must not take the focus from the page each time.
    if (!graph || graph->m_bFullScreen == wanted)
        return;
    graph->m_bFullScreen = wanted;
    PlaceRecordIndicator(m_nRecordIndicator);
    if (m_hViewerWnd)
        graph->FitVideoWindow(m_hViewerWnd);
    if (m_hPreviewWnd)
        SetFocus(m_hPreviewWnd);
}

// ---------------------------------------------------------------------------
// Motion regions

int CCameraPlugin::SetMotionDetection(int bOn, int nSensitivity)
{
    // The settings are stored even when the call fails, because there is no graph or the value is
    // not 0 or 1. Only a 0 or 1 reaches the detector.
    m_bMotionDetection = bOn;
    m_nSensitivity = nSensitivity;
    CMotionDetection *motion = m_pLiveGraph ? m_pLiveGraph->m_pMotionDetection : nullptr;
    if (!motion || (bOn != 0 && bOn != 1))
        return 0;
    motion->m_bEnabled = bOn;
    return 1;
}

int CCameraPlugin::SetMotionDetectionEditMode(int nMode)
{
    m_bMotionEditMode = nMode;
    CMotionDetection *motion = m_pLiveGraph ? m_pLiveGraph->m_pMotionDetection : nullptr;
    if (!motion || (nMode != 0 && nMode != 1))
        return 0;
    motion->m_bEditMode = nMode;
    return 1;
}

// Regions are numbered 1 to 25, stored from index 0, row by row in the 5-by-5 grid that
// OnRegionClick uses.
int CCameraPlugin::SetMotionDetectionRegionOn(int nRegion, int bOn)
{
    if (nRegion < 1 || nRegion > REGIONS)
        return 0;
    m_nRegionOn[nRegion - 1] = bOn;
    CMotionDetection *motion = m_pLiveGraph ? m_pLiveGraph->m_pMotionDetection : nullptr;
    if (!motion || (bOn != 0 && bOn != 1))
        return 0;
    motion->m_nRegion[nRegion - 1] = bOn;
    return 1;
}

int CCameraPlugin::GetMotionDetectionRegionOn(int nRegion) const
{
    return nRegion < 1 || nRegion > REGIONS ? 0 : m_nRegionOn[nRegion - 1];
}

// Works only in edit mode. It maps the cursor to a 5-by-5 cell of the viewer window and toggles
// it. For a 500 by 400 client, a click at (250, 90) gives column 2 and row 1, so index 7, which is
// region 8.
int CCameraPlugin::OnRegionClick()
{
    if (!m_pLiveGraph || !m_bMotionEditMode || !m_hViewerWnd)
        return 0;
    RECT client{};
    POINT cursor{};
    if (!GetClientRect(m_hViewerWnd, &client) || !GetCursorPos(&cursor) || !ScreenToClient(m_hViewerWnd, &cursor))
        return 0;
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width < 5 || height < 5 || cursor.x < 0 || cursor.y < 0 || cursor.x >= width || cursor.y >= height)
        return 0;
    // Integer cells can leave a strip at the right or bottom edge. For a width of 503, x = 502
    // gives column 5 and is rejected below.
    const int column = cursor.x / (width / 5), row = cursor.y / (height / 5);
    if (column >= 5 || row >= 5)
        return 0;
    const int index = row * 5 + column;
    m_nRegionOn[index] = m_nRegionOn[index] ? 0 : 1;
    if (CMotionDetection *motion = m_pLiveGraph->m_pMotionDetection)
        motion->m_nRegion[index] = m_nRegionOn[index];
    return 1;
}

// ---------------------------------------------------------------------------
// Device control

int CCameraPlugin::DeviceControl(const wchar_t *pszCommand)
{
    if (!pszCommand || std::wcslen(pszCommand) >= static_cast<std::size_t>(NAME_CHARS))
        return 0;
    // The running request reads the command: a second one leaves it alone.
    if (m_hDevCtrlThread)
        return 0;
    std::wcscpy(m_szDevCtrlCommand, pszCommand);
    return StartWorker(m_hDevCtrlThread, DeviceControlThread);
}

// Runs on a worker. The result reaches OnDeviceControlResult through the preview window, as
// wParam.
DWORD CCameraPlugin::DeviceControlThread(LPVOID pParam)
{
    auto *plugin = static_cast<CCameraPlugin *>(pParam);
    if (!plugin)
        return 0;
    const int result = plugin->RunDeviceControl();
    PostMessageW(plugin->m_hPreviewWnd, WM_VIEWER_DEVCTRL_RESULT, static_cast<WPARAM>(result), 0);
    return 0;
}

// Makes and configures the video socket when none exists yet, returning -1 when it cannot be made.
// The reply buffer is cleared before each request, so an old reply never reaches the callback.
int CCameraPlugin::RunDeviceControl()
{
    if (!m_pVideoSock) {
        m_pVideoSock = new (std::nothrow) CQVCamSock;
        if (!m_pVideoSock)
            return -1;
        ConfigureSocket(m_pVideoSock, CQVCamSock::STREAM_VIDEO);
    }
    std::memset(m_szDevCtrlReply, 0, sizeof m_szDevCtrlReply);
    return m_pVideoSock->SendDeviceControl(m_szDevCtrlCommand, m_szDevCtrlReply);
}

// ---------------------------------------------------------------------------
// Settings written by the scripting object

int CCameraPlugin::SetDeviceName(const wchar_t *pszName) { return StoreText(m_szDeviceName, NAME_CHARS, pszName); }

void CCameraPlugin::SetCloudFlag(int nFlag)
{
    EnterCriticalSection(&m_settingsLock);
    m_nCloud = nFlag;
    LeaveCriticalSection(&m_settingsLock);
}

int CCameraPlugin::SetCloudUser(const wchar_t *pszUser) { return StoreText(m_szCloudUser, NAME_CHARS, pszUser); }
int CCameraPlugin::SetCloudToken(const wchar_t *pszToken) { return StoreText(m_szCloudToken, NAME_CHARS, pszToken); }
int CCameraPlugin::SetCloudMac(const wchar_t *pszMac) { return StoreText(m_szCloudMac, CLOUD_MAC_CHARS, pszMac); }
int CCameraPlugin::SetCloudIp(const wchar_t *pszIp) { return StoreText(m_szCloudIp, CLOUD_IP_CHARS, pszIp); }
int CCameraPlugin::SetCloudDns(const wchar_t *pszDns) { return StoreText(m_szCloudDns, NAME_CHARS, pszDns); }

// Zero and negative times are refused, and the old time stays.
int CCameraPlugin::SetCloudTime(int nTime)
{
    if (nTime <= 0)
        return 0;
    EnterCriticalSection(&m_settingsLock);
    m_nCloudTime = nTime;
    LeaveCriticalSection(&m_settingsLock);
    return 1;
}

// The value is stored even without a graph, so OnAudioFormat applies it when audio starts.
int CCameraPlugin::SetVolume(int nPercent)
{
    if (nPercent < 0 || nPercent > 100)
        return 0;
    m_nVolume = nPercent;
    if (m_pLiveGraph)
        m_pLiveGraph->SetVolume(nPercent);
    return 1;
}
