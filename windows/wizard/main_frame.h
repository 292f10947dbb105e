// CMainFrame: the wizard's only top-level window: the skin, the seven pages
// as hidden child dialogs, the page switch, the dark layer, the title
// buttons, dragging by its own area, and when the wizard may close.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/network_page.h"
#include "windows/wizard/pages.h"
#include "windows/wizard/qel_tray.h"
#include "windows/wizard/qv_button.h"
#include "windows/wizard/welcome_page.h"

// Sent to the frame: wParam the template id of the page, lParam its
// activation code. Answers 1.
inline constexpr UINT WM_WIZARD_SWITCH_PAGE = WM_USER + 4141;
// A tray icon's notification: lParam the mouse message. Nothing makes a tray
// icon, so it never comes.
inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 4133;

// "ServerName" of section "GLOBAL" of the settings file "IPAutoRun.ini" in the
// start-up directory, or of ".\IPAutoRun.ini" when that one is missing;
// empty when neither holds it; at most 512 characters.
CString ReadAutoRunServerName(const CString &strStartupDir);
// The folder of the program's own file.
CString GetStartupDirectory();

class CMainFrame : public CDialog {
public:
    enum { IDD = 102 };
    CMainFrame();
    ~CMainFrame() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}  // Enter does nothing
    BOOL PreTranslateMessage(MSG *pMsg) override;

    // The page of that template id; null for another id.
    CDialog *PageById(UINT nId);
    UINT CurrentPage() const { return m_nCurrentPage; }

    CBegin m_pageWelcome;
    CFirstStep m_pageHardware;
    CNetwork m_pageCameraList;
    CLogInDlg m_pageCloud;
    CConnectDlg m_pageConnect;
    CFinish m_pageFinish;
    CPlugOutDlg m_pageUnplug;
    CQvButton m_btnClose;     // 1001
    CQvButton m_btnMinimize;  // 1000
    CQelTray m_trayMenu;
    CString m_strServerName;  // from the settings file; nothing reads it

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg LRESULT OnSwitchPage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnMinimize();
    afx_msg void OnCloseButton();
    afx_msg void OnTrayDisplay();
    afx_msg void OnTrayAbout() {}
    afx_msg void OnTrayExit();
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    HICON m_hIcon = nullptr;
    Gdiplus::Image *m_pFramePicture = nullptr;  // PNG 297
    CRect m_rcFrame;
    UINT m_nCurrentPage = 162;
    BOOL m_bDragging = FALSE;
};
