/*
 * Draws a push button by choosing one of four borrowed pictures from its current and previous
 * mouse state, placing it in the client area and composing it over a saved copy of the parent's
 * pixels, then adding an optional border and caption. The mouse handlers update m_nState and
 * m_nPrevState and call Redraw. A 10 ms timer, started on the first hover, notices when the cursor
 * has left the window. Nothing is drawn until all four pictures are set. While the frame is dimmed
 * and the parent is not exempt, the button draws faint and swallows the cursor and its messages.
 */
#include "windows/wizard/qv_button.h"

#include <algorithm>
#include <functional>

#include "windows/wizard/button_common.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/wizard_state.h"

// A null parent is never live. The main frame is compared as a CWnd pointer, with no cast.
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
    // Releases the parent pixels copied by SaveBackground.
    FreeParentPixels(&m_pBackground, &m_pBackgroundBitmap, &m_hOldBackgroundBitmap);
    // The button owns the cursor handed to SetCursor, so it is destroyed here.
    if (m_hCursor) DestroyCursor(m_hCursor);
}

bool CQvButton::SetImages(Gdiplus::Image *pNormal, Gdiplus::Image *pHover, Gdiplus::Image *pPressed,
                          Gdiplus::Image *pDisabled) {
    if (!pNormal || !pHover || !pPressed || !pDisabled) return false;
    m_pImages[QVBP_NORMAL] = pNormal;
    m_pImages[QVBP_HOVER] = pHover;
    m_pImages[QVBP_PRESSED] = pPressed;
    m_pImages[QVBP_DISABLED] = pDisabled;
    // Picture buttons resize to the normal picture at once; other kinds keep their size until
    // FitToContent is called.
    if (m_nKind == QVBK_PICTURE) FitToContent();
    return true;
}

void CQvButton::SetCursor(HCURSOR hCursor) {
    // The previous cursor belongs to the button, so it is destroyed before the new handle is
    // stored.
    if (m_hCursor) DestroyCursor(m_hCursor);
    m_hCursor = hCursor;
}

void CQvButton::PreSubclassWindow() {
    UINT style = GetButtonStyle();
    // The type bits become owner-draw, so the button's look comes from DrawItem. This is done
    // before the base subclasses the window, and the TRUE asks for a redraw.
    SetButtonStyle((style & 0xFFF4) | BS_OWNERDRAW, TRUE);
    CButton::PreSubclassWindow();
}

void CQvButton::SaveBackground(CDC *pParentDC) {
    CopyParentPixels(this, pParentDC, &m_pBackground, &m_pBackgroundBitmap, &m_hOldBackgroundBitmap);
}

namespace {

// The caption's font, selected into a device context for as long as it lives.
class CaptionFont {
public:
    // Creates the font for the DC and selects it, keeping the old font so the destructor can put
    // it back.
    CaptionFont(CDC &dc, int nTenthsOfPoint, const CString &strName) : m_dc(dc) {
        m_font.CreatePointFont(nTenthsOfPoint, strName.GetString(), &dc);
        m_pOld = dc.SelectObject(&m_font);
    }
    ~CaptionFont() { m_dc.SelectObject(m_pOld); }
    CaptionFont(const CaptionFont &) = delete;
    CaptionFont &operator=(const CaptionFont &) = delete;

    CSize Extent(const CString &text) const { return m_dc.GetTextExtent(text); }

private:
    CDC &m_dc;
    CFont m_font;
    CFont *m_pOld = nullptr;
};

} // namespace

CSize CQvButton::TextExtent() {
    CString text;
    GetWindowText(text);
    CClientDC dc(this);
    // The temporary CaptionFont lives until the end of this statement, so the text is measured
    // with the caption font selected.
    return CaptionFont(dc, m_nFontSize, m_strFontName).Extent(text);
}

