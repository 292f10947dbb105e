// CQvButton: the wizard's owner-drawn push button. Shows one of four pictures
// (normal, hover, pressed, disabled) over a copy of its parent's pixels,
// tracks the mouse with a 10 ms timer, and fades while the frame is dimmed.
// Besides pictures (kind 1) it can show its window text as a caption, alone
// (kind 0) or beside or below the picture (kind 2), and draw a border.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"

enum CQvButtonState { QVBS_HOVER = 0, QVBS_NORMAL = 1, QVBS_RELEASED = 2, QVBS_PRESSED = 3 };
enum CQvButtonKind { QVBK_TEXT = 0, QVBK_PICTURE = 1, QVBK_PICTURE_TEXT = 2, QVBK_NONE = 3, QVBK_LATCHING = 4, QVBK_SELECTED = 5 };
enum CQvButtonPicture { QVBP_NORMAL = 0, QVBP_HOVER = 1, QVBP_PRESSED = 2, QVBP_DISABLED = 3 };
// Kind 2: where the caption stands beside the picture.
enum CQvButtonTextPosition { QVBT_RIGHT = 0, QVBT_BELOW = 1 };
// Kind 0: how the caption is aligned.
enum CQvButtonTextAlign { QVBA_LEFT = 0, QVBA_CENTER = 1, QVBA_RIGHT = 2 };

// Whether a control on this parent stays live while the frame is dimmed: the
// frame, the message box shown last and the terms dialog.
bool IsLiveWhileDimmed(const CWnd *pParent);

class CQvButton : public CButton {
public:
    CQvButton();
    ~CQvButton() override;

    // False, with nothing changed, when any picture is null.
    bool SetImages(Gdiplus::Image *pNormal, Gdiplus::Image *pHover, Gdiplus::Image *pPressed, Gdiplus::Image *pDisabled);
    // Replaces the cursor shown over the button; the button owns it.
    void SetCursor(HCURSOR hCursor);
    // Copies the parent's pixels under the button from the parent's paint DC.
    void SaveBackground(CDC *pParentDC);
    void FitToContent();
    void Redraw();
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItem) override;
    BOOL PreTranslateMessage(MSG *pMsg) override;

    // The picture for a state (Redraw's table); -1 for none.
    static int ChoosePicture(int nKind, int nState, int nPrevState, BOOL bEnabled, BOOL bLatched, int nSelected);

    int GetState() const { return m_nState; }
    int GetKind() const { return m_nKind; }
    void SetKind(int nKind) { m_nKind = nKind; }
    // The caption's look (kinds 0 and 2) and the border; the owner redraws.
    void SetTextPosition(int nPosition) { m_nTextPosition = nPosition; }
    void SetTextAlign(int nAlign) { m_nTextAlign = nAlign; }
    void SetFont(const CString &strName, int nTenthsOfPoint) {
        m_strFontName = strName;
        m_nFontSize = nTenthsOfPoint;
    }
    void SetTextColors(COLORREF crNormal, COLORREF crHover) {
        m_crNormalText = crNormal;
        m_crHoverText = crHover;
    }
    void SetBorder(BOOL bBorder, BOOL bFlat) {
        m_bBorder = bBorder ? 1 : 0;
        m_bFlat = bFlat ? 1 : 0;
    }

protected:
    void PreSubclassWindow() override;
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd *pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    bool DrawsFaint() const;
    // The extent of the window text in the caption font.
    CSize TextExtent();
    // Where the picture goes in the client area; false when none is drawn.
    bool PicturePlace(const Gdiplus::Image *pImage, const CRect &rcClient, CPoint *pAt);
    void DrawBorder(CDC &dc, const CRect &rc) const;
    void DrawCaption(const Gdiplus::Image *pImage);

    CDC *m_pBackground = nullptr;
    CBitmap *m_pBackgroundBitmap = nullptr;
    HGDIOBJ m_hOldBackgroundBitmap = nullptr;
    BYTE m_bHover = 0;
    int m_bEnabled = 1;
    HCURSOR m_hCursor = nullptr;
    int m_bFocus = 0;
    int m_bFlat = 1;
    int m_bBorder = 0;
    COLORREF m_crText;
    COLORREF m_crHoverText;
    COLORREF m_crNormalText;
    int m_nState = QVBS_NORMAL;
    int m_nPrevState = QVBS_NORMAL;
    int m_nTextPosition = QVBT_RIGHT;
    int m_nTextAlign = QVBA_LEFT;
    int m_nFontSize = 100;
    int m_nKind = QVBK_PICTURE;
    CString m_strFontName = L"Arial";
    Gdiplus::Image *m_pImages[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_bLatched = 0;
    int m_nSelected = -1;
    CString m_strCaption = L"错误";  // the window text, taken at each drawing
};
