/*
 * The camera list page. A search worker reports each found device with WM_KESL_DEVICE_FOUND,
 * passing a 1-based count and a text, and reports the end of the search with a count of 0. The
 * rows are shown two at a time under a scroll bar. Ticking a row starts a login with the default
 * credential on a worker, and WM_KESL_REQUEST_DONE then either enables Next or opens the password
 * fields, whose typed password Next sends. While a worker runs, the frame is dimmed through
 * g_bFrameDimmed and PreTranslateMessage drops input to this page. WM_ACTIVATE with state 1 resets
 * the page and starts a new search.
 */
#include "windows/wizard/network_page.h"

#include <algorithm>
#include <optional>
#include <string>

#include "settings/settings.h"
#include "windows/platform/sysinfoapi.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/wizard/cloud_common.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

namespace {

const wchar_t *const kFace = L"\u5fae\u8f6f\u96c5\u9ed1";
// The two page backgrounds are the plain list and the list with the password fields;
// SetPagePicture switches between them.
constexpr UINT kPlainPicture = 351, kPasswordPicture = 309;

// The factory-default credential: the camera's default user name and password.
CString DefaultCredential() {
    // An empty string results when the settings hold no credential.
    std::optional<std::string> credential = corvex::Settings::Get().DefaultCredential();
    return credential ? CString(credential->c_str()) : CString();
}

// Moves a control to the layout rect that GetLayoutRect derives from the control's current rect in
// page coordinates.
void PlaceAt(CWnd *pPage, CWnd &control, UINT nLayout) {
    CRect current;
    control.GetWindowRect(&current);
    pPage->ScreenToClient(&current);
    RECT rc;
    GetLayoutRect(nLayout, current, &rc);
    control.MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

} // namespace

// Both 1025 and 1028 go back. Focus entering or leaving either edit repaints the edit frames.
BEGIN_MESSAGE_MAP(CNetwork, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_CTLCOLOR()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_KESL_DEVICE_FOUND, OnDeviceFound)
    ON_MESSAGE(WM_KESL_REQUEST_DONE, OnLoginResult)
    ON_MESSAGE(WM_CAMERA_ROW_SELECT, OnRowSelect)
    ON_MESSAGE(WM_CAMLIST_RELAYOUT, OnRelayout)
    ON_MESSAGE(WM_CAMLIST_REPAINT, OnRepaint)
    ON_MESSAGE(WM_CAMLIST_NOTIFY, OnCamListNotify)
    ON_BN_CLICKED(1026, OnNext)
    ON_BN_CLICKED(1025, OnBack)
    ON_BN_CLICKED(1028, OnBack)
    ON_STN_CLICKED(1188, OnRescanLink)
    ON_EN_SETFOCUS(1168, OnEditFocus)
    ON_EN_KILLFOCUS(1168, OnEditFocus)
    ON_EN_SETFOCUS(1151, OnEditFocus)
    ON_EN_KILLFOCUS(1151, OnEditFocus)
    ON_EN_CHANGE(1168, OnUserChange)
    ON_EN_CHANGE(1151, OnPasswordChange)
END_MESSAGE_MAP()

CNetwork::CNetwork() : CDialog(IDD) {}

void CNetwork::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1024, m_scrollBar);
    DDX_Control(pDX, 1025, m_btnBack);
    DDX_Control(pDX, 1026, m_btnNext);
    DDX_Control(pDX, 1027, m_btnSpare);
    DDX_Control(pDX, 1168, m_editUser);
    DDX_Control(pDX, 1151, m_editPassword);
    DDX_Control(pDX, 1188, m_lnkHelp);
    DDX_Control(pDX, 1189, m_picSpinner);
    DDX_Control(pDX, 1194, m_lblWrongPassword);
    DDX_Text(pDX, 1168, m_strUserName);
    DDX_Text(pDX, 1151, m_strPassword);
}

