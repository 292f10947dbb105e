/*
 * Implements the wizard's last page. Each activation reads the camera's name, lays out one of four
 * variants chosen by the activation code, and restarts the live viewer in the preview window. A
 * rename opens the name field, keeps its text within the name rule by putting back the last
 * accepted text, and sends the request through the shared g_keslRequest and a worker. The frame
 * stays dimmed until WM_KESL_REQUEST_DONE reaches OnRenameResult. Finish may write the desktop
 * shortcut, may open the portal, and then closes the parent; the viewer lives in the global
 * g_pCameraPlugin, which ReleaseViewer hands back.
 */
#include "windows/wizard/finish_dlg.h"

#include <algorithm>
#include <fstream>

#include "settings/settings.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/platform/objidl.h"
#include "windows/platform/winbase.h"
#include "windows/platform/shellapi.h"
#include "windows/platform/shlobj.h"
#include "windows/platform/stringapiset.h"
#include "windows/viewer/camera_plugin.h"
#include "windows/wizard/cloud_common.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

namespace {

// IsAcceptedName matches the whole text against this pattern, and empty text is accepted
// separately: "cam 1" passes, while "cam  1" (two spaces) or "cam!" fails.
constexpr const wchar_t *kNamePattern = LR"({([a-zA-Z0-9\.\-_'@][\ ]?)+})";
// Written into the desktop folder by WriteShortcut, replacing any file of that name.
constexpr const char *kShortcutFile = "VELMORA Cloud.url";
constexpr COLORREF kLabelGrey = RGB(101, 101, 101);
constexpr COLORREF kAddressBlue = RGB(77, 183, 228);

// Page client coordinates and size, handed unchanged to SetWindowPos.
struct Box {
    int x, y, cx, cy;
};

// The four variants: picture and the places of the controls that move.
struct Variant {
    UINT nPicture;
    Box address;
    bool bAddressIsCamera;  // text and target: the camera's address; else a hot area over the portal link
    bool bSupport;
    Box name, field, edit, confirm, cancel;
    int nAccount;  // 0 hidden, 1 plain label, 2 link that tells the page
    Box account;
    bool bCheckBox;
    Box checkBox;
};

const Variant kVariants[4] = {
    {328, {125, 103, 180, 15}, true, false, {168, 140, 130, 15}, {168, 140, 120, 15}, {313, 140, 18, 18},
     {300, 138, 20, 19}, {324, 138, 19, 19}, 0, {}, false, {}},
    {367, {562, 78, 107, 15}, false, false, {158, 156, 130, 15}, {158, 156, 120, 15}, {310, 154, 18, 18},
     {306, 154, 20, 19}, {330, 154, 19, 19}, 1, {115, 115, 250, 15}, true, {56, 191, 20, 15}},
    {369, {562, 79, 107, 15}, false, false, {158, 115, 130, 15}, {159, 115, 120, 15}, {310, 115, 18, 18},
     {306, 115, 20, 19}, {330, 115, 19, 19}, 2, {227, 241, 250, 15}, true, {56, 154, 20, 15}},
    {386, {118, 166, 150, 15}, true, true, {159, 206, 130, 15}, {159, 206, 120, 15}, {299, 204, 18, 18},
     {292, 204, 20, 19}, {316, 204, 19, 19}, 0, {}, true, {57, 247, 20, 15}},
};

// SWP_NOZORDER keeps the stacking order, so Place only moves and sizes.
void Place(CWnd &w, const Box &b) { w.SetWindowPos(nullptr, b.x, b.y, b.cx, b.cy, SWP_NOZORDER | SWP_NOACTIVATE); }
void Show(CWnd &w, bool show) { w.ShowWindow(show ? SW_SHOW : SW_HIDE); }

// Settings strings are read as UTF-8 and widened.
CString Setting(std::string_view key) {
    return CString(AnsiToWide(corvex::Settings::Get().String(key), CP_UTF8));
}

} // namespace

// EN_KILLFOCUS and EN_UPDATE of the name field go to an empty handler; EN_CHANGE does the rule
// check.
BEGIN_MESSAGE_MAP(CFinish, CDialog)
    ON_WM_ACTIVATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(1119, OnFinish)
    ON_BN_CLICKED(1120, OnEditName)
    ON_BN_CLICKED(1197, OnRename)
    ON_BN_CLICKED(1180, OnCancelRename)
    ON_STN_CLICKED(1196, OnResetLink)
    ON_EN_CHANGE(1168, OnNameChange)
    ON_EN_KILLFOCUS(1168, OnNameNothing)
    ON_EN_UPDATE(1168, OnNameNothing)
    ON_MESSAGE(WM_KESL_REQUEST_DONE, OnRenameResult)
    ON_MESSAGE(WM_PREVIEW_FRAME, OnPreviewFrame)
    ON_WM_DESTROY()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CFinish::~CFinish() { delete m_pFrameImage; }

