/*
 * The wizard page where the camera's network is chosen, wired or wireless. Choosing wireless
 * starts a Wi-Fi scan on the KESL worker through the shared g_keslRequest, dims the main frame and
 * shows the spinner. The scan, Wi-Fi set-up and internet-check answers come back as the KESL
 * messages in the map. Next either sends the network and password or starts the internet check at
 * once, and the check's answer picks the next page through RouteInternetAnswer. g_hKeslWorker
 * keeps a second worker from starting, while g_bFrameDimmed darkens the painting and blocks input
 * on the page.
 */
#include "windows/wizard/connect_dlg.h"

#include <algorithm>
#include <string>

#include "common/kesl_wire.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/platform/stringapiset.h"
#include "windows/wizard/cloud_common.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

BEGIN_MESSAGE_MAP(CConnectDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(1119, OnBack)
    ON_BN_CLICKED(1120, OnNext)
    ON_BN_CLICKED(1136, OnWiredClicked)
    ON_BN_CLICKED(1137, OnWirelessClicked)
    ON_BN_CLICKED(1143, OnRescan)
    ON_BN_CLICKED(1159, OnDropDownClicked)
    ON_LBN_SELCHANGE(1114, OnWifiSelChange)
    ON_EN_SETFOCUS(1168, OnNetworkFocus)
    ON_EN_KILLFOCUS(1168, OnNetworkFocus)
    ON_EN_CHANGE(1140, OnPasswordEvent)
    ON_EN_SETFOCUS(1140, OnPasswordEvent)
    ON_EN_KILLFOCUS(1140, OnPasswordEvent)
    ON_EN_CHANGE(1168, OnNetworkChange)
    ON_MESSAGE(WM_KESL_REQUEST_DONE, OnWifiListResult)
    ON_MESSAGE(WM_KESL_WIFI_RESULT, OnWifiResult)
    ON_MESSAGE(WM_KESL_STATUS_RESULT, OnStatusResult)
    ON_MESSAGE(WM_WIFILIST_HOVER, OnWifiListHover)
END_MESSAGE_MAP()

namespace {

// Page ids handed to the main frame with WM_WIZARD_SWITCH_PAGE.
constexpr UINT kCameraListPage = 162;
constexpr UINT kCloudPage = 263;
constexpr UINT kUnplugPage = 385;
constexpr UINT kFinishPage = 281;
// The internet check's answer that means reachable. Every other answer except KESL_NO_REPLY is
// routed as not reachable.
constexpr int kInternetReachable = 2;

// Sets the check state directly and repaints, so the button shows the new state at once.
void SetChecked(CMyButton &button, bool bChecked) {
    button.m_bChecked = bChecked ? 1 : 0;
    button.Redraw();
}

// SendMessage is synchronous, so the switch has happened by the time this returns. Without a main
// frame nothing happens.
void SwitchPage(UINT nPage, LPARAM nCode) {
    if (g_pMainFrame) g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, nPage, nCode);
}

} // namespace

// The page owns the tooltip it creates in OnInitDialog.
CConnectDlg::~CConnectDlg() { delete m_pToolTip; }

void CConnectDlg::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1140, m_editPassword);
    DDX_Control(pDX, 1119, m_btnBack);
    DDX_Control(pDX, 1120, m_btnNext);
    DDX_Control(pDX, 1136, m_btnWired);
    DDX_Control(pDX, 1137, m_btnWireless);
    DDX_Control(pDX, 1143, m_btnRescan);
    DDX_Control(pDX, 1159, m_btnDropDown);
    DDX_Control(pDX, 1168, m_editNetwork);
    DDX_Control(pDX, 1114, m_listWifi);
    DDX_Control(pDX, 1190, m_picSpinner);
}

