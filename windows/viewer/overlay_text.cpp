// Rendering the overlay's text into its one-bit mask with GDI, on a memory
// device context of its own (safe on the delivery thread).
#include <cwchar>
#include <new>

#include "windows/platform/wingdi.h"
#include "windows/viewer/filter_overlay.h"

namespace {

// Multiply, then divide, rounding to the nearest.
int MulDivRound(int a, int b, int c)
{
    // A zero divisor gives −1 instead of dividing by zero.
    if (c == 0)
        return -1;
    // The product is taken in 64 bits so that a × b cannot overflow int.
    const long long p = static_cast<long long>(a) * b;
    // Halves round away from zero. For 12 pt at 96 dpi: 1152 + 36 = 1188, and 1188 / 72 = 16. For
    // a negative product, subtracting half the divisor mirrors this, because division truncates
    // toward zero.
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// A one-bit DIB header with its two-entry colour table: black, white.
struct MonoBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};

} // namespace

HBITMAP COverlayController::RenderTextMask(HDC hdc)
{
    if (!hdc || !m_pText)
        return nullptr;
    const int length = static_cast<int>(std::wcslen(m_pText));
    // 72 points make an inch. The negated pixel count asks GDI for the character height rather
    // than the cell height.
    const int height = -MulDivRound(m_nFontSize, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    HFONT font = CreateFontW(height, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, 0, 0, 5 /* ClearType */, 0x12, L"Arial");
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SIZE extent{0, 0};
    // With empty text the extent stays 0 × 0, so no bitmap is made, both sizes are recorded as 0,
    // and null is returned.
    if (length > 0)
        GetTextExtentPoint32W(hdc, m_pText, length, &extent);
    m_nTextWidth = extent.cx;
    m_nTextHeight = extent.cy;

    HBITMAP bitmap = extent.cx > 0 && extent.cy > 0 ? CreateCompatibleBitmap(hdc, extent.cx, extent.cy) : nullptr;
    bool ok = false;
    if (bitmap) {
        HGDIOBJ oldBitmap = SelectObject(hdc, bitmap);
        // The text's background filled, black glyphs on white.
        const RECT all{0, 0, extent.cx, extent.cy};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(hdc, &all, white);
        DeleteObject(white);
        SetTextColor(hdc, RGB(0, 0, 0));
        SetBkColor(hdc, RGB(255, 255, 255));
        SetBkMode(hdc, OPAQUE);
        TextOutW(hdc, 0, 0, m_pText, length);

        // The old mask is freed first; if the new allocation fails, m_pMask is left null.
        delete[] m_pMask;
        // Rows of a one-bit DIB are padded to 32 bits. 100 pixels give 131 / 8 = 16 bytes; 33
        // pixels give 64 / 8 = 8 bytes.
        m_nMaskStride = ((extent.cx + 31) / 8) & ~3;
        m_pMask = new (std::nothrow) BYTE[static_cast<std::size_t>(m_nMaskStride) * extent.cy]();
        if (m_pMask) {
            MonoBitmapInfo info{};
            info.header.biSize = sizeof(BITMAPINFOHEADER);
            info.header.biWidth = extent.cx;
            // A positive height makes the DIB bottom-up, so the mask's first row is the bottom
            // line of the text.
            info.header.biHeight = extent.cy; // bottom-up
            info.header.biPlanes = 1;
            info.header.biBitCount = 1;
            info.header.biCompression = BI_RGB;
            // Entry 0 stays zero, which is black. In the mask a 0 bit is glyph and a 1 bit is
            // background.
            info.colours[1] = RGBQUAD{255, 255, 255, 0};
            // GetDIBits returns the number of scan lines it copied. Anything short of the full
            // height counts as a failure.
            ok = GetDIBits(hdc, bitmap, 0, static_cast<UINT>(extent.cy), m_pMask, reinterpret_cast<BITMAPINFO *>(&info),
                           DIB_RGB_COLORS) == extent.cy;
        }
        // The bitmap is selected out before the caller deletes it, because GDI will not delete an
        // object still selected into a DC.
        SelectObject(hdc, oldBitmap);
        if (!ok) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
    }
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    return bitmap;
}

bool COverlayController::RenderMask()
{
    // A memory DC of its own, compatible with the screen.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    HBITMAP bitmap = RenderTextMask(dc);
    DeleteDC(dc);
    if (!bitmap)
        return false;
    // Only the mask bits and text sizes are kept; the bitmap itself is not needed afterwards.
    DeleteObject(bitmap);
    return true;
}
