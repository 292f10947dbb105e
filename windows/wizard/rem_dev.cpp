/*
 * Fills and drives one camera row. SplitDeviceText turns a device information text into six
 * cleaned fields, and the Short/Shown helpers turn those fields into what the row displays.
 * SetDevice stores the fields and pushes them to the labels with UpdateData. A 10 ms timer,
 * started by mouse movement, polls the cursor and swaps the row picture between normal and hover.
 * Ticking the check box runs OnCheckClicked, which tests the subnet, may ask about a bound camera
 * through message dialogs, writes the selection globals and sends WM_CAMERA_ROW_SELECT to the
 * parent page; a row that receives that message clears its own box. While the frame is dimmed, the
 * row drops its own mouse and key input.
 */
#include "windows/wizard/rem_dev.h"

#include <cwctype>
#include <string>

#include "common/kesl_wire.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

namespace {

constexpr UINT_PTR kHoverTimer = 2;
constexpr UINT kRowPicture = 310, kRowHoverPicture = 186;
constexpr UINT kBoundIcon = 362, kFreeIcon = 363;
const wchar_t *const kFace = L"\u5fae\u8f6f\u96c5\u9ed1";

// A camera's texts are shown and sent back as single, printable lines.
CString WithoutControls(const std::wstring &field) {
    CString out;
    for (wchar_t c : field)
        if (!std::iswcntrl(static_cast<wint_t>(c)) && c != 0x2028 && c != 0x2029) out += c;
    return out;
}

} // namespace

DeviceFields SplitDeviceText(const char *text) {
    // A null text is read as empty and gives six empty fields.
    CString wide(text ? text : "");  // the thread's ANSI code page
    // Splitting runs before cleaning because the separators are themselves control characters,
    // which WithoutControls would remove.
    auto f = KeslSplitDeviceInfo<wchar_t>(wide.view());
    return {WithoutControls(f.name),     WithoutControls(f.mac),       WithoutControls(f.ip),
            WithoutControls(f.wifiFlag), WithoutControls(f.cloudFlag), WithoutControls(f.webPort)};
}

CString ShortCameraName(const CString &name) {
    // Names of up to 9 characters are kept whole; a 10-character name such as "ABCDEFGHIJ" becomes
    // "ABCDEF..." (9 characters), so a shortened name is never longer than a kept one.
    if (name.GetLength() <= 9) return name;
    return name.Left(6) + L"...";
}

CString ShownMacAddress(const CString &mac) {
    CString shown = mac;
    // For example, "ac:de:48:00:11:22" is shown as "ACDE48001122".
    shown.MakeUpper();
    shown.Remove(L':');
    return shown;
}

CString ShownCameraAddress(const CString &address) {
    int colon = address.Find(L':');
    return colon > 0 ? address.Left(colon) : address;
}

BEGIN_MESSAGE_MAP(CRemDev, CDialog)
    ON_BN_CLICKED(1134, OnCheckClicked)
    ON_MESSAGE(WM_CAMERA_ROW_SELECT, OnRowSelect)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CRemDev::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1134, m_chkSelect);
    DDX_Control(pDX, 1017, m_lblName);
    DDX_Control(pDX, 1018, m_lblAddress);
    DDX_Control(pDX, 1020, m_lblSpare);
    DDX_Control(pDX, 1021, m_lblWifi);
    DDX_Control(pDX, 1022, m_lblMac);
    DDX_Control(pDX, 1177, m_lnkConnect);
    // These four DDX_Text lines copy the shown strings into their labels when SetDevice calls
    // UpdateData(FALSE); 1020 is subclassed but gets no text.
    DDX_Text(pDX, 1017, m_strShownName);
    DDX_Text(pDX, 1018, m_strShownAddress);
    DDX_Text(pDX, 1021, m_strWifiField);
    DDX_Text(pDX, 1022, m_strShownMac);
}

