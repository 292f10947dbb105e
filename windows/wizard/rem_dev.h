// CRemDev: one row of the camera list: a found camera's name, address, MAC
// address and cloud-binding icon, with a check box. Ticking the box selects
// the camera: the row checks that the camera lies in a local subnet, asks
// about a camera already bound to a cloud account, writes the selected
// camera's globals and tells the list page (WM_CAMERA_ROW_SELECT), which logs
// in. The list page places, shows and hides the rows.
#pragma once

#include <array>

#include "windows/platform/afxcmn.h"
#include "windows/platform/afxwin.h"
#include "windows/platform/gdiplus.h"
#include "windows/wizard/my_button.h"
#include "windows/wizard/qv_static.h"

// Between a row and the list page. To the page: wParam = the row (CRemDev *),
// lParam = one of CameraRowCode. To a row: clear the check box. Answers 1.
inline constexpr UINT WM_CAMERA_ROW_SELECT = WM_USER + 4144;
enum CameraRowCode { ROW_TICKED = 0, ROW_UNTICKED = 1, ROW_RESCAN = 2, ROW_OTHER_SUBNET = 3 };

// The six fields of a camera's device information text (name, MAC address,
// IPv4 text, Wi-Fi flag, bound flag, web port), split at CR; a missing field
// is empty, and control characters are dropped from every field.
struct DeviceFields {
    CString name, mac, address, wifi, bound, webPort;
};
DeviceFields SplitDeviceText(const char *text);

// What a row shows of a record's fields.
CString ShortCameraName(const CString &name);   // at most 9 characters, else 6 and "..."
CString ShownMacAddress(const CString &mac);    // upper case, without ':'
CString ShownCameraAddress(const CString &address);  // cut before a ':' that is not the first character

class CRemDev : public CDialog {
public:
    enum { IDD = 183 };
    CRemDev() : CDialog(IDD) {}

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG *pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

    void SetDevice(const CString &name, const CString &mac, const CString &address, const CString &wifi,
                   const CString &bound, const CString &webPort);
    void SetRowPicture(UINT nPictureId);
    void ClearHover();

    // Read by the list page and by tests.
    BOOL IsTicked() const { return m_chkSelect.m_bChecked != 0; }
    int IsBound() const { return m_bBound; }
    int IsOnWifi() const { return m_bOnWifi; }
    int IsHover() const { return m_bHover; }
    const CString &GetName() const { return m_strName; }
    const CString &GetShownName() const { return m_strShownName; }
    const CString &GetShownAddress() const { return m_strShownAddress; }
    const CString &GetShownMac() const { return m_strShownMac; }
    const CString &GetAddressField() const { return m_strAddressField; }
    UINT GetStatusIconId() const { return m_nStatusIcon; }
    CString GetToolTipText();

    CMyButton m_chkSelect;  // 1134
    CQvStatic m_lblName;    // 1017
    CQvStatic m_lblAddress;  // 1018
    CQvStatic m_lblSpare;   // 1020
    CQvStatic m_lblWifi;    // 1021, hidden: the record's Wi-Fi field
    CQvStatic m_lblMac;     // 1022
    CQvStatic m_lnkConnect;  // 1177, never shown

protected:
    void DoDataExchange(CDataExchange *pDX) override;
    afx_msg void OnCheckClicked();
    afx_msg LRESULT OnRowSelect(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC *pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void LayoutControls();
    void RefreshSelectedAddress();
    void WriteSelection();
    void TakeAsBound();
    void Tell(int nCode);

    Gdiplus::Image *m_pRowPicture = nullptr;  // 310, or 186 under the mouse
    Gdiplus::Image *m_pStatusIcon = nullptr;  // 362 bound, 363 not
    UINT m_nStatusIcon = 0;
    int m_bHover = 0;
    int m_bCursorOutside = 0;
    CToolTipCtrl m_toolTip;
    int m_bBound = 0;
    int m_bOnWifi = 1;
    CString m_strName;
    CString m_strShownName;
    CString m_strShownAddress;
    CString m_strShownMac;
    CString m_strWifiField;
    CString m_strAddressField;
    CString m_strWebPort;
};