// DDX_Text ties m_strName to field 1168: UpdateData(TRUE) copies the field into m_strName, and
// UpdateData(FALSE) copies m_strName into the field.
void CFinish::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1120, m_btnEditName);
    DDX_Control(pDX, 1119, m_btnFinish);
    DDX_Control(pDX, 1046, m_spinner);
    DDX_Control(pDX, 1195, m_lblName);
    DDX_Control(pDX, 1196, m_lblAccount);
    DDX_Control(pDX, 1134, m_chkShortcut);
    DDX_Control(pDX, 1197, m_btnConfirm);
    DDX_Control(pDX, 1180, m_btnCancel);
    DDX_Control(pDX, 1199, m_preview);
    DDX_Control(pDX, 1168, m_editName);
    DDX_Text(pDX, 1168, m_strName);
}

// One-time setup; the name controls placed here are moved again by Layout on every activation.
BOOL CFinish::OnInitDialog() {
    CDialog::OnInitDialog();
    Place(m_preview, {430, 106, 240, 180});

    // The spinner plays from the start but stays hidden until a rename is under way.
    m_spinner.LoadFromResource(212);
    m_spinner.Play();
    m_spinner.ShowWindow(SW_HIDE);
    Place(m_spinner, {350, 170, 30, 30});

    // Both links get id 0xFFFF, which no message-map entry uses, so their clicks go to the link
    // target set by SetLinkUrl. The address link starts with an empty rectangle until Layout
    // places it.
    m_lnkAddress.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0xFFFF);
    m_lnkSupport.Create(L"", WS_CHILD | WS_VISIBLE, CRect(316, 307, 436, 326), this, 0xFFFF);
    for (CQvStatic *link : {&m_lnkAddress, &m_lnkSupport}) {
        link->SetLinkCursorResource(134);
        link->SetLink(TRUE, FALSE);
    }
    m_lnkSupport.SetLinkUrl(Setting(corvex::keys::kMakerWebHost) + L"/en/Support/");

    Place(m_editName, {165, 130, 120, 15});
    m_editName.ShowWindow(SW_HIDE);
    m_editName.SetLimitText(30);

    m_pBackground = GetImage(328, L"PNG");
    m_nPicture = 328;
    SetupPageButton(this, m_btnFinish, 102, 285, 370, 284, 371);
    m_btnEditName.SetImages(GetImage(359, L"PNG"), GetImage(360, L"PNG"), GetImage(361, L"PNG"), GetImage(264, L"PNG"));
    m_btnEditName.SetKind(QVBK_PICTURE);
    Place(m_btnEditName, {300, 126, 18, 18});
    m_btnEditName.SetCursor(HandCursor());
    m_chkShortcut.m_pChecked = GetImage(201, L"PNG");
    m_chkShortcut.m_pUnchecked = GetImage(202, L"PNG");
    m_btnConfirm.SetImages(GetImage(376, L"PNG"), GetImage(375, L"PNG"), GetImage(377, L"PNG"), GetImage(264, L"PNG"));
    m_btnCancel.SetImages(GetImage(373, L"PNG"), GetImage(372, L"PNG"), GetImage(374, L"PNG"), GetImage(264, L"PNG"));
    for (CQvButton *b : {&m_btnConfirm, &m_btnCancel}) {
        b->SetKind(QVBK_PICTURE);
        b->SetCursor(HandCursor());
        b->ShowWindow(SW_HIDE);
    }

    m_strName = g_strCameraName;
    for (CQvStatic *label : {&m_lblName, &m_lblAccount}) {
        label->SetFontSize(9);
        label->SetBold(TRUE);
        label->SetTextColor(kLabelGrey);
    }
    m_lnkAddress.SetTextColor(kLabelGrey);

    m_pFieldFrame = GetImage(334, L"PNG");
    // Checked by default; Layout unchecks it in the one variant that hides it, so OnFinish writes
    // no shortcut there.
    m_chkShortcut.m_bChecked = 1;
    m_chkShortcut.SetCheck(BST_CHECKED);
    m_chkShortcut.Redraw();

    // OnCtlColor hands out the light brush normally and the dark one while the frame is dimmed.
    m_brLight.CreateSolidBrush(RGB(250, 250, 250));
    m_brDark.CreateSolidBrush(RGB(230, 230, 230));
    return TRUE;
}