BOOL CRemDev::OnInitDialog() {
    CDialog::OnInitDialog();
    m_chkSelect.ShowWindow(SW_SHOW);
    LayoutControls();
    EnableToolTips(TRUE);
    m_toolTip.Create(this);
    // The name label's tool tip starts empty. SetDevice puts the full name there, because the
    // label itself may show a shortened name.
    m_toolTip.AddTool(&m_lblName, L"");
    m_lnkConnect.MoveWindow(491, 5, 100, 52);
    m_lnkConnect.SetFontName(kFace, 0);
    m_lnkConnect.SetLinkCursorResource(134);
    m_lnkConnect.SetLink(TRUE, FALSE);
    // Before SetDevice the address is empty, so the URL is only the scheme; SetDevice rewrites it
    // for each camera.
    m_lnkConnect.SetLinkUrl(L"http://" + m_strAddressField);
    m_lnkConnect.SetTextColor(0xCE9C41);
    m_lnkConnect.SetFontSize(10);
    m_lnkConnect.ShowWindow(SW_HIDE);
    m_lblWifi.ShowWindow(SW_HIDE);
    return TRUE;
}

void CRemDev::LayoutControls() {
    SetRowPicture(kRowPicture);
    // The row is placed at (-100,-100) with the row picture's size; the list page positions it
    // afterwards.
    SetWindowPos(nullptr, -100, -100, static_cast<int>(m_pRowPicture->GetWidth()),
                 static_cast<int>(m_pRowPicture->GetHeight()), SWP_NOZORDER | SWP_NOACTIVATE);
    struct Place {
        CQvStatic *label;
        UINT layout;
    };
    const Place places[] = {{&m_lblName, 6000}, {&m_lblAddress, 6001}, {&m_lblSpare, 6002}, {&m_lblWifi, 6003}, {&m_lblMac, 6004}};
    RECT rc{0, 0, 0, 0};
    // Each layout string gets the previous label's rectangle as its default, so a missing or
    // malformed string puts that label over the one before it. The first label falls back to an
    // empty rectangle at 0,0.
    for (const Place &p : places) {
        RECT previous = rc;
        GetLayoutRect(p.layout, previous, &rc);
        p.label->MoveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        p.label->SetFontSize(9);
        p.label->SetTextColor(0x4D4D4D);
        p.label->SetFontName(kFace, 0);
    }
    m_chkSelect.MoveWindow(30, 5, 54, 54);
    m_chkSelect.ShowWindow(SW_SHOW);
    // Layout strings 6005 and 6006 are read but place nothing.
    RECT unused;
    GetLayoutRect(6005, rc, &unused);
    GetLayoutRect(6006, unused, &unused);
}

// The image belongs to the cache, so the row never deletes it.
void CRemDev::SetRowPicture(UINT nPictureId) { m_pRowPicture = GetImage(nPictureId, L"PNG"); }

void CRemDev::ClearHover() { m_bHover = 0; }

CString CRemDev::GetToolTipText() {
    CString text;
    m_toolTip.GetText(text, &m_lblName);
    return text;
}

void CRemDev::SetDevice(const CString &name, const CString &mac, const CString &address, const CString &wifi,
                        const CString &bound, const CString &webPort) {
    // A reused row always starts unticked for its new camera.
    m_chkSelect.m_bChecked = 0;
    m_chkSelect.Redraw();
    m_strName = name;
    m_toolTip.UpdateTipText(m_strName, &m_lblName);
    m_strShownName = ShortCameraName(name);
    m_strShownMac = ShownMacAddress(mac);
    m_strAddressField = address;
    m_strShownAddress = ShownCameraAddress(address);
    // The two flags read "0" differently: a Wi-Fi field of "0" gives m_bOnWifi 1 and any other
    // text, empty included, gives 0; a bound field of "0" gives not bound and anything else gives
    // bound.
    m_bOnWifi = wifi == L"0" ? 1 : 0;
    m_strWifiField = wifi;
    m_bBound = bound == L"0" ? 0 : 1;
    m_nStatusIcon = m_bBound ? kBoundIcon : kFreeIcon;
    m_pStatusIcon = GetImage(m_nStatusIcon, L"PNG");
    m_strWebPort = webPort;
    m_lnkConnect.SetLinkUrl(L"http://" + m_strAddressField);
    // Runs DoDataExchange to copy the shown strings into the labels, so the dialog must already be
    // created.
    UpdateData(FALSE);
}

