#include "windows/wizard/qv_button.h"

#include "windows/wizard/button_common.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/wizard_state.h"

bool IsLiveWhileDimmed(const CWnd *pParent) {
    // The message box and the terms dialog are CDialogs (single inheritance
    // from CWnd): their CWnd part starts at the object's address.
    const void *p = pParent;
    return p && (p == static_cast<const void *>(g_pActiveMsgBox) || p == static_cast<const void *>(g_pTermsDialog) ||
                 pParent == g_pMainFrame);
}

BEGIN_MESSAGE_MAP(CQvButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CQvButton::CQvButton()
    : m_crText(GetSysColor(COLOR_WINDOWTEXT)), m_crHoverText(GetSysColor(COLOR_HIGHLIGHT)),
      m_crNormalText(GetSysColor(COLOR_WINDOWTEXT)) {}

CQvButton::~CQvButton() {
    for (auto &p : m_pImages) p = nullptr;  // borrowed from the image cache
    FreeParentPixels(&m_pBackground, &m_pBackgroundBitmap, &m_hOldBackgroundBitmap);
    if (m_hCursor) DestroyCursor(m_hCursor);
}

bool CQvButton::SetImages(Gdiplus::Image *pNormal, Gdiplus::Image *pHover, Gdiplus::Image *pPressed,
                          Gdiplus::Image *pDisabled) {
    if (!pNormal || !pHover || !pPressed || !pDisabled) return false;
    m_pImages[QVBP_NORMAL] = pNormal;
    m_pImages[QVBP_HOVER] = pHover;
    m_pImages[QVBP_PRESSED] = pPressed;
    m_pImages[QVBP_DISABLED] = pDisabled;
    if (m_nKind == QVBK_PICTURE) FitToContent();
    return true;
}

void CQvButton::SetCursor(HCURSOR hCursor) {
    if (m_hCursor) DestroyCursor(m_hCursor);
    m_hCursor = hCursor;
}

void CQvButton::PreSubclassWindow() {
    UINT style = GetButtonStyle();
    SetButtonStyle((style & 0xFFF4) | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
}

void CQvButton::SaveBackground(CDC *pParentDC) {
    CopyParentPixels(this, pParentDC, &m_pBackground, &m_pBackgroundBitmap, &m_hOldBackgroundBitmap);
}

void CQvButton::FitToContent() {
    if (!m_hWnd) return;
    Gdiplus::Image *normal = m_pImages[QVBP_NORMAL];
    if ((m_nKind == QVBK_PICTURE || m_nKind == QVBK_LATCHING || m_nKind == QVBK_SELECTED) && normal) {
        SetWindowPos(nullptr, 0, 0, static_cast<int>(normal->GetWidth()) + 2, static_cast<int>(normal->GetHeight()) + 2,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Kinds 0 and 2 (captions) are not used by any page of the wizard.
}

int CQvButton::ChoosePicture(int nKind, int nState, int nPrevState, BOOL bEnabled, BOOL bLatched, int nSelected) {
    if (!bEnabled) return QVBP_DISABLED;
    if (nKind == QVBK_LATCHING) return bLatched ? QVBP_PRESSED : nState == QVBS_HOVER ? QVBP_HOVER : QVBP_NORMAL;
    if (nKind == QVBK_SELECTED) return nSelected == 1 ? QVBP_HOVER : nSelected == 2 ? QVBP_PRESSED : QVBP_NORMAL;
    switch (nState) {
    case QVBS_HOVER: return nPrevState == QVBS_PRESSED ? QVBP_PRESSED : QVBP_HOVER;
    case QVBS_NORMAL: return nPrevState == QVBS_PRESSED ? QVBP_PRESSED : QVBP_NORMAL;
    case QVBS_RELEASED: return nPrevState == QVBS_NORMAL ? QVBP_NORMAL : QVBP_HOVER;
    case QVBS_PRESSED: return nPrevState == QVBS_NORMAL ? QVBP_NORMAL : QVBP_PRESSED;
    default: return QVBP_NORMAL;
    }
}

bool CQvButton::DrawsFaint() const { return g_bFrameDimmed && !IsLiveWhileDimmed(GetParent()); }

void CQvButton::Redraw() {
    if (!m_hWnd) return;
    for (Gdiplus::Image *p : m_pImages)
        if (!p) return;
    if (m_nKind == QVBK_TEXT || m_nKind == QVBK_NONE || m_nKind == QVBK_PICTURE_TEXT) return;  // no page uses these
    Gdiplus::Image *image = m_pImages[ChoosePicture(m_nKind, m_nState, m_nPrevState, m_bEnabled, m_bLatched, m_nSelected)];
    CRect rc;
    GetClientRect(&rc);
    int x = (rc.Width() - static_cast<int>(image->GetWidth())) / 2;
    int y = (rc.Height() - static_cast<int>(image->GetHeight())) / 2;
    if (m_nState == QVBS_PRESSED || (m_nState == QVBS_NORMAL && m_nPrevState == QVBS_PRESSED)) ++x, ++y;
    ComposeOnto(this, m_pBackground, image, x, y, DrawsFaint());
}

void CQvButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItem) {
    m_bEnabled = (lpDrawItem->itemState & ODS_DISABLED) ? 0 : 1;
    m_bFocus = (lpDrawItem->itemState & ODS_FOCUS) ? 1 : 0;
    Redraw();
}

BOOL CQvButton::OnEraseBkgnd(CDC *) { return TRUE; }
void CQvButton::OnPaint() { Default(); }
void CQvButton::OnNcPaint() { Default(); }

void CQvButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (nFlags & MK_LBUTTON) return;  // ignored entirely while the left button is down
    if (!m_bHover && IsWindowEnabled() && m_nKind != QVBK_SELECTED) {
        m_nPrevState = m_nState;
        m_bHover = 1;
        m_nState = QVBS_HOVER;
        Redraw();
        SetTimer(1, 10);
    }
    CButton::OnMouseMove(nFlags, point);
}

void CQvButton::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != 1) return;
    CPoint cursor;
    GetCursorPos(&cursor);
    CRect rc;
    GetWindowRect(&rc);
    if (!rc.PtInRect(cursor) && m_bHover && IsWindowEnabled()) {
        KillTimer(1);
        m_nPrevState = m_nState;
        m_nState = QVBS_NORMAL;
        m_bHover = 0;
        Redraw();
    }
    CButton::OnTimer(nIDEvent);
}

