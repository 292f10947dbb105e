// CMyButton: the wizard's owner-drawn check box: a checked and an unchecked
// picture over a copy of the parent's pixels; a completed click toggles it.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"

class CMyButton : public CButton {
public:
    CMyButton();
    ~CMyButton() override;

    void Redraw();
    void SaveBackground(CDC *pParentDC);
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItem) override;
    BOOL PreTranslateMessage(MSG *pMsg) override;

    Gdiplus::Image *m_pCurrent = nullptr;
    Gdiplus::Image *m_pChecked = nullptr;    // default PNG 272
    Gdiplus::Image *m_pUnchecked = nullptr;  // default PNG 273
    int m_bChecked = 0;
    int m_bPressed = 0;

protected:
    void PreSubclassWindow() override;
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd *pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    CDC *m_pBackground = nullptr;
    CBitmap *m_pBackgroundBitmap = nullptr;
    HGDIOBJ m_hOldBackgroundBitmap = nullptr;
    CString m_strText;
};
