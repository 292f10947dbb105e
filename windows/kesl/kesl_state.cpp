/*
 * Defines the state shared by the wizard pages and KESL workers; each value starts empty, null or
 * zero until a page or worker writes it.
 */
#include "windows/kesl/kesl_state.h"

CString g_strCameraIp;
CString g_strCameraPassword;
CString g_strCameraName;
std::atomic<HANDLE> g_hKeslWorker{nullptr};
std::atomic<DWORD> g_dwLoginTick{0};

CWnd *g_pCameraListPage = nullptr;
CWnd *g_pConnectPage = nullptr;

KeslRequestBlock g_keslRequest;
KeslCloudRequest g_keslCloudRequest;
KeslDeviceRecord g_keslDevices[KESL_MAX_DEVICES];
int g_nKeslDevices = 0;
BYTE g_wifiScanReply[KESL_REPLY_BUFFER_SIZE];