// The nState value is taken as the activation code. The name is reread before Layout and the label
// use it, and UpdateData(FALSE) comes last so the hidden field holds the same name.
void CFinish::OnActivate(UINT nState, CWnd *pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    m_strName = g_strCameraName;
    Layout(static_cast<int>(nState));
    ShowNameLabel(m_strName);
    StartViewer();
    UpdateData(FALSE);
}

// m_nCode keeps the raw code, and the variant is clamped. For example, code 2 gives picture 369,
// the account shown as a link at 227,241 and the shortcut box at 56,154.
void CFinish::Layout(int nCode) {
    m_nCode = nCode;
    const Variant &v = kVariants[std::clamp(nCode, 0, 3)];
    m_nPicture = v.nPicture;
    m_pBackground = GetImage(v.nPicture, L"PNG");

    if (v.bAddressIsCamera) {
        CString text, target;
        text.Format(L"http://%s", g_strCameraIp.GetString());
        target.Format(L"%s:%s", g_strCameraIp.GetString(), g_strCameraWebPort.GetString());
        m_lnkAddress.SetText(text);
        m_lnkAddress.SetLinkUrl(target);
        m_lnkAddress.SetUnderline(TRUE);
        m_lnkAddress.SetBold(TRUE);
        m_lnkAddress.SetFontSize(9);
        m_lnkAddress.SetTextColor(kAddressBlue);
    } else {
        m_lnkAddress.SetText(L"");
        m_lnkAddress.SetLinkUrl(Setting(corvex::keys::kPortalHost));
    }
    Place(m_lnkAddress, v.address);
    m_lnkAddress.ShowWindow(SW_SHOW);
    Show(m_lnkSupport, v.bSupport);
    if (v.bSupport) Place(m_lnkSupport, {316, 307, 120, 19});

    Place(m_lblName, v.name);
    Place(m_editName, v.field);
    Place(m_btnEditName, v.edit);
    Place(m_btnConfirm, v.confirm);
    Place(m_btnCancel, v.cancel);
    // The name controls only move: a rename under way stays open.

    if (v.nAccount == 0) {
        m_lblAccount.ShowWindow(SW_HIDE);
    } else {
        m_lblAccount.SetText(g_strCloudAccount);
        if (v.nAccount == 2) {
            m_lblAccount.SetLink(TRUE, TRUE);
            m_lblAccount.SetLinkCursorResource(134);
        } else {
            m_lblAccount.SetLink(FALSE, FALSE);
        }
        Place(m_lblAccount, v.account);
        m_lblAccount.ShowWindow(SW_SHOW);
    }

    if (v.bCheckBox) {
        Place(m_chkShortcut, v.checkBox);
        m_chkShortcut.ShowWindow(SW_SHOW);
    } else {
        m_chkShortcut.ShowWindow(SW_HIDE);
        m_chkShortcut.m_bChecked = 0;
        m_chkShortcut.SetCheck(BST_UNCHECKED);
    }
    m_chkShortcut.Redraw();
    Invalidate(FALSE);
}

// A 16-character name stays whole; a 20-character one becomes its first 13 plus "...", which is 16
// characters in all.
CString CFinish::ShortName(const CString &strName) {
    if (strName.GetLength() <= 16) return strName;
    CString s;
    s.Format(L"%s...", strName.Left(13).GetString());
    return s;
}

void CFinish::ShowNameLabel(const CString &strName) { m_lblName.SetText(ShortName(strName)); }

// Nulls the global after deleting it, so repeated calls (StartViewer, OnResetLink, OnDestroy,
// OnClose) are no-ops.
void CFinish::ReleaseViewer() {
    if (!g_pCameraPlugin) return;
    g_pCameraPlugin->StopVideo();
    g_pCameraPlugin->shut();
    delete g_pCameraPlugin;
    g_pCameraPlugin = nullptr;
}

