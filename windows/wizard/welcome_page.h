// CBegin: the welcome page: greeting picture, camera photo, Start.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/qv_button.h"

class CBegin : public CDialog {
public:
    enum { IDD = 262 };
    CBegin() : CDialog(IDD) {}

    BOOL OnInitDialog() override;
    void OnOK() override;  // Enter acts as Start
    BOOL PreTranslateMessage(MSG *pMsg) override;

    CQvButton m_btnStart;       // 1123
    CQvButton m_btnOpenFolder;  // 1124, without pictures

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnStart();
    afx_msg void OnOpenFolder();
    afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    DECLARE_MESSAGE_MAP()

private:
    Gdiplus::Image *m_pPagePicture = nullptr;  // PNG 296
    Gdiplus::Image *m_pPhoto = nullptr;        // PNG 262
};
