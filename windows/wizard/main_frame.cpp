/*
 * The wizard's main window. It draws a skin picture, holds the seven pages as hidden child dialogs
 * placed below the skin's title strip, and shows one page at a time when it receives
 * WM_WIZARD_SWITCH_PAGE. OnInitDialog must run before anything else. It stores the frame in
 * g_pMainFrame, loads the edit-frame pictures the pages draw with, creates and hides every page,
 * and posts the switch to the welcome page. Any page can dim the whole frame through
 * g_bFrameDimmed. The window is moved by dragging inside its picture, and the destructor clears
 * g_pMainFrame and calls WSACleanup.
 */
#include "windows/wizard/main_frame.h"

#include <algorithm>

#include "windows/platform/profile.h"
#include "windows/platform/winsock2.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"

// The title buttons are bound by their control ids 1000 and 1001. The tray entries go to the On*
// handlers below.
BEGIN_MESSAGE_MAP(CMainFrame, CDialog)
    ON_MESSAGE(WM_WIZARD_SWITCH_PAGE, OnSwitchPage)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_BN_CLICKED(1000, OnMinimize)
    ON_BN_CLICKED(1001, OnCloseButton)
    ON_COMMAND(ID_TRAY_DISPLAY, OnTrayDisplay)
    ON_COMMAND(ID_TRAY_ABOUT, OnTrayAbout)
    ON_COMMAND(ID_TRAY_EXIT, OnTrayExit)
    ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : CDialog(IDD) {}

CMainFrame::~CMainFrame() {
    WSACleanup();
    if (g_pMainFrame == this) g_pMainFrame = nullptr;  // no pointer to a frame that is gone
}

void CMainFrame::DoDataExchange(CDataExchange *pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1000, m_btnMinimize);
    DDX_Control(pDX, 1001, m_btnClose);
}

// OnSwitchPage depends on the null returned for an unknown id: with null it neither hides nor
// shows a page.
CDialog *CMainFrame::PageById(UINT nId) {
    switch (nId) {
    case CBegin::IDD: return &m_pageWelcome;
    case CFirstStep::IDD: return &m_pageHardware;
    case CNetwork::IDD: return &m_pageCameraList;
    case CLogInDlg::IDD: return &m_pageCloud;
    case CConnectDlg::IDD: return &m_pageConnect;
    case CFinish::IDD: return &m_pageFinish;
    case CPlugOutDlg::IDD: return &m_pageUnplug;
    default: return nullptr;
    }
}

