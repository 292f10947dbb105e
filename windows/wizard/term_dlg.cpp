#include "windows/wizard/term_dlg.h"

#include "windows/wizard/main_frame.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

namespace {

// The look of the legal pages: Arial 12 px, #717171 on white, 19 px lines,
// section titles bold #575757, list items indented 20 px; a text area with
// 15 px padding on top, left and right, 337 px high; the thin scroll bar's
// pictures drawn at 1,1 over #B2E2F8.
corvex::win::HtmlViewStyle TermsPageStyle() {
    corvex::win::HtmlViewStyle st;
    st.fontFamily = "Arial";
    st.fontPx = 12;
    st.textColor = RGB(0x71, 0x71, 0x71);
    st.headingColor = RGB(0x57, 0x57, 0x57);
    st.background = RGB(255, 255, 255);
    st.lineHeight = 19;
    st.blockGap = 12;
    st.listIndent = 20;
    st.paddingTop = 15;
    st.paddingLeft = 15;
    st.paddingRight = 15;
    st.areaHeight = 337;
    st.barWidth = 14;
    st.barFace = RGB(0xB2, 0xE2, 0xF8);
    st.railColor = RGB(0xB2, 0xE2, 0xF8);
    st.draggerLength = 40;
    st.upNormal = GetImage(410, L"PNG");
    st.upPressed = GetImage(411, L"PNG");
    st.upHover = GetImage(412, L"PNG");
    st.downNormal = GetImage(407, L"PNG");
    st.downPressed = GetImage(408, L"PNG");
    st.downHover = GetImage(409, L"PNG");
    st.dragger = GetImage(405, L"PNG");
    st.draggerPressed = GetImage(406, L"PNG");
    return st;
}

} // namespace

// ---------------------------------------------------------------- the view

IMPLEMENT_DYNCREATE(CTestHtmlDlg, CDHtmlDialog)

BEGIN_MESSAGE_MAP(CTestHtmlDlg, CDHtmlDialog)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CTestHtmlDlg::CTestHtmlDlg(CWnd *pParent, int nKind) : CDHtmlDialog(IDD, 0, pParent), m_nKind(nKind) {}

BOOL CTestHtmlDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    SetViewStyle(TermsPageStyle());
    if (m_nKind == TERMS_KIND_PRIVACY) LoadFromResource(403);
    else if (m_nKind == TERMS_KIND_TERMS) LoadFromResource(404);
    return TRUE;
}

BOOL CTestHtmlDlg::PreTranslateMessage(MSG *pMsg) {
    if (CTermDlg::DropsKey(pMsg)) return TRUE;
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

const DHtmlEventMapEntry *CTestHtmlDlg::GetDHtmlEventMap() {
    static const DHtmlEventMapEntry empty[] = {{0}};
    return empty;
}

// The dialog keeps the focus where it is: it is not passed on to the view.
void CTestHtmlDlg::OnSetFocus(CWnd *) {}
void CTestHtmlDlg::OnKillFocus(CWnd *) {}

// ---------------------------------------------------------------- the popup

IMPLEMENT_DYNAMIC(CTermDlg, CDialog)

BEGIN_MESSAGE_MAP(CTermDlg, CDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(1119, OnCloseButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CTermDlg::CTermDlg(CWnd *pParent, int nKind) : CDialog(IDD, pParent), m_htmlView(nullptr, nKind), m_nKind(nKind) {}

CTermDlg::~CTermDlg() = default;

void CTermDlg::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1119, m_btnClose);
}

bool CTermDlg::DropsKey(const MSG *pMsg) {
    return pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE);
}

BOOL CTermDlg::PreTranslateMessage(MSG *pMsg) {
    if (DropsKey(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CTermDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pPicture = GetImage(m_nKind == TERMS_KIND_PRIVACY ? 380 : 384, L"PNG");

    // Over the frame at (111, 46) from its corner, wherever it has been dragged.
    CRect frame(0, 0, 0, 0);
    if (g_pMainFrame && g_pMainFrame->m_hWnd) g_pMainFrame->GetWindowRect(&frame);
    SetWindowPos(nullptr, frame.left + 111, frame.top + 46, 501, 411, SWP_NOZORDER);

    // The document view below the title bar.
    m_htmlView.Create(CTestHtmlDlg::IDD, this);
    m_htmlView.SetDlgCtrlID(126);
    m_htmlView.ShowWindow(SW_SHOW);
    m_htmlView.SetFocus();
    m_htmlView.SetWindowPos(nullptr, 0, 39, 500, 370, SWP_NOZORDER | SWP_NOACTIVATE);

    g_pTermsDialog = this;

    m_btnClose.SetImages(GetImage(347, L"PNG"), GetImage(347, L"PNG"), GetImage(346, L"PNG"), GetImage(137, L"PNG"));
    m_btnClose.SetKind(QVBK_PICTURE);
    m_btnClose.SetWindowPos(nullptr, 488, 0, 13, 10, SWP_NOZORDER);
    return TRUE;
}

void CTermDlg::OnPaint() {
    CPaintDC dc(this);
    Gdiplus::Graphics g(dc.m_hDC);
    g.DrawImage(m_pPicture, 0, 0, static_cast<INT>(m_pPicture->GetWidth()), static_cast<INT>(m_pPicture->GetHeight()));
    m_btnClose.SaveBackground(&dc);
}

void CTermDlg::OnCloseButton() { EndDialog(IDOK); }

void CTermDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    m_bDragArmed = 1;
    CDialog::OnLButtonDown(nFlags, point);
}

void CTermDlg::OnMouseMove(UINT nFlags, CPoint point) {
    // The frame's drag area, taken in the popup's own coordinates, covers the
    // whole popup.
    CRect area;
    GetClientRect(&area);
    bool inside = point.x >= area.left && point.x <= area.right && point.y >= area.top && point.y <= area.bottom;
    if (nFlags == MK_LBUTTON && m_bDragArmed && inside) {
        m_bDragArmed = 0;
        ReleaseCapture();
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CTermDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    // The document's window takes the focus, so that the wheel and the keys
    // scroll it; without a document the focus stays where it is.
    IHTMLDocument2 *pDoc = nullptr;
    if (!m_htmlView.m_hWnd || FAILED(m_htmlView.GetDHtmlDocument(&pDoc)) || !pDoc) return;
    IHTMLWindow2 *pWindow = nullptr;
    if (SUCCEEDED(pDoc->get_parentWindow(&pWindow)) && pWindow) pWindow->focus();
}
