/*
 * Shows the wizard's first page. OnPaint draws two PNG resources itself, and OnInitDialog places
 * the picture button Start by a layout rectangle. Start, or Enter through OnOK, asks the parent to
 * switch to page 261, and the second button opens the current directory with the shell. F1, Escape
 * and Space key-downs are dropped before dialog handling, and background erasing is skipped
 * because OnPaint draws the page picture from the top-left corner.
 */
#include "windows/wizard/welcome_page.h"

#include "windows/platform/shellapi.h"
#include "windows/platform/winbase.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/resource_utils.h"

BEGIN_MESSAGE_MAP(CBegin, CDialog)
    ON_BN_CLICKED(1123, OnStart)
    ON_BN_CLICKED(1124, OnOpenFolder)
    ON_WM_ACTIVATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CBegin::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1123, m_btnStart);
    DDX_Control(pDX, 1124, m_btnOpenFolder);
}

BOOL CBegin::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pPagePicture = GetImage(296, L"PNG");
    m_pPhoto = GetImage(262, L"PNG");
    m_btnStart.SetImages(GetImage(190, L"PNG"), GetImage(187, L"PNG"), GetImage(189, L"PNG"), GetImage(264, L"PNG"));
    // The cursor comes from the application object when there is one, else straight from the
    // resource module.
    m_btnStart.SetCursor(AfxGetApp() ? AfxGetApp()->LoadCursor(134) : LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(134)));
    CRect current;
    m_btnStart.GetWindowRect(&current);
    ScreenToClient(&current);
    RECT rc;
    GetLayoutRect(2109, current, &rc);
    // The size counts both edges of rc: left 10 and right 109 make the button 100 pixels wide.
    m_btnStart.SetWindowPos(nullptr, rc.left, rc.top, rc.right - rc.left + 1, rc.bottom - rc.top + 1, SWP_NOZORDER);
    return TRUE;
}

void CBegin::OnStart() { GetParent()->SendMessage(WM_WIZARD_SWITCH_PAGE, 261, 0); }
void CBegin::OnOK() { OnStart(); }

void CBegin::OnOpenFolder() {
    // The start-up folder goes to the opener as one argument (no shell).
    wchar_t folder[256] = {};
    GetCurrentDirectoryW(256, folder);
    ShellExecuteW(nullptr, L"open", folder, nullptr, nullptr, SW_SHOW);
}

void CBegin::OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    SetFocus();
}

BOOL CBegin::PreTranslateMessage(MSG *pMsg) {
    // Returning TRUE drops these key-downs, so Escape cannot reach the dialog's default cancel and
    // Space cannot press the focused button.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CBegin::OnPaint() {
    CPaintDC dc(this);
    Gdiplus::Graphics g(dc.m_hDC);
    g.DrawImage(m_pPagePicture, 0, 0, static_cast<INT>(m_pPagePicture->GetWidth()), static_cast<INT>(m_pPagePicture->GetHeight()));
    g.DrawImage(m_pPhoto, 530, 63, static_cast<INT>(m_pPhoto->GetWidth()), static_cast<INT>(m_pPhoto->GetHeight()));
    m_btnStart.SaveBackground(&dc);
}

BOOL CBegin::OnEraseBkgnd(CDC *) { return TRUE; }
