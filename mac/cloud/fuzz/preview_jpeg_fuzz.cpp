// Camera frames as the final page's preview decodes them, unfitted and for
// boxes of several shapes: whatever the bytes, the decode gives nil or a whole
// opaque picture, at most kQVPreviewMaxSide pixels a side unfitted, and within
// a box to fit touching it on one side (the view draws it proportionally);
// whether a picture comes does not depend on the box; and nothing is read or
// written outside a buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mac/cloud/QVIpcFinalViewController.h"

namespace {

struct Box {
    int width, height;
};
// No box, the final page's picture view, the same turned, and boxes below
// the decoder's smallest scale of most pictures.
constexpr Box kBoxes[] = {{0, 0}, {320, 240}, {240, 320}, {1, 1}, {7, 3}};

bool Keeps(const NSImageRef &image, const Box &box)
{
    const corvex::gfx::Surface &p = image->pixels();
    if (!p.Valid() || p.Width() < 1 || p.Height() < 1) return false;
    if (box.width == 0) {
        if (p.Width() > kQVPreviewMaxSide || p.Height() > kQVPreviewMaxSide) return false;
    } else if (p.Width() > box.width || p.Height() > box.height ||
               (p.Width() != box.width && p.Height() != box.height)) {
        return false;
    }
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (p.Pixel(x, y) >> 24 != 0xff) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of exactly the input's size, so that a read past it is caught.
    const NSData jpeg(std::vector<std::uint8_t>(data, data + size));
    const bool shown = QVIpcPreviewImageFromJpeg(jpeg) != nullptr;
    for (const Box &box : kBoxes) {
        const NSImageRef image = QVIpcPreviewImageFromJpeg(jpeg, box.width, box.height);
        if ((image != nullptr) != shown || (image && !Keeps(image, box))) __builtin_trap();
    }
    return 0;
}