BOOL CConnectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The global pointer to this page is set as soon as the dialog exists.
    g_pConnectPage = this;
    SetFocus();

    // The page starts in wired mode, so every Wi-Fi control is hidden below.
    SetChecked(m_btnWired, true);

    m_pPagePicture = GetImage(313, L"PNG");
    m_pFieldFrame = GetImage(333, L"PNG");
    m_pFieldFrameFocus = GetImage(335, L"PNG");

    // The pictures are given in the order normal, hover, pressed and disabled.
    m_btnBack.SetImages(GetImage(265, L"PNG"), GetImage(264, L"PNG"), GetImage(264, L"PNG"), GetImage(264, L"PNG"));
    m_btnNext.SetImages(GetImage(267, L"PNG"), GetImage(266, L"PNG"), GetImage(266, L"PNG"), GetImage(264, L"PNG"));
    m_btnRescan.SetImages(GetImage(276, L"PNG"), GetImage(314, L"PNG"), GetImage(275, L"PNG"), GetImage(276, L"PNG"));
    for (CQvButton *pButton : {&m_btnBack, &m_btnNext, &m_btnRescan}) {
        pButton->SetKind(QVBK_PICTURE);
        pButton->SetCursor(HandCursor());
    }
    PlaceButton(this, m_btnBack, 101);
    PlaceButton(this, m_btnNext, 102);
    PlaceButton(this, m_btnRescan, 107);
    m_btnRescan.ShowWindow(SW_HIDE);

    m_editNetwork.ShowWindow(SW_HIDE);
    m_editNetwork.SetLimitText(64);
    m_btnDropDown.ShowWindow(SW_HIDE);
    m_btnDropDown.MoveWindow(293, 205, 25, 25);
    SetChecked(m_btnDropDown, false);

    m_editPassword.ShowWindow(SW_HIDE);
    m_editNetwork.MoveWindow(189, 205, 102, 15);
    m_editNetwork.EnableWindow(FALSE);

    m_listWifi.MoveWindow(183, 227, 136, 100);
    m_listWifi.ShowWindow(SW_HIDE);
    // Space is reserved in advance for a long scan result.
    m_listWifi.InitStorage(1024, 50);

    m_btnWired.MoveWindow(55, 105, 126, 20);
    m_btnWireless.MoveWindow(55, 132, 164, 20);
    m_editPassword.MoveWindow(186, 239, 124, 15);

    // The spinner is started while hidden, so it is already animating when a request shows it.
    m_picSpinner.LoadFromResource(212);
    m_picSpinner.Play();
    m_picSpinner.ShowWindow(SW_HIDE);
    m_picSpinner.MoveWindow(350, 170, 30, 30);

    EnableToolTips(TRUE);
    m_pToolTip = new CToolTipCtrl;
    m_pToolTip->Create(this);
    // The tool starts with empty text; OnWifiListHover fills it with the item under the mouse.
    m_pToolTip->AddTool(&m_listWifi, L"");
    return TRUE;
}

// ---- painting ----------------------------------------------------------------------

