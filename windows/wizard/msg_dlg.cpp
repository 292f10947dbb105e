/*
 * A modal message box that shows one picture and lays out its picture buttons by type. The
 * constructor loads the picture, and OnInitDialog sizes the box to that picture over its owner.
 * While the box is up, g_pActiveMsgBox points to it and remembers the box that was active before.
 * OnDestroy and the destructor both call ReleaseActive, and the m_bActive flag makes only the
 * first of those calls hand g_pActiveMsgBox back. OnPaint draws the picture before the buttons
 * copy it as their background.
 */
#include "windows/wizard/msg_dlg.h"

#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

BOOL CMsgBoxButton::PreTranslateMessage(MSG *pMsg) {
    // Returning FALSE skips the button's own handling, so the key goes on to the dialog.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return FALSE;  // the box answers IDCANCEL
    return CQvButton::PreTranslateMessage(pMsg);
}

BEGIN_MESSAGE_MAP(CMsgDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMsgDlg::CMsgDlg(UINT nPictureId, CWnd *pParent, int nType)
    : CDialog(IDD, pParent), m_nPictureId(nPictureId), m_nType(nType) {
    // The picture is loaded here because OnInitDialog and OnPaint both size from it.
    m_pPicture = GetImage(nPictureId, L"PNG");
}

// This covers a box whose window never reached OnDestroy. After OnDestroy the call does nothing.
CMsgDlg::~CMsgDlg() { ReleaseActive(); }

void CMsgDlg::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnFirst);
    DDX_Control(pDX, IDCANCEL, m_btnSecond);
}

namespace {

Gdiplus::Image *Png(UINT id) { return GetImage(id, L"PNG"); }

// Pictures normal / hover / pressed / disabled of the buttons.
void SetClose(CQvButton &b) { b.SetImages(Png(354), Png(356), Png(355), Png(264)); }
// Same pictures as SetClose, but with the hover and pressed pictures swapped.
void SetCloseSecond(CQvButton &b) { b.SetImages(Png(354), Png(355), Png(356), Png(264)); }
void SetRescan(CQvButton &b) { b.SetImages(Png(276), Png(314), Png(275), Png(264)); }
void SetRetry(CQvButton &b) { b.SetImages(Png(306), Png(305), Png(307), Png(264)); }

void Place(CWnd &w, int x, int y, int cx, int cy) { w.SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE); }
void PlaceAsPicture(CWnd &w, int x, int y, UINT picture) {
    Gdiplus::Image *p = Png(picture);
    Place(w, x, y, static_cast<int>(p->GetWidth()), static_cast<int>(p->GetHeight()));
}

} // namespace

BOOL CMsgDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The guard keeps a second OnInitDialog from storing this box as its own predecessor. For
    // example, with A active, showing B gives B's predecessor A, and B ending makes A active
    // again.
    if (!m_bActive) {
        m_pPrevActive = g_pActiveMsgBox;
        m_bActive = true;
    }
    g_pActiveMsgBox = this;

    // Over the owner (the main frame): 140 to the right and 155 down, exactly
    // as large as the message picture.
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    RECT rcOwner{};
    // Without an owner rcOwner stays at zero, so the box sits at screen position (140, 155).
    if (owner) ::GetWindowRect(owner, &rcOwner);
    MoveWindow(rcOwner.left + 140, rcOwner.top + 155, static_cast<int>(m_pPicture->GetWidth()),
               static_cast<int>(m_pPicture->GetHeight()), FALSE);

    // Single-button types use the first button (IDOK) at 192,184, 91 by 31. The two-button types
    // take their button size from a picture. Any other type, such as 5, leaves both buttons where
    // the template puts them.
    switch (m_nType) {
    case MSGBOX_CLOSE:
        SetClose(m_btnFirst);
        Place(m_btnFirst, 192, 184, 91, 31);
        m_btnSecond.ShowWindow(SW_HIDE);
        break;
    case MSGBOX_CLOSE_LINK:
        SetClose(m_btnFirst);
        Place(m_btnFirst, 192, 184, 91, 31);
        Place(m_btnSecond, 222, 102, 158, 12);  // no pictures: an invisible hot spot
        break;
    case MSGBOX_RESCAN:
        SetRescan(m_btnFirst);
        Place(m_btnFirst, 192, 184, 91, 31);
        m_btnSecond.ShowWindow(SW_HIDE);
        break;
    case MSGBOX_RETRY:
        SetRetry(m_btnFirst);
        Place(m_btnFirst, 192, 184, 91, 31);
        m_btnSecond.ShowWindow(SW_HIDE);
        break;
    case MSGBOX_RESCAN_CLOSE:
        SetRescan(m_btnFirst);
        PlaceAsPicture(m_btnFirst, 232, 179, 275);
        SetCloseSecond(m_btnSecond);
        PlaceAsPicture(m_btnSecond, 345, 179, 275);
        m_btnSecond.ShowWindow(SW_SHOW);
        break;
    case MSGBOX_CANCEL_ONLY:
        m_btnFirst.ShowWindow(SW_HIDE);
        SetCloseSecond(m_btnSecond);
        PlaceAsPicture(m_btnSecond, 345, 179, 355);
        m_btnSecond.ShowWindow(SW_SHOW);
        break;
    default: break;
    }
    // Both buttons use the hand cursor, resource 134.
    HCURSOR hand = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(134));
    m_btnFirst.SetCursor(hand);
    m_btnSecond.SetCursor(::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(134)));
    return TRUE;
}

void CMsgDlg::OnPaint() {
    CPaintDC dc(this);
    Gdiplus::Graphics g(dc.m_hDC);
    // Drawn at natural size, which is the window size OnInitDialog set.
    g.DrawImage(m_pPicture, 0, 0, static_cast<INT>(m_pPicture->GetWidth()), static_cast<INT>(m_pPicture->GetHeight()));
    m_btnFirst.SaveBackground(&dc);
    m_btnSecond.SaveBackground(&dc);
}

// The picture covers the whole box, so no erase is needed.
BOOL CMsgDlg::OnEraseBkgnd(CDC *) { return TRUE; }

void CMsgDlg::OnDestroy() {
    ReleaseActive();
    CDialog::OnDestroy();
}

// The box that ends hands "active" back to the one shown before it, so that
// g_pActiveMsgBox never points at a box that is gone.
void CMsgDlg::ReleaseActive() {
    // The flag makes the hand-back happen once. It also skips the hand-back when a later box is
    // already the active one.
    if (!m_bActive) return;
    m_bActive = false;
    if (g_pActiveMsgBox == this) g_pActiveMsgBox = m_pPrevActive;
}
