// CNetwork: the camera list page. Lists the cameras a search found (one
// CRemDev row each, two on view, a scroll bar beyond two), lets the user tick
// one, logs in to it (silently with the factory-default credential, then with
// a typed password when the camera refuses it), and leads on to the
// connection page, or for a camera already on Wi-Fi to the internet check. It
// receives every camera a search finds, whichever page started the search,
// and can search again itself.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/my_button.h"
#include "windows/wizard/picture_ex.h"
#include "windows/wizard/qv_button.h"
#include "windows/wizard/qv_static.h"
#include "windows/wizard/rem_dev.h"

// Never sent: the page calls their handlers itself.
inline constexpr UINT WM_CAMLIST_RELAYOUT = WM_USER + 4134;
inline constexpr UINT WM_CAMLIST_REPAINT = WM_USER + 4137;
inline constexpr UINT WM_CAMLIST_NOTIFY = WM_USER + 4139;

class CNetwork : public CDialog {
public:
    enum { IDD = 162 };
    static constexpr int kMaxRows = 32;
    CNetwork();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;
    void OnOK() override;      // Enter: Next while the password area shows
    void OnCancel() override {}  // Escape never closes the page

    // Page state, read by tests.
    int GetRowCount() const { return m_nRowCount; }
    int GetFirstRow() const { return m_nFirstRow; }
    int GetFocusRow() const { return m_nFocusRow; }
    int IsLoggedIn() const { return m_bLoggedIn; }
    int IsDefaultProbe() const { return m_bDefaultProbe; }
    int IsPasswordArea() const { return m_bPasswordArea; }
    UINT GetPagePictureId() const { return m_nPagePicture; }
    CRemDev &Row(int i) { return m_rows[i]; }

    CRemDev m_rows[kMaxRows];
    CScrollBar m_scrollBar;       // 1024
    CQvButton m_btnBack;          // 1025
    CQvButton m_btnNext;          // 1026
    CMyButton m_btnSpare;         // 1027, never shown
    CEdit m_editUser;             // 1168, always disabled
    CEdit m_editPassword;         // 1151
    CQvStatic m_lnkHelp;          // 1188
    CPictureEx m_picSpinner;      // 1189
    CQvStatic m_lblWrongPassword;  // 1194
    CString m_strUserName;
    CString m_strPassword;

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg HBRUSH OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor);
    afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
    afx_msg LRESULT OnDeviceFound(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLoginResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRowSelect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRelayout(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRepaint(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCamListNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNext();
    afx_msg void OnBack();
    afx_msg void OnRescanLink();
    afx_msg void OnEditFocus();
    afx_msg void OnUserChange();
    afx_msg void OnPasswordChange();
    DECLARE_MESSAGE_MAP()

private:
    void SetupControls();
    void SetRowCount(int n);
    void Rescan();
    void StartSearch();
    void ShowSpinner(int nSize);
    void HideEdits();
    void OpenPasswordArea();
    void SetPagePicture(UINT nId);
    void DimFrame(bool bDim);
    void StartLogin(const CString &strPassword);
    int RowIndex(const CRemDev *pRow) const;

    Gdiplus::Image *m_pPagePicture = nullptr;   // 351, or 309 with the password area
    Gdiplus::Image *m_pPanelPicture = nullptr;  // 268
    UINT m_nPagePicture = 351;
    int m_nRowHeight = 32;
    int m_nRowWidth = 595;
    int m_nListLeft = 56;
    int m_nListTop = 118;
    int m_bDefaultProbe = 0;
    int m_bLoggedIn = 0;
    int m_nFirstRow = 0;
    int m_nFocusRow = 0;
    int m_nRowCount = 0;
    int m_bPasswordArea = 0;
    CBrush m_brEdit;    // 0xFAFAFA
    CBrush m_brDimmed;  // 0xE6E6E6
};
