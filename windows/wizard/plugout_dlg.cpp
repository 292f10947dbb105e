/*
 * A wizard page showing a page picture with Next and Back buttons; Back is hidden once the page is
 * set up. Next, or Enter, asks the main frame to switch to page 281, passing the last activation
 * state, and Back asks for page 271. Painting draws the picture with GDI+ and a dark layer while
 * the frame is dimmed.
 */
#include "windows/wizard/plugout_dlg.h"

#include "windows/wizard/main_frame.h"
#include "windows/wizard/cloud_common.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

BEGIN_MESSAGE_MAP(CPlugOutDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_ACTIVATE()
    ON_BN_CLICKED(1207, OnNext)
    ON_BN_CLICKED(1208, OnBack)
END_MESSAGE_MAP()

void CPlugOutDlg::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1208, m_btnBack);
    DDX_Control(pDX, 1207, m_btnNext);
}

BOOL CPlugOutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pPagePicture = GetImage(387, L"PNG");
    SetupPageButton(this, m_btnBack, 101, 265, 324, 264, 264);
    SetupPageButton(this, m_btnNext, 102, 267, 301, 266, 264);
    m_btnBack.ShowWindow(SW_HIDE);
    return TRUE;
}

void CPlugOutDlg::OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Keeps the last activation state (nState) so OnNext can pass it on to the main frame.
    m_nCode = static_cast<int>(nState);
}

void CPlugOutDlg::OnNext() { g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 281, m_nCode); }
void CPlugOutDlg::OnOK() { OnNext(); }
void CPlugOutDlg::OnBack() { g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 271, 0); }

void CPlugOutDlg::OnPaint() {
    CPaintDC dc(this);
    if (!m_pPagePicture) return;
    Gdiplus::Graphics g(dc.m_hDC);
    g.DrawImage(m_pPagePicture, 0, 0, static_cast<INT>(m_pPagePicture->GetWidth()), static_cast<INT>(m_pPagePicture->GetHeight()));
    if (g_bFrameDimmed) DrawDarkLayer(&dc, static_cast<int>(m_pPagePicture->GetWidth()), static_cast<int>(m_pPagePicture->GetHeight()));
    // The buttons save the background only after the picture and the dark layer are drawn, so they
    // paint over the page's current look.
    m_btnBack.SaveBackground(&dc);
    m_btnNext.SaveBackground(&dc);
}

// The background is reported as erased, so only OnPaint draws the page.
BOOL CPlugOutDlg::OnEraseBkgnd(CDC *) { return TRUE; }
