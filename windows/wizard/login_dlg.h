// CLogInDlg: the cloud account page. Sign in with an existing account, sign up
// for a new one (tested on the page first by the input rules), or go on
// without cloud; both account commands travel through the camera (the cloud
// worker), and its status picks the next page or a message picture.
#pragma once

#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/my_button.h"
#include "windows/wizard/picture_ex.h"
#include "windows/wizard/qv_button.h"
#include "windows/wizard/qv_static.h"

class CLogInDlg : public CDialog {
public:
    enum { IDD = 263 };
    enum Mode { ModeSignIn, ModeSignUp, ModeNoCloud };

    CLogInDlg() : CDialog(IDD) {}

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG *pMsg) override;
    void OnOK() override;      // Enter: Next
    void OnCancel() override;  // Next as well (Escape never gets here)

    // The sign-up rules of the page (steps 1 to 5): the step of the first rule
    // that fails, 0 when all hold. pHint gets that rule's text.
    static int FirstFailingRule(const CString &strAccount, const CString &strUserName, const CString &strPassword,
                                CString *pHint = nullptr);
    // What a cloud status leads to: 0 on (the next page), a message picture, or
    // -1 for nothing shown.
    static int CloudResultPicture(int nCode);

    Mode GetMode() const;

    Gdiplus::Image *m_pPagePicture = nullptr;  // 322, 323 or 358
    CEdit m_editAccount;                       // 1126
    CEdit m_editPassword;                      // 1127
    CEdit m_editUserName;                      // 1128
    CEdit m_editConfirm;                       // 1129
    CMyButton m_btnSignIn;                     // 1178
    CMyButton m_btnSignUp;                     // 1179
    CMyButton m_btnNoCloud;                    // 1192
    CQvButton m_btnBack;                       // 1119
    CQvButton m_btnNext;                       // 1120
    CMyButton m_btnAccept;                     // 1134
    CString m_strAccount, m_strUserName, m_strPassword, m_strConfirm;
    CPictureEx m_spinner;                      // 1190
    CQvButton m_btnTermsLink;                  // 1143
    CQvButton m_btnPrivacyLink;                // 1180
    CQvStatic m_hint;                          // 1206
    UINT m_nLastMessagePicture = 0;            // the message picture shown last, for the record

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg HBRUSH OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor);
    afx_msg void OnNext();
    afx_msg void OnBack();
    afx_msg void OnTermsLink();
    afx_msg void OnPrivacyLink();
    afx_msg void OnEditChange(UINT nId);
    afx_msg LRESULT OnCloudResult(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool ValidateSignUp();
    void ShowHint(const CString &strText);
    void Select(CMyButton &chosen);
    void PlaceFields();
    void OpenTerms(int nKind);
    CEdit *FieldOfStep(int nStep);

    CBrush m_brLight, m_brDark;
};
