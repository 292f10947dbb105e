// The wizard's shared state: process-wide variables through which the pages
// and the controls hand data to one another. What the KESL workers share
// with the pages (the selected camera, the parameter blocks, the device
// table, the busy handle) is windows/kesl/kesl_state.h, included here.
#pragma once

#include <cstddef>

#include "windows/kesl/kesl_state.h"
#include "windows/platform/afxwin.h"

class CMainFrame;
class CMsgDlg;
class CTermDlg;
namespace Gdiplus {
class Image;
}

extern CString g_strCameraWebPort;
extern CString g_strCloudAccount;
extern int g_bCameraBound;
extern int g_bCameraOnWifi;
extern int g_bShowUnplugPage;
extern int g_bFrameDimmed;

extern CMainFrame *g_pMainFrame;
extern CMsgDlg *g_pActiveMsgBox;
extern CTermDlg *g_pTermsDialog;

extern HINSTANCE g_hResourceModule;
extern Gdiplus::Image *g_pEditFramePicture;
extern Gdiplus::Image *g_pEditFrameFocusPicture;
