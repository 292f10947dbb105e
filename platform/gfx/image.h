// Decoding and encoding pictures: PNG, JPEG, GIF and BMP into surfaces,
// surfaces into PNG, JPEG and BMP. A decoder never trusts its input: a damaged or truncated picture
// gives an invalid surface, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/surface.h"

namespace corvex::gfx {

enum class ImageFormat { Unknown, Png, Jpeg, Gif };

// The format by the first bytes.
ImageFormat SniffImage(std::span<const std::uint8_t> bytes);

Surface DecodePng(std::span<const std::uint8_t> bytes);
// JPEG through libjpeg-turbo; the result is opaque.
Surface DecodeJpeg(std::span<const std::uint8_t> bytes);
// The first frame of a GIF. Screen: composed on a transparent canvas of the
// logical screen size; Frame: at the frame's own size. The transparent colour
// index stays transparent. Pixels that a damaged or cut frame does not
// deliver are transparent; a GIF without a readable frame gives no surface.
enum class GifCanvas { Screen, Frame };
Surface DecodeGif(std::span<const std::uint8_t> bytes, GifCanvas canvas = GifCanvas::Screen);
// An uncompressed 24- or 32-bit BMP file (bottom-up or top-down); anything
// else, or a file shorter than its rows, gives no surface. The result is opaque.
Surface DecodeBmp(std::span<const std::uint8_t> bytes);
// PNG, JPEG or GIF, by sniffing (not BMP).
Surface DecodeImage(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodePng(const Surface &surface);
// A 24-bit bottom-up BMP file at 96 dpi; false when it would pass 2 GiB.
// `out` is overwritten (its capacity is kept, so a buffer can be reused).
bool EncodeBmp(const Surface &surface, std::vector<std::uint8_t> &out);
// Bytes of the 24-bit BMP file (headers and padded rows) of a picture of
// the size; 0 when a side is empty or it would pass 2 GiB.
std::size_t BmpFileBytes(int width, int height);
// The size a JPEG's header gives; false when it is no JPEG or the size is
// out of range (over 16384 a side).
bool JpegDimensions(std::span<const std::uint8_t> bytes, int &width, int &height);
// A JPEG decoded straight into the 24-bit bottom-up BMP file that EncodeBmp
// would write of it (no surface in between), at the start of `file`, which
// must hold BmpFileBytes of its size; false when it is no JPEG, the room is
// short or it does not decode.
bool DecodeJpegBmp(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> file);
// A baseline JPEG (4:2:0) of the given quality (0..100); false on failure.
bool EncodeJpeg(const Surface &surface, int quality, std::vector<std::uint8_t> &out);
bool SavePng(const Surface &surface, const std::string &path);
Surface LoadImageFile(const std::string &path);

} // namespace corvex::gfx