// Sizes the window to its content plus small margins. Example for kind 2 with the text on the
// right: a 32x24 picture and 40x16 text give 32+40+3 = 75 wide and max(24,16)+2 = 26 high. The
// position and z-order are kept.
void CQvButton::FitToContent() {
    if (!m_hWnd) return;
    Gdiplus::Image *normal = m_pImages[QVBP_NORMAL];
    CSize size;
    if (m_nKind == QVBK_TEXT) {
        CSize t = TextExtent();
        size = CSize(t.cx + 2, t.cy + 2);
    } else if ((m_nKind == QVBK_PICTURE || m_nKind == QVBK_LATCHING || m_nKind == QVBK_SELECTED) && normal) {
        size = CSize(static_cast<int>(normal->GetWidth()) + 2, static_cast<int>(normal->GetHeight()) + 2);
    } else if (m_nKind == QVBK_PICTURE_TEXT && normal && GetWindowTextLength() > 0) {
        int w = static_cast<int>(normal->GetWidth()), h = static_cast<int>(normal->GetHeight());
        CSize t = TextExtent();
        size = m_nTextPosition == QVBT_BELOW ? CSize(std::max(w, static_cast<int>(t.cx)) + 2, h + t.cy + 3)
                                             : CSize(w + t.cx + 3, std::max(h, static_cast<int>(t.cy)) + 2);
    } else {
        // Reached for kind 3, for a missing normal picture, or for kind 2 with empty text.
        return;  // nothing to fit to
    }
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Disabled wins over everything. A latching button shows the pressed picture once latched. A
// selected button follows nSelected: 1 gives hover, 2 gives pressed, anything else gives normal.
// For other kinds the previous state matters. If the timer sees the cursor leave during a press,
// the state becomes NORMAL after PRESSED and the pressed picture stays. The release then comes as
// RELEASED after NORMAL, which shows the normal picture.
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

// Faint while the frame is dimmed, unless the parent is one of the windows IsLiveWhileDimmed
// exempts.
bool CQvButton::DrawsFaint() const { return g_bFrameDimmed && !IsLiveWhileDimmed(GetParent()); }

bool CQvButton::PicturePlace(const Gdiplus::Image *pImage, const CRect &rcClient, CPoint *pAt) {
    // pImage is dereferenced here; Redraw returns early unless all four pictures are set.
    int w = static_cast<int>(pImage->GetWidth()), h = static_cast<int>(pImage->GetHeight());
    switch (m_nKind) {
    case QVBK_PICTURE:
    case QVBK_LATCHING:
    case QVBK_SELECTED: *pAt = CPoint((rcClient.Width() - w) / 2, (rcClient.Height() - h) / 2); return true;
    case QVBK_PICTURE_TEXT:
        if (GetWindowTextLength() == 0) return false;
        *pAt = m_nTextPosition == QVBT_BELOW ? CPoint((rcClient.Width() - w) / 2, 1)
                                             : CPoint(1, (rcClient.Height() - h) / 2);
        return true;
    default: return false;  // text only, or nothing
    }
}

void CQvButton::DrawBorder(CDC &dc, const CRect &rc) const {
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW), black = RGB(0, 0, 0);
    CRect inner = rc;
    inner.DeflateRect(1, 1);
    if (!m_bFlat) {
        if (m_nState == QVBS_PRESSED) {
            dc.Draw3dRect(&rc, black, light);
            dc.Draw3dRect(&inner, shadow, light);
        } else if (m_nState >= QVBS_HOVER && m_nState <= QVBS_RELEASED) {
            dc.Draw3dRect(&rc, light, black);
            dc.Draw3dRect(&inner, light, shadow);
        }
        if (m_bFocus) {
            CBrush frame(black);
            dc.FrameRect(&rc, &frame);
            // These two lines thicken the right and bottom edges of the black focus frame to two
            // pixels.
            dc.FillSolidRect(rc.right - 2, rc.top + 1, 1, rc.Height() - 2, black);
            dc.FillSolidRect(rc.left + 1, rc.bottom - 2, rc.Width() - 2, 1, black);
            CRect focus = rc;
            focus.DeflateRect(4, 4);
            dc.DrawFocusRect(&focus);
        }
    } else if (m_bEnabled) {
        // A flat border appears only on a button that is enabled and not in the normal state.
        if (m_nState == QVBS_HOVER || m_nState == QVBS_RELEASED) dc.Draw3dRect(&rc, light, shadow);
        else if (m_nState == QVBS_PRESSED) dc.Draw3dRect(&rc, shadow, light);
    }
}

void CQvButton::DrawCaption(const Gdiplus::Image *pImage) {
    CRect rc;
    GetClientRect(&rc);
    CClientDC dc(this);
    const CaptionFont font(dc, m_nFontSize, m_strFontName);
    const CSize t = font.Extent(m_strCaption);
    const int tw = t.cx, th = t.cy;
    CPoint at;
    if (m_nKind == QVBK_TEXT) {
        // Example of centring: a client width of 80 and text width of 40 put the text at x = 20.
        // Right alignment leaves 1 pixel at the right edge.
        at.x = m_nTextAlign == QVBA_CENTER ? (rc.Width() - tw) / 2 : m_nTextAlign == QVBA_RIGHT ? rc.Width() - tw - 1 : 1;
        at.y = (rc.Height() - th) / 2;
    } else {
        const int w = static_cast<int>(pImage->GetWidth()), h = static_cast<int>(pImage->GetHeight());
        // The text is shifted by half the picture's size. Example with the caption below: client
        // height 60, picture 32 and text 16 give y = (60+32-16)/2 = 38.
        at = m_nTextPosition == QVBT_BELOW ? CPoint((rc.Width() - tw) / 2, (rc.Height() + h - th) / 2)
                                           : CPoint((rc.Width() + w - tw) / 2, (rc.Height() - th) / 2);
    }
    const bool hot = m_bEnabled && (m_nState == QVBS_HOVER || m_nState == QVBS_PRESSED);
    // The hover colour applies while the button is enabled and hovered or pressed. m_crText keeps
    // the colour last used.
    m_crText = hot ? m_crHoverText : m_crNormalText;
    // Moves the text with the picture, which is also nudged by one pixel when pressed.
    if (m_nState == QVBS_PRESSED) at.Offset(1, 1);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    dc.TextOut(at.x, at.y, m_strCaption);
}

