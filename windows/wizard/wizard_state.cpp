/*
 * Defines the process-wide variables declared in wizard_state.h; each starts at zero, empty or
 * null until the frame and pages set it.
 */
#include "windows/wizard/wizard_state.h"

CString g_strCameraWebPort;
CString g_strCloudAccount;
int g_bCameraBound = 0;
int g_bCameraOnWifi = 0;
int g_bShowUnplugPage = 0;
int g_bFrameDimmed = 0;

CMainFrame *g_pMainFrame = nullptr;
CMsgDlg *g_pActiveMsgBox = nullptr;
CTermDlg *g_pTermsDialog = nullptr;

HINSTANCE g_hResourceModule = nullptr;
Gdiplus::Image *g_pEditFramePicture = nullptr;
Gdiplus::Image *g_pEditFrameFocusPicture = nullptr;