BOOL CNetwork::OnInitDialog() {
    CDialog::OnInitDialog();
    // OnCtlColor returns these brushes: the lighter one normally, the darker one while the frame
    // is dimmed.
    m_brEdit.CreateSolidBrush(0xFAFAFA);
    m_brDimmed.CreateSolidBrush(0xE6E6E6);

    LOGFONTW lfUnused;
    BuildControlLogFont(1188, &lfUnused);  // the label sets its own font below
    m_lnkHelp.SetFontSize(9);
    m_lnkHelp.MoveWindow(444, 216, 220, 15);
    m_lnkHelp.SetTextColor(0x2DB6F8);
    m_lnkHelp.SetFontName(kFace, 0);
    m_lnkHelp.SetUnderline(TRUE);
    m_lnkHelp.SetLink(TRUE, TRUE);
    m_lnkHelp.SetLinkCursorResource(134);

    m_scrollBar.ShowWindow(SW_HIDE);
    NasKESL::InitSockets();  // a failure shows later as requests without reply
    SetupControls();
    m_btnNext.EnableWindow(FALSE);
    m_btnSpare.ShowWindow(SW_HIDE);
    m_btnSpare.EnableWindow(FALSE);
    // Fills the user name with the default credential; UpdateData(FALSE) later shows it in the
    // edit.
    m_strUserName = DefaultCredential();
    // All kMaxRows rows are created up front as children of this page; OnRelayout decides which of
    // them are shown.
    for (CRemDev &row : m_rows) row.Create(CRemDev::IDD, this);

    m_picSpinner.ClearPicture();
    m_picSpinner.LoadFromResource(212);
    m_picSpinner.MoveWindow(350, 170, 25, 25);
    m_picSpinner.Play();
    // The animation keeps playing while hidden; ShowSpinner only resizes it and makes it visible.
    m_picSpinner.ShowWindow(SW_HIDE);

    // With no rows yet, this hides every row.
    OnRelayout(0, 0);
    g_pCameraListPage = this;

    BuildControlLogFont(1194, &lfUnused);  // as above
    m_lblWrongPassword.SetFontSize(9);
    m_lblWrongPassword.MoveWindow(142, 318, 300, 15);
    m_lblWrongPassword.SetTextColor(0x0000FF);
    m_lblWrongPassword.SetFontName(kFace, 0);
    m_lblWrongPassword.ShowWindow(SW_HIDE);
    return TRUE;
}

void CNetwork::SetupControls() {
    SetPagePicture(kPlainPicture);
    m_pPanelPicture = GetImage(268, L"PNG");
    m_nRowHeight = 32;
    m_nRowWidth = 595;
    // The list origin comes from string resources 142 and 143.
    m_nListLeft = GetIntFromString(142);
    m_nListTop = GetIntFromString(143);

    m_btnBack.SetImages(GetImage(265, L"PNG"), GetImage(324, L"PNG"), GetImage(264, L"PNG"), GetImage(264, L"PNG"));
    m_btnBack.SetCursor(HandCursor());
    PlaceButton(this, m_btnBack, 101);
    m_btnNext.SetImages(GetImage(267, L"PNG"), GetImage(301, L"PNG"), GetImage(266, L"PNG"), GetImage(357, L"PNG"));
    m_btnNext.SetCursor(HandCursor());
    PlaceButton(this, m_btnNext, 102);
    PlaceAt(this, m_btnSpare, 2111);

    m_editUser.MoveWindow(148, 251, 127, 15);
    // The user name edit stays disabled; only the password can be typed.
    m_editUser.EnableWindow(FALSE);
    m_editPassword.SetWindowText(DefaultCredential());
    m_editPassword.MoveWindow(148, 291, 127, 15);
    HideEdits();
    m_editUser.SetLimitText(64);
    m_editPassword.SetLimitText(64);

    PlaceAt(this, m_scrollBar, 2108);
    m_scrollBar.ShowWindow(SW_HIDE);
}

