// Whole pictures of rows converted, copied and scaled in bulk: what video
// frames go through between a decoder and a window. The byte order is the
// little-endian one of device-independent bitmaps and of our surfaces:
// 24-bit pixels are blue, green, red; 32-bit ones blue, green, red, X.
// Strides are in bytes; a negative height reads the source from its last
// row upwards (a bottom-up picture turned the other way).
#pragma once

#include <cstdint>

namespace corvex::gfx {

// 24-bit rows to 32-bit ones whose fourth byte is 255.
void BgrToBgra(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int width, int height);
// 32-bit rows to 24-bit ones (the fourth byte dropped).
void BgraToBgr(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int width, int height);
// 32-bit rows copied with the fourth byte set to 255.
void BgrxToBgra(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int width, int height);
// 32-bit rows set to one value.
void FillRows(std::uint8_t *dst, int dstStride, int width, int height, std::uint32_t value);
// Rows of the same width in bytes copied as they are.
void CopyRows(const std::uint8_t *src, int srcStride, std::uint8_t *dst, int dstStride, int bytesPerRow, int height);
// A 32-bit picture scaled bilinearly into another of the given size; false
// when a size is empty.
bool ScaleBgra(const std::uint8_t *src, int srcStride, int srcWidth, int srcHeight, std::uint8_t *dst,
               int dstStride, int dstWidth, int dstHeight);

} // namespace corvex::gfx
