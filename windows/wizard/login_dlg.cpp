/*
 * Runs the cloud account page. Select keeps exactly one of the sign-in, sign-up and no-cloud
 * buttons checked, and OnCommand swaps the page picture and shows the fields that mode needs. Next
 * checks the input first; for sign-up this means the kSignUpRules table, the accept box and the
 * confirmation. It then dims the main frame, fills the global g_keslCloudRequest with pointers to
 * this page's strings and starts the cloud worker. The WM_KESL_CLOUD_RESULT status goes through
 * CloudResultPicture, which picks the next page or a message box. While g_bFrameDimmed is set,
 * painting, control colours and PreTranslateMessage all treat the page as blocked.
 */
#include "windows/wizard/login_dlg.h"

#include "windows/kesl/nas_kesl.h"
#include "windows/wizard/cloud_common.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/term_dlg.h"
#include "windows/wizard/wizard_state.h"

namespace {

// The sign-up rules checked on the page, in their order.
struct SignUpRule {
    // nField indexes the three strings in FirstFailingRule and picks the edit that FieldOfStep
    // focuses.
    int nField;            // 0 account (e-mail), 1 user name, 2 password
    // Without a pattern the rule only checks a minimum length; the upper limits in the hints are
    // enforced by SetLimitText in OnInitDialog.
    int nMinLength;        // a length rule when positive
    // RegexMatchWhole tests the pattern against the whole field text.
    const wchar_t *pszPattern;
    const wchar_t *pszHint;
};

// Rules run in table order and the first failure wins. Example: a 3-character password fails step
// 4, the length rule, before step 5 can report bad characters.
const SignUpRule kSignUpRules[] = {
    {0, 0, LR"({[a-zA-Z0-9]([\.]?[a-zA-Z0-9\-_])*@([a-zA-Z0-9]+([\-_]?[a-zA-Z0-9])*[\.])+[a-zA-Z][a-zA-Z]+})",
     L"E-mail format is incorrect."},
    {1, 1, nullptr, L"Username should contain 1 to 32 characters."},
    {1, 0, LR"({[a-zA-Z0-9\.\-_]+})", L"Permitted username characters: digits, letters and ._-"},
    {2, 6, nullptr, L"Password should contain 6 to 20 characters."},
    {2, 0,
     LR"({[a-zA-Z0-9_\-\.!@#\$%\^&\*][a-zA-Z0-9_\-\.!@#\$%\^&\*][a-zA-Z0-9_\-\.!@#\$%\^&\*][a-zA-Z0-9_\-\.!@#\$%\^&\*][a-zA-Z0-9_\-\.!@#\$%\^&\*][a-zA-Z0-9_\-\.!@#\$%\^&\*]([a-zA-Z0-9_\-\.!@#\$%\^&\*])*})",
     L"Permitted password characters: digits, letters and _-.!@#$%^&*"},
};

// These hints are shown only after every table rule holds.
constexpr const wchar_t *kHintAccept = L"Please check the box above";
constexpr const wchar_t *kHintMismatch = L"Password don't match";

// Sets position and size without changing the z-order or activating the window.
void MoveTo(CWnd &w, int x, int y, int cx, int cy) { w.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE); }

} // namespace

BEGIN_MESSAGE_MAP(CLogInDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(1120, OnNext)
    ON_BN_CLICKED(1119, OnBack)
    ON_BN_CLICKED(1143, OnTermsLink)
    ON_BN_CLICKED(1180, OnPrivacyLink)
    ON_CONTROL_RANGE(EN_CHANGE, 1126, 1129, OnEditChange)
    ON_MESSAGE(WM_KESL_CLOUD_RESULT, OnCloudResult)
END_MESSAGE_MAP()

void CLogInDlg::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1126, m_editAccount);
    DDX_Control(pDX, 1127, m_editPassword);
    DDX_Control(pDX, 1128, m_editUserName);
    DDX_Control(pDX, 1129, m_editConfirm);
    DDX_Control(pDX, 1178, m_btnSignIn);
    DDX_Control(pDX, 1179, m_btnSignUp);
    DDX_Control(pDX, 1192, m_btnNoCloud);
    DDX_Control(pDX, 1119, m_btnBack);
    DDX_Control(pDX, 1120, m_btnNext);
    DDX_Control(pDX, 1134, m_btnAccept);
    DDX_Control(pDX, 1190, m_spinner);
    DDX_Control(pDX, 1143, m_btnTermsLink);
    DDX_Control(pDX, 1180, m_btnPrivacyLink);
    DDX_Control(pDX, 1206, m_hint);
    // UpdateData(TRUE) refreshes these four strings from the edits before each check;
    // UpdateData(FALSE) writes them back, which OnCommand uses to clear the fields.
    DDX_Text(pDX, 1126, m_strAccount);
    DDX_Text(pDX, 1128, m_strUserName);
    DDX_Text(pDX, 1127, m_strPassword);
    DDX_Text(pDX, 1129, m_strConfirm);
}