void CNetwork::SetPagePicture(UINT nId) {
    m_nPagePicture = nId;
    m_pPagePicture = GetImage(nId, L"PNG");
}

void CNetwork::HideEdits() {
    m_editUser.ShowWindow(SW_HIDE);
    m_editPassword.ShowWindow(SW_HIDE);
}

void CNetwork::DimFrame(bool bDim) {
    // Besides this page, the frame, OnCtlColor, PreTranslateMessage and the check box read this
    // flag. Invalidating the frame repaints its dark layer.
    g_bFrameDimmed = bDim ? 1 : 0;
    if (g_pMainFrame) g_pMainFrame->Invalidate(FALSE);
}

void CNetwork::ShowSpinner(int nSize) {
    m_picSpinner.MoveWindow(350, 170, nSize, nSize);
    m_picSpinner.ShowWindow(SW_SHOW);
}

void CNetwork::OnPaint() {
    CPaintDC dc(this);
    Gdiplus::Graphics g(dc.m_hDC);
    INT pageW = static_cast<INT>(m_pPagePicture->GetWidth()), pageH = static_cast<INT>(m_pPagePicture->GetHeight());
    g.DrawImage(m_pPagePicture, 0, 0, pageW, pageH);
    // The edit frames are drawn under the edits at 142,245 and 142,285. The focused edit gets the
    // focus picture, and OnEditFocus invalidates these areas so the choice is redrawn when focus
    // moves.
    if (m_bPasswordArea) {
        Gdiplus::Image *plain = g_pEditFramePicture ? g_pEditFramePicture : GetImage(332, L"PNG");
        Gdiplus::Image *focus = g_pEditFrameFocusPicture ? g_pEditFrameFocusPicture : GetImage(334, L"PNG");
        CWnd *focused = GetFocus();
        g.DrawImage(focused == &m_editUser || (focused && focused->m_hWnd == m_editUser.m_hWnd) ? focus : plain, 142, 245, 136, 26);
        g.DrawImage(focused && focused->m_hWnd == m_editPassword.m_hWnd ? focus : plain, 142, 285, 136, 26);
    }
    g.DrawImage(m_pPanelPicture, 56, 85, static_cast<INT>(m_pPanelPicture->GetWidth()),
                static_cast<INT>(m_pPanelPicture->GetHeight()));
    if (g_bFrameDimmed) {
        CRect rc;
        GetClientRect(&rc);
        // The dark layer spans the client width and the page picture's height plus 20.
        DrawDarkLayer(&dc, rc.Width(), pageH + 20);
    }
    // These copies come last so the controls pick up the finished pixels, dark layer included.
    m_picSpinner.CopyParentBackground(&dc);
    m_btnBack.SaveBackground(&dc);
    m_btnNext.SaveBackground(&dc);
}

BOOL CNetwork::OnEraseBkgnd(CDC *) { return TRUE; }

