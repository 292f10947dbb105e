// CMsgDlg: the wizard's only message box. Shows one prepared message picture
// as a modal dialog over the main frame, with one or two picture buttons laid
// out by its type. DoModal answers IDOK for the first button or Enter and
// IDCANCEL for the second button or Escape.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/qv_button.h"

// The button layouts.
enum MsgBoxType {
    MSGBOX_CLOSE = 0,         // Close
    MSGBOX_CLOSE_LINK = 1,    // Close, and a hot spot over the picture's link text (IDCANCEL)
    MSGBOX_RESCAN = 2,        // Rescan
    MSGBOX_RETRY = 3,         // Retry
    MSGBOX_RESCAN_CLOSE = 4,  // Rescan (IDOK) and Close (IDCANCEL)
    MSGBOX_CANCEL_ONLY = 6,   // Close as IDCANCEL only; Enter still answers IDOK
};

// The message box's buttons: picture buttons that leave Escape to the box,
// so that Escape answers IDCANCEL whichever button has the focus.
class CMsgBoxButton : public CQvButton {
public:
    BOOL PreTranslateMessage(MSG *pMsg) override;
};

class CMsgDlg : public CDialog {
public:
    enum { IDD = 364 };
    CMsgDlg(UINT nPictureId, CWnd *pParent, int nType);
    ~CMsgDlg() override;

    BOOL OnInitDialog() override;

    CMsgBoxButton m_btnFirst;   // IDOK
    CMsgBoxButton m_btnSecond;  // IDCANCEL
    int GetType() const { return m_nType; }
    UINT GetPictureId() const { return m_nPictureId; }

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ReleaseActive();

    Gdiplus::Image *m_pPicture = nullptr;
    UINT m_nPictureId;
    int m_nType;
    CMsgDlg *m_pPrevActive = nullptr;  // the box that was active before this one
    bool m_bActive = false;
};
