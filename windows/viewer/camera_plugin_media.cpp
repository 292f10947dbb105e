// The viewer's media files: recording into AVI segments of ten minutes,
// snapshots to JPEG or BMP, the Save dialog that names them, and the worker
// results that report back to a script's callbacks.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "windows/platform/commdlg.h"
#include "windows/platform/fileapi.h"
#include "windows/platform/npapi/npfunctions.h"
#include "windows/platform/sysinfoapi.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/viewer/record_graph.h"
#include "windows/viewer/script_obj.h"
#include "windows/viewer/viewer_messages.h"

namespace {

// Reads the viewer from the preview window's user data, so the timer callbacks find it from the
// window handle alone; null when nothing is stored there.
CCameraPlugin *FromWindow(HWND hwnd) { return reinterpret_cast<CCameraPlugin *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Where a path's folder ends: its last separator (this system's '/', or the
// '\' of a Windows-style name), npos for none.
std::size_t LastSeparator(const std::wstring &path) { return path.find_last_of(L"/\\"); }

// Hook of the Save dialog. At WM_INITDIALOG, lParam is the OPENFILENAMEW whose lCustData carries
// the viewer, which then learns the dialog's handle so that shut can cancel it.
UINT_PTR SaveDialogHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto *ofn = reinterpret_cast<const OPENFILENAMEW *>(lParam);
        if (auto *plugin = reinterpret_cast<CCameraPlugin *>(ofn->lCustData))
            plugin->MediaDialogOpened(dialog);
    }
    // Zero lets the common dialog handle every message itself.
    return 0;
}

} // namespace

// Works on a copy, so the stored device name keeps its text. A null name gives an empty part.
std::wstring CCameraPlugin::FileNamePart(const wchar_t *name)
{
    std::wstring part = name ? name : L"";
    // Control characters and the separator and reserved characters each become '_'. For example,
    // "cam:1/a" gives "cam_1_a".
    for (wchar_t &c : part)
        if (c < 0x20 || std::wcschr(L"/\\:*?\"<>|", c))
            c = L'_';
    // Runs after the separator pass, so "../x" first becomes ".._x" and then "___x". Each pair of
    // dots is broken, while a single dot stays.
    for (std::size_t i = 0; i + 1 < part.size(); ++i)
        if (part[i] == L'.' && part[i + 1] == L'.')
            part[i] = part[i + 1] = L'_';
    return part;
}

// ---------------------------------------------------------------------------
// The Save dialog, shown from the record and snapshot threads

void CCameraPlugin::MediaDialogOpened(HWND dialog)
{
    // The same lock as CancelMediaDialogs. Either the dialog is recorded before shut cancels it,
    // or it opens after shut and cancels itself here.
    std::lock_guard lock(m_dialogLock);
    if (m_bDialogsClosed)
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    else
        m_hMediaDialog = dialog;
}

