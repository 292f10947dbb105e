#include "platform/gfx/image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include <cairo.h>
#include <gif_lib.h>
#include <turbojpeg.h>

namespace corvex::gfx {

namespace {

struct ReadCursor {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

cairo_status_t ReadPngChunk(void *closure, unsigned char *data, unsigned int length) {
    auto *cur = static_cast<ReadCursor *>(closure);
    if (cur->bytes.size() - cur->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, cur->bytes.data() + cur->pos, length);
    cur->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WritePngChunk(void *closure, const unsigned char *data, unsigned int length) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

int ReadGifChunk(GifFileType *gif, GifByteType *data, int length) {
    auto *cur = static_cast<ReadCursor *>(gif->UserData);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), cur->bytes.size() - cur->pos);
    std::memcpy(data, cur->bytes.data() + cur->pos, n);
    cur->pos += n;
    return static_cast<int>(n);
}

} // namespace

ImageFormat SniffImage(std::span<const std::uint8_t> b) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (b.size() >= 8 && std::equal(png, png + 8, b.begin())) return ImageFormat::Png;
    if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return ImageFormat::Jpeg;
    if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
        return ImageFormat::Gif;
    return ImageFormat::Unknown;
}

Surface DecodePng(std::span<const std::uint8_t> bytes) {
    if (SniffImage(bytes) != ImageFormat::Png) return {};
    ReadCursor cur{bytes};
    cairo_surface_t *s = cairo_image_surface_create_from_png_stream(ReadPngChunk, &cur);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) return Surface::Adopt(s);
    // RGB24 (opaque) and the grey and mask formats: paint onto ARGB32.
    Surface out(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    if (out.Valid()) {
        cairo_t *cr = cairo_create(out.Cairo());
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        out.Flush();
    }
    cairo_surface_destroy(s);
    return out;
}

Surface DecodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    tjhandle tj = tjInitDecompress();
    if (!tj) return {};
    int w = 0, h = 0, sub = 0, cs = 0;
    Surface out;
    if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub, &cs) == 0 &&
        w > 0 && h > 0 && w <= 16384 && h <= 16384) {
        out = Surface(w, h);
        if (out.Valid()) {
            unsigned char *dst = reinterpret_cast<unsigned char *>(out.Row(0));
            // BGRX in memory is 0xXXRRGGBB on little-endian machines; the X
            // byte is forced to 255 below.
            if (tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), dst, w, out.Stride(), h,
                              TJPF_BGRX, TJFLAG_NOREALLOC) != 0 &&
                tjGetErrorCode(tj) == TJERR_FATAL) {
                out = Surface();
            } else {
                for (int y = 0; y < h; ++y) {
                    std::uint32_t *row = out.Row(y);
                    for (int x = 0; x < w; ++x) row[x] |= 0xff000000u;
                }
                out.MarkDirty();
            }
        }
    }
    tjDestroy(tj);
    return out;
}

Surface DecodeGif(std::span<const std::uint8_t> bytes) {
    if (SniffImage(bytes) != ImageFormat::Gif) return {};
    ReadCursor cur{bytes};
    int err = 0;
    GifFileType *gif = DGifOpen(&cur, ReadGifChunk, &err);
    if (!gif) return {};
    Surface out;
    if (DGifSlurp(gif) == GIF_OK || gif->ImageCount > 0) {
        int sw = gif->SWidth, sh = gif->SHeight;
        if (gif->ImageCount > 0 && sw > 0 && sh > 0 && sw <= 16384 && sh <= 16384) {
            const SavedImage &img = gif->SavedImages[0];
            const ColorMapObject *map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
            GraphicsControlBlock gcb{};
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(gif, 0, &gcb);
            out = Surface(sw, sh);
            const GifImageDesc &d = img.ImageDesc;
            if (out.Valid() && map && img.RasterBits) {
                for (int y = 0; y < d.Height; ++y) {
                    int ty = d.Top + y;
                    if (ty < 0 || ty >= sh) continue;
                    std::uint32_t *row = out.Row(ty);
                    for (int x = 0; x < d.Width; ++x) {
                        int tx = d.Left + x;
                        if (tx < 0 || tx >= sw) continue;
                        int idx = img.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
                        if (idx == gcb.TransparentColor || idx >= map->ColorCount) continue;
                        const GifColorType &c = map->Colors[idx];
                        row[tx] = 0xff000000u | (c.Red << 16) | (c.Green << 8) | c.Blue;
                    }
                }
                out.MarkDirty();
            }
        }
    }
    DGifCloseFile(gif, &err);
    return out;
}

Surface DecodeImage(std::span<const std::uint8_t> bytes) {
    switch (SniffImage(bytes)) {
    case ImageFormat::Png: return DecodePng(bytes);
    case ImageFormat::Jpeg: return DecodeJpeg(bytes);
    case ImageFormat::Gif: return DecodeGif(bytes);
    case ImageFormat::Unknown: break;
    }
    return {};
}

std::vector<std::uint8_t> EncodePng(const Surface &surface) {
    std::vector<std::uint8_t> out;
    if (!surface.Valid()) return out;
    surface.Flush();
    if (cairo_surface_write_to_png_stream(surface.Cairo(), WritePngChunk, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    return out;
}

bool SavePng(const Surface &surface, const std::string &path) {
    std::vector<std::uint8_t> png = EncodePng(surface);
    if (png.empty()) return false;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

Surface LoadImageFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return DecodeImage(bytes);
}

} // namespace corvex::gfx