BOOL CMainFrame::OnInitDialog() {
    CDialog::OnInitDialog();
    g_pMainFrame = this;
    m_strServerName = ReadAutoRunServerName(GetStartupDirectory());
    // CNetwork::OnPaint draws its edit frames with these globals and falls back to GetImage when
    // they are null.
    g_pEditFramePicture = GetImage(332, L"PNG");
    g_pEditFrameFocusPicture = GetImage(334, L"PNG");

    wchar_t title[256] = {};
    LoadStringW(g_hResourceModule, 400, title, 256);
    SetWindowText(title);
    // Without an application object the icon is loaded from the resource module instead.
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(128) : LoadIconW(g_hResourceModule, MAKEINTRESOURCEW(128));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    m_pFramePicture = GetImage(297, L"PNG");
    // The picture's size becomes the window size, the painted area and the hit area for dragging.
    m_rcFrame = CRect(0, 0, static_cast<int>(m_pFramePicture->GetWidth()), static_cast<int>(m_pFramePicture->GetHeight()));

    // The two arrays run in parallel, so index i must name the same page in both.
    CDialog *pages[] = {&m_pageWelcome, &m_pageHardware, &m_pageCameraList, &m_pageCloud,
                        &m_pageConnect, &m_pageFinish,   &m_pageUnplug};
    UINT ids[] = {CBegin::IDD, CFirstStep::IDD, CNetwork::IDD, CLogInDlg::IDD, CConnectDlg::IDD, CFinish::IDD, CPlugOutDlg::IDD};
    for (int i = 0; i < 7; ++i) {
        if (!pages[i]->Create(ids[i], this)) continue;  // not detected further: the switch then shows nothing
        // The template id is also used as the page's control id.
        pages[i]->SetDlgCtrlID(static_cast<int>(ids[i]));
        pages[i]->ShowWindow(SW_HIDE);
        // Each page starts hidden and disabled, so an invisible page gets no input.
        pages[i]->EnableWindow(FALSE);
    }
    // Only pages that were actually created are moved into the 726 by 403 area starting 71 pixels
    // down.
    for (CDialog *page : pages)
        if (page->m_hWnd) page->SetWindowPos(nullptr, 0, 71, 726, 403, SWP_NOZORDER | SWP_NOACTIVATE);

    HCURSOR hand = AfxGetApp() ? AfxGetApp()->LoadCursor(134) : nullptr;
    m_btnClose.SetImages(GetImage(138, L"PNG"), GetImage(137, L"PNG"), GetImage(139, L"PNG"), GetImage(137, L"PNG"));
    m_btnClose.SetCursor(hand);
    m_btnMinimize.SetImages(GetImage(141, L"PNG"), GetImage(140, L"PNG"), GetImage(136, L"PNG"), GetImage(140, L"PNG"));
    m_btnMinimize.SetCursor(AfxGetApp() ? AfxGetApp()->LoadCursor(134) : nullptr);
    struct {
        CQvButton *button;
        UINT layout;
    } titleButtons[] = {{&m_btnMinimize, 135}, {&m_btnClose, 136}};
    // Each title button is moved to the layout rect computed from its current client rect, one
    // pixel higher than that rect.
    for (auto &t : titleButtons) {
        CRect current;
        t.button->GetWindowRect(&current);
        ScreenToClient(&current);
        RECT rc;
        GetLayoutRect(t.layout, current, &rc);
        t.button->SetWindowPos(nullptr, rc.left, rc.top - 1, rc.right - rc.left, rc.bottom - rc.top,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    }

    int w = m_rcFrame.Width(), h = m_rcFrame.Height();
    SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Corners are rounded with a 3 by 3 ellipse. After SetWindowRgn the window owns the region.
    SetWindowRgn(CreateRoundRectRgn(0, 0, w, h, 3, 3), TRUE);

    // Centres the window in the full-screen client area. For example, a width of 1920 and a
    // picture 800 wide give left = 560. max keeps the top-left corner on screen when the picture
    // is larger than the screen.
    int left = std::max(0, (GetSystemMetrics(SM_CXFULLSCREEN) - w) / 2);
    int top = std::max(0, (GetSystemMetrics(SM_CYFULLSCREEN) - h) / 2);
    ::SetWindowPos(m_hWnd, HWND_TOP, left, top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowWindow(SW_RESTORE);

    // The switch is posted rather than sent, so the first page appears only after OnInitDialog
    // returns. lParam 0 is passed on to the page as its WM_ACTIVATE state.
    PostMessage(WM_WIZARD_SWITCH_PAGE, CBegin::IDD, 0);
    return TRUE;
}

// The page to hide is found through m_nCurrentPage. It is replaced even when wParam names no page,
// so the next switch then has nothing to hide.
LRESULT CMainFrame::OnSwitchPage(WPARAM wParam, LPARAM lParam) {
    if (CDialog *old = PageById(m_nCurrentPage); old && old->m_hWnd) {
        old->ShowWindow(SW_HIDE);
        old->EnableWindow(FALSE);
    }
    CDialog *page = PageById(static_cast<UINT>(wParam));
    if (page && page->m_hWnd) {
        page->ShowWindow(SW_SHOW);
        page->EnableWindow(TRUE);
        // lParam reaches the page as the WM_ACTIVATE state. CNetwork starts a fresh search only
        // when this value is 1.
        page->SendMessage(WM_ACTIVATE, static_cast<WPARAM>(lParam), 0);
        page->SetFocus();
    }
    m_nCurrentPage = static_cast<UINT>(wParam);
    return 1;
}

// The skin and the dark layer are drawn first. The buttons then copy the finished pixels as their
// background, so a dimmed frame also gives dimmed button backgrounds.
void CMainFrame::OnPaint() {
    CPaintDC dc(this);
    Gdiplus::Graphics g(dc.m_hDC);
    g.DrawImage(m_pFramePicture, 0, 0, m_rcFrame.Width(), m_rcFrame.Height());
    if (g_bFrameDimmed) DrawDarkLayer(&dc, m_rcFrame.Width(), m_rcFrame.Height());
    m_btnClose.SaveBackground(&dc);
    m_btnMinimize.SaveBackground(&dc);
}

// Returning TRUE skips erasing; OnPaint covers the whole picture anyway.
BOOL CMainFrame::OnEraseBkgnd(CDC *) { return TRUE; }

void CMainFrame::OnLButtonDown(UINT nFlags, CPoint point) {
    m_bDragging = TRUE;
    CDialog::OnLButtonDown(nFlags, point);
}

void CMainFrame::OnMouseMove(UINT nFlags, CPoint point) {
    bool inside = point.x >= m_rcFrame.left && point.x <= m_rcFrame.right && point.y >= m_rcFrame.top &&
                  point.y <= m_rcFrame.bottom;
    // A drag starts only when the left button alone is held, because nFlags must equal MK_LBUTTON
    // exactly. It also needs the pointer inside the picture and a press recorded by OnLButtonDown.
    // Sending WM_NCLBUTTONDOWN with HTCAPTION then lets the system move the window as if the
    // caption were dragged.
    if (nFlags == MK_LBUTTON && inside && m_bDragging) {
        m_bDragging = FALSE;
        ReleaseCapture();
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    }
    CDialog::OnMouseMove(nFlags, point);
}

void CMainFrame::OnClose() {
    const MSG *msg = GetCurrentMessage();
    if (msg && msg->wParam == 100) CDialog::OnClose();  // only the Finish button's marker closes
}

void CMainFrame::OnDestroy() {
    CDialog::OnDestroy();
    // The image cache is freed after the window and its pages are destroyed. Pictures obtained
    // from GetImage must not be drawn after this.
    FreeImageCache();
}

void CMainFrame::OnMinimize() { ShowWindow(SW_MINIMIZE); }
void CMainFrame::OnCloseButton() { OnCancel(); }

BOOL CMainFrame::PreTranslateMessage(MSG *pMsg) {
    // Swallowing these keys stops Escape from cancelling the dialog, and stops Space and F1 from
    // reaching the focused control.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_F1 || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_SPACE))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CMainFrame::OnTrayDisplay() {
    CenterWindow();
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
}

void CMainFrame::OnTrayExit() { PostQuitMessage(0); }

LRESULT CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam) {
    // Only a left-button release over the tray icon brings the window back.
    if (static_cast<UINT>(lParam) == WM_LBUTTONUP) OnTrayDisplay();
    return 0;
}

CString GetStartupDirectory() {
    wchar_t path[4096] = {};
    GetModuleFileNameW(nullptr, path, 4096);
    CString dir(path);
    // The cut is at the last separator of either kind. For example, "C:\app\w.exe" gives "C:\app".
    // A name without any separator gives an empty string.
    int slash = std::max(dir.ReverseFind(L'\\'), dir.ReverseFind(L'/'));
    return slash >= 0 ? dir.Left(slash) : CString();
}

CString ReadAutoRunServerName(const CString &strStartupDir) {
    CString file = strStartupDir + L"\\IPAutoRun.ini";
    // When the file is not found next to the program, a path relative to the current directory is
    // tried.
    if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES) file = L".\\IPAutoRun.ini";
    wchar_t value[512 + 1] = {};
    // The buffer holds 512 characters plus the terminator; a longer value is cut.
    GetPrivateProfileStringW(L"GLOBAL", L"ServerName", L"", value, 512 + 1, file);
    return CString(value);
}
