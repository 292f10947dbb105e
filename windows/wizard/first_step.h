// CFirstStep: the hardware page. Shows how to cable the camera and starts the
// first camera search: Next starts the search worker, dims the wizard and
// shows the spinner; the end of the search moves on to the camera list page
// or shows the no-camera message. Back returns to the welcome page.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/picture_ex.h"
#include "windows/wizard/qv_button.h"

class CFirstStep : public CDialog {
public:
    enum { IDD = 261 };
    CFirstStep() : CDialog(IDD) {}

    BOOL OnInitDialog() override;
    void OnOK() override;  // Enter acts as Next
    BOOL PreTranslateMessage(MSG *pMsg) override;

    CQvButton m_btnBack;     // 1119
    CQvButton m_btnNext;     // 1120
    CPictureEx m_picSpinner;  // 1046
    CQvButton m_btnStatus;    // 1143: hidden; only the status answer would show it

    // The page the status button leads to for a state word: the hardware page
    // below 10, the camera list 10 to 29, the connection page 30 to 40, the
    // cloud account page 50 to 59; 0 (stay) for any other.
    static UINT StatusButtonTarget(int nState);

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnNext();
    afx_msg void OnBack();
    afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
    afx_msg LRESULT OnSearchResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatusResult(WPARAM wParam, LPARAM lParam);
    afx_msg void OnStatusButton();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    DECLARE_MESSAGE_MAP()

private:
    void LiftDimming();

    Gdiplus::Image *m_pPagePicture = nullptr;  // PNG 300
    WORD m_wState = 0;  // nothing changes it
};
