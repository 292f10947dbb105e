#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "windows/platform/afxcmn.h"
#include "windows/platform/winuser_controls.h"

namespace {

std::vector<std::pair<WORD, WORD>> g_scrolls;  // code, position

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL) g_scrolls.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeHost() {
    setenv("CORVEX_DISPLAY", "headless", 1);
    corvex::win::EnsureUiThread();
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = L"ScrollTestHost";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"ScrollTestHost", L"h", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool g_fenceFired = false;

// Handles this thread's messages until a timer set now with the delay has
// fired, then the rest that is due: every timer of the thread that was due
// no later than that one has fired by then.
void PumpPastTimer(UINT delay) {
    g_fenceFired = false;
    SetTimer(nullptr, 0, delay, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        g_fenceFired = true;
    });
    MSG msg;
    while (!g_fenceFired && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    Pump();
}

TEST(ScrollBar, KeepsItsPositionWithinRangeAndPage) {
    HWND host = MakeHost();
    HWND bar = CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 15, 63, host, nullptr,
                               nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 2, 2, 0, 0};  // three rows, two on view
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 5, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);  // max - page + 1
    SetScrollPos(bar, SB_CTL, -3, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    int lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    SetScrollPos(bar, SB_CTL, 1, TRUE);
    si = {sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};  // a smaller range pulls the position back
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    DestroyWindow(host);
}

TEST(ScrollBar, ArrowsPageAreasAndThumbSendScrollCodes) {
    HWND host = MakeHost();
    HWND bar = CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 15, 100, host, nullptr,
                               nullptr, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 2, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    auto click = [&](int y) {
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, static_cast<WORD>(y)));
        SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(7, static_cast<WORD>(y)));
    };
    g_scrolls.clear();
    click(3);    // up arrow
    click(97);   // down arrow
    click(80);   // below the thumb (at the top)
    EXPECT_EQ(g_scrolls, (std::vector<std::pair<WORD, WORD>>{
                             {SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);  // the bar never moves itself
    g_scrolls.clear();
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 17));  // on the thumb
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 200));   // dragged past the end
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(7, 200));
    EXPECT_EQ(g_scrolls, (std::vector<std::pair<WORD, WORD>>{{SB_THUMBTRACK, 8}, {SB_THUMBPOSITION, 8}, {SB_ENDSCROLL, 0}}));
    DestroyWindow(host);
}

TEST(ToolTip, ShowsTheToolsTextAfterARestAndHidesOnAClick) {
    HWND host = MakeHost();
    ShowWindow(host, SW_SHOW);
    CWnd *hostWnd = CWnd::FromHandle(host);
    HWND label = CreateWindowExW(0, L"STATIC", L"Camera...", WS_CHILD | WS_VISIBLE, 10, 10, 70, 20, host, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 10, 40, 100, 20, host, nullptr, nullptr, nullptr);
    SetFocus(edit);
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(hostWnd));
    ASSERT_TRUE(tip.AddTool(CWnd::FromHandle(label), L""));
    tip.UpdateTipText(L"Camera-1234", CWnd::FromHandle(label));
    CString text;
    tip.GetText(text, CWnd::FromHandle(label));
    EXPECT_EQ(std::wstring(text.GetString()), L"Camera-1234");

    MSG move{host, WM_MOUSEMOVE, 0, MAKELPARAM(20, 15), 0, {}};
    tip.RelayEvent(&move);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30); // only a hang takes that long
    while (!tip.IsWindowVisible() && std::chrono::steady_clock::now() < until) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(tip.IsWindowVisible());
    // It shows without activating: the window under it keeps the activation
    // and its control the keyboard focus.
    Pump();
    EXPECT_EQ(GetActiveWindow(), host);
    EXPECT_EQ(GetFocus(), edit);
    MSG press{host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 15), 0, {}};
    tip.RelayEvent(&press);
    EXPECT_FALSE(tip.IsWindowVisible());

    // An empty text shows nothing.
    tip.UpdateTipText(L"", CWnd::FromHandle(label));
    MSG away{host, WM_MOUSEMOVE, 0, MAKELPARAM(200, 150), 0, {}};
    tip.RelayEvent(&away);
    tip.RelayEvent(&move);
    PumpPastTimer(500);  // a tip's initial delay unless set otherwise
    EXPECT_FALSE(tip.IsWindowVisible());
    tip.DestroyWindow();
    DestroyWindow(host);
}

} // namespace
