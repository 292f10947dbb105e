/*
 * Writes a GIF89a file into memory with giflib, using one 256-entry global palette for every
 * frame. A first pass collects the distinct opaque colours of all frames: up to 255 of them get
 * indexes 1 to 255, more switch to a fixed 6 x 7 x 6 colour cube, and index 0 stands for pixels
 * with alpha below 128. Then the screen descriptor, an optional looping extension and, per frame,
 * an optional control block, the image descriptor and rows of indexes are written through a
 * callback that appends to a byte vector.
 */
#include "platform/gfx/gif_encode.h"

#include <gif_lib.h>

#include <map>

namespace corvex::gfx {

namespace {

// Output callback for EGifOpen: appends to the vector given as user data and reports every byte as
// written.
int Write(GifFileType *gif, const GifByteType *data, int length) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// Map key 0xRRGGBB, with alpha left out.
std::uint32_t Key(Color c) { return (static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b; }

} // namespace

std::vector<std::uint8_t> EncodeGif(Size screen, const std::vector<GifFrameSpec> &frames, bool loop) {
    if (screen.width <= 0 || screen.height <= 0 || frames.empty()) return {};
    // The palette: index 0 is transparent.
    std::map<std::uint32_t, int> index;
    bool cube = false;
    for (const GifFrameSpec &f : frames) {
        if (!f.picture || !f.picture->Valid()) return {};
        for (int y = 0; y < f.picture->Height() && !cube; ++y)
            for (int x = 0; x < f.picture->Width(); ++x) {
                Color c = f.picture->ColorAt(x, y);
                if (c.a < 128) continue;
                if (!index.count(Key(c))) {
                    // A 256th distinct colour would not fit beside transparent index 0, so the
                    // cube takes over and scanning stops; later frames are still checked for a
                    // valid picture but not scanned.
                    if (index.size() == 255) {
                        cube = true;
                        break;
                    }
                    index.emplace(Key(c), static_cast<int>(index.size()) + 1);
                }
            }
    }
    GifColorType colors[256] = {};
    if (cube) {
        for (int i = 0; i < 252; ++i)
            colors[i + 1] = {static_cast<GifByteType>(i / 42 * 51), static_cast<GifByteType>(i / 6 % 7 * 42),
                             static_cast<GifByteType>(i % 6 * 51)};
    } else {
        for (const auto &[k, i] : index)
            colors[i] = {static_cast<GifByteType>(k >> 16), static_cast<GifByteType>(k >> 8), static_cast<GifByteType>(k)};
    }
    auto indexOf = [&](Color c) -> GifPixelType {
        if (c.a < 128) return 0;
        if (!cube) return static_cast<GifPixelType>(index.at(Key(c)));
        // Rounds each channel to its nearest cube level, e.g. (255, 128, 0) gives r 5, g 3, b 0
        // and index 1 + 210 + 18 = 229, whose palette entry built above is (255, 126, 0).
        int r = (c.r + 25) / 51, g = (c.g + 21) / 42, b = (c.b + 25) / 51;
        return static_cast<GifPixelType>(1 + r * 42 + g * 6 + b);
    };

    std::vector<std::uint8_t> out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, Write, &err);
    if (!gif) return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject *map = GifMakeMapObject(256, colors);
    bool ok = map && EGifPutScreenDesc(gif, screen.width, screen.height, 8, 0, map) == GIF_OK;
    if (ok && loop) {
        static const GifByteType netscape[] = "NETSCAPE2.0";
        // Sub-block 1 with a loop count of 0, which the NETSCAPE2.0 extension takes as repeat
        // forever; only the 11 name bytes of the literal are written, not its terminating NUL.
        static const GifByteType forever[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, netscape) == GIF_OK && EGifPutExtensionBlock(gif, 3, forever) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const GifFrameSpec &f : frames) {
        if (!ok) break;
        if (f.control) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = f.disposal;
            gcb.DelayTime = f.delay;
            // Index 0 is named transparent only here, in the control block.
            gcb.TransparentColor = 0;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
        }
        const Surface &p = *f.picture;
        ok = ok && EGifPutImageDesc(gif, f.offset.x, f.offset.y, p.Width(), p.Height(), false, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(static_cast<std::size_t>(p.Width()));
        for (int y = 0; ok && y < p.Height(); ++y) {
            for (int x = 0; x < p.Width(); ++x) line[static_cast<std::size_t>(x)] = indexOf(p.ColorAt(x, y));
            ok = EGifPutLine(gif, line.data(), p.Width()) == GIF_OK;
        }
    }
    // Closing runs even after a failure, as it is what frees the giflib handle; any failure along
    // the way yields an empty vector.
    if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    return ok ? out : std::vector<std::uint8_t>{};
}

} // namespace corvex::gfx