HBRUSH CNetwork::OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_STATIC) {
        // Edit and static text draw transparently over the page's brushes.
        pDC->SetBkMode(TRANSPARENT);
        return g_bFrameDimmed ? static_cast<HBRUSH>(m_brDimmed) : static_cast<HBRUSH>(m_brEdit);
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- rows, search results and scrolling --------------------------------------

LRESULT CNetwork::OnDeviceFound(WPARAM wParam, LPARAM lParam) {
    int n = static_cast<int>(wParam);
    // On this end-of-search message the page restores Back and Next, hides the spinner and undims
    // the frame.
    if (n == 0) {  // the end of a search this page started
        m_btnNext.ShowWindow(SW_SHOW);
        m_btnBack.ShowWindow(SW_SHOW);
        m_picSpinner.ShowWindow(SW_HIDE);
        DimFrame(false);
        Invalidate(FALSE);
        UpdateWindow();
        return 1;
    }
    // n is the 1-based number of the newest device. For example, the third device gives n = 3,
    // fills m_rows[2] and shows the scroll bar. Any n outside 1 to kMaxRows is ignored.
    if (n < 0 || n > kMaxRows) return 1;
    if (n > 2) m_scrollBar.ShowWindow(SW_SHOW);
    SetRowCount(n);
    DeviceFields f = SplitDeviceText(reinterpret_cast<const char *>(lParam));
    m_rows[n - 1].SetDevice(f.name, f.mac, f.address, f.wifi, f.bound, f.webPort);
    OnRelayout(0, 0);
    return 1;
}

void CNetwork::SetRowCount(int n) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    // The scroll range is 0 to n - 1 with a page of 2. For example, n = 5 gives nMax 4 and thumb
    // positions 0 to 3. With 2 rows or fewer, the range collapses to 0 and the bar is hidden.
    si.nMax = n > 2 ? n - 1 : 0;
    si.nPage = 2;
    m_scrollBar.SetScrollInfo(&si, TRUE);
    m_scrollBar.ShowWindow(n > 2 ? SW_SHOW : SW_HIDE);
    m_nRowCount = n;
}

LRESULT CNetwork::OnRelayout(WPARAM, LPARAM lParam) {
    int k = static_cast<int>(lParam);
    // lParam names the row to focus and is clamped to the rows present. With no rows, k ends at
    // -1, so no row gets the focus.
    if (k >= m_nRowCount) k = m_nRowCount - 1;
    else if (k < 0) k = 0;
    int y = m_nListTop;
    for (int i = 0; i < kMaxRows; ++i) {
        CRemDev &row = m_rows[i];
        if (!row.m_hWnd) continue;
        // Only rows m_nFirstRow and m_nFirstRow + 1 that exist are shown. Every other row is
        // hidden and disabled.
        bool visible = m_nFirstRow <= i && i <= m_nFirstRow + 1 && i < m_nRowCount;
        if (!visible) {
            row.ShowWindow(SW_HIDE);
            row.EnableWindow(FALSE);
            continue;
        }
        row.ShowWindow(SW_SHOW);
        row.EnableWindow(TRUE);
        row.ClearHover();
        // Each shown row has its hover cleared and its picture reset to 310 before it is redrawn.
        row.SetRowPicture(310);
        row.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Each shown row takes the next 32-pixel slot from m_nListTop. The focused row is
        // shortened if it would pass two slots, and another row is hidden if it starts below the
        // first slot.
        if (i == k) {
            row.SetFocus();
            row.MoveWindow(m_nListLeft, y, m_nRowWidth, m_nRowHeight);
            y += m_nRowHeight;
            if (y > m_nListTop + 2 * m_nRowHeight)
                row.MoveWindow(m_nListLeft, y - m_nRowHeight, m_nRowWidth, 3 * m_nRowHeight - y + m_nListTop);
        } else {
            if (y > m_nListTop + m_nRowHeight) row.ShowWindow(SW_HIDE);
            else row.MoveWindow(m_nListLeft, y, m_nRowWidth, m_nRowHeight);
            y += m_nRowHeight;
        }
    }
    m_nFocusRow = k;
    return 0;
}

LRESULT CNetwork::OnRepaint(WPARAM, LPARAM) {
    for (CRemDev &row : m_rows)
        if (row.m_hWnd) row.ShowWindow(SW_HIDE);
    UpdateData(FALSE);
    Invalidate(FALSE);
    UpdateWindow();
    return 1;
}

LRESULT CNetwork::OnCamListNotify(WPARAM, LPARAM) { return 1; }

