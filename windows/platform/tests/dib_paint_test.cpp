// Drawing DIB rows into a device context (StretchDIBits) as video frames
// are drawn: one to one where the origin and clip put them, from any part
// of a bottom-up or top-down picture of 24 or 32 bits, and scaled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_ui.h"

namespace {

constexpr int kW = 9, kH = 7; // odd sizes: padded 24-bit rows

COLORREF Colour(int x, int y) { return RGB(20 + x * 25, 30 + y * 30, 200 - x * 10); }

// The picture as DIB rows; the fourth byte of a 32-bit pixel is left 0.
std::vector<BYTE> Rows(int bits, bool bottomUp, BITMAPINFO &info)
{
    info = BITMAPINFO{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = bottomUp ? kH : -kH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    const std::size_t stride = DIBWIDTHBYTES(kW, bits);
    std::vector<BYTE> rows(stride * kH, 0xEE); // the padding must not show
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            BYTE *p = &rows[stride * static_cast<std::size_t>(bottomUp ? kH - 1 - y : y) + static_cast<std::size_t>(x) * (bits / 8)];
            p[0] = GetBValue(Colour(x, y));
            p[1] = GetGValue(Colour(x, y));
            p[2] = GetRValue(Colour(x, y));
            if (bits == 32)
                p[3] = 0;
        }
    return rows;
}

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Canvas()
    {
        setenv("CORVEX_DISPLAY", "headless", 1);
        corvex::win::EnsureUiThread();
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 30, 30);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 30, 30};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

TEST(DibPaint, OneToOneRowsLandWhereOriginAndClipPutThem)
{
    for (int bits : {24, 32})
        for (bool bottomUp : {true, false}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << (bottomUp ? "bottom-up" : "top-down"));
            BITMAPINFO info;
            const std::vector<BYTE> rows = Rows(bits, bottomUp, info);
            Canvas c;
            SetViewportOrgEx(c.dc, 3, 2, nullptr);
            IntersectClipRect(c.dc, 0, 0, 5, 30);
            // Columns 2..7 and rows 1..5 of the picture, drawn at (1, 1).
            ASSERT_EQ(StretchDIBits(c.dc, 1, 1, 6, 5, 2, 1, 6, 5, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY), 5);
            SetViewportOrgEx(c.dc, 0, 0, nullptr);
            SelectClipRgn(c.dc, nullptr);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    const COLORREF want = x + 1 < 5 ? Colour(2 + x, 1 + y) : RGB(0, 0, 0);
                    EXPECT_EQ(GetPixel(c.dc, 4 + x, 3 + y), want) << x << "," << y;
                }
            EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(0, 0, 0));
            EXPECT_EQ(GetPixel(c.dc, 4, 2), RGB(0, 0, 0));
            EXPECT_EQ(GetPixel(c.dc, 4, 8), RGB(0, 0, 0));
        }
}

TEST(DibPaint, ScaledPictureKeepsItsCornersAndColours)
{
    for (int bits : {24, 32}) {
        BITMAPINFO info;
        const std::vector<BYTE> rows = Rows(bits, true, info);
        Canvas c;
        ASSERT_EQ(StretchDIBits(c.dc, 0, 0, kW * 3, kH * 3, 0, 0, kW, kH, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY),
                  kH);
        // Each corner keeps its colour and a pixel between two columns lies
        // between their colours (give or take the filter's rounding).
        auto near = [](COLORREF a, COLORREF b) {
            return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
                   std::abs(GetBValue(a) - GetBValue(b)) <= 2;
        };
        EXPECT_TRUE(near(GetPixel(c.dc, 0, 0), Colour(0, 0))) << bits;
        EXPECT_TRUE(near(GetPixel(c.dc, kW * 3 - 1, kH * 3 - 1), Colour(kW - 1, kH - 1))) << bits;
        const COLORREF mid = GetPixel(c.dc, 13, 0);
        EXPECT_GE(GetRValue(mid), GetRValue(Colour(3, 0)));
        EXPECT_LE(GetRValue(mid), GetRValue(Colour(5, 0)));
        EXPECT_TRUE(near(RGB(0, GetGValue(mid), 0), RGB(0, GetGValue(Colour(0, 0)), 0))) << bits;
    }
}

TEST(DibPaint, SourceOutsideThePictureDrawsNothing)
{
    BITMAPINFO info;
    const std::vector<BYTE> rows = Rows(24, true, info);
    Canvas c;
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 6, 0, 4, 4, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 4, 4, 4, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));
}

} // namespace
