// CConnectDlg: the connection page. The user keeps the camera on its cable
// (wired) or moves it to Wi-Fi (wireless): the camera scans the networks it
// sees, the user picks one and types its password, and Next hands both to the
// Wi-Fi worker, which sets them on the camera and waits until the camera
// reports the wireless connection. Both ways end in the internet check, whose
// answer leads to the cloud account page, the unplug page or the completion
// page. The page also receives every internet-check answer of the wizard,
// also those of checks the camera list page started.
#pragma once

#include "windows/platform/afxcmn.h"
#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/my_button.h"
#include "windows/wizard/picture_ex.h"
#include "windows/wizard/qv_button.h"
#include "windows/wizard/qv_list_box.h"

class CConnectDlg : public CDialog {
public:
    enum { IDD = 271 };
    CConnectDlg() : CDialog(IDD) {}
    ~CConnectDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;
    void OnOK() override { OnNext(); }  // Enter acts as Next
    void OnCancel() override {}         // Escape never closes the page

    // Where an internet-check answer leads: the template id of the next page
    // (0: none, the answer came without reply), its activation code, and
    // whether the unplug page must follow (wireless).
    static UINT RouteInternetAnswer(int nResult, bool bBound, bool bWireless, LPARAM *pCode, bool *pShowUnplug);

    Gdiplus::Image *m_pPagePicture = nullptr;     // 313 wired, 312 wireless
    Gdiplus::Image *m_pFieldFrame = nullptr;      // 333
    Gdiplus::Image *m_pFieldFrameFocus = nullptr; // 335
    CEdit m_editPassword;        // 1140
    CQvButton m_btnBack;         // 1119
    CQvButton m_btnNext;         // 1120
    CMyButton m_btnWired;        // 1136
    CMyButton m_btnWireless;     // 1137
    CQvButton m_btnRescan;       // 1143
    CMyButton m_btnDropDown;     // 1159
    CEdit m_editNetwork;         // 1168
    CQvListBox m_listWifi;       // 1114
    CString m_strWifiPayload;    // network name, CR, password: read by the Wi-Fi worker
    CString m_strPassword;
    CPictureEx m_picSpinner;     // 1190
    CToolTipCtrl *m_pToolTip = nullptr;
    // The message picture shown last (0: none yet).
    UINT m_nLastMessage = 0;

    bool IsWireless() const { return m_btnWireless.m_bChecked != 0; }
    // In page coordinates: the wireless-password caption of picture 312, which
    // the page covers for an open network, and the whole password area (the
    // caption and the password field's frame, 183,232 136x26).
    static CRect PasswordCaptionRect() { return CRect(53, 232, 185, 260); }
    static CRect PasswordAreaRect() { return CRect(53, 232, 320, 260); }

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg HBRUSH OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor);
    afx_msg void OnBack();
    afx_msg void OnNext();
    afx_msg void OnWiredClicked();
    afx_msg void OnWirelessClicked();
    afx_msg void OnRescan();
    afx_msg void OnDropDownClicked();
    afx_msg void OnWifiSelChange();
    afx_msg void OnNetworkFocus();
    afx_msg void OnPasswordEvent();
    afx_msg void OnNetworkChange() {}
    afx_msg LRESULT OnWifiListResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWifiResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStatusResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWifiListHover(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowMessage(UINT nPicture);
    void Dim();
    void LiftDimming();
    void SelectMode(bool bWireless);
};
