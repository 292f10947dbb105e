// The wizard's shared state: process-wide variables through which the pages,
// the controls and the KESL workers hand data to one another. The pages write
// what a worker reads before they start it (the frame is dimmed meanwhile);
// the workers write only the device table, the busy handle and the login tick,
// and report with window messages.
#pragma once

#include <atomic>
#include <cstddef>

#include "common/kesl_wire.h"
#include "windows/platform/afxwin.h"

class CMainFrame;
class CMsgDlg;
class CTermDlg;
namespace Gdiplus {
class Image;
}

// Parameter block of the single-request worker.
struct KeslRequestBlock {
    CWnd *pPage = nullptr;        // receives WM_KESL_REQUEST_DONE
    int nType = 0;                // KESL Type
    int nSubType = 0;             // KESL SubType
    BYTE *pReplyBuffer = nullptr; // 1052 bytes, or none
    CString strPayload;
};

// Parameter block of the cloud account worker.
struct KeslCloudRequest {
    int nMode = 0; // 1: sign up, then bind; 2: bind an existing account
    CWnd *pPage = nullptr;
    CString *pstrAccount = nullptr;
    CString *pstrPassword = nullptr;
    CString *pstrUserName = nullptr;
};

// The first 100 bytes of an accepted search reply's payload.
struct KeslDeviceRecord {
    BYTE data[100];
};
inline constexpr int KESL_MAX_DEVICES = 32;

extern CString g_strCameraIp;
extern CString g_strCameraPassword;
extern CString g_strCameraName;
extern CString g_strCameraWebPort;
extern CString g_strCloudAccount;
extern int g_bCameraBound;
extern int g_bCameraOnWifi;
extern int g_bShowUnplugPage;
extern int g_bFrameDimmed;
// Not null while a KESL worker runs; cleared by the worker as its last step.
extern std::atomic<HANDLE> g_hKeslWorker;
// Tick of the pending default login; 0 when none. Cleared by the request worker.
extern std::atomic<DWORD> g_dwLoginTick;

extern CMainFrame *g_pMainFrame;
// The camera list page (CNetwork) and the connection page (CConnectDlg). The
// KESL workers only need their windows, so they are held by their base.
extern CWnd *g_pCameraListPage;
extern CWnd *g_pConnectPage;
extern CMsgDlg *g_pActiveMsgBox;
extern CTermDlg *g_pTermsDialog;

extern KeslRequestBlock g_keslRequest;
extern KeslCloudRequest g_keslCloudRequest;
extern KeslDeviceRecord g_keslDevices[KESL_MAX_DEVICES];
extern int g_nKeslDevices;
extern BYTE g_wifiScanReply[KESL_REPLY_BUFFER_SIZE];

extern HINSTANCE g_hResourceModule;
extern Gdiplus::Image *g_pEditFramePicture;
extern Gdiplus::Image *g_pEditFrameFocusPicture;