BOOL CLogInDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_hint.SetText(L"");

    // The spinner is started but stays hidden until OnNext shows it.
    m_spinner.LoadFromResource(212);
    MoveTo(m_spinner, 350, 169, 25, 25);
    m_spinner.Play();
    m_spinner.ShowWindow(SW_HIDE);

    m_pPagePicture = GetImage(322, L"PNG");

    SetupPageButton(this, m_btnBack, 101, 265, 324, 264, 264);
    SetupPageButton(this, m_btnNext, 102, 267, 301, 266, 357);

    m_btnAccept.m_pChecked = GetImage(201, L"PNG");
    m_btnAccept.m_pUnchecked = GetImage(202, L"PNG");

    // Account and user name are limited to 32 characters and the passwords to 20, which matches
    // the upper bounds in the hint texts.
    m_editAccount.SetLimitText(32);
    m_editPassword.SetLimitText(20);
    m_editUserName.SetLimitText(32);
    m_editConfirm.SetLimitText(20);
    // The page opens in sign-in mode, so the sign-up extras start hidden.
    m_editUserName.ShowWindow(SW_HIDE);
    m_editConfirm.ShowWindow(SW_HIDE);

    MoveTo(m_btnAccept, 57, 332, 187, 20);
    m_btnAccept.ShowWindow(SW_HIDE);

    // m_bChecked is what GetMode reads, so it is set together with the visible check.
    m_btnSignIn.m_bChecked = 1;
    m_btnSignIn.SetCheck(BST_CHECKED);
    MoveTo(m_btnSignIn, 52, 153, 226, 20);
    MoveTo(m_btnSignUp, 52, 180, 286, 20);
    MoveTo(m_btnNoCloud, 52, 204, 273, 20);

    // PlaceFields places only the two fields that every account mode uses; OnCommand calls it
    // again when the mode changes.
    PlaceFields();
    MoveTo(m_editUserName, 443, 267, 130, 15);
    MoveTo(m_editConfirm, 443, 304, 130, 15);

    // The links: invisible hot spots over the words in the sign-up picture.
    MoveTo(m_btnPrivacyLink, 248, 333, 83, 13);
    MoveTo(m_btnTermsLink, 357, 333, 77, 13);
    m_btnPrivacyLink.SetCursor(HandCursor());
    m_btnTermsLink.SetCursor(HandCursor());
    m_btnPrivacyLink.ShowWindow(SW_HIDE);
    m_btnTermsLink.ShowWindow(SW_HIDE);

    // The hint is red and 9-point, and hidden until ShowHint shows it.
    MoveTo(m_hint, 55, 363, 400, 15);
    m_hint.SetTextColor(RGB(255, 0, 0));
    m_hint.SetFontSize(9);

    // The brushes are members, so the handles that OnCtlColor returns stay valid.
    m_brLight.CreateSolidBrush(RGB(250, 250, 250));
    m_brDark.CreateSolidBrush(RGB(230, 230, 230));
    return TRUE;
}

void CLogInDlg::PlaceFields() {
    MoveTo(m_editAccount, 148, 267, 130, 15);
    MoveTo(m_editPassword, 148, 303, 130, 15);
}

CLogInDlg::Mode CLogInDlg::GetMode() const {
    // No-cloud is tested first, then sign-in; with neither checked the page is in sign-up mode.
    if (m_btnNoCloud.m_bChecked) return ModeNoCloud;
    if (m_btnSignIn.m_bChecked) return ModeSignIn;
    return ModeSignUp;
}