void CNetwork::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar) {
    UpdateData(TRUE);
    int lo = 0, last = 0;
    m_scrollBar.GetScrollRange(&lo, &last);
    int pos = m_scrollBar.GetScrollPos();
    int first = m_nFirstRow;
    switch (nSBCode) {
    // The new first row comes from the thumb position. Line moves it by 1 and page by 2, limited
    // to 0 and the range maximum. For example, 5 rows, position 3 and SB_PAGEDOWN give min(5, 4) =
    // 4.
    case SB_LINEUP: first = std::max(pos - 1, 0); break;
    case SB_PAGEUP: first = std::max(pos - 2, 0); break;
    case SB_LINEDOWN: first = std::min(pos + 1, last); break;
    case SB_PAGEDOWN: first = std::min(pos + 2, last); break;
    case SB_THUMBTRACK: first = static_cast<int>(nPos); break;
    default: break;  // SB_THUMBPOSITION and the others keep the rows
    }
    // SB_LINEUP through SB_PAGEDOWN are the codes 0 to 3, so the first test covers exactly the
    // four line and page codes.
    if (nSBCode <= SB_PAGEDOWN || nSBCode == SB_THUMBTRACK) m_scrollBar.SetScrollPos(first);
    m_nFirstRow = first;
    UpdateData(FALSE);
    OnRelayout(0, m_nFirstRow);
    (void)pScrollBar;  // a dialog's default handling of the bar does nothing
}

BOOL CNetwork::OnMouseWheel(UINT, short zDelta, CPoint) {
    // Only a single notch scrolls; larger or partial wheel deltas are ignored.
    if (zDelta == WHEEL_DELTA) OnVScroll(SB_LINEUP, 0, &m_scrollBar);
    else if (zDelta == -WHEEL_DELTA) OnVScroll(SB_LINEDOWN, 0, &m_scrollBar);
    return TRUE;
}

// ---- ticking and login ---------------------------------------------------------

int CNetwork::RowIndex(const CRemDev *pRow) const {
    // A pointer to a row not in m_rows gives -1.
    for (int i = 0; i < kMaxRows; ++i)
        if (&m_rows[i] == pRow) return i;
    return -1;
}

// wParam is the row that sent the message, and lParam says what happened to it.
LRESULT CNetwork::OnRowSelect(WPARAM wParam, LPARAM lParam) {
    auto *row = reinterpret_cast<CRemDev *>(wParam);
    m_lblWrongPassword.ShowWindow(SW_HIDE);
    switch (static_cast<int>(lParam)) {
    case ROW_OTHER_SUBNET: {
        DimFrame(true);
        CMsgDlg box(413, this, MSGBOX_CLOSE);
        box.DoModal();
        DimFrame(false);
        break;
    }
    case ROW_RESCAN:
        StartSearch();
        SetPagePicture(kPlainPicture);
        HideEdits();
        m_editPassword.SetWindowText(L"");
        break;
    case ROW_UNTICKED:
        m_bPasswordArea = 0;
        m_btnNext.EnableWindow(FALSE);
        SetPagePicture(kPlainPicture);
        HideEdits();
        m_editPassword.SetWindowText(L"");
        break;
    case ROW_TICKED: {
        // m_bDefaultProbe marks this login as the default-credential attempt, which OnLoginResult
        // handles differently from a typed password.
        m_bDefaultProbe = 1;
        ShowSpinner(30);
        DimFrame(true);
        m_btnNext.EnableWindow(FALSE);
        m_lblWrongPassword.ShowWindow(SW_HIDE);
        UpdateData(TRUE);
        g_strCameraPassword = DefaultCredential();
        g_dwLoginTick = ::GetTickCount();
        StartLogin(DefaultCredential());
        // At most one row stays ticked.
        for (int i = 0; i < kMaxRows; ++i)
            if (&m_rows[i] != row && m_rows[i].m_hWnd) m_rows[i].SendMessage(WM_CAMERA_ROW_SELECT, 0, 0);
        break;
    }
    default: break;
    }
    Invalidate(FALSE);
    return 1;
}

