// Decoding and encoding pictures: PNG, JPEG and GIF into surfaces, surfaces
// into PNG. A decoder never trusts its input: a damaged or truncated picture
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
// The first frame of a GIF, composed on a transparent canvas of the logical
// screen size; the transparent colour index stays transparent.
Surface DecodeGif(std::span<const std::uint8_t> bytes);
// Any of the three, by sniffing.
Surface DecodeImage(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodePng(const Surface &surface);
bool SavePng(const Surface &surface, const std::string &path);
Surface LoadImageFile(const std::string &path);

} // namespace corvex::gfx