void CLogInDlg::OnPaint() {
    CPaintDC dc(this);
    if (!m_pPagePicture) return;
    Gdiplus::Graphics g(dc.m_hDC);
    int w = static_cast<int>(m_pPagePicture->GetWidth()), h = static_cast<int>(m_pPagePicture->GetHeight());
    g.DrawImage(m_pPagePicture, 0, 0, w, h);
    Mode mode = GetMode();
    if (mode != ModeNoCloud) {
        HWND focus = ::GetFocus();
        struct {
            CEdit *pEdit;
            int x, y;
        } frames[] = {{&m_editAccount, 144, 261}, {&m_editPassword, 144, 297}, {&m_editUserName, 438, 261}, {&m_editConfirm, 438, 297}};
        // Sign-up draws all four edit frames and sign-in only the first two.
        for (int i = 0; i < (mode == ModeSignUp ? 4 : 2); ++i) {
            // The focused edit gets the focus frame; OnCommand invalidates these same rectangles
            // on focus changes, so the frame follows the focus.
            Gdiplus::Image *frame = focus && focus == frames[i].pEdit->m_hWnd ? g_pEditFrameFocusPicture : g_pEditFramePicture;
            if (frame) g.DrawImage(frame, frames[i].x, frames[i].y, 136, 26);
        }
    }
    // The dark layer covers 20 pixels more than the picture's height.
    if (g_bFrameDimmed) DrawDarkLayer(&dc, w, h + 20);
    m_spinner.CopyParentBackground(&dc);
    m_btnBack.SaveBackground(&dc);
    m_btnNext.SaveBackground(&dc);
    m_btnAccept.SaveBackground(&dc);
    m_btnSignUp.SaveBackground(&dc);
    m_btnSignIn.SaveBackground(&dc);
    m_btnNoCloud.SaveBackground(&dc);
}

BOOL CLogInDlg::OnEraseBkgnd(CDC *) { return TRUE; }

// Edits and labels draw transparently on a light grey brush, a darker one while dimmed.
HBRUSH CLogInDlg::OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor) {
    // All other control types get the default colours.
    if (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_STATIC) return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(g_bFrameDimmed ? m_brDark.m_hObject : m_brLight.m_hObject);
}

void CLogInDlg::Select(CMyButton &chosen) {
    // Exactly the chosen button ends up checked; windows not yet created are not invalidated.
    for (CMyButton *b : {&m_btnSignIn, &m_btnSignUp, &m_btnNoCloud}) {
        b->m_bChecked = b == &chosen ? 1 : 0;
        b->SetCheck(b == &chosen ? BST_CHECKED : BST_UNCHECKED);
        if (b->m_hWnd) b->Invalidate(FALSE);
    }
}

BOOL CLogInDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nId = LOWORD(wParam);
    UINT nCode = HIWORD(wParam);
    if (nCode == EN_SETFOCUS || nCode == EN_KILLFOCUS) {
        Mode mode = GetMode();
        if (mode != ModeNoCloud) {
            // These rectangles are the 136x26 frames that OnPaint draws at (144,261), (144,297),
            // (438,261) and (438,297).
            InvalidateRect(CRect(144, 261, 280, 287), TRUE);
            InvalidateRect(CRect(144, 297, 280, 323), TRUE);
        }
        if (mode == ModeSignUp) {
            InvalidateRect(CRect(438, 261, 574, 287), TRUE);
            InvalidateRect(CRect(438, 297, 574, 323), TRUE);
        }
    }
    if (nCode == BN_CLICKED && (nId == 1178 || nId == 1179 || nId == 1192)) {
        CMyButton &b = nId == 1178 ? m_btnSignIn : nId == 1179 ? m_btnSignUp : m_btnNoCloud;
        if (!b.m_bChecked) {  // it was already the selected one: it stays selected
            Select(b);
            return TRUE;
        }
        if (nId == 1178 || nId == 1179) {
            // Switching between sign-in and sign-up clears all four strings and pushes them into
            // the edits, so no input carries over.
            m_strAccount.Empty();
            m_strUserName.Empty();
            m_strPassword.Empty();
            m_strConfirm.Empty();
            UpdateData(FALSE);
            m_hint.ShowWindow(SW_HIDE);
            Select(b);
            m_editAccount.ShowWindow(SW_SHOW);
            m_editPassword.ShowWindow(SW_SHOW);
            int show = nId == 1179 ? SW_SHOW : SW_HIDE;
            m_btnAccept.ShowWindow(show);
            m_btnPrivacyLink.ShowWindow(show);
            m_btnTermsLink.ShowWindow(show);
            // Picture 323 is for sign-up and 322 for sign-in.
            m_pPagePicture = GetImage(nId == 1179 ? 323 : 322, L"PNG");
            PlaceFields();
            Invalidate(FALSE);
            m_editUserName.ShowWindow(show);
            m_editConfirm.ShowWindow(show);
        } else {
            m_hint.ShowWindow(SW_HIDE);
            Select(b);
            m_btnAccept.ShowWindow(SW_HIDE);
            m_btnPrivacyLink.ShowWindow(SW_HIDE);
            m_btnTermsLink.ShowWindow(SW_HIDE);
            // No-cloud uses picture 358 and hides all four edits.
            m_pPagePicture = GetImage(358, L"PNG");
            Invalidate(FALSE);
            for (CEdit *e : {&m_editUserName, &m_editConfirm, &m_editAccount, &m_editPassword}) e->ShowWindow(SW_HIDE);
        }
    }
    // Passing the command on lets the message map still dispatch OnNext, OnEditChange and the
    // other handlers.
    return CDialog::OnCommand(wParam, lParam);
}