void CRemDev::OnPaint() {
    CPaintDC dc(this);
    // Without a row picture nothing is drawn, and the check box saves no background.
    if (!m_pRowPicture) return;
    Gdiplus::Graphics g(dc.m_hDC);
    INT w = static_cast<INT>(m_pRowPicture->GetWidth()), h = static_cast<INT>(m_pRowPicture->GetHeight());
    g.DrawImage(m_pRowPicture, 0, 0, w, h);
    if (m_pStatusIcon)
        g.DrawImage(m_pStatusIcon, 92, 10, static_cast<INT>(m_pStatusIcon->GetWidth()),
                    static_cast<INT>(m_pStatusIcon->GetHeight()));
    if (g_bFrameDimmed) DrawDarkLayer(&dc, w, h);
    // This runs after the dark layer, so what the check box saves includes the dimming.
    m_chkSelect.SaveBackground(&dc);
    // While the box is ticked, painting also refreshes g_strCameraIp.
    RefreshSelectedAddress();
}

BOOL CRemDev::OnEraseBkgnd(CDC *pDC) {
    // Outside hover, erasing is skipped because the painted picture covers the row; under the
    // mouse the dialog's default erase runs.
    if (!m_bHover) return TRUE;
    return CDialog::OnEraseBkgnd(pDC);
}

void CRemDev::RefreshSelectedAddress() {
    if (!IsTicked()) return;
    CString shown;
    m_lblAddress.GetWindowText(shown);
    // The label holds the address cut before its port, so g_strCameraIp receives the address
    // without a port.
    if (g_strCameraIp != shown) g_strCameraIp = shown;
}

void CRemDev::OnMouseMove(UINT nFlags, CPoint point) {
    // Each move restarts the 10 ms timer under the same id. The timer then polls the cursor,
    // because leaving the row sends the row no mouse move.
    SetTimer(kHoverTimer, 10);
    m_bCursorOutside = 0;
    RefreshSelectedAddress();
    CDialog::OnMouseMove(nFlags, point);
}

void CRemDev::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kHoverTimer) return;
    CPoint cursor;
    ::GetCursorPos(&cursor);
    CRect rc;
    GetWindowRect(&rc);
    // GetCursorPos and GetWindowRect both use screen coordinates, so the cursor over a child label
    // still counts as inside.
    if (!rc.PtInRect(cursor)) {
        KillTimer(kHoverTimer);
        m_bCursorOutside = 1;
    }
    bool changed = false;
    // The picture changes only on a transition, so a cursor that stays still causes no redraw on
    // each tick.
    if (m_bCursorOutside && m_bHover) {
        m_bHover = 0;
        SetRowPicture(kRowPicture);
        changed = true;
    } else if (!m_bCursorOutside && !m_bHover) {
        m_bHover = 1;
        SetRowPicture(kRowHoverPicture);
        changed = true;
    }
    // RDW_ALLCHILDREN repaints the labels and the check box too, so the labels drawn onto the row
    // show the new picture.
    if (changed) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RefreshSelectedAddress();
    CDialog::OnTimer(nIDEvent);
}

// Sent by the list page. It unticks the box without calling Tell, so the page gets no message
// back.
LRESULT CRemDev::OnRowSelect(WPARAM, LPARAM) {
    m_chkSelect.m_bChecked = 0;
    m_chkSelect.Redraw();
    return 1;
}

