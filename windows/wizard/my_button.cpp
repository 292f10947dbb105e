/*
 * An owner-drawn check box. PreSubclassWindow adds owner-draw so that the system asks DrawItem to
 * paint it. DrawItem then composes the checked or unchecked picture over a copy of the parent's
 * pixels. The parent must call SaveBackground from its OnPaint after drawing, so the copy matches
 * what lies under the button. A click toggles m_bChecked only when it starts and ends on the
 * button, and the button then makes its parent repaint that area.
 */
#include "windows/wizard/my_button.h"

#include "windows/wizard/button_common.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

BEGIN_MESSAGE_MAP(CMyButton, CButton)
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CMyButton::CMyButton() : m_pChecked(GetImage(272, L"PNG")), m_pUnchecked(GetImage(273, L"PNG")) {}

CMyButton::~CMyButton() { FreeParentPixels(&m_pBackground, &m_pBackgroundBitmap, &m_hOldBackgroundBitmap); }

void CMyButton::PreSubclassWindow() {
    // BS_OWNERDRAW is ORed into the style so the system sends DrawItem instead of drawing itself.
    // TRUE redraws the button.
    SendMessage(BM_SETSTYLE, (GetStyle() & 0xFFFF) | BS_OWNERDRAW, TRUE);
    Invalidate();
    CButton::PreSubclassWindow();
}

void CMyButton::Redraw() {
    if (!m_hWnd) return;
    // The picture is chosen again on every redraw, so changing m_bChecked shows at the next paint.
    m_pCurrent = m_bChecked ? m_pChecked : m_pUnchecked;
    if (!m_pCurrent) return;
    // The picture at (0, 0) in its own size; faint while the frame is dimmed.
    ComposeOnto(this, m_pBackground, m_pCurrent, 0, 0, g_bFrameDimmed != 0);
}

void CMyButton::SaveBackground(CDC *pParentDC) {
    CopyParentPixels(this, pParentDC, &m_pBackground, &m_pBackgroundBitmap, &m_hOldBackgroundBitmap);
}

void CMyButton::DrawItem(LPDRAWITEMSTRUCT) { Redraw(); }

BOOL CMyButton::PreTranslateMessage(MSG *pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) return TRUE;
    return CButton::PreTranslateMessage(pMsg);
}

BOOL CMyButton::OnEraseBkgnd(CDC *) { return TRUE; }
// Default painting lets the button's owner-draw path call DrawItem.
void CMyButton::OnPaint() { Default(); }
void CMyButton::OnNcPaint() { Default(); }
void CMyButton::OnMouseMove(UINT nFlags, CPoint point) { CButton::OnMouseMove(nFlags, point); }

void CMyButton::OnLButtonDown(UINT nFlags, CPoint point) {
    m_bPressed = 1;
    CButton::OnLButtonDown(nFlags, point);
}

void CMyButton::OnLButtonUp(UINT nFlags, CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    // The button toggles only when the release is still over this button and the press was
    // recorded here. A release anywhere else only repaints.
    if (CWnd::WindowFromPoint(screen) == this && m_bPressed) {
        m_bChecked = !m_bChecked;
        SetFocus();
    }
    CRect rc;
    GetWindowRect(&rc);
    GetParent()->ScreenToClient(&rc);
    // Invalidating the parent area makes it repaint, save a new background and redraw this button.
    GetParent()->InvalidateRect(&rc, TRUE);
    m_bPressed = 0;
    CButton::OnLButtonUp(nFlags, point);
}

void CMyButton::OnLButtonDblClk(UINT, CPoint) {}  // swallowed: no press recorded

void CMyButton::OnKillFocus(CWnd *pNewWnd) {
    // Losing focus mid-press forgets the press, so a later release does not toggle.
    m_bPressed = 0;
    CButton::OnKillFocus(pNewWnd);
}
