// CQvStatic: the wizard's owner-painted text label. Draws its text with its
// own font, colour and alignment (by default straight onto the page, so the
// page picture shows through), and in link mode shows a hand cursor and opens
// its link in the browser, or only tells its page (notify mode).
#pragma once

#include "windows/platform/afxwin.h"

// Sent with WM_NOTIFY by a label in notify mode when it is clicked.
inline constexpr UINT NM_LABELLINKCLICK = WM_APP + 0x200;

class CQvStatic : public CStatic {
public:
    enum LinkMode { LinkNone = 0, HyperLink = 1, MailLink = 2 };
    enum BlinkKind { None = 0, Text = 1, Background = 2 };

    CQvStatic();
    ~CQvStatic() override;

    virtual CQvStatic &SetBackground(COLORREF crBkgnd, COLORREF crSecond = 0, BOOL bGradient = FALSE);
    virtual CQvStatic &SetTextColor(COLORREF crText);
    virtual CQvStatic &SetText(const CString &strText);
    virtual CQvStatic &SetBold(BOOL bBold);
    virtual CQvStatic &SetFontName(const CString &strFont, BYTE byCharSet = ANSI_CHARSET);
    virtual CQvStatic &SetUnderline(BOOL bSet);
    virtual CQvStatic &SetItalic(BOOL bSet);
    virtual CQvStatic &SetFontSize(int nSize);
    virtual CQvStatic &SetSunken(BOOL bSet);
    virtual CQvStatic &SetBorder(BOOL bSet);
    virtual CQvStatic &SetTransparent(BOOL bSet);
    virtual CQvStatic &BlinkText(BOOL bBlink);
    virtual CQvStatic &BlinkBackground(BOOL bBlink);
    virtual CQvStatic &SetLink(BOOL bLink, BOOL bNotifyParent);
    virtual CQvStatic &SetLinkCursorResource(UINT nCursorId);
    virtual CQvStatic &SetLinkCursor(HCURSOR hCursor);
    virtual CQvStatic &Set3DText(BOOL bSet, BOOL bRaisedDirection);
    virtual CQvStatic &SetRotation(int nAngle, BOOL bRotation = TRUE);
    virtual CQvStatic &SetHighlightColor(COLORREF crHighlight);
    virtual CQvStatic &SetLogFont(const LOGFONTW &lf);
    virtual CQvStatic &SetMailLink(BOOL bLink, BOOL bNotifyParent);
    virtual CQvStatic &SetLinkUrl(const CString &strUrl);
    virtual void GetTextColor(COLORREF *pcrText) const;
    virtual LOGFONTW GetLogFont() const;

    // The DrawText format the label uses for its style and text.
    static UINT TextFormat(DWORD dwStyle, const CString &strText);

    // Read by tests.
    const CString &GetLinkUrl() const { return m_strLink; }
    int GetLinkMode() const { return m_nLinkMode; }

protected:
    void PreSubclassWindow() override;
    void Redraw();
    void ReconstructFont();
    void PaintGradient(CDC *pDC, const CRect &rc);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg BOOL OnSetCursor(CWnd *pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

    COLORREF m_crText;
    COLORREF m_crHighlight = RGB(255, 255, 255);
    CBrush m_brDefault;
    CBrush m_brBkgnd;  // empty while no background colour is set
    LOGFONTW m_lf{};
    CFont m_font;
    int m_nBlinkPhase = 0;
    int m_bBlinkRunning = 0;
    int m_nLinkMode = LinkNone;
    int m_bTransparent = 1;
    int m_bRaised = 0;
    int m_bRaisedDirection = 0;
    int m_bNotifyParent = 0;
    int m_bRotation = 0;
    int m_nBlink = None;
    HCURSOR m_hLinkCursor = nullptr;
    int m_bGradient = 0;
    COLORREF m_crSecond = 0;
    COLORREF m_crBkgnd = 0;
    CString m_strLink;
};
