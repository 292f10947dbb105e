/*
 * Runs the hardware page of the wizard. Next starts the search worker, dims the main frame and
 * plays the spinner; the worker's WM_KESL_DEVICE_FOUND answer lifts the dimming and then either
 * switches to page 162 or shows a message box. The global g_bFrameDimmed ties the steps together:
 * OnNext sets it, LiftDimming clears it, OnPaint draws the dark layer while it is set, and
 * PreTranslateMessage swallows clicks and keys aimed at the page meanwhile. A non-null
 * g_hKeslWorker keeps a second worker from starting.
 */
#include "windows/wizard/first_step.h"

#include "windows/kesl/nas_kesl.h"
#include "windows/wizard/cloud_common.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

BEGIN_MESSAGE_MAP(CFirstStep, CDialog)
    ON_BN_CLICKED(1120, OnNext)
    ON_BN_CLICKED(1119, OnBack)
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_KESL_DEVICE_FOUND, OnSearchResult)
    ON_MESSAGE(WM_KESL_STATUS_RESULT, OnStatusResult)
    ON_BN_CLICKED(1143, OnStatusButton)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CFirstStep::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    // DDX_Control attaches the button and picture classes to dialog items 1119, 1120 and 1046;
    // this runs inside CDialog::OnInitDialog, before the calls that follow it there.
    DDX_Control(pDX, 1119, m_btnBack);
    DDX_Control(pDX, 1120, m_btnNext);
    DDX_Control(pDX, 1046, m_picSpinner);
}

BOOL CFirstStep::OnInitDialog() {
    CDialog::OnInitDialog();
    // OnPaint draws this picture without a null check, so it has to be loaded before the first
    // paint.
    m_pPagePicture = GetImage(300, L"PNG");

    // The spinner is loaded and started here but left hidden, so a later ShowWindow alone makes it
    // visible.
    m_picSpinner.LoadFromResource(212);
    m_picSpinner.Play();
    m_picSpinner.ShowWindow(SW_HIDE);
    m_picSpinner.MoveWindow(350, 170, 30, 30);

    m_btnBack.SetImages(GetImage(265, L"PNG"), GetImage(324, L"PNG"), GetImage(264, L"PNG"), GetImage(264, L"PNG"));
    m_btnBack.SetCursor(HandCursor());
    PlaceButton(this, m_btnBack, 101);
    m_btnNext.SetImages(GetImage(267, L"PNG"), GetImage(301, L"PNG"), GetImage(266, L"PNG"), GetImage(264, L"PNG"));
    m_btnNext.SetCursor(HandCursor());
    PlaceButton(this, m_btnNext, 102);
    // The status button is placed and hidden; only OnStatusResult shows it.
    if (HWND status = ::GetDlgItem(m_hWnd, 1143))
        ::SetWindowPos(status, nullptr, 308, 282, 90, 32, SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    return TRUE;
}

void CFirstStep::OnOK() { OnNext(); }

void CFirstStep::OnNext() {
    if (g_hKeslWorker.load()) return;  // a search (or another worker) runs
    // This window is handed to the search thread; OnSearchResult handles the answer that comes
    // back.
    KeslStartWorker(&NasKESL::SearchThread, static_cast<CWnd *>(this));
    // From here on, the main frame repaints with its dark layer and PreTranslateMessage blocks
    // input to this page.
    g_bFrameDimmed = 1;
    if (g_pMainFrame) g_pMainFrame->Invalidate(FALSE);
    m_picSpinner.ShowWindow(SW_SHOW);
    // The spinner is cleared and reloaded from resource 212 before Play, just as in OnInitDialog.
    m_picSpinner.ClearPicture();
    m_picSpinner.LoadFromResource(212);
    m_picSpinner.Play();
}

void CFirstStep::OnBack() {
    // The spinner is hidden and the dimming lifted, so the page looks clean if it is shown again.
    m_picSpinner.ShowWindow(SW_HIDE);
    LiftDimming();
    if (g_pMainFrame) g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 262, 0);
}