void CConnectDlg::OnPaint() {
    CPaintDC dc(this);
    if (!m_pPagePicture) return;
    Gdiplus::Graphics g(dc.m_hDC);
    INT nWidth = static_cast<INT>(m_pPagePicture->GetWidth());
    INT nHeight = static_cast<INT>(m_pPagePicture->GetHeight());
    g.DrawImage(m_pPagePicture, 0, 0, nWidth, nHeight);
    if (IsWireless()) {
        CWnd *pFocus = GetFocus();
        bool bNetworkFocus = pFocus && pFocus->m_hWnd == m_editNetwork.m_hWnd;
        // The frame around the network field switches to its focus picture while that field has
        // the focus.
        g.DrawImage(bNetworkFocus ? m_pFieldFrameFocus : m_pFieldFrame, 183, 198, 136, 26);
        // The password area follows the selected network; with none selected
        // no flag is read and the caption stays covered, like an open one.
        int nSelected = m_listWifi.GetCurSel();
        // A security flag of 1 marks a network as secured, and only then are the password field's
        // frames drawn.
        bool bSecured = nSelected >= 0 && m_listWifi.GetSecurityFlag(nSelected) == 1;
        if (bSecured) {
            bool bPasswordFocus = pFocus && pFocus->m_hWnd == m_editPassword.m_hWnd;
            Gdiplus::Image *pFrame = bPasswordFocus ? g_pEditFrameFocusPicture : g_pEditFramePicture;
            if (pFrame) g.DrawImage(pFrame, 183, 232, 136, 26);
        } else if (Gdiplus::Image *pPlain = GetImage(313, L"PNG")) {
            // The caption is covered by the page as it is without it: the
            // wired picture, the same page without the wireless captions
            // (a white box only where the page is white).
            const CRect rc = PasswordCaptionRect();
            // Copies the same rectangle from picture 313 onto itself, so the caption disappears
            // without a hard-coded colour.
            g.DrawImage(pPlain, Gdiplus::Rect(rc.left, rc.top, rc.Width(), rc.Height()), rc.left, rc.top, rc.Width(),
                        rc.Height(), Gdiplus::UnitPixel);
        }
    }
    // The dark layer reaches 20 pixels below the page picture.
    if (g_bFrameDimmed) DrawDarkLayer(&dc, nWidth, nHeight + 20);
    // Each button saves the pixels under it only after all of the page, dark layer included, has
    // been painted. Its drawing then matches the page as it now looks.
    m_btnWired.SaveBackground(&dc);
    m_btnWireless.SaveBackground(&dc);
    m_btnBack.SaveBackground(&dc);
    m_btnNext.SaveBackground(&dc);
    m_btnRescan.SaveBackground(&dc);
    m_btnDropDown.SaveBackground(&dc);
    m_picSpinner.CopyParentBackground(&dc);
}

// Skipping the erase avoids a flash, because OnPaint covers the page with its picture.
BOOL CConnectDlg::OnEraseBkgnd(CDC *) { return TRUE; }

HBRUSH CConnectDlg::OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor) {
    if (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_STATIC) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Both brushes are created on the first call and kept for the life of the process.
    static HBRUSH hNormal = ::CreateSolidBrush(RGB(250, 250, 250));
    static HBRUSH hDimmed = ::CreateSolidBrush(RGB(230, 230, 230));
    pDC->SetBkMode(TRANSPARENT);
    // The edit and static backgrounds follow the page: the darker grey while the frame is dimmed.
    return g_bFrameDimmed ? hDimmed : hNormal;
}

