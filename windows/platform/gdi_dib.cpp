// Device-independent bitmaps: reading a bitmap's pixels as DIB rows and
// drawing DIB rows into a device context.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gfx/paint.h"
#include "platform/gfx/pixel_rows.h"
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

// A surface pixel as a straight colour; an opaque one is its own.
corvex::gfx::Color Straight(std::uint32_t px)
{
    if ((px >> 24) == 0xff)
        return {static_cast<BYTE>(px >> 16), static_cast<BYTE>(px >> 8), static_cast<BYTE>(px), 255};
    return corvex::gfx::Color::FromPremultiplied(px);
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
            if (h.biBitCount == 1) {
                // Eight pixels to a byte, the first in the high bit; a run of
                // one colour (the most of a text mask) is judged once.
                std::memset(d, 0, stride);
                const int width = h.biWidth;
                std::uint32_t last = 0;
                bool lastWhite = false, any = false;
                unsigned bits8 = 0;
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t px = row[x];
                    if (!any || px != last) {
                        const corvex::gfx::Color c = Straight(px);
                        const int l = Luma(c.r, c.g, c.b);
                        lastWhite = std::abs(l - white) < std::abs(l - black);
                        last = px;
                        any = true;
                    }
                    bits8 = (bits8 << 1) | (lastWhite ? 1u : 0u);
                    if ((x & 7) == 7) {
                        d[x / 8] = static_cast<BYTE>(bits8);
                        bits8 = 0;
                    }
                }
                if (width % 8)
                    d[width / 8] = static_cast<BYTE>(bits8 << (8 - width % 8));
            } else {
                const int bytes = h.biBitCount / 8;
                for (int x = 0; x < h.biWidth; ++x) {
                    const corvex::gfx::Color c = Straight(row[x]);
                    BYTE *p = d + static_cast<std::size_t>(x) * bytes;
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                    if (bytes == 4)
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
    // The source rectangle's top row in memory (sy counts from the picture's
    // top) and the step from one picture row to the next: upwards in memory
    // for a bottom-up DIB.
    const int bytes = h.biBitCount / 8;
    const int stride = static_cast<int>(DIBWIDTHBYTES(static_cast<DWORD>(h.biWidth), h.biBitCount));
    const int step = h.biHeight > 0 ? -stride : stride;
    const int topRow = h.biHeight > 0 ? dibHeight - 1 - sy : sy;
    const auto *top = static_cast<const std::uint8_t *>(bits) + static_cast<std::ptrdiff_t>(stride) * topRow +
                      static_cast<std::ptrdiff_t>(sx) * bytes;
    // Opaque 32-bit rows of a part of the source (w x n from column cx, row cy).
    auto opaque = [&](int cx, int cy, int w, int n, std::uint8_t *dst, int dstStride) {
        const std::uint8_t *from = top + static_cast<std::ptrdiff_t>(step) * cy + static_cast<std::ptrdiff_t>(cx) * bytes;
        if (bytes == 4)
            corvex::gfx::BgrxToBgra(from, step, dst, dstStride, w, n);
        else
            corvex::gfx::BgrToBgra(from, step, dst, dstStride, w, n);
    };
    // Video paints the same sizes frame after frame: the scaling buffers are
    // kept per thread.
    thread_local std::vector<std::uint32_t> source, scaled;
    bool drawn = true;
    // Every pixel of the destination is set: what the window showed there is not needed.
    corvex::win::ui::DrawOver(hdc, {x, y, width, height}, [&](const corvex::gfx::Canvas &c) {
        const corvex::gfx::Rect target = c.ToSurface({x, y, width, height});
        if (target.Empty())
            return;
        // Where the visible part starts inside the destination rectangle.
        const int ox = target.x - (x + c.origin.x), oy = target.y - (y + c.origin.y);
        corvex::gfx::Surface &out = *c.surface;
        out.Flush();
        auto *at = reinterpret_cast<std::uint8_t *>(out.Row(target.y)) + static_cast<std::ptrdiff_t>(target.x) * 4;
        if (width == sw && height == sh) {
            // One to one: the rows go straight into the surface.
            opaque(ox, oy, target.width, target.height, at, out.Stride());
        } else {
            source.resize(static_cast<std::size_t>(sw) * sh);
            opaque(0, 0, sw, sh, reinterpret_cast<std::uint8_t *>(source.data()), sw * 4);
            const auto *from = reinterpret_cast<const std::uint8_t *>(source.data());
            if (target.width == width && target.height == height) {
                drawn = corvex::gfx::ScaleBgra(from, sw * 4, sw, sh, at, out.Stride(), width, height);
            } else {
                scaled.resize(static_cast<std::size_t>(width) * height);
                auto *whole = reinterpret_cast<std::uint8_t *>(scaled.data());
                drawn = corvex::gfx::ScaleBgra(from, sw * 4, sw, sh, whole, width * 4, width, height);
                corvex::gfx::CopyRows(whole + (static_cast<std::ptrdiff_t>(oy) * width + ox) * 4, width * 4, at,
                                      out.Stride(), target.width * 4, target.height);
            }
        }
        out.MarkDirty();
    });
    return drawn ? sh : 0;
}
