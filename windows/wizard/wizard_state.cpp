#include "windows/wizard/wizard_state.h"

CString g_strCameraIp;
CString g_strCameraPassword;
CString g_strCameraName;
CString g_strCameraWebPort;
CString g_strCloudAccount;
int g_bCameraBound = 0;
int g_bCameraOnWifi = 0;
int g_bShowUnplugPage = 0;
int g_bFrameDimmed = 0;
std::atomic<HANDLE> g_hKeslWorker{nullptr};
std::atomic<DWORD> g_dwLoginTick{0};

CMainFrame *g_pMainFrame = nullptr;
CWnd *g_pCameraListPage = nullptr;
CWnd *g_pConnectPage = nullptr;
CMsgDlg *g_pActiveMsgBox = nullptr;
CTermDlg *g_pTermsDialog = nullptr;

KeslRequestBlock g_keslRequest;
KeslCloudRequest g_keslCloudRequest;
KeslDeviceRecord g_keslDevices[KESL_MAX_DEVICES];
int g_nKeslDevices = 0;
BYTE g_wifiScanReply[KESL_REPLY_BUFFER_SIZE];

HINSTANCE g_hResourceModule = nullptr;
Gdiplus::Image *g_pEditFramePicture = nullptr;
Gdiplus::Image *g_pEditFrameFocusPicture = nullptr;