void CFinish::StartViewer() {
    // A viewer still held from an earlier showing goes first: a second one
    // would take over the preview window on top of it and leak it.
    ReleaseViewer();
    // The camera password goes to the viewer as 8-bit text in Base64, and video is started only if
    // a viewer exists afterwards.
    std::string password = WideToAnsi(g_strCameraPassword.str());
    std::string encoded = Base64Encode(reinterpret_cast<const BYTE *>(password.data()), static_cast<int>(password.size()));
    CString secret(AnsiToWide(encoded));
    CCameraPlugin::CreateInstance(AfxGetInstanceHandle(), m_preview.m_hWnd, g_strCameraIp.GetString(), secret.GetString());
    if (g_pCameraPlugin) g_pCameraPlugin->PlayVideo(0);
}

// The label's rectangle grown 5 px on three sides and 20 px below: a label at 158,140 to 288,155
// gives 153,135 to 293,175, the area repainted when the field opens or closes.
CRect CFinish::FocusFrameRect() const {
    CRect r;
    m_lblName.GetWindowRect(&r);
    ScreenToClient(&r);
    return CRect(r.left - 5, r.top - 5, r.right + 5, r.bottom + 20);
}

// Drawing order: the picture, the focus frame when the name field has focus, then the dark layer.
// The child controls save their backgrounds last, so they copy what was just drawn, dimmed or not.
void CFinish::OnPaint() {
    CPaintDC dc(this);
    if (!m_pBackground) return;
    Gdiplus::Graphics g(dc.m_hDC);
    int w = static_cast<int>(m_pBackground->GetWidth()), h = static_cast<int>(m_pBackground->GetHeight());
    g.DrawImage(m_pBackground, 0, 0, w, h);
    if (m_pFieldFrame && m_editName.m_hWnd && ::GetFocus() == m_editName.m_hWnd) {
        CRect r;
        m_lblName.GetWindowRect(&r);
        ScreenToClient(&r);
        g.DrawImage(m_pFieldFrame, r.left - 5, r.top - 5, static_cast<INT>(m_pFieldFrame->GetWidth()),
                    static_cast<INT>(m_pFieldFrame->GetHeight()));
    }
    if (g_bFrameDimmed) DrawDarkLayer(&dc, w, h);
    m_spinner.CopyParentBackground(&dc);
    m_btnEditName.SaveBackground(&dc);
    m_btnFinish.SaveBackground(&dc);
    m_btnCancel.SaveBackground(&dc);
    m_btnConfirm.SaveBackground(&dc);
    m_chkShortcut.SaveBackground(&dc);
}

// Returning TRUE skips erasing; OnPaint draws the whole picture.
BOOL CFinish::OnEraseBkgnd(CDC *) { return TRUE; }

// Edit and static controls draw text transparently over a brush matching the page, darker while
// dimmed.
HBRUSH CFinish::OnCtlColor(CDC *pDC, CWnd *pWnd, UINT nCtlColor) {
    HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_STATIC) return brush;
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(g_bFrameDimmed ? m_brDark.m_hObject : m_brLight.m_hObject);
}

// Swaps the label for the field holding the page's name, fully selected, with its undo buffer
// emptied so undo cannot reach an earlier text.
void CFinish::OnEditName() {
    m_editName.SetFocus();
    m_btnEditName.ShowWindow(SW_HIDE);
    m_btnConfirm.ShowWindow(SW_SHOW);
    m_btnCancel.ShowWindow(SW_SHOW);
    m_lblName.ShowWindow(SW_HIDE);
    m_editName.ShowWindow(SW_SHOW);
    m_editName.SetFocus();
    m_editName.SetWindowText(m_strName);  // the rule judges the name as it goes in
    m_editName.SetSel(0, -1);
    m_editName.EmptyUndoBuffer();
    InvalidateRect(FocusFrameRect(), TRUE);
    // What the field holds now has passed the rule; the page's name may not
    // have, and a refused keystroke must never bring that back.
    m_editName.GetWindowText(m_strAccepted);
    m_nAcceptedLength = m_strAccepted.GetLength();
}

bool CFinish::IsAcceptedName(const CString &strName) {
    return strName.IsEmpty() || RegexMatchWhole(strName, kNamePattern);
}