void CQvButton::Redraw() {
    if (!m_hWnd) return;
    // Even a text-only button draws nothing until all four pictures are set.
    for (Gdiplus::Image *p : m_pImages)
        if (!p) return;
    const bool captioned = m_nKind == QVBK_TEXT || m_nKind == QVBK_PICTURE_TEXT;
    // The caption is read from the window text on each draw, so SetWindowText takes effect on the
    // next redraw.
    if (captioned) GetWindowText(m_strCaption);
    Gdiplus::Image *image = m_pImages[ChoosePicture(m_nKind, m_nState, m_nPrevState, m_bEnabled, m_bLatched, m_nSelected)];
    CRect rc;
    GetClientRect(&rc);
    CPoint at;
    const bool picture = PicturePlace(image, rc, &at);
    // Matches ChoosePicture: after the cursor leaves during a press, the picture stays shifted as
    // if still pressed.
    if (m_nState == QVBS_PRESSED || (m_nState == QVBS_NORMAL && m_nPrevState == QVBS_PRESSED)) at.Offset(1, 1);
    std::function<void(CDC &, const CRect &)> border;
    // With no border the std::function stays empty.
    if (m_bBorder) border = [this](CDC &dc, const CRect &r) { DrawBorder(dc, r); };
    // A null image tells ComposeOnto to draw only the background (and border), as for text-only
    // buttons.
    ComposeOnto(this, m_pBackground, picture ? image : nullptr, at.x, at.y, DrawsFaint(), border);
    // The caption is drawn through its own client DC after composition, so it lands on top of the
    // picture.
    if (captioned && !m_strCaption.IsEmpty()) DrawCaption(image);
}

void CQvButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItem) {
    // Only the enabled and focus bits are taken from the item state; the supplied hDC is not used,
    // since Redraw draws through its own DCs.
    m_bEnabled = (lpDrawItem->itemState & ODS_DISABLED) ? 0 : 1;
    m_bFocus = (lpDrawItem->itemState & ODS_FOCUS) ? 1 : 0;
    Redraw();
}

// Erasing is skipped, because the saved parent pixels are drawn under the picture instead.
BOOL CQvButton::OnEraseBkgnd(CDC *) { return TRUE; }
void CQvButton::OnPaint() { Default(); }
void CQvButton::OnNcPaint() { Default(); }

void CQvButton::OnMouseMove(UINT nFlags, CPoint point) {
    // Moves with the button held leave the hover state alone; leaving the button is caught by the
    // timer.
    if (nFlags & MK_LBUTTON) return;  // ignored entirely while the left button is down
    // Hover starts only once; later moves do nothing until the timer clears m_bHover. Selected
    // buttons never hover.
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
    // The window rectangle and the cursor are both in screen coordinates. The timer keeps running
    // while the cursor stays inside, and it also resets a button pressed when the cursor leaves.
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
    // A NORMAL previous state means the timer saw the cursor leave during the press.
    if (m_nPrevState == QVBS_NORMAL) {
        // The cursor left the button while it was pressed: no click.
        CPoint inParent = point;
        ClientToScreen(&inParent);
        GetParent()->ScreenToClient(&inParent);
        // The parent gets a mouse move at the release point (MK_CONTROL set) so it can refresh its
        // own hover state. The base handler is skipped, so no click is reported.
        GetParent()->SendMessage(WM_MOUSEMOVE, MK_CONTROL, MAKELPARAM(static_cast<WORD>(inParent.x), static_cast<WORD>(inParent.y)));
        ReleaseCapture();
        return;
    }
    // The latch is set on every completed click; nothing in this file clears it.
    m_bLatched = 1;
    CButton::OnLButtonUp(nFlags, point);
}

BOOL CQvButton::OnSetCursor(CWnd *pWnd, UINT nHitTest, UINT message) {
    // Returning TRUE without setting a cursor leaves the current cursor showing over a faint
    // button.
    if (DrawsFaint()) return TRUE;
    if (m_hCursor) {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CButton::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CQvButton::PreTranslateMessage(MSG *pMsg) {
    // While faint, every message except WM_PAINT is reported as handled, so it is neither
    // translated nor dispatched.
    if (DrawsFaint()) return pMsg->message != WM_PAINT;
    // Space, Esc and F1 key-downs are dropped here; Space would otherwise press the focused
    // button.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    return CButton::PreTranslateMessage(pMsg);
}
