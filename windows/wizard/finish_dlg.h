// CFinish: the wizard's last page. Tells the user that set-up is done, shows
// the camera's live picture (the viewer takes over the preview window), shows
// and renames the camera, links to the camera's own web page or to the cloud
// portal, offers an Internet shortcut to the portal on the desktop, and ends
// the wizard with Finish. The activation code chooses one of four variants:
//   0  done without a cloud account      1  bound to the account just used
//   2  the camera was bound already      3  the camera has no internet access
#pragma once

#include <string>

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/my_button.h"
#include "windows/wizard/picture_ex.h"
#include "windows/wizard/qv_button.h"
#include "windows/wizard/qv_static.h"

// A JPEG picture for the page to draw: wParam the bytes, lParam their count.
// Answers 1. The live picture itself comes from the viewer.
inline constexpr UINT WM_PREVIEW_FRAME = WM_USER + 4151;

class CFinish : public CDialog {
public:
    enum { IDD = 281 };
    CFinish() : CDialog(IDD) {}
    ~CFinish() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;
    void OnOK() override;  // Enter confirms a rename; it never closes the page

    // The name field's rule: empty, or letters, digits and . - _ ' @, each
    // followed by at most one space.
    static bool IsAcceptedName(const CString &strName);
    // The name as the label shows it: up to 16 characters whole, else the
    // first 13 and "...".
    static CString ShortName(const CString &strName);
    // The rename request's payload text for a name.
    static CString RenamePayload(const CString &strName);
    // The Internet shortcut to the cloud portal: 8-bit text, CR LF between
    // lines, no line end after the last.
    static std::string ShortcutText();
    // Writes the shortcut into the desktop folder; false when there is no
    // desktop folder or the file cannot be written.
    static bool WriteShortcut();
    // Hands the viewer back, when there is one: stop, shut, delete.
    static void ReleaseViewer();

    // What the page shows; read by tests.
    int m_nCode = 0;              // the activation code of the latest activation
    UINT m_nPicture = 0;          // the variant's picture
    Gdiplus::Image *m_pBackground = nullptr;
    Gdiplus::Image *m_pFieldFrame = nullptr;  // PNG 334
    CQvStatic m_lblName;          // 1195
    CQvStatic m_lblAccount;       // 1196
    CMyButton m_chkShortcut;      // 1134
    CQvButton m_btnConfirm;       // 1197
    CQvButton m_btnCancel;        // 1180
    CStatic m_preview;            // 1199, taken over by the viewer
    CPictureEx m_spinner;         // 1046
    CQvStatic m_lnkAddress;       // made at run time
    CString m_strName;            // the text of the name field 1168
    CQvStatic m_lnkSupport;       // made at run time
    CString m_strAccepted;        // the name field's last text that passed the rule
    int m_nAcceptedLength = 0;
    CQvButton m_btnEditName;      // 1120
    CQvButton m_btnFinish;        // 1119
    CEdit m_editName;             // 1168
    CString m_strNameBeforeRename;  // put back when the camera refuses or is silent
    UINT m_nLastMessage = 0;      // the message picture shown last

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg HBRUSH OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor);
    afx_msg void OnFinish();
    afx_msg void OnEditName();
    afx_msg void OnRename();
    afx_msg void OnCancelRename();
    afx_msg void OnResetLink();
    afx_msg void OnNameChange();
    afx_msg void OnNameNothing();
    afx_msg LRESULT OnRenameResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPreviewFrame(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void Layout(int nCode);
    void StartViewer();
    void ShowNameLabel(const CString &strName);
    CRect FocusFrameRect() const;

    Gdiplus::Image *m_pFrameImage = nullptr;  // the last WM_PREVIEW_FRAME picture
    CBrush m_brLight, m_brDark;
};
