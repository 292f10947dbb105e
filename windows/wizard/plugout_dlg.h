// CPlugOutDlg: the unplug page after a wireless set-up. Its picture asks the
// user to pull the Ethernet cable; Next hands the code the page was shown
// with on to the completion page.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/qv_button.h"

class CPlugOutDlg : public CDialog {
public:
    enum { IDD = 385 };
    CPlugOutDlg() : CDialog(IDD) {}

    BOOL OnInitDialog() override;
    void OnOK() override;  // Enter acts as Next

    CQvButton m_btnBack;  // 1208, never shown
    CQvButton m_btnNext;  // 1207
    int m_nCode = 0;      // the activation code of the latest activation

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
    afx_msg void OnNext();
    afx_msg void OnBack();
    DECLARE_MESSAGE_MAP()

private:
    Gdiplus::Image *m_pPagePicture = nullptr;  // PNG 387
};