void CLogInDlg::OnEditChange(UINT nId) {
    // The changed edit is repainted on every keystroke.
    if (CWnd *field = GetDlgItem(static_cast<int>(nId))) field->Invalidate(FALSE);
}

int CLogInDlg::FirstFailingRule(const CString &strAccount, const CString &strUserName, const CString &strPassword, CString *pHint) {
    const CString *fields[] = {&strAccount, &strUserName, &strPassword};
    int step = 0;
    for (const SignUpRule &rule : kSignUpRules) {
        ++step;
        const CString &text = *fields[rule.nField];
        // Example: if the account passes step 1 and the user name is empty, length 0 < 1 fails
        // step 2, so the result is 2 with the user name hint.
        bool holds = rule.pszPattern ? RegexMatchWhole(text, rule.pszPattern) : text.GetLength() >= rule.nMinLength;
        if (!holds) {
            if (pHint) *pHint = rule.pszHint;
            return step;
        }
    }
    return 0;
}

CEdit *CLogInDlg::FieldOfStep(int nStep) {
    // nStep must be a nonzero result of FirstFailingRule, so 1 to 5.
    switch (kSignUpRules[nStep - 1].nField) {
    case 0: return &m_editAccount;
    case 1: return &m_editUserName;
    default: return &m_editPassword;
    }
}

void CLogInDlg::ShowHint(const CString &strText) {
    m_hint.SetText(strText);
    m_hint.ShowWindow(SW_SHOW);
}

bool CLogInDlg::ValidateSignUp() {
    UpdateData(TRUE);
    CString hint;
    int step = FirstFailingRule(m_strAccount, m_strUserName, m_strPassword, &hint);
    if (step) {
        ShowHint(hint);
        CEdit *field = FieldOfStep(step);
        // The failing field's own text is written back into it before it takes the focus.
        const CString &text = field == &m_editAccount ? m_strAccount : field == &m_editUserName ? m_strUserName : m_strPassword;
        field->SetWindowText(text);
        field->SetFocus();
        return false;
    }
    m_hint.ShowWindow(SW_HIDE);
    return true;
}