void CFirstStep::LiftDimming() {
    g_bFrameDimmed = 0;
    if (g_pMainFrame) g_pMainFrame->Invalidate(FALSE);
}

void CFirstStep::OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Any change of activation hides the spinner, including the one caused by the message box in
    // OnSearchResult.
    m_picSpinner.ShowWindow(SW_HIDE);
}

LRESULT CFirstStep::OnSearchResult(WPARAM, LPARAM lParam) {
    // lParam carries the search outcome; any value other than the two named cases takes the
    // default branch.
    switch (static_cast<int>(lParam)) {
    case KESL_SEARCH_FOUND:
        // The camera list page already holds the rows of the cameras found.
        if (g_pMainFrame) g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 162, 0);
        LiftDimming();
        break;
    case KESL_SEARCH_NO_CAMERA: {
        m_picSpinner.ShowWindow(SW_HIDE);
        // The box is modal, so the dimming is lifted only after it closes.
        CMsgDlg box(349, this, MSGBOX_CLOSE);
        box.DoModal();
        LiftDimming();
        break;
    }
    default:  // no usable local address
        m_picSpinner.ShowWindow(SW_HIDE);
        LiftDimming();
        break;
    }
    return 1;
}

BOOL CFirstStep::PreTranslateMessage(MSG *pMsg) {
    // The page and its child controls count as "mine"; messages for other windows pass through
    // even while the page is dimmed.
    bool mine = pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd);
    if (g_bFrameDimmed && mine &&
        (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP || pMsg->message == WM_MOUSEMOVE ||
         pMsg->message == WM_KEYDOWN))
        return TRUE;
    // F1, Escape and Space are always swallowed, so Escape cannot close the dialog and Space
    // cannot press the focused button.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CFirstStep::OnPaint() {
    CPaintDC dc(this);
    Gdiplus::Graphics g(dc.m_hDC);
    g.DrawImage(m_pPagePicture, 0, 0, static_cast<INT>(m_pPagePicture->GetWidth()),
                static_cast<INT>(m_pPagePicture->GetHeight()));
    if (g_bFrameDimmed) {
        CRect rc;
        GetClientRect(&rc);
        DrawDarkLayer(&dc, rc.Width(), rc.Height());
    }
    // The spinner and buttons are given the finished DC after the background and the dark layer
    // are drawn, so what they copy matches the current look.
    m_picSpinner.CopyParentBackground(&dc);
    m_btnBack.SaveBackground(&dc);
    m_btnNext.SaveBackground(&dc);
}

// Returning TRUE skips erasing, because OnPaint covers the whole client area.
BOOL CFirstStep::OnEraseBkgnd(CDC *) { return TRUE; }

// No worker sends this to the hardware page. Its pictures are not among the
// resources, so the first request ends the program with the resource error.
LRESULT CFirstStep::OnStatusResult(WPARAM, LPARAM) {
    Gdiplus::Image *pNormal = GetImage(320, L"PNG");
    Gdiplus::Image *pHover = GetImage(321, L"PNG");
    // The button becomes a picture button when it is first shown.
    if (!m_btnStatus.m_hWnd) m_btnStatus.SubclassDlgItem(1143, this);
    m_btnStatus.SetImages(pNormal, pHover, pHover, pNormal);
    m_btnStatus.ShowWindow(SW_SHOW);
    return 1;
}

UINT CFirstStep::StatusButtonTarget(int nState) {
    // Worked examples: state 5 (or any negative state) gives IDD, this page; 25 gives 162; 40
    // gives 271; 45 gives 0; 55 gives 263.
    if (nState < 10) return IDD;
    if (nState < 30) return 162;
    if (nState <= 40) return 271;
    if (nState >= 50 && nState < 60) return 263;
    return 0;
}

void CFirstStep::OnStatusButton() {
    UINT nPage = StatusButtonTarget(m_wState);
    // A target of 0 means the button does nothing.
    if (nPage && g_pMainFrame) g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, nPage, 0);
}
