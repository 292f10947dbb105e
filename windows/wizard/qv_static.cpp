/*
 * Paints a label control itself. The font is kept as a LOGFONT, and m_font is rebuilt from it
 * after every change. The background is a solid brush, a horizontal gradient, or nothing when
 * transparent. The text can blink, be drawn raised, or act as a web or mail link that underlines
 * on hover. Setters return *this so calls can be chained, and most end in Redraw, which repaints
 * the label and the part of the parent beneath it. Opaque labels are drawn into a memory bitmap
 * and copied to the screen in one blit.
 */
#include "windows/wizard/qv_static.h"

#include <algorithm>
#include <cwchar>

#include "windows/platform/shellapi.h"
#include "windows/wizard/qv_button.h"
#include "windows/wizard/wizard_state.h"

BEGIN_MESSAGE_MAP(CQvStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CQvStatic::CQvStatic() : m_crText(GetSysColor(COLOR_WINDOWTEXT)) {
    // Used when no background brush is set; it is rebuilt when the system colours change.
    m_brDefault.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

CQvStatic::~CQvStatic() = default;  // brushes and font go with their objects; the cursor is shared

void CQvStatic::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // Starts from the font the dialog gave the control, or the system font. m_lf is replaced only
    // if the whole LOGFONT is read back.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    if (!font) font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
    LOGFONTW lf{};
    if (font && ::GetObjectW(font, sizeof lf, &lf) == sizeof lf) m_lf = lf;
    ReconstructFont();
}

void CQvStatic::ReconstructFont() {
    // The old font handle is freed before the new one is made from m_lf.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
}

void CQvStatic::Redraw() {
    if (!m_hWnd) return;
    // RDW_UPDATENOW paints at once. The parent area is then invalidated with erase, so a
    // transparent label gets a fresh background under it.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The page under a transparent label must drop the old text too.
    if (CWnd *parent = GetParent()) {
        CRect rc;
        GetWindowRect(&rc);
        parent->ScreenToClient(&rc);
        parent->InvalidateRect(&rc, TRUE);
    }
}

CQvStatic &CQvStatic::SetBackground(COLORREF crBkgnd, COLORREF crSecond, BOOL bGradient) {
    m_crBkgnd = crBkgnd;
    m_crSecond = crSecond;
    m_bGradient = bGradient ? 1 : 0;
    m_brBkgnd.DeleteObject();
    // A gradient leaves m_brBkgnd empty. OnPaint then paints the gradient, and blinking text falls
    // back to black instead of the background colour.
    if (!bGradient) m_brBkgnd.CreateSolidBrush(crBkgnd);
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetTextColor(COLORREF crText) {
    m_crText = crText;
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetText(const CString &strText) {
    // Without a window the text is ignored.
    if (m_hWnd) {
        SetWindowText(strText);
        Redraw();
    }
    return *this;
}

CQvStatic &CQvStatic::SetBold(BOOL bBold) {
    m_lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    ReconstructFont();
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetFontName(const CString &strFont, BYTE byCharSet) {
    // The description holds 31 characters and a terminator; a longer name is
    // refused rather than cut.
    if (strFont.GetLength() < LF_FACESIZE) {
        // Zero-filling first leaves the terminator after the copied name.
        std::wmemset(m_lf.lfFaceName, 0, LF_FACESIZE);
        std::wmemcpy(m_lf.lfFaceName, strFont.GetString(), static_cast<std::size_t>(strFont.GetLength()));
        m_lf.lfCharSet = byCharSet;
        ReconstructFont();
        Redraw();
    }
    return *this;
}

CQvStatic &CQvStatic::SetUnderline(BOOL bSet) {
    m_lf.lfUnderline = static_cast<BYTE>(bSet ? 1 : 0);
    ReconstructFont();
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetItalic(BOOL bSet) {
    m_lf.lfItalic = static_cast<BYTE>(bSet ? 1 : 0);
    ReconstructFont();
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetFontSize(int nSize) {
    // A point font of n points at the control's dots per inch, taken over
    // whole: only the face name survives.
    int dpi = 96;
    if (m_hWnd) {
        HDC hdc = ::GetDC(m_hWnd);
        if (hdc) {
            dpi = std::max(1, ::GetDeviceCaps(hdc, LOGPIXELSX));
            ::ReleaseDC(m_hWnd, hdc);
        }
    }
    CFont font;
    // Tenths of a point scaled by 96/dpi. Example: 10 at 96 dpi gives 100; at 120 dpi it gives 80.
    font.CreatePointFont(nSize * 960 / dpi, m_lf.lfFaceName);
    LOGFONTW lf{};
    if (font.GetLogFont(&lf)) SetLogFont(lf);
    return *this;
}

CQvStatic &CQvStatic::SetSunken(BOOL bSet) {
    // SWP_FRAMECHANGED makes the new edge style take effect immediately.
    if (m_hWnd) ModifyStyleEx(bSet ? 0 : WS_EX_STATICEDGE, bSet ? WS_EX_STATICEDGE : 0, SWP_FRAMECHANGED);
    return *this;
}

CQvStatic &CQvStatic::SetBorder(BOOL bSet) {
    if (m_hWnd) ModifyStyle(bSet ? 0 : WS_BORDER, bSet ? WS_BORDER : 0, SWP_FRAMECHANGED);
    return *this;
}

CQvStatic &CQvStatic::SetTransparent(BOOL bSet) {
    m_bTransparent = bSet ? 1 : 0;
    // The extended style is only ever added. Turning transparency off clears m_bTransparent, so
    // OnPaint fills the background again.
    if (m_hWnd) ModifyStyleEx(0, WS_EX_TRANSPARENT);
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::BlinkText(BOOL bBlink) {
    if (m_bBlinkRunning && m_hWnd) KillTimer(1);
    if (bBlink) {
        m_nBlinkPhase = 0;
        m_bBlinkRunning = 1;
        // Timer 1 ticks every 500 ms, and each tick flips the phase. A label without a window gets
        // no timer.
        if (m_hWnd) SetTimer(1, 500);
        m_nBlink = Text;
    } else {
        m_nBlink = None;
    }
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::BlinkBackground(BOOL bBlink) {
    if (m_bBlinkRunning && m_hWnd) KillTimer(1);
    if (bBlink) {
        m_nBlinkPhase = 0;
        m_bBlinkRunning = 1;
        if (m_hWnd) SetTimer(1, 500);
        m_nBlink = Background;
    }
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetLink(BOOL bLink, BOOL bNotifyParent) {
    m_nLinkMode = bLink ? HyperLink : LinkNone;
    m_bNotifyParent = bNotifyParent ? 1 : 0;
    // A static without SS_NOTIFY does not receive mouse clicks, so links need it.
    if (m_hWnd) ModifyStyle(bLink ? 0 : SS_NOTIFY, bLink ? SS_NOTIFY : 0);
    return *this;
}

CQvStatic &CQvStatic::SetMailLink(BOOL bLink, BOOL bNotifyParent) {
    m_nLinkMode = bLink ? MailLink : LinkNone;
    m_bNotifyParent = bNotifyParent ? 1 : 0;
    if (m_hWnd) ModifyStyle(bLink ? 0 : SS_NOTIFY, bLink ? SS_NOTIFY : 0);
    return *this;
}

CQvStatic &CQvStatic::SetLinkCursorResource(UINT nCursorId) {
    // Loaded from the application's resource module. The cursor is shared and never destroyed by
    // the label.
    m_hLinkCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<WORD>(nCursorId)));
    return *this;
}

CQvStatic &CQvStatic::SetLinkCursor(HCURSOR hCursor) {
    m_hLinkCursor = hCursor;
    return *this;
}

CQvStatic &CQvStatic::Set3DText(BOOL bSet, BOOL bRaisedDirection) {
    m_bRaised = bSet ? 1 : 0;
    m_bRaisedDirection = bRaisedDirection ? 1 : 0;
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetRotation(int nAngle, BOOL bRotation) {
    // LOGFONT angles are in tenths of a degree; 90 becomes 900.
    m_lf.lfEscapement = m_lf.lfOrientation = nAngle * 10;
    m_bRotation = bRotation ? 1 : 0;
    ReconstructFont();
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetHighlightColor(COLORREF crHighlight) {
    m_crHighlight = crHighlight;
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetLogFont(const LOGFONTW &lf) {
    m_lf = lf;
    ReconstructFont();
    Redraw();
    return *this;
}

CQvStatic &CQvStatic::SetLinkUrl(const CString &strUrl) {
    m_strLink = CString(L"http://") + strUrl;  // the prefix is always added
    return *this;
}

void CQvStatic::GetTextColor(COLORREF *pcrText) const {
    if (pcrText) *pcrText = m_crText;
}

LOGFONTW CQvStatic::GetLogFont() const { return m_lf; }

// Maps the static's alignment style to DrawText flags; tabs add tab expansion. SS_CENTERIMAGE
// overrides all of this. Single-line text is then centred both ways, and text containing CRLF is
// centred only across.
UINT CQvStatic::TextFormat(DWORD dwStyle, const CString &strText) {
    UINT format;
    switch (dwStyle & SS_TYPEMASK) {
    case SS_LEFT: format = DT_LEFT | DT_WORDBREAK; break;
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT; break;
    default: format = DT_WORDBREAK; break;
    }
    if (strText.Find(L'\t') >= 0) format |= DT_EXPANDTABS;
    if (dwStyle & SS_CENTERIMAGE) format = strText.Find(L"\r\n") >= 0 ? DT_CENTER : DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    return format;
}

void CQvStatic::PaintGradient(CDC *pDC, const CRect &rc) {
    // At most 100 bands. Example: a width of 250 gives 100 bands with a step of 2, and the last
    // band stretches to the right edge. A zero width gives one band covering the whole rectangle.
    int bands = std::clamp(rc.Width(), 1, 100);
    int step = rc.Width() / bands;
    // 8.8 fixed point per colour component.
    auto comp = [&](BYTE from, BYTE to, int i) {
        int f = from << 8, t = to << 8;
        // Example: going from 0 to 255, band 50 of 100 gives (50 * 65280 / 100) >> 8 = 127.
        return static_cast<BYTE>((f + i * (t - f) / bands) >> 8);
    };
    for (int i = 0; i < bands; ++i) {
        COLORREF c = RGB(comp(GetRValue(m_crBkgnd), GetRValue(m_crSecond), i),
                         comp(GetGValue(m_crBkgnd), GetGValue(m_crSecond), i),
                         comp(GetBValue(m_crBkgnd), GetBValue(m_crSecond), i));
        CRect band(rc.left + i * step, rc.top, i == bands - 1 ? rc.right : rc.left + (i + 1) * step, rc.bottom);
        pDC->FillSolidRect(&band, c);
    }
}

void CQvStatic::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CString strText;
    GetWindowText(strText);

    CDC *pDC = &dc;
    CDC memDC;
    CBitmap bitmap;
    HGDIOBJ oldBitmap = nullptr;
    if (!m_bTransparent) {
        memDC.CreateCompatibleDC(&dc);
        bitmap.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
        oldBitmap = memDC.SelectObject(bitmap.m_hObject);
        pDC = &memDC;
        if (m_bGradient)
            PaintGradient(pDC, rc);
        else
            pDC->FillRect(&rc, m_brBkgnd.m_hObject ? &m_brBkgnd : &m_brDefault);
    }

    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF color = m_crText;
    // In blink phase 0 the text takes the background colour, which hides it.
    if (m_nBlink == Text && m_nBlinkPhase == 0) color = m_brBkgnd.m_hObject ? m_crBkgnd : RGB(0, 0, 0);
    COLORREF oldColor = pDC->SetTextColor(color);
    HGDIOBJ oldFont = pDC->SelectObject(m_font.m_hObject);

    UINT format = TextFormat(GetStyle(), strText);
    if (m_bRotation) {
        // The layer's text has no escapement: rotated labels draw level from
        // the centre. No page rotates a label.
        CPoint oldOrigin = pDC->SetViewportOrg(rc.Width() / 2, rc.Height() / 2);
        pDC->TextOut(0, 0, strText);
        pDC->SetViewportOrg(oldOrigin.x, oldOrigin.y);
    } else {
        CRect box = rc;
        pDC->DrawText(strText, &box, format);
        if (m_bRaised) {
            pDC->SetTextColor(m_crHighlight);
            int d = m_bRaisedDirection ? 1 : -1;
            box.OffsetRect(d, d);
            // A second copy in the highlight colour, offset one pixel diagonally, is drawn over
            // the first to give the raised look.
            pDC->DrawText(strText, &box, format);
        }
    }

    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(oldFont);
    if (!m_bTransparent) {
        dc.BitBlt(0, 0, rc.Width(), rc.Height(), &memDC, 0, 0, SRCCOPY);
        // The bitmap is deselected so it can be deleted along with memDC.
        memDC.SelectObject(oldBitmap);
    }
}

// Background painting is done in OnPaint, or deliberately left out for transparent labels.
BOOL CQvStatic::OnEraseBkgnd(CDC *) { return TRUE; }

BOOL CQvStatic::OnSetCursor(CWnd *pWnd, UINT nHitTest, UINT message) {
    if (g_bFrameDimmed && !IsLiveWhileDimmed(GetParent())) return TRUE;  // no hand over a dimmed page
    if (m_hLinkCursor) {
        ::SetCursor(m_hLinkCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

void CQvStatic::OnLButtonDown(UINT nFlags, CPoint point) {
    // Notifying the parent takes precedence over opening any link.
    if (m_bNotifyParent) {
        NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), NM_LABELLINKCLICK};
        if (CWnd *parent = GetParent()) parent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    } else if (m_nLinkMode == HyperLink) {
        CString target = m_strLink;
        // With no URL set, the label's own text is opened.
        if (target.IsEmpty()) GetWindowText(target);
        ::ShellExecuteW(nullptr, L"open", target.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (m_nLinkMode == MailLink) {
        CString text;
        GetWindowText(text);
        CString target = CString(L"mailto:") + text;
        ::ShellExecuteW(nullptr, nullptr, target.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    CStatic::OnLButtonDown(nFlags, point);
}

void CQvStatic::OnMouseMove(UINT nFlags, CPoint point) {
    // Because the check is on lfUnderline, a label that is already underlined never turns bold
    // here.
    if (m_nLinkMode != LinkNone && !m_lf.lfUnderline) {
        // Stays underlined and bold: nothing undoes it when the mouse leaves.
        m_lf.lfUnderline = 1;
        m_lf.lfWeight = FW_BOLD;
        ReconstructFont();
        Redraw();
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CQvStatic::OnTimer(UINT_PTR nIDEvent) {
    // Flips between 0 and 1 on every tick, whatever the timer id.
    m_nBlinkPhase = !m_nBlinkPhase;
    Redraw();
    CStatic::OnTimer(nIDEvent);
}

void CQvStatic::OnSysColorChange() {
    // The default face brush follows the new system colours.
    m_brDefault.DeleteObject();
    m_brDefault.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    Redraw();
}