// Three cases: the text is the accepted one (this includes the EN_CHANGE raised by SetWindowText
// below, which ends the round); the text breaks the rule; or it passes and becomes the accepted
// text.
void CFinish::OnNameChange() {
    CString text;
    m_editName.GetWindowText(text);
    int start = 0, end = 0;
    m_editName.GetSel(start, end);
    if (text == m_strAccepted) {
        m_nAcceptedLength = m_strAccepted.GetLength();
    } else if (!IsAcceptedName(text)) {
        CString accepted = m_strAccepted;
        m_editName.SetWindowText(accepted);
        // The caret moves back by the refused length. If accepted "cam" has its caret after 'c'
        // and "#####" is pasted there, the end is 6 and the text is 5 longer, so the caret lands
        // at 1.
        int caret = std::clamp(end - (text.GetLength() - accepted.GetLength()), 0, accepted.GetLength());
        m_editName.SetSel(caret, caret);
        m_editName.EmptyUndoBuffer();
    } else {
        m_strAccepted = text;
        m_nAcceptedLength = text.GetLength();
    }
    m_editName.Invalidate(FALSE);
}

void CFinish::OnNameNothing() {}

// Empty when KeslRenameText gives no value; OnRename then answers itself with a refusal.
CString CFinish::RenamePayload(const CString &strName) { return KeslRenameText(strName).value_or(CString()); }

// Empty text acts as cancel. Trailing spaces are cut ("cam " becomes "cam"), the old name is
// saved, and UpdateData(TRUE) takes the new one into m_strName. The label shows it before the
// camera has answered.
void CFinish::OnRename() {
    CString text;
    m_editName.GetWindowText(text);
    if (text.IsEmpty()) {
        OnCancelRename();
        return;
    }
    while (!text.IsEmpty() && text[text.GetLength() - 1] == L' ') text = text.Left(text.GetLength() - 1);
    m_editName.SetWindowText(text);
    m_strNameBeforeRename = m_strName;
    UpdateData(TRUE);

    m_btnConfirm.ShowWindow(SW_HIDE);
    m_btnCancel.ShowWindow(SW_HIDE);
    m_btnEditName.ShowWindow(SW_SHOW);
    ShowNameLabel(m_strName);
    m_editName.ShowWindow(SW_HIDE);
    m_lblName.ShowWindow(SW_SHOW);
    m_editName.Invalidate();

    // The request lives in the shared g_keslRequest; with this page as its target, the answer
    // arrives as WM_KESL_REQUEST_DONE in OnRenameResult.
    g_keslRequest.pPage = this;
    g_keslRequest.nType = KESL_TYPE_RENAME;
    g_keslRequest.nSubType = KESL_SUB_RENAME;
    g_keslRequest.pReplyBuffer = nullptr;
    g_keslRequest.strPayload = RenamePayload(m_strName);

    // While dimmed, PreTranslateMessage swallows input, and the main frame repaints with the dark
    // layer until the answer lifts it.
    g_bFrameDimmed = 1;
    m_spinner.ShowWindow(SW_SHOW);
    g_pMainFrame->Invalidate();
    // A name that cannot travel (the rule keeps such names out) is answered
    // as a refusal, without a request.
    if (g_keslRequest.strPayload.IsEmpty() || !KeslStartWorker(&NasKESL::RequestThread, nullptr))
        PostMessage(WM_KESL_REQUEST_DONE, static_cast<WPARAM>(1), 0);
}

// 0 keeps the new name. Any other value restores the saved one, and only KESL_NO_REPLY also shows
// message 388. Each answer then lifts the dimming and repaints the frame, the preview and every
// child.
LRESULT CFinish::OnRenameResult(WPARAM wParam, LPARAM) {
    int result = static_cast<int>(wParam);
    m_spinner.ShowWindow(SW_HIDE);
    if (result != 0) {
        // Refused or unanswered: the camera keeps its old name, and so does the page.
        m_strName = m_strNameBeforeRename;
        ShowNameLabel(m_strName);
        UpdateData(FALSE);
        if (result == KESL_NO_REPLY) {
            m_nLastMessage = 388;
            CMsgDlg box(388, this, MSGBOX_CLOSE);
            box.DoModal();
        }
    }
    g_bFrameDimmed = 0;
    g_pMainFrame->Invalidate(FALSE);
    m_preview.Invalidate();
    m_preview.UpdateWindow();
    g_pMainFrame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return 1;
}

// Nothing is read from the field, so m_strName and the label keep the name they had; OnEditName
// overwrites the field text next time.
void CFinish::OnCancelRename() {
    m_btnEditName.ShowWindow(SW_SHOW);
    m_btnCancel.ShowWindow(SW_HIDE);
    m_btnConfirm.ShowWindow(SW_HIDE);
    m_editName.ShowWindow(SW_HIDE);
    m_lblName.ShowWindow(SW_SHOW);
    InvalidateRect(FocusFrameRect(), TRUE);
}

