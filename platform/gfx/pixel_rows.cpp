// Bulk row conversions over libyuv's SIMD kernels, and one small vector loop
// of our own where libyuv has no kernel (forcing the fourth byte).
#include "platform/gfx/pixel_rows.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

#include <cstdlib>
#include <cstring>

namespace corvex::gfx {

void BgrToBgra(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int width, int height)
{
    // libyuv names formats by word order, so its RGB24 and ARGB are the blue-first byte orders
    // described for these rows; a negative height makes it read a bottom-up source.
    libyuv::RGB24ToARGB(src, srcStride, dst, dstStride, width, height);
}

void BgraToBgr(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int width, int height)
{
    libyuv::ARGBToRGB24(src, srcStride, dst, dstStride, width, height);
}

namespace {

// Four pixels at a time; the compiler maps it onto the machine's vectors.
using Quad = std::uint32_t __attribute__((vector_size(16)));

void OpaqueRow(const std::uint8_t *__restrict src, std::uint8_t *__restrict dst, int width)
{
    // Read as little-endian words, a pixel's fourth byte is the top byte, so OR-ing 0xff000000
    // sets only that byte.
    const Quad alpha = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u};
    int x = 0;
    // memcpy in and out keeps the vector loads free of alignment and aliasing demands; the loop
    // runs while four whole pixels remain.
    for (; x + 4 <= width; x += 4) {
        Quad q;
        std::memcpy(&q, src + 4 * x, sizeof q);
        q |= alpha;
        std::memcpy(dst + 4 * x, &q, sizeof q);
    }
    // The leftover pixels go one at a time: a width of 7 takes one quad for pixels 0 to 3, then
    // pixels 4, 5 and 6.
    for (; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, src + 4 * x, sizeof p);
        p |= 0xff000000u;
        std::memcpy(dst + 4 * x, &p, sizeof p);
    }
}

// Walks the rows of a source that may be read from its last row up.
template <class Fn> void ForRows(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int height, Fn fn)
{
    // Height -3 starts src at row 2 and walks upwards with a negated stride; dst is always written
    // top-down.
    if (height < 0) {
        height = -height;
        src += static_cast<std::ptrdiff_t>(srcStride) * (height - 1);
        srcStride = -srcStride;
    }
    for (int y = 0; y < height; ++y)
        fn(src + static_cast<std::ptrdiff_t>(srcStride) * y, dst + static_cast<std::ptrdiff_t>(dstStride) * y);
}

} // namespace

void BgrxToBgra(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int width, int height)
{
    ForRows(src, srcStride, dst, dstStride, height,
            [width](const std::uint8_t *s, std::uint8_t *d) { OpaqueRow(s, d, width); });
}

void FillRows(std::uint8_t *dst, int dstStride, int width, int height, std::uint32_t value)
{
    // An empty size draws nothing.
    if (width > 0 && height > 0)
        libyuv::ARGBRect(dst, dstStride, 0, 0, width, height, value);
}

void CopyRows(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int bytesPerRow, int height)
{
    ForRows(src, srcStride, dst, dstStride, height, [bytesPerRow](const std::uint8_t *s, std::uint8_t *d) {
        std::memcpy(d, s, static_cast<std::size_t>(bytesPerRow));
    });
}

bool ScaleBgra(const std::uint8_t *src, int srcStride, int srcWidth, int srcHeight, std::uint8_t *dst,
               int dstStride, int dstWidth, int dstHeight)
{
    // srcHeight may be negative for a bottom-up source, so only zero is refused there.
    if (srcWidth <= 0 || srcHeight == 0 || dstWidth <= 0 || dstHeight <= 0)
        return false;
    // ARGBScale returns 0 on success.
    return libyuv::ARGBScale(src, srcStride, srcWidth, srcHeight, dst, dstStride, dstWidth, dstHeight,
                             libyuv::kFilterBilinear) == 0;
}

} // namespace corvex::gfx