void CRemDev::Tell(int nCode) {
    // SendMessage is synchronous, so the page has handled the code before Tell returns.
    if (CWnd *page = GetParent())
        page->SendMessage(WM_CAMERA_ROW_SELECT, reinterpret_cast<WPARAM>(this), static_cast<LPARAM>(nCode));
}

// Writes the full name, the label's address without its port, and the record's own web port field.
void CRemDev::WriteSelection() {
    g_strCameraWebPort = m_strWebPort;
    g_strCameraName = m_strName;
    CString shown;
    m_lblAddress.GetWindowText(shown);
    g_strCameraIp = shown;
}

// Runs when either dialog leaves the user going on with a bound camera. It clears the dimming that
// OnCheckClicked set and repaints the frame before writing the selection.
void CRemDev::TakeAsBound() {
    g_bCameraBound = 1;
    g_bFrameDimmed = 0;
    g_bCameraOnWifi = m_bOnWifi;
    if (g_pMainFrame) g_pMainFrame->Invalidate(FALSE);
    WriteSelection();
    Tell(ROW_TICKED);
}

void CRemDev::OnCheckClicked() {
    if (!IsTicked()) {
        Tell(ROW_UNTICKED);
        // Unticking clears the selection address so no earlier camera stays chosen.
        g_strCameraIp.Empty();
        return;
    }
    // The subnet test takes the address as shown: a field with a port
    // ("192.168.0.5:80") names the same camera.
    CStringA address(ShownCameraAddress(m_strAddressField));
    // A failed test unticks the box itself, reports ROW_OTHER_SUBNET and leaves no selection
    // address.
    if (!NasKESL::IsInLocalSubnet(address.GetString())) {
        m_chkSelect.m_bChecked = 0;
        m_chkSelect.Redraw();
        Tell(ROW_OTHER_SUBNET);
        g_strCameraIp.Empty();
        return;
    }
    // An unbound camera is selected at once, with no question.
    if (!m_bBound) {
        g_bCameraBound = 0;
        g_bCameraOnWifi = m_bOnWifi;
        WriteSelection();
        Tell(ROW_TICKED);
        return;
    }
    // Dimming before the question makes PreTranslateMessage drop this row's input, and the frame
    // and page repaint dark behind the dialog.
    g_bFrameDimmed = 1;
    if (g_pMainFrame) g_pMainFrame->Invalidate(FALSE);
    if (CWnd *page = GetParent()) page->Invalidate(FALSE);
    INT_PTR answer;
    {
        // The scope destroys the first dialog before the reset dialog can open.
        CMsgDlg bound(353, this, MSGBOX_CLOSE_LINK);
        answer = bound.DoModal();
    }
    if (answer != IDCANCEL) {  // Close: go on with the bound camera
        TakeAsBound();
        return;
    }
    // The reset link: how to reset the camera, then search again.
    g_bCameraBound = 0;
    CMsgDlg reset(366, this, MSGBOX_RESCAN_CLOSE);
    // IDOK here asks for a new search; any other answer keeps the bound camera.
    if (reset.DoModal() == IDOK) {
        m_chkSelect.m_bChecked = 0;
        m_chkSelect.Redraw();
        g_bCameraBound = 0;
        g_bCameraOnWifi = 0;
        Tell(ROW_RESCAN);  // the frame stays dimmed until that search ends
        return;
    }
    // Closing the reset dialog without a new search still takes the bound camera.
    TakeAsBound();
}

BOOL CRemDev::PreTranslateMessage(MSG *pMsg) {
    bool mouse = pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP || pMsg->message == WM_MOUSEMOVE;
    bool mine = pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd);
    // While dimmed, only messages for the row or its children are dropped, so the modal question
    // keeps its input.
    if (g_bFrameDimmed && mine && (mouse || pMsg->message == WM_KEYDOWN)) return TRUE;
    // F1, Escape and Space are dropped for the row's messages whether or not the frame is dimmed.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    // The tool tip needs the mouse messages relayed before it can show the full name over the name
    // label.
    if (mouse && m_toolTip.m_hWnd) m_toolTip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}
