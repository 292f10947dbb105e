// Writing GIF89a animations (giflib): what the resource generators and the
// tests make spinners and crafted animations with.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/surface.h"

namespace corvex::gfx {

struct GifFrameSpec {
    const Surface *picture = nullptr;  // pixels with alpha below 128 become transparent
    Point offset;                      // the image's place on the logical screen
    int delay = 10;                    // hundredths of a second
    int disposal = 0;                  // 0..7
    bool control = true;               // write a graphic control extension
};

// One palette for all frames (at most 255 colours and a transparent index;
// more colours are reduced to a colour cube). Empty on failure.
std::vector<std::uint8_t> EncodeGif(Size screen, const std::vector<GifFrameSpec> &frames, bool loop = true);

} // namespace corvex::gfx