// Sets the flag first, so that any dialog opening later cancels itself in MediaDialogOpened or is
// never shown. Then it cancels the one that is open by posting a Cancel click to it.
void CCameraPlugin::CancelMediaDialogs()
{
    std::lock_guard lock(m_dialogLock);
    m_bDialogsClosed = 1;
    if (m_hMediaDialog)
        PostMessageW(m_hMediaDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Fills m_szMediaFile and returns 1, or returns 0 when the name does not fit, the kind is unknown,
// the viewer is going or the user cancels. Kind 0 is a snapshot and kind 1 a recording. nAsk 0
// skips the dialog only for a recording that already has a folder.
int CCameraPlugin::MakeMediaFileName(int nKind, int nAsk)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t stamp[32];
    // The stamp is fourteen digits: year, month, day, hour, minute and second.
    std::swprintf(stamp, 32, L"%04d%02d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                  now.wSecond);
    // The device name comes from outside (a script); it names a file inside
    // the chosen folder and never a way out of it.
    const std::wstring device = FileNamePart(m_szDeviceName);

    // This is the path for the next ten-minute segment. It reuses the folder of the last chosen
    // recording and writes folder/device_stamp.avi with no dialog. An empty folder falls through
    // to the dialog.
    if (nKind == 1 && nAsk == 0 && m_szRecordFolder[0]) {
        const std::wstring name = std::wstring(m_szRecordFolder) + L"/" + device + L"_" + stamp + L".avi";
        // The name needs room for its NUL in m_szMediaFile. A longer one is refused rather than
        // cut.
        if (name.size() >= static_cast<std::size_t>(NAME_CHARS))
            return 0;
        std::wcscpy(m_szMediaFile, name.c_str());
        return 1;
    }
    if (nKind != 0 && nKind != 1)
        return 0;

    WCHAR file[NAME_CHARS] = {};
    // The proposed name in the dialog is device_stamp, without an extension. The dialog adds
    // lpstrDefExt when the user types none.
    std::swprintf(file, NAME_CHARS, L"%ls_%ls", device.c_str(), stamp);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hPreviewWnd;
    ofn.lpstrFile = file;
    ofn.nMaxFile = NAME_CHARS;
    if (nKind == 0) {
        ofn.lpstrFilter = L"JPG(*.jpg)\0*.jpg;*.jpeg\0BMP(*.bmp)\0*.bmp\0";
        ofn.lpstrDefExt = L"jpg";
    } else {
        ofn.lpstrFilter = L"AVI(*.avi)\0*.avi\0";
        ofn.lpstrDefExt = L"avi";
    }
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK;
    ofn.lpfnHook = SaveDialogHook;
    // This is how SaveDialogHook finds the viewer.
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    {
        // Checked just before the dialog opens, so a viewer that is going shows no new dialog. A
        // cancel that comes after this point is caught by the hook.
        std::lock_guard lock(m_dialogLock);
        if (m_bDialogsClosed)
            return 0; // the viewer is going
    }
    const BOOL chosen = GetSaveFileNameW(&ofn);
    {
        std::lock_guard lock(m_dialogLock);
        // The dialog is closed whatever the result, so CancelMediaDialogs must not post to a stale
        // handle.
        m_hMediaDialog = nullptr;
    }
    if (!chosen)
        return 0;
    std::wcscpy(m_szMediaFile, file); // the dialog's buffer holds at most NAME_CHARS - 1 characters
    // Only a recording remembers its folder, which the segment timer's nAsk 0 path then reuses. A
    // chosen name without a separator leaves the folder empty, so the next segment asks again.
    if (nKind == 1) {
        const std::wstring chosenName = file;
        const std::size_t sep = LastSeparator(chosenName);
        const std::wstring folder = sep == std::wstring::npos ? std::wstring() : chosenName.substr(0, sep);
        std::wcscpy(m_szRecordFolder, folder.c_str());
    }
    // Removes any existing file of the chosen name (the dialog has asked before overwriting), so
    // the graph or the snapshot writer starts with a new file.
    DeleteFileW(m_szMediaFile);
    return 1;
}

// A handle that is still set means the worker runs or has not yet been joined. The matching
// On...Result joins it and clears it, which lets a new one start.
int CCameraPlugin::StartWorker(HANDLE &thread, LPTHREAD_START_ROUTINE routine)
{
    if (thread)
        return 0; // one worker of a kind at a time
    thread = CreateThread(nullptr, 0, routine, this, 0, nullptr);
    return thread ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Recording

int CCameraPlugin::Record()
{
    return StartWorker(m_hRecordThread, RecordThread);
}

// Runs on a worker. The Save dialog is always shown (nAsk 1). wParam 0 reports a running recording
// and 1 a failure; OnRecordResult handles it on the preview window's thread.
DWORD CCameraPlugin::RecordThread(LPVOID pParam)
{
    auto *plugin = static_cast<CCameraPlugin *>(pParam);
    const int recording = plugin->BuildRecordGraph(1) && plugin->StartRecording();
    PostMessageW(plugin->m_hPreviewWnd, WM_VIEWER_RECORD_RESULT, recording ? 0 : 1, 0);
    return 0;
}

// Builds the graph only from the streams that the live graph is playing and whose socket exists,
// and returns 0 when there are none. An existing holder is reused after its old graph is torn
// down.
int CCameraPlugin::BuildRecordGraph(int nAsk)
{
    if (!m_pLiveGraph)
        return 0;
    if (!m_pRecordGraph) {
        m_pRecordGraph = new (std::nothrow) CRecordGraph;
        if (!m_pRecordGraph)
            return 0;
    } else {
        m_pRecordGraph->Destroy();
    }
    CRecordGraph *record = m_pRecordGraph;
    const bool video = m_pLiveGraph->m_bVideoRunning && m_pVideoSock;
    const bool audio = m_pLiveGraph->m_bAudioRunning && m_pAudioSock;
    if (!video && !audio)
        return 0;
    if (video) {
        // Delivery to the old receivers stops before the graph that owns them is rebuilt and new
        // receivers are set below.
        m_pVideoSock->StopRecordDelivery(); // also resets its record events
        record->m_nFrameWidth = static_cast<int>(m_pVideoSock->GetWidth());
        record->m_nFrameHeight = static_cast<int>(m_pVideoSock->GetHeight());
    }
    if (audio) {
        m_pAudioSock->StopRecordDelivery();
        record->m_nChannels = m_pAudioSock->GetChannels();
        record->m_nSamplesPerSec = m_pAudioSock->GetSamplesPerSec();
        record->m_nBitsPerSample = m_pAudioSock->GetBitsPerSample();
    }
    if (!MakeMediaFileName(1, nAsk))
        return 0;
    record->m_bRecordVideo = video ? 1 : 0;
    record->m_bRecordAudio = audio ? 1 : 0;
    // Any overlay that is on, string or time, makes the graph re-encode the video.
    record->m_bReencode = m_bOsdOn || m_bTimeOn ? 1 : 0;
    // Each step returns 0 for success. The first that fails ends the build, and the remaining
    // steps are skipped.
    if (record->CreateGraph() != 0 || record->AddFilters(m_szMediaFile) != 0 || record->ConnectFilters() != 0)
        return 0;
    if (video) {
        m_pVideoSock->SetRecordReceiver(record->m_pVideoReceiver);
        m_pVideoSock->SetRecordTimeOverlay(record->m_pTimeOverlay);
        m_pVideoSock->SetRecordFilePath(m_szMediaFile);
    }
    if (audio)
        m_pAudioSock->SetRecordReceiver(record->m_pAudioReceiver);
    return 1;
}

// Returns 0 unless the record graph runs. The blink and segment timers start only when video is
// recorded, so a recording of audio alone has no indicator and no segments.
int CCameraPlugin::StartRecording()
{
    if (!m_pRecordGraph || !m_pLiveGraph)
        return 0;
    const HRESULT run = m_pRecordGraph->Run();
    if (run != 0 && run != 1) // 1: it runs already
        return 0;
    m_bRecording = 1;
    if (m_pLiveGraph->m_bVideoRunning && m_pVideoSock) {
        ApplyStringOverlay(m_bOsdOn, m_szOsdText);
        ApplyTimeOverlay(m_bTimeOn);
        m_pVideoSock->StartRecordDelivery();
        UpdateRecordIndicator(1);
        if (m_hPreviewWnd) {
            SetTimer(m_hPreviewWnd, TIMER_RECORD_BLINK, RECORD_BLINK_MS, OnRecordBlinkTimer);
            SetTimer(m_hPreviewWnd, TIMER_NEXT_SEGMENT, SEGMENT_MS, OnNextSegmentTimer);
        }
    }
    if (m_pLiveGraph->m_bAudioRunning && m_pAudioSock)
        m_pAudioSock->StartRecordDelivery();
    return 1;
}

// The timers stop first, so no blink or next-segment callback runs while the graph is stopping.
// Overlays are switched off in the record graph, keeping their stored positions, before video
// delivery stops.
int CCameraPlugin::StopRecord()
{
    if (!m_pLiveGraph || !m_pRecordGraph)
        return 0;
    if (m_hPreviewWnd) {
        KillTimer(m_hPreviewWnd, TIMER_RECORD_BLINK);
        KillTimer(m_hPreviewWnd, TIMER_NEXT_SEGMENT);
    }
    UpdateRecordIndicator(0);
    m_pRecordGraph->Stop();
    if (m_pLiveGraph->m_bVideoRunning && m_pVideoSock) {
        m_pRecordGraph->SetStringOverlay(m_szOsdText, 0, m_nOsdX, m_nOsdY, static_cast<COLORREF>(m_nOsdColor),
                                         m_nOsdSize);
        m_pRecordGraph->SetTimeOverlay(0, m_nTimeX, m_nTimeY, static_cast<COLORREF>(m_nTimeColor), m_nTimeSize);
        m_pVideoSock->StopRecordDelivery();
    }
    if (m_pLiveGraph->m_bAudioRunning && m_pAudioSock)
        m_pAudioSock->StopRecordDelivery();
    m_bRecording = 0;
    return 1;
}

// Called each RECORD_BLINK_MS. UpdateRecordIndicator(1) toggles the indicator, so "REC" shows
// every other second.
void CCameraPlugin::OnRecordBlinkTimer(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    if (CCameraPlugin *plugin = FromWindow(hwnd))
        plugin->UpdateRecordIndicator(1);
}

// Every SEGMENT_MS, closes the current file and starts the next one in the remembered folder
// without a dialog. The result is posted like the record thread's, so the script hears of each new
// segment or a failure.
void CCameraPlugin::OnNextSegmentTimer(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    CCameraPlugin *plugin = FromWindow(hwnd);
    if (!plugin)
        return;
    plugin->StopRecord();
    const int recording = plugin->BuildRecordGraph(0) && plugin->StartRecording();
    PostMessageW(hwnd, WM_VIEWER_RECORD_RESULT, recording ? 0 : 1, 0);
}

// Destroy tears the graph down before the holder is freed. The pointer is cleared so that
// BuildRecordGraph makes a new holder.
void CCameraPlugin::DestroyRecordGraph()
{
    if (!m_pRecordGraph)
        return;
    m_pRecordGraph->Destroy();
    delete m_pRecordGraph;
    m_pRecordGraph = nullptr;
}

// ---------------------------------------------------------------------------
// Snapshots

int CCameraPlugin::Snapshot()
{
    return StartWorker(m_hSnapshotThread, SnapshotThread);
}

// The result becomes wParam: 1 for saved and 0 for failed.
DWORD CCameraPlugin::SnapshotThread(LPVOID pParam)
{
    auto *plugin = static_cast<CCameraPlugin *>(pParam);
    PostMessageW(plugin->m_hPreviewWnd, WM_VIEWER_SNAPSHOT_RESULT, static_cast<WPARAM>(plugin->SaveSnapshot()), 0);
    return 0;
}

// Copies the current frame first, then asks for the name, so the saved picture is the one from the
// moment of the request.
int CCameraPlugin::SaveSnapshot()
{
    if (!m_pLiveGraph || m_pLiveGraph->CopyCurrentFrame() != 0)
        return 0;
    if (!MakeMediaFileName(0, 1))
        return 0;
    const std::wstring name = m_szMediaFile;
    const std::size_t sep = LastSeparator(name);
    const std::wstring folder = sep == std::wstring::npos ? std::wstring() : name.substr(0, sep);
    ULARGE_INTEGER available{};
    // The check is skipped when the free space cannot be read. Less room than the frame's size
    // plus 54 bytes posts result 3.
    if (GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) &&
        available.QuadPart < static_cast<std::uint64_t>(m_pLiveGraph->m_nSnapshotSize) + 54) {
        PostMessageW(m_hPreviewWnd, WM_VIEWER_SNAPSHOT_RESULT, 3, 0);
        return 0;
    }
    const std::size_t dot = name.rfind(L'.');
    // BMP only for a last dot that lies after the last separator and is followed by exactly "bmp".
    // "a.b/shot" and "shot.BMP" are written as JPEG.
    const bool bmp = dot != std::wstring::npos && (sep == std::wstring::npos || dot > sep) &&
                     name.compare(dot + 1, std::wstring::npos, L"bmp") == 0;
    // A file that could not be written is a failed snapshot.
    const HRESULT written = bmp ? m_pLiveGraph->SaveBmp(m_szMediaFile) : m_pLiveGraph->SaveJpeg(m_szMediaFile);
    return written == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Worker results

int CCameraPlugin::OnRecordResult(WPARAM wResult)
{
    // Joins the worker first, which clears its handle, so the script's callback may start a new
    // recording at once.
    JoinThread(m_hRecordThread);
    NPVariant arg;
    INT32_TO_NPVARIANT(static_cast<std::int32_t>(wResult), arg);
    InvokeScriptCallback(m_pScriptObj, &CQVScriptObj::RecordCallback, &arg, 1);
    return 1;
}

int CCameraPlugin::OnSnapshotResult(WPARAM wResult)
{
    JoinThread(m_hSnapshotThread);
    NPVariant arg;
    INT32_TO_NPVARIANT(static_cast<std::int32_t>(wResult), arg);
    InvokeScriptCallback(m_pScriptObj, &CQVScriptObj::SnapshotCallback, &arg, 1);
    return 1;
}

int CCameraPlugin::OnDeviceControlResult(WPARAM wResult)
{
    JoinThread(m_hDevCtrlThread);
    NPVariant args[2];
    INT32_TO_NPVARIANT(static_cast<std::int32_t>(wResult), args[0]);
    const std::size_t length = strnlen(m_szDevCtrlReply, sizeof m_szDevCtrlReply);
    STRINGN_TO_NPVARIANT(m_szDevCtrlReply, static_cast<std::uint32_t>(length), args[1]);
    // The reply is passed as a second argument only when it is not empty. strnlen keeps the length
    // within the 256-byte buffer even without a NUL.
    InvokeScriptCallback(m_pScriptObj, &CQVScriptObj::DevCtrlCallback, args, length ? 2 : 1);
    return 1;
}

int CCameraPlugin::OnUpdateResult(WPARAM)
{
    JoinThread(m_hUpdateThread);
    NPVariant arg;
    STRINGN_TO_NPVARIANT(m_szUpdateText, static_cast<std::uint32_t>(strnlen(m_szUpdateText, sizeof m_szUpdateText)),
                         arg);
    InvokeScriptCallback(m_pScriptObj, &CQVScriptObj::UpdateCallback, &arg, 1);
    return 1;
}

int CCameraPlugin::StartUpdateThread()
{
    return StartWorker(m_hUpdateThread, UpdateThread);
}

DWORD CCameraPlugin::UpdateThread(LPVOID) { return 0; }