void CNetwork::StartLogin(const CString &strPassword) {
    // g_keslRequest is the single shared request the worker reads. OnNext and OnBack return while
    // g_hKeslWorker is set.
    g_keslRequest.pPage = this;
    g_keslRequest.nType = KESL_TYPE_CONFIG;
    g_keslRequest.nSubType = KESL_SUB_LOGIN;
    g_keslRequest.pReplyBuffer = nullptr;
    // A value that would add a line to the camera's command is never sent;
    // the worker then answers as a refused login.
    std::optional<CString> text = KeslLoginText(DefaultCredential(), strPassword);
    g_keslRequest.strPayload = text ? *text : CString();
    KeslStartWorker(&NasKESL::RequestThread, nullptr);
}

// Used after the default credential fails. It shows the password fields with an empty password and
// enables Next so a typed password can be sent.
void CNetwork::OpenPasswordArea() {
    m_bLoggedIn = 0;
    m_bDefaultProbe = 0;
    m_bPasswordArea = 1;
    m_btnNext.EnableWindow(TRUE);
    SetPagePicture(kPasswordPicture);
    m_editUser.ShowWindow(SW_SHOW);
    m_editPassword.ShowWindow(SW_SHOW);
    m_editPassword.SetFocus();
    m_editPassword.SetWindowText(L"");
    Invalidate(FALSE);
}

LRESULT CNetwork::OnLoginResult(WPARAM wParam, LPARAM) {
    int r = static_cast<int>(wParam);
    if (r == 0) {
        // m_strPassword holds the value the last UpdateData(TRUE) read; for the default probe it
        // is replaced again below.
        g_strCameraPassword = m_strPassword;
        if (g_bCameraOnWifi && !m_bDefaultProbe) {
            // A typed password was accepted for a camera on Wi-Fi: straight on
            // to the internet check, whose answer the connection page handles.
            if (g_pConnectPage) KeslStartWorker(&NasKESL::InternetCheckThread, g_pConnectPage);
            // This path returns early, leaving the frame dimmed and the spinner shown until the
            // internet check's reply is handled.
            m_picSpinner.MoveWindow(350, 170, 25, 25);
            return 1;
        }
        if (m_bDefaultProbe) {
            m_bLoggedIn = 1;
            m_bDefaultProbe = 0;
            m_bPasswordArea = 0;
            m_btnNext.EnableWindow(TRUE);
            SetPagePicture(kPlainPicture);
            HideEdits();
            g_strCameraPassword = DefaultCredential();
            Invalidate(FALSE);
        } else if (g_pMainFrame) {
            // A typed password on a wired camera goes straight to page 271.
            g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 271, 0);
        }
    } else if (r == KESL_NO_REPLY) {
        // The flag is read before the modal box runs.
        bool probe = m_bDefaultProbe != 0;
        CMsgDlg box(388, this, MSGBOX_CLOSE);
        box.DoModal();
        if (probe) OpenPasswordArea();
    } else if (m_bDefaultProbe) {
        OpenPasswordArea();
    } else {
        m_lblWrongPassword.ShowWindow(SW_SHOW);
    }
    m_btnNext.EnableWindow(TRUE);
    DimFrame(false);
    m_picSpinner.MoveWindow(350, 170, 25, 25);
    m_picSpinner.ShowWindow(SW_HIDE);
    return 1;
}

void CNetwork::OnOK() {
    // Enter acts as Next only while the password fields are open; otherwise it does nothing.
    if (m_bPasswordArea) OnNext();
}

void CNetwork::OnNext() {
    // After a successful default login, Next needs no new login. A camera on Wi-Fi gets the
    // internet check first.
    if (m_bLoggedIn) {
        if (g_bCameraOnWifi) {
            ShowSpinner(30);
            DimFrame(true);
            if (g_pConnectPage) KeslStartWorker(&NasKESL::InternetCheckThread, g_pConnectPage);
        } else if (g_pMainFrame) {
            g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 271, 0);
        }
        return;
    }
    // Next is ignored while any worker is still running.
    if (g_hKeslWorker.load()) return;
    ShowSpinner(30);
    DimFrame(true);
    m_btnNext.EnableWindow(FALSE);
    m_lblWrongPassword.ShowWindow(SW_HIDE);
    UpdateData(TRUE);
    StartLogin(m_strPassword);
}