// Asks first. On confirm, the global viewer is handed back before the main frame switches pages,
// so none stays running in this page's preview.
void CFinish::OnResetLink() {
    m_nLastMessage = 396;
    CMsgDlg box(396, this, MSGBOX_CANCEL_ONLY);
    if (box.DoModal() != IDOK) return;
    ReleaseViewer();
    g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 162, 1);
}

std::string CFinish::ShortcutText() {
    std::wstring portal = L"https://" + Setting(corvex::keys::kPortalHost).str() + L"/";
    std::wstring text = L"[DEFAULT]\r\n"
                        L"BASEURL=" + portal + L"\r\n"
                        L"[{000214A0-0000-0000-C000-000000000046}]\r\n"
                        L"Prop3=19,2\r\n"
                        L"[InternetShortcut]\r\n"
                        L"URL=" + portal + L"\r\n"
                        L"IDList=\r\n"
                        L"IconFile=" + Setting(corvex::keys::kPortalIcon).str() + L"\r\n"
                        L"IconIndex=1";
    return WideToAnsi(text);
}

// The path is the desktop folder in UTF-8 plus "/" and the file name. A failed open also leaves
// the stream failed, so it too gives false.
bool CFinish::WriteShortcut() {
    wchar_t desktop[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop) != S_OK) return false;
    std::string path = WideToAnsi(desktop, CP_UTF8) + "/" + kShortcutFile;
    std::string text = ShortcutText();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

// The checkbox's state decides the shortcut, while its visibility decides the portal: in variants
// 1 to 3 the portal opens even when the box is unchecked. WM_CLOSE goes to the parent with wParam
// 100.
void CFinish::OnFinish() {
    if (m_chkShortcut.m_bChecked) WriteShortcut();  // no shortcut and no message when it cannot be written
    if (m_chkShortcut.GetStyle() & WS_VISIBLE) {
        CString portal = L"http://" + Setting(corvex::keys::kPortalHost);
        ShellExecuteW(m_hWnd, L"open", portal.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    GetParent()->SendMessage(WM_CLOSE, 100, 0);
}

// Enter acts only while the confirm button shows, that is while the name field is open.
void CFinish::OnOK() {
    if (m_btnConfirm.GetStyle() & WS_VISIBLE) OnRename();
}

// Copies the bytes into movable global memory. The stream is made to own that memory, so releasing
// it frees the memory, and the previous picture is deleted before the new one replaces it. The
// picture is drawn straight onto the client area at 535,164, scaled to 160x120.
LRESULT CFinish::OnPreviewFrame(WPARAM wParam, LPARAM lParam) {
    const BYTE *bytes = reinterpret_cast<const BYTE *>(wParam);
    long count = static_cast<long>(lParam);
    if (!bytes || count <= 0) return 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(count));
    if (!memory) return 1;
    if (void *p = GlobalLock(memory)) {
        std::memcpy(p, bytes, static_cast<std::size_t>(count));
        GlobalUnlock(memory);
    }
    IStream *stream = nullptr;
    // Without a stream nothing owns the memory, so it is freed here.
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK || !stream) {
        GlobalFree(memory);
        return 1;
    }
    delete m_pFrameImage;
    m_pFrameImage = Gdiplus::Image::FromStream(stream);
    stream->Release();
    if (m_pFrameImage && m_pFrameImage->GetLastStatus() == Gdiplus::Ok) {
        CClientDC dc(this);
        Gdiplus::Graphics g(dc.m_hDC);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        g.DrawImage(m_pFrameImage, Gdiplus::Rect(535, 164, 160, 120));
    }
    UpdateData(FALSE);
    return 1;
}

// Both destroy and close hand back the viewer; the second call finds none.
void CFinish::OnDestroy() {
    ReleaseViewer();
    CDialog::OnDestroy();
}

void CFinish::OnClose() {
    ReleaseViewer();
    CDialog::OnClose();
}

// While dimmed, clicks, key presses, mouse moves and focus messages are swallowed. F1 and Escape
// are always swallowed, and Space is swallowed outside the name field, where it can still be
// typed.
BOOL CFinish::PreTranslateMessage(MSG *pMsg) {
    if (g_bFrameDimmed && (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP || pMsg->message == WM_KEYDOWN ||
                           pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_SETFOCUS))
        return TRUE;
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE) return TRUE;
        if (pMsg->wParam == VK_SPACE && ::GetFocus() != m_editName.m_hWnd) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