void CLogInDlg::OnNext() {
    // While a worker handle is held, Next does nothing.
    if (g_hKeslWorker.load()) return;
    UpdateData(TRUE);
    Mode mode = GetMode();
    if (mode == ModeNoCloud) {
        // No-cloud goes straight on to page 385 or 281, depending on g_bShowUnplugPage.
        g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, g_bShowUnplugPage ? 385 : 281, 0);
        return;
    }
    if (mode == ModeSignIn) {
        // Sign-in only requires a non-empty password; the account is not checked on the page.
        if (m_strPassword.IsEmpty()) return;
        m_hint.ShowWindow(SW_HIDE);
    } else {
        // Sign-up checks the rules, then the accept box, then the confirmation; each failure shows
        // one hint and stops.
        if (!ValidateSignUp()) return;
        if (!m_btnAccept.m_bChecked) {
            ShowHint(kHintAccept);
            return;
        }
        if (m_strConfirm != m_strPassword) {
            ShowHint(kHintMismatch);
            return;
        }
    }
    g_bFrameDimmed = 1;
    g_pMainFrame->Invalidate(FALSE);
    m_spinner.ShowWindow(SW_SHOW);
    // nMode is 2 for sign-in and 1 for sign-up.
    g_keslCloudRequest.nMode = mode == ModeSignIn ? 2 : 1;
    // The worker receives pointers to this page's strings, so the page and those strings must stay
    // as they are until the result arrives; the dimming blocks input in the meantime.
    g_keslCloudRequest.pPage = this;
    g_keslCloudRequest.pstrAccount = &m_strAccount;
    g_keslCloudRequest.pstrPassword = &m_strPassword;
    g_keslCloudRequest.pstrUserName = &m_strUserName;
    KeslStartWorker(NasKESL::CloudAccountThread, &g_keslCloudRequest, false);
}

void CLogInDlg::OnOK() { OnNext(); }
void CLogInDlg::OnCancel() { OnNext(); }

int CLogInDlg::CloudResultPicture(int nCode) {
    // Examples: 0 and 1006 give 0 (go on); KESL_NO_REPLY gives 388; an unlisted code such as 5
    // gives -1.
    switch (nCode) {
    // A camera's ReplyInfo of 1 refuses the command: it is a failure, not a success.
    case 0:
    case 1006: return 0;
    case KESL_NO_REPLY: return 388;
    case 1:
    case 1001:
    case 1004:
    case 1005:
    case 2001:
    case 2002: return 391;
    case 1002: return 395;
    case 1003: return 392;
    case 1007:
    case 1008: return 394;
    case 1009: return 393;
    default: return -1;
    }
}

LRESULT CLogInDlg::OnCloudResult(WPARAM, LPARAM lParam) {
    m_spinner.ShowWindow(SW_HIDE);
    int picture = CloudResultPicture(static_cast<int>(lParam));
    // On success the account is stored in g_strCloudAccount and the dimming is lifted before the
    // page switch.
    if (picture == 0) {
        g_strCloudAccount = m_strAccount;
        g_bFrameDimmed = 0;
        g_pMainFrame->Invalidate(FALSE);
        g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, g_bShowUnplugPage ? 385 : 281, 1);
        return 1;
    }
    // For -1 nothing is shown, but the dimming is still lifted below.
    if (picture > 0) {
        m_nLastMessagePicture = static_cast<UINT>(picture);
        CMsgDlg box(static_cast<UINT>(picture), this, MSGBOX_CLOSE);
        box.DoModal();
    }
    g_bFrameDimmed = 0;
    g_pMainFrame->Invalidate(FALSE);
    return 1;
}

void CLogInDlg::OnBack() {
    // The Back target depends on g_bCameraOnWifi: page 162 with wParam 1, otherwise page 271.
    if (g_bCameraOnWifi) g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 162, 1);
    else g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 271, 0);
}

void CLogInDlg::OpenTerms(int nKind) {
    // The page stays dimmed while the modal terms dialog is open and is undimmed once it closes.
    g_bFrameDimmed = 1;
    g_pMainFrame->Invalidate(FALSE);
    CTermDlg dlg(this, nKind);
    dlg.DoModal();
    g_bFrameDimmed = 0;
    g_pMainFrame->Invalidate(FALSE);
}

void CLogInDlg::OnTermsLink() { OpenTerms(TERMS_KIND_TERMS); }
void CLogInDlg::OnPrivacyLink() { OpenTerms(TERMS_KIND_PRIVACY); }

BOOL CLogInDlg::PreTranslateMessage(MSG *pMsg) {
    // Unlike the hardware page, this blocks the listed messages whatever window they target, and
    // blocks WM_SETFOCUS as well.
    if (g_bFrameDimmed && (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP || pMsg->message == WM_KEYDOWN ||
                           pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_SETFOCUS))
        return TRUE;
    // Escape is swallowed here, so it never reaches OnCancel.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}