BOOL CConnectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    WORD nCode = HIWORD(wParam);
    if (nCode == EN_SETFOCUS || nCode == EN_KILLFOCUS) {
        // The focus frames follow the focus.
        CRect rcField(180, 198, 320, 262);
        CRect rcBelow(180, 232, 320, 602);
        InvalidateRect(&rcField, TRUE);
        InvalidateRect(&rcBelow, TRUE);
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CConnectDlg::OnNetworkFocus() { m_listWifi.Invalidate(FALSE); }

void CConnectDlg::OnPasswordEvent() { m_editPassword.Invalidate(FALSE); }

// ---- dimming and messages ------------------------------------------------------------

void CConnectDlg::Dim() {
    // The flag is shared with the main frame and read by this page's painting and
    // PreTranslateMessage. Repainting the main frame shows the change.
    g_bFrameDimmed = 1;
    if (g_pMainFrame) g_pMainFrame->Invalidate(FALSE);
}

void CConnectDlg::LiftDimming() {
    g_bFrameDimmed = 0;
    if (g_pMainFrame) g_pMainFrame->Invalidate(FALSE);
}

void CConnectDlg::ShowMessage(UINT nPicture) {
    // The last message's picture id is kept in a member.
    m_nLastMessage = nPicture;
    CMsgDlg box(nPicture, this, MSGBOX_CLOSE);
    box.DoModal();
}

// ---- mode ----------------------------------------------------------------------------

void CConnectDlg::OnWiredClicked() {
    SetChecked(m_btnWired, true);
    // Picture 313 is the page without the wireless captions.
    m_pPagePicture = GetImage(313, L"PNG");
    Invalidate(FALSE);
    SetChecked(m_btnWireless, false);
    m_btnRescan.ShowWindow(SW_HIDE);
    m_listWifi.ShowWindow(SW_HIDE);
    m_editNetwork.ShowWindow(SW_HIDE);
    m_btnDropDown.ShowWindow(SW_HIDE);
    m_editPassword.ShowWindow(SW_HIDE);
}

void CConnectDlg::OnWirelessClicked() {
    // The button has flipped itself; a second click (or a busy wizard) only
    // puts the choice back, so it starts no scan.
    if (g_hKeslWorker.load() || !m_btnWired.m_bChecked) {
        SetChecked(m_btnWireless, true);
        return;
    }
    SetChecked(m_btnWireless, true);
    // Picture 312 is the page with the wireless fields.
    m_pPagePicture = GetImage(312, L"PNG");
    Invalidate(FALSE);
    SetChecked(m_btnWired, false);
    m_btnRescan.ShowWindow(SW_SHOW);
    m_editNetwork.ShowWindow(SW_SHOW);
    m_btnDropDown.ShowWindow(SW_SHOW);
    m_editPassword.ShowWindow(SW_SHOW);
    OnRescan();
}

// ---- Wi-Fi scan ------------------------------------------------------------------------

void CConnectDlg::OnRescan() {
    // Only one KESL worker may run at a time, so a rescan is ignored while one is busy.
    if (g_hKeslWorker.load()) return;
    m_listWifi.ResetContent();
    SetChecked(m_btnDropDown, true);
    m_listWifi.ShowWindow(SW_HIDE);
    m_editPassword.ShowWindow(SW_HIDE);
    m_listWifi.Invalidate();
    m_editPassword.Invalidate();

    // The shared request is filled in completely before the worker starts. The worker gets no
    // parameter, so this is all it has to go on.
    g_keslRequest.strPayload.Empty();
    g_keslRequest.nType = KESL_TYPE_CONFIG;
    g_keslRequest.nSubType = KESL_SUB_WIFI_SCAN;
    g_keslRequest.pReplyBuffer = g_wifiScanReply;
    g_keslRequest.pPage = this;
    Dim();
    KeslStartWorker(&NasKESL::RequestThread, nullptr);
    m_picSpinner.ShowWindow(SW_SHOW);
}

LRESULT CConnectDlg::OnWifiListResult(WPARAM wParam, LPARAM) {
    int nResult = static_cast<int>(wParam);
    // No reply at all shows message 388, and any other non-zero result shows 390. Both lift the
    // dimming and hide the spinner.
    if (nResult == KESL_NO_REPLY) {
        ShowMessage(388);
        LiftDimming();
        m_picSpinner.ShowWindow(SW_HIDE);
        return 1;
    }
    if (nResult != 0) {
        ShowMessage(390);
        m_picSpinner.ShowWindow(SW_HIDE);
        LiftDimming();
        return 1;
    }
    // The payload from byte 28 on, to its first NUL or the end of what the
    // header announces (never past the buffer).
    std::size_t nLength = (static_cast<std::size_t>(g_wifiScanReply[4]) << 24) |
                          (static_cast<std::size_t>(g_wifiScanReply[5]) << 16) |
                          (static_cast<std::size_t>(g_wifiScanReply[6]) << 8) | g_wifiScanReply[7];
    // The length is read big-endian from bytes 4 to 7, so 00 00 01 00 gives 256. A length of all
    // ones is cut down to what fits after the header.
    nLength = std::min(nLength, KESL_REPLY_BUFFER_SIZE - KESL_HEADER_SIZE);
    std::wstring text = AnsiToWide(KeslReplyText(g_wifiScanReply, KESL_HEADER_SIZE + nLength));
    if (!text.empty()) {
        m_listWifi.ResetContent();
        std::size_t nStart = 0;
        // Splits the text on CR and skips empty pieces. "A\r\rB" gives A and B, and a trailing CR
        // adds nothing, because the last pass starts at text.size() and finds an empty piece.
        while (nStart <= text.size()) {
            std::size_t nEnd = std::min(text.find(L'\r', nStart), text.size());
            if (nEnd > nStart) m_listWifi.AddItem(CString(text.substr(nStart, nEnd - nStart).c_str()));
            nStart = nEnd + 1;
        }
        // The first network is selected and copied into the network field, so Next has a name even
        // if the user picks none.
        if (m_listWifi.GetCount() > 0) {
            m_listWifi.SetCurSel(0);
            CString strName;
            m_listWifi.GetText(0, strName);
            m_editNetwork.SetWindowText(strName);
            m_listWifi.ShowWindow(SW_SHOW);
        }
    }
    LiftDimming();
    m_picSpinner.ShowWindow(SW_HIDE);
    // The shared reply buffer is cleared, so a later reply never shows bytes left over from this
    // one.
    std::fill(std::begin(g_wifiScanReply), std::end(g_wifiScanReply), BYTE{0});
    return 1;
}

void CConnectDlg::OnDropDownClicked() {
    // The click has already flipped the button's state. The list overlaps the password field when
    // open, so that field is hidden while the list is shown.
    if (m_btnDropDown.m_bChecked) {
        m_listWifi.ShowWindow(SW_SHOW);
        if (m_editPassword.IsWindowVisible()) m_editPassword.ShowWindow(SW_HIDE);
    } else {
        m_listWifi.ShowWindow(SW_HIDE);
    }
}

void CConnectDlg::OnWifiSelChange() {
    int nSelected = m_listWifi.GetCurSel();
    if (nSelected < 0) return;  // nothing picked: no flag to read
    CString strName;
    m_listWifi.GetText(nSelected, strName);
    CString strShown;
    m_editNetwork.GetWindowText(strShown);
    // The password is cleared only when a different network is picked.
    if (strName != strShown) m_editPassword.SetWindowText(L"");
    m_editNetwork.SetWindowText(strName);
    m_listWifi.ShowWindow(SW_HIDE);
    SetChecked(m_btnDropDown, false);
    // The password field is shown only for networks flagged as secured.
    m_editPassword.ShowWindow(m_listWifi.GetSecurityFlag(nSelected) == 1 ? SW_SHOW : SW_HIDE);
    // The page paints the password area itself (the caption, or its cover,
    // and the field's frame around the field), so all of it is painted
    // again: showing or hiding the field repaints only the field's own place.
    CRect rcArea = PasswordAreaRect();
    InvalidateRect(&rcArea, TRUE);
}

LRESULT CConnectDlg::OnWifiListHover(WPARAM wParam, LPARAM) {
    int nIndex = static_cast<int>(wParam);
    CString strTip;
    // Only an index inside the list is read. Any other index leaves the tip empty.
    if (nIndex >= 0 && nIndex <= m_listWifi.GetCount() - 1) m_listWifi.GetText(nIndex, strTip);
    if (m_pToolTip) m_pToolTip->UpdateTipText(strTip, &m_listWifi);
    return 1;
}

// ---- Next, Back and the results ----------------------------------------------------------

void CConnectDlg::OnNext() {
    if (g_hKeslWorker.load()) return;
    if (IsWireless()) {
        m_listWifi.ShowWindow(SW_HIDE);
        m_picSpinner.ShowWindow(SW_SHOW);
        Dim();
        // The payload is a member, not a local, because the worker gets its address and reads it
        // after this method returns.
        m_editPassword.GetWindowText(m_strPassword);
        CString strNetwork;
        m_editNetwork.GetWindowText(strNetwork);
        // The network and the password are joined by a CR, the same separator the scan reply uses
        // between networks.
        m_strWifiPayload = strNetwork + L"\r" + m_strPassword;
        KeslStartWorker(&NasKESL::WifiConfigThread, &m_strWifiPayload);
    } else {
        m_picSpinner.ShowWindow(SW_SHOW);
        Dim();
        // Wired mode skips the Wi-Fi set-up and goes straight to the internet check.
        KeslStartWorker(&NasKESL::InternetCheckThread, static_cast<CWnd *>(this));
    }
}

LRESULT CConnectDlg::OnWifiResult(WPARAM wParam, LPARAM lParam) {
    int nResult = static_cast<int>(wParam);
    // A non-zero lParam chains the internet check and keeps the dimming and spinner. Zero shows
    // message 389, and no reply shows 388.
    if (nResult == KESL_NO_REPLY) {
        ShowMessage(388);
        m_picSpinner.ShowWindow(SW_HIDE);
        LiftDimming();
    } else if (lParam != 0) {
        // The worker that reports is still marked busy until it returns.
        KeslStartWorker(&NasKESL::InternetCheckThread, static_cast<CWnd *>(this));
    } else {
        ShowMessage(389);
        m_picSpinner.ShowWindow(SW_HIDE);
        LiftDimming();
    }
    return 1;
}

// No reply gives page 0 and changes nothing else. Any other answer sets the unplug flag for
// wireless mode. Reachable and bound gives code 2, reachable and unbound gives code 1 and the
// cloud page, and anything else gives code 3. For example, answer 2, unbound and wireless give
// page 263, code 1 and the unplug flag set.
UINT CConnectDlg::RouteInternetAnswer(int nResult, bool bBound, bool bWireless, LPARAM *pCode, bool *pShowUnplug) {
    *pShowUnplug = false;
    *pCode = 0;
    if (nResult == KESL_NO_REPLY) return 0;
    *pShowUnplug = bWireless;
    if (nResult == kInternetReachable) {
        if (bBound) {
            *pCode = 2;
            return bWireless ? kUnplugPage : kFinishPage;
        }
        *pCode = 1;
        return kCloudPage;
    }
    *pCode = 3;
    return bWireless ? kUnplugPage : kFinishPage;
}

LRESULT CConnectDlg::OnStatusResult(WPARAM wParam, LPARAM) {
    m_picSpinner.ShowWindow(SW_HIDE);
    LiftDimming();
    LPARAM nCode = 0;
    bool bShowUnplug = false;
    UINT nPage = RouteInternetAnswer(static_cast<int>(wParam), g_bCameraBound != 0, IsWireless(), &nCode, &bShowUnplug);
    if (nPage == 0) {
        // The frame is dimmed while the message box is open and the dimming is lifted after it
        // closes.
        Dim();
        ShowMessage(388);
        LiftDimming();
        return 1;
    }
    // The unplug flag is set before the synchronous switch, so it is already in place when the new
    // page comes up.
    if (bShowUnplug) g_bShowUnplugPage = 1;
    SwitchPage(nPage, nCode);
    return 1;
}

void CConnectDlg::OnBack() {
    if (g_hKeslWorker.load()) return;
    // Back returns to the camera list with code 1 and puts this page back into wired mode for the
    // next visit.
    SwitchPage(kCameraListPage, 1);
    SetChecked(m_btnWired, true);
    SetChecked(m_btnWireless, false);
    OnWiredClicked();
}

// ---- input -------------------------------------------------------------------------------

BOOL CConnectDlg::PreTranslateMessage(MSG *pMsg) {
    // Only the page and its controls; a message box over the page has its own rules.
    bool bMine = pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd);
    if (!bMine) return CDialog::PreTranslateMessage(pMsg);
    UINT nMessage = pMsg->message;
    // While the frame is dimmed, clicks, keys, mouse moves and focus changes on the page are
    // dropped.
    if (g_bFrameDimmed && (nMessage == WM_LBUTTONDOWN || nMessage == WM_LBUTTONUP || nMessage == WM_KEYDOWN ||
                           nMessage == WM_MOUSEMOVE || nMessage == WM_SETFOCUS))
        return TRUE;
    if (nMessage == WM_KEYDOWN) {
        // F1 and Escape never reach the dialog.
        if (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_SPACE) {
            HWND hFocus = ::GetFocus();
            // Space is passed on only in the two edit fields; anywhere else it is dropped, so it
            // cannot press the focused button.
            if (hFocus != m_editNetwork.m_hWnd && hFocus != m_editPassword.m_hWnd) return TRUE;
        }
    }
    // Mouse messages are relayed to the tooltip so that it can show and hide over the list.
    if ((nMessage == WM_LBUTTONDOWN || nMessage == WM_LBUTTONUP || nMessage == WM_MOUSEMOVE) && m_pToolTip)
        m_pToolTip->RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}
