// CQvButton: the wizard's owner-drawn push button. Shows one of four pictures
// (normal, hover, pressed, disabled) over a copy of its parent's pixels,
// tracks the mouse with a 10 ms timer, and fades while the frame is dimmed.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"

enum CQvButtonState { QVBS_HOVER = 0, QVBS_NORMAL = 1, QVBS_RELEASED = 2, QVBS_PRESSED = 3 };
enum CQvButtonKind { QVBK_TEXT = 0, QVBK_PICTURE = 1, QVBK_PICTURE_TEXT = 2, QVBK_NONE = 3, QVBK_LATCHING = 4, QVBK_SELECTED = 5 };
enum CQvButtonPicture { QVBP_NORMAL = 0, QVBP_HOVER = 1, QVBP_PRESSED = 2, QVBP_DISABLED = 3 };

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

    CDC *m_pBackground = nullptr;
    CBitmap *m_pBackgroundBitmap = nullptr;
    HGDIOBJ m_hOldBackgroundBitmap = nullptr;
    BYTE m_bHover = 0;
    int m_bEnabled = 1;
    HCURSOR m_hCursor = nullptr;
    int m_bFocus = 0;
    [[maybe_unused]] int m_bFlat = 1;
    [[maybe_unused]] int m_bBorder = 0;
    COLORREF m_crText;
    COLORREF m_crHoverText;
    COLORREF m_crNormalText;
    int m_nState = QVBS_NORMAL;
    int m_nPrevState = QVBS_NORMAL;
    [[maybe_unused]] int m_nTextPosition = 0;
    [[maybe_unused]] int m_nTextAlign = 0;
    [[maybe_unused]] int m_nFontSize = 100;
    int m_nKind = QVBK_PICTURE;
    CString m_strFontName = L"Arial";
    Gdiplus::Image *m_pImages[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_bLatched = 0;
    int m_nSelected = -1;
    CString m_strCaption = L"错误";
};
