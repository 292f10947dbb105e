// CTermDlg: the modal popup with the privacy policy (kind 0) or the terms of
// use (kind 1): its title picture, the document in an HTML view, a close
// button; dragged by its own surface. CTestHtmlDlg is the HTML view.
#pragma once

#include "windows/platform/afxdhtml.h"
#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/qv_button.h"

// The document kinds and their resources.
inline constexpr int TERMS_KIND_PRIVACY = 0;
inline constexpr int TERMS_KIND_TERMS = 1;

class CTestHtmlDlg : public CDHtmlDialog {
    DECLARE_DYNCREATE(CTestHtmlDlg)
public:
    enum { IDD = 126 };
    explicit CTestHtmlDlg(CWnd *pParent = nullptr, int nKind = TERMS_KIND_PRIVACY);
    // A view on template 126 without an HTML resource of its own.
    static CTestHtmlDlg *CreateObject() { return new CTestHtmlDlg(); }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;
    const DHtmlEventMapEntry *GetDHtmlEventMap() override;

    int m_nKind;

protected:
    afx_msg void OnSetFocus(CWnd *pOldWnd);
    afx_msg void OnKillFocus(CWnd *pNewWnd);
    DECLARE_MESSAGE_MAP()
};

class CTermDlg : public CDialog {
    DECLARE_DYNAMIC(CTermDlg)
public:
    enum { IDD = 339 };
    CTermDlg(CWnd *pParent, int nKind);
    ~CTermDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;

    // The key filter of the popup and its view: F1, Escape and Space go nowhere.
    static bool DropsKey(const MSG *pMsg);

    CTestHtmlDlg m_htmlView;
    Gdiplus::Image *m_pPicture = nullptr;  // PNG 380 or 384
    CQvButton m_btnClose;                  // 1119
    int m_nKind;
    int m_bDragArmed = 0;

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnPaint();
    afx_msg void OnCloseButton();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()
};
