// The GIF block parser over any bytes: counting, cutting and building the
// one-frame GIFs must stay inside the data.
#include <cstddef>
#include <cstdint>

#include "windows/wizard/gif_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CGifBlocks gif(data, size);
    if (!gif.ReadHeader()) return 0;
    int counted = gif.CountFrames();
    auto frames = gif.CutFrames();
    if (static_cast<int>(frames.size()) != counted) __builtin_trap();
    for (const GifFrameCut &f : frames) {
        auto bytes = gif.FrameGif(f);
        if (bytes.size() != gif.FirstBlock() + f.nLength + 1) __builtin_trap();
    }
    return 0;
}
