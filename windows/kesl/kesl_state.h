// The state the wizard's pages and the KESL workers share: process-wide
// variables through which a page hands a worker what it asks for and the
// worker hands back what it found. The pages write what a worker reads
// before they start it (the frame is dimmed meanwhile); the workers write
// only the device table, the busy handle and the login tick, and report with
// window messages. The rest of the wizard's shared state is
// windows/wizard/wizard_state.h, which includes this.
#pragma once

#include <atomic>

#include "common/kesl_wire.h"
#include "windows/platform/afxwin.h"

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

// The selected camera: its address, the typed password (the workers log in
// with it), its name.
extern CString g_strCameraIp;
extern CString g_strCameraPassword;
extern CString g_strCameraName;
// Not null while a KESL worker runs; cleared by the worker as its last step.
extern std::atomic<HANDLE> g_hKeslWorker;
// Tick of the pending default login; 0 when none. Cleared by the request worker.
extern std::atomic<DWORD> g_dwLoginTick;

// The camera list page (CNetwork) and the connection page (CConnectDlg). The
// KESL workers only need their windows, so they are held by their base.
extern CWnd *g_pCameraListPage;
extern CWnd *g_pConnectPage;

extern KeslRequestBlock g_keslRequest;
extern KeslCloudRequest g_keslCloudRequest;
extern KeslDeviceRecord g_keslDevices[KESL_MAX_DEVICES];
extern int g_nKeslDevices;
// The reply buffer of the Wi-Fi scan request.
extern BYTE g_wifiScanReply[KESL_REPLY_BUFFER_SIZE];