void CQvButton::OnLButtonDown(UINT nFlags, CPoint point) {
    m_nPrevState = m_nState;
    m_nState = QVBS_PRESSED;
    Redraw();
    CButton::OnLButtonDown(nFlags, point);
}

void CQvButton::OnLButtonUp(UINT nFlags, CPoint point) {
    m_nPrevState = m_nState;
    m_nState = QVBS_RELEASED;
    Redraw();
    if (m_nPrevState == QVBS_NORMAL) {
        // The cursor left the button while it was pressed: no click.
        CPoint inParent = point;
        ClientToScreen(&inParent);
        GetParent()->ScreenToClient(&inParent);
        GetParent()->SendMessage(WM_MOUSEMOVE, MK_CONTROL, MAKELPARAM(static_cast<WORD>(inParent.x), static_cast<WORD>(inParent.y)));
        ReleaseCapture();
        return;
    }
    m_bLatched = 1;
    CButton::OnLButtonUp(nFlags, point);
}

BOOL CQvButton::OnSetCursor(CWnd *pWnd, UINT nHitTest, UINT message) {
    if (DrawsFaint()) return TRUE;
    if (m_hCursor) {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CButton::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CQvButton::PreTranslateMessage(MSG *pMsg) {
    if (DrawsFaint()) return pMsg->message != WM_PAINT;
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    return CButton::PreTranslateMessage(pMsg);
}