void CNetwork::OnBack() {
    // Back is also ignored while a worker runs; otherwise it closes the password fields and
    // returns to page 261.
    if (g_hKeslWorker.load()) return;
    HideEdits();
    m_bPasswordArea = 0;
    SetPagePicture(kPlainPicture);
    if (g_pMainFrame) g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 261, 0);
}

// ---- searching again ---------------------------------------------------------

void CNetwork::StartSearch() {
    // A new search starts from an empty list: no row of an earlier search can
    // be scrolled back into view or ticked.
    for (CRemDev &row : m_rows)
        if (row.m_hWnd) row.SendMessage(WM_CAMERA_ROW_SELECT, 0, 0);
    // The scroll position and row count go to zero before the worker starts, so the first reply
    // fills row 0 of an empty list.
    m_nFirstRow = 0;
    m_scrollBar.SetScrollPos(0);
    SetRowCount(0);
    OnRepaint(0, 0);
    m_picSpinner.ShowWindow(SW_SHOW);
    KeslStartWorker(&NasKESL::SearchThread, static_cast<CWnd *>(this));
}

void CNetwork::OnRescanLink() { Rescan(); }

// The rescan box is shown before searching, and its answer is not used.
void CNetwork::Rescan() {
    m_btnNext.EnableWindow(FALSE);
    DimFrame(true);
    m_picSpinner.ShowWindow(SW_SHOW);
    {
        CMsgDlg box(352, this, MSGBOX_RESCAN);
        box.DoModal();
    }
    m_bPasswordArea = 0;
    m_btnNext.EnableWindow(FALSE);
    SetPagePicture(kPlainPicture);
    HideEdits();
    m_lblWrongPassword.ShowWindow(SW_HIDE);
    StartSearch();  // the frame stays dimmed until the search ends
}

void CNetwork::OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    m_lblWrongPassword.ShowWindow(SW_HIDE);
    // State 1 arrives when the frame switches here with lParam 1. It hides the password fields,
    // undims and then dims the frame, starts a new search and forgets the typed password. Any
    // other state only hides the label and disables Next.
    if (nState == 1) {
        HideEdits();
        m_btnNext.EnableWindow(FALSE);
        DimFrame(false);
        m_bPasswordArea = 0;
        SetPagePicture(kPlainPicture);
        DimFrame(true);
        StartSearch();
        m_strPassword.Empty();
    }
    m_btnNext.EnableWindow(FALSE);
    UpdateData(FALSE);
    Invalidate(FALSE);
}

// ---- input -------------------------------------------------------------------

void CNetwork::OnEditFocus() {
    // These rects cover the two edit frames that OnPaint draws.
    CRect user(142, 245, 282, 271), password(142, 285, 282, 311);
    InvalidateRect(&user, TRUE);
    InvalidateRect(&password, TRUE);
}

// Repainting the edit keeps its transparent text over the brush clean while typing.
void CNetwork::OnUserChange() { m_editUser.Invalidate(FALSE); }

void CNetwork::OnPasswordChange() { m_editPassword.Invalidate(FALSE); }

BOOL CNetwork::PreTranslateMessage(MSG *pMsg) {
    // While dimmed, clicks, keys, moves and focus changes aimed at this page or its children are
    // dropped. Messages to other windows, such as a message box, still pass.
    bool mine = pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd);
    if (g_bFrameDimmed && mine &&
        (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP || pMsg->message == WM_KEYDOWN ||
         pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_SETFOCUS))
        return TRUE;
    // F1, Escape and Space are always swallowed here, as in the frame.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
