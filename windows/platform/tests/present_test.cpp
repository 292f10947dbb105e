// What a top-level window shows after repaints of parts of it. The headless
// display keeps each presented surface instead of copying it, so painting
// goes on in the picture shown before: wherever a repaint does not paint
// over it, that picture must first catch up with the one shown now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/display/headless.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_ui.h"

namespace {

constexpr int kW = 40, kH = 30;

// One repaint: a rectangle filled with a colour, or a picture drawn into
// it one to one with StretchDIBits (24-bit rows, bottom-up).
struct Step {
    RECT rect;
    bool picture;
    COLORREF colour;
};

COLORREF PictureColour(const Step &s, int x, int y)
{
    return RGB((x * 37 + GetRValue(s.colour)) & 0xFF, (y * 53 + GetGValue(s.colour)) & 0xFF, GetBValue(s.colour));
}

const Step *g_step = nullptr;

void Paint(HDC dc, const Step &s)
{
    const int w = s.rect.right - s.rect.left, h = s.rect.bottom - s.rect.top;
    if (!s.picture) {
        HBRUSH brush = CreateSolidBrush(s.colour);
        FillRect(dc, &s.rect, brush);
        DeleteObject(brush);
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const std::size_t stride = DIBWIDTHBYTES(static_cast<DWORD>(w), 24);
    std::vector<BYTE> rows(stride * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE *p = &rows[stride * static_cast<std::size_t>(h - 1 - y) + static_cast<std::size_t>(x) * 3];
            const COLORREF c = PictureColour(s, x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    StretchDIBits(dc, s.rect.left, s.rect.top, w, h, 0, 0, w, h, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (g_step)
            Paint(dc, *g_step);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

} // namespace

TEST(Present, PartialRepaintsShowOverEverythingPaintedBefore)
{
    setenv("CORVEX_DISPLAY", "headless", 1);
    // The painting side of the layer starts with its first device context,
    // as a program's start-up makes one before its windows.
    ReleaseDC(nullptr, GetDC(nullptr));
    auto *display = dynamic_cast<corvex::display::HeadlessDisplay *>(&corvex::display::Display::Get());
    ASSERT_NE(display, nullptr);
    const Step steps[] = {
        {{0, 0, kW, kH}, false, RGB(200, 0, 0)},   // the whole window
        {{5, 5, 15, 15}, false, RGB(0, 0, 200)},   // a square (shown; the next picture lags here)
        {{20, 10, 30, 20}, false, RGB(0, 200, 0)}, // another
        {{0, 0, kW, 15}, true, RGB(10, 20, 30)},   // a picture over the top half and part of the last square
        {{30, 20, 35, 25}, false, RGB(250, 250, 0)},
        {{12, 22, 18, 28}, false, RGB(0, 250, 250)},
        {{0, 0, kW, kH}, true, RGB(90, 60, 30)},   // a picture over everything
        {{0, 25, kW, kH}, false, RGB(250, 0, 250)}, // a band along the bottom
        {{8, 3, 9, 4}, false, RGB(1, 2, 3)},        // one pixel
    };
    std::vector<COLORREF> want(static_cast<std::size_t>(kW) * kH, RGB(0, 0, 0));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"PresentTest";
    RegisterClassExW(&wc);
    g_step = &steps[0];
    HWND hwnd = CreateWindowExW(0, L"PresentTest", L"Present test", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    const corvex::display::WindowId id = corvex::win::DisplayWindowOf(hwnd);
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "step at " << s.rect.left << "," << s.rect.top);
        g_step = &s;
        InvalidateRect(hwnd, &s.rect, FALSE);
        Pump(); // paints, then presents when nothing is left to paint
        for (int y = s.rect.top; y < s.rect.bottom; ++y)
            for (int x = s.rect.left; x < s.rect.right; ++x)
                want[static_cast<std::size_t>(y) * kW + x] =
                    s.picture ? PictureColour(s, x - s.rect.left, y - s.rect.top) : s.colour;
        const corvex::gfx::Surface shown = display->Snapshot(id);
        ASSERT_TRUE(shown.Valid());
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const corvex::gfx::Color c = shown.ColorAt(x, y);
                const COLORREF w = want[static_cast<std::size_t>(y) * kW + x];
                if ((c.r != GetRValue(w) || c.g != GetGValue(w) || c.b != GetBValue(w)) && wrong++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b);
            }
        EXPECT_EQ(wrong, 0);
    }
    g_step = nullptr;
    DestroyWindow(hwnd);
}
