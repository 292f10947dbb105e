// Device-independent bitmaps: reading a bitmap's pixels as DIB rows and
// drawing DIB rows into a device context.
#include <cstdlib>
#include <cstring>

#include "platform/gfx/paint.h"
#include "windows/platform/ui_internal.h"
#include "windows/platform/wingdi.h"

namespace {

int Luma(BYTE r, BYTE g, BYTE b) { return 299 * r + 587 * g + 114 * b; }

bool SaneHeader(const BITMAPINFOHEADER &h, bool allowOneBit)
{
    const bool bits = h.biBitCount == 24 || h.biBitCount == 32 || (allowOneBit && h.biBitCount == 1);
    return bits && h.biCompression == BI_RGB && h.biWidth > 0 && h.biWidth <= 16384 && h.biHeight != 0 &&
           h.biHeight >= -16384 && h.biHeight <= 16384;
}

} // namespace

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info, UINT)
{
    if (!info)
        return 0;
    int copied = 0;
    corvex::win::ui::WithBitmap(bitmap, [&](corvex::gfx::Surface *s) {
        if (!s || !s->Valid())
            return;
        BITMAPINFOHEADER &h = info->bmiHeader;
        if (!bits) {
            // Fill in the header: the bitmap's size, 32 bits unless asked.
            h.biWidth = s->Width();
            h.biHeight = s->Height();
            h.biPlanes = 1;
            if (h.biBitCount == 0)
                h.biBitCount = 32;
            h.biCompression = BI_RGB;
            h.biSizeImage = DIBWIDTHBYTES(static_cast<DWORD>(s->Width()), h.biBitCount) * static_cast<DWORD>(s->Height());
            copied = s->Height();
            return;
        }
        if (!SaneHeader(h, true) || h.biWidth != s->Width() || std::abs(h.biHeight) != s->Height())
            return;
        s->Flush();
        const int height = s->Height();
        const std::size_t stride = DIBWIDTHBYTES(static_cast<DWORD>(h.biWidth), h.biBitCount);
        const int black = h.biBitCount == 1 ? Luma(info->bmiColors[0].rgbRed, info->bmiColors[0].rgbGreen,
                                                   info->bmiColors[0].rgbBlue)
                                            : 0;
        const int white = h.biBitCount == 1 ? Luma(info->bmiColors[1].rgbRed, info->bmiColors[1].rgbGreen,
                                                   info->bmiColors[1].rgbBlue)
                                            : 0;
        for (UINT line = start; line < start + lines && line < static_cast<UINT>(height); ++line) {
            // DIB line 0 is the bottom row of a bottom-up DIB.
            const int y = h.biHeight > 0 ? height - 1 - static_cast<int>(line) : static_cast<int>(line);
            const corvex::gfx::Surface &src = *s;
            const std::uint32_t *row = src.Row(y);
            BYTE *d = static_cast<BYTE *>(bits) + stride * (line - start);
            if (h.biBitCount == 1)
                std::memset(d, 0, stride);
            for (int x = 0; x < h.biWidth; ++x) {
                const corvex::gfx::Color c = corvex::gfx::Color::FromPremultiplied(row[x]);
                if (h.biBitCount == 1) {
                    const int l = Luma(c.r, c.g, c.b);
                    if (std::abs(l - white) < std::abs(l - black))
                        d[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                } else {
                    BYTE *p = d + static_cast<std::size_t>(x) * (h.biBitCount / 8);
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                    if (h.biBitCount == 32)
                        p[3] = 0;
                }
            }
            ++copied;
        }
    });
    return copied;
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int sx, int sy, int sw, int sh, const void *bits,
                  const BITMAPINFO *info, UINT, DWORD)
{
    if (!bits || !info || !SaneHeader(info->bmiHeader, false) || width <= 0 || height <= 0 || sw <= 0 || sh <= 0)
        return 0;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    const int dibHeight = std::abs(h.biHeight);
    if (sx < 0 || sy < 0 || sx + sw > h.biWidth || sy + sh > dibHeight)
        return 0;
    // The source rectangle as a surface: sy counts from the picture's top.
    // Video paints the same size frame after frame: the surface is kept per
    // thread and every pixel of it is written below, so it is neither made
    // nor cleared again while the size holds.
    thread_local corvex::gfx::Surface src;
    if (src.Width() != sw || src.Height() != sh)
        src = corvex::gfx::Surface(sw, sh);
    if (!src.Valid())
        return 0;
    src.Flush();
    const std::size_t stride = DIBWIDTHBYTES(static_cast<DWORD>(h.biWidth), h.biBitCount);
    const int bytes = h.biBitCount / 8;
    for (int row = 0; row < sh; ++row) {
        const int pictureRow = sy + row;
        const int memoryRow = h.biHeight > 0 ? dibHeight - 1 - pictureRow : pictureRow;
        const BYTE *s = static_cast<const BYTE *>(bits) + stride * static_cast<std::size_t>(memoryRow) +
                        static_cast<std::size_t>(sx) * bytes;
        std::uint32_t *d = src.Row(row);
        for (int col = 0; col < sw; ++col, s += bytes)
            d[col] = 0xff000000u | (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[1]) << 8) | s[0];
    }
    src.MarkDirty();
    corvex::win::ui::Draw(hdc, [&](const corvex::gfx::Canvas &c) {
        corvex::gfx::DrawImage(c, {x, y, width, height}, src, src.Bounds(),
                               width == sw && height == sh ? corvex::gfx::Interpolation::Nearest
                                                           : corvex::gfx::Interpolation::Bilinear);
    });
    return sh;
}
