// Hiding a child window repaints its parent where the child was, as Windows
// does (the parent's update region gets the child's place, with erase); what
// the parent paints around the child is the parent's to repaint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "platform/display/headless.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_ui.h"

namespace {

COLORREF g_parentColour = RGB(10, 20, 30);
int g_erases = 0;

LRESULT Solid(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, COLORREF colour)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND) {
        ++g_erases;
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return Solid(hwnd, msg, wp, lp, g_parentColour); }
LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return Solid(hwnd, msg, wp, lp, RGB(200, 200, 0)); }

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

} // namespace

TEST(ChildHide, TheParentRepaintsWhereTheHiddenChildWas)
{
    setenv("CORVEX_DISPLAY", "headless", 1);
    ReleaseDC(nullptr, GetDC(nullptr));
    auto *display = dynamic_cast<corvex::display::HeadlessDisplay *>(&corvex::display::Display::Get());
    ASSERT_NE(display, nullptr);
    for (auto [name, proc] : {std::pair{L"ChildHideParent", &ParentProc}, std::pair{L"ChildHideChild", &ChildProc}}) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        RegisterClassExW(&wc);
    }
    HWND top = CreateWindowExW(0, L"ChildHideParent", L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr,
                               nullptr, nullptr);
    HWND child = CreateWindowExW(0, L"ChildHideChild", L"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 15, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    Pump();
    const corvex::display::WindowId id = corvex::win::DisplayWindowOf(top);
    auto at = [&](int x, int y) {
        const corvex::gfx::Color c = display->Snapshot(id).ColorAt(x, y);
        return RGB(c.r, c.g, c.b);
    };
    EXPECT_EQ(at(15, 15), RGB(200, 200, 0));
    // The parent's colour changes without a repaint of its own; only the
    // child's place is repainted when the child goes, and erased first.
    g_parentColour = RGB(0, 90, 0);
    g_erases = 0;
    ShowWindow(child, SW_HIDE);
    Pump();
    for (int y = 10; y < 25; ++y)
        for (int x = 10; x < 30; ++x) ASSERT_EQ(at(x, y), RGB(0, 90, 0)) << x << "," << y;
    EXPECT_EQ(at(5, 5), RGB(10, 20, 30));
    EXPECT_EQ(at(35, 30), RGB(10, 20, 30));
    EXPECT_EQ(g_erases, 1);
    DestroyWindow(top);
}
