/*
 * Decodes PNG, JPEG, GIF and BMP bytes into Surfaces and encodes Surfaces as PNG, JPEG and 24-bit
 * BMP, through cairo, libjpeg-turbo and giflib. The library readers are fed from a ReadCursor over
 * the caller's span, and SniffImage picks a decoder by the file signature. Surface pixels are
 * handled as premultiplied 32-bit 0xAARRGGBB words, row by row. A per-thread turbojpeg
 * decompressor serves JpegDimensions and DecodeJpegBmp, which fill a caller's buffer with a
 * complete BMP file.
 */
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

// Position of the next unread byte of a span, shared by the PNG and GIF read callbacks.
struct ReadCursor {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

cairo_status_t ReadPngChunk(void *closure, unsigned char *data, unsigned int length) {
    auto *cur = static_cast<ReadCursor *>(closure);
    // A request past the end fails outright instead of reading short, and cairo then reports an
    // error status for the stream.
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
    // A negative length counts as 0; near the end only the remaining bytes are copied and their
    // count returned, so giflib sees a short read.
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
    // ARGB32 surfaces are taken over as they are; every other format is converted below.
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
            // Decompresses straight into the surface memory from row 0, with the surface stride as
            // the pitch, so rows are expected to follow each other at Stride() bytes.
            unsigned char *dst = reinterpret_cast<unsigned char *>(out.Row(0));
            // BGRX in memory is 0xXXRRGGBB on little-endian machines; the X
            // byte is forced to 255 below.
            if (tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), dst, w, out.Stride(), h,
                              TJPF_BGRX, TJFLAG_NOREALLOC) != 0 &&
                tjGetErrorCode(tj) == TJERR_FATAL) {
                // Only a fatal error drops the picture; after a warning the decoded pixels are
                // kept and made opaque.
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

namespace {

// The first frame's colour indexes in row order (interlaced frames are put
// back in order); -1 where the data ran out or broke off.
struct GifFrame {
    // The image descriptor as giflib read it: position, size, interlace flag and local colour map.
    GifImageDesc desc{};
    // The frame's local colour map where it has one, else the global one; may be null.
    const ColorMapObject *map = nullptr;
    int transparent = NO_TRANSPARENT_COLOR;
    // 16-bit so that -1 for a missing pixel fits beside the indexes 0 to 255.
    std::vector<std::int16_t> index;
};

// Reads records up to the first image and decodes its pixels one at a time,
// so that exactly the pixels the data holds are known. False when there is
// no frame to show.
bool ReadFirstGifFrame(GifFileType *gif, GifFrame &frame) {
    // Only the first graphic control extension before the image is read; later ones are skipped
    // like any other extension.
    bool haveGcb = false;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
            // The first graphic control block before the frame rules it.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && !haveGcb) {
                haveGcb = true;
                GraphicsControlBlock gcb{};
                gcb.TransparentColor = NO_TRANSPARENT_COLOR;
                // ext[0] is the block's length byte and its data follows.
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) frame.transparent = gcb.TransparentColor;
            }
            // Every remaining sub-block is consumed so that the next record type is read at the
            // right place.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
            }
            continue;
        }
        // Any record other than an extension or an image descriptor ends the read with no frame.
        if (type != IMAGE_DESC_RECORD_TYPE) return false;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
        frame.desc = gif->Image;
        frame.map = frame.desc.ColorMap ? frame.desc.ColorMap : gif->SColorMap;
        const int w = frame.desc.Width, h = frame.desc.Height;
        // An empty or oversized frame counts as found but keeps an empty index, so no pixels of it
        // are drawn.
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return true;
        frame.index.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), -1);
        // Interlaced rows arrive in four passes: every 8th from row 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1; for h = 5 the order is 0, 4, 2, 1, 3.
        static const int offsets[] = {0, 4, 2, 1}, jumps[] = {8, 8, 4, 2};
        const int passes = frame.desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            int first = frame.desc.Interlace ? offsets[pass] : 0, step = frame.desc.Interlace ? jumps[pass] : 1;
            for (int y = first; y < h; y += step) {
                std::int16_t *row = frame.index.data() + static_cast<std::size_t>(y) * w;
                for (int x = 0; x < w; ++x) {
                    GifPixelType px = 0;
                    // The order here is pass order, so after a break in an interlaced frame the
                    // rows of later passes stay -1 even where they lie above rows already read.
                    if (DGifGetLine(gif, &px, 1) == GIF_ERROR) return true;  // the rest stays missing
                    row[x] = px;
                }
            }
        }
        return true;
    }
}

} // namespace

Surface DecodeGif(std::span<const std::uint8_t> bytes, GifCanvas canvas) {
    if (SniffImage(bytes) != ImageFormat::Gif) return {};
    ReadCursor cur{bytes};
    int err = 0;
    GifFileType *gif = DGifOpen(&cur, ReadGifChunk, &err);
    if (!gif) return {};
    Surface out;
    GifFrame frame;
    if (ReadFirstGifFrame(gif, frame)) {
        const GifImageDesc &d = frame.desc;
        const ColorMapObject *map = frame.map;
        // The frame's pixels land at (left, top) of the screen, or at (0, 0)
        // of a surface of their own.
        int sw = gif->SWidth, sh = gif->SHeight, left = d.Left, top = d.Top;
        if (canvas == GifCanvas::Frame) {
            sw = d.Width, sh = d.Height, left = 0, top = 0;
            // On its own canvas a frame with no colours or pixels gives the invalid surface; on
            // the screen canvas a screen-sized surface is still made.
            if (!map || frame.index.empty()) sw = 0;
        }
        if (sw > 0 && sh > 0 && sw <= 16384 && sh <= 16384) {
            out = Surface(sw, sh);
            if (out.Valid() && map && !frame.index.empty()) {
                for (int y = 0; y < d.Height; ++y) {
                    int ty = top + y;
                    if (ty < 0 || ty >= sh) continue;
                    std::uint32_t *row = out.Row(ty);
                    for (int x = 0; x < d.Width; ++x) {
                        int tx = left + x;
                        if (tx < 0 || tx >= sw) continue;
                        int idx = frame.index[static_cast<std::size_t>(y) * d.Width + x];
                        // Missing pixels, the transparent index and indexes past the palette's end
                        // are skipped, leaving the surface pixel as it was made.
                        if (idx < 0 || idx == frame.transparent || idx >= map->ColorCount) continue;
                        const GifColorType &c = map->Colors[idx];
                        // With alpha 255 premultiplying leaves the channels unchanged.
                        row[tx] = Color{c.Red, c.Green, c.Blue, 255}.Premultiplied();
                    }
                }
                out.MarkDirty();
            }
        }
    }
    DGifCloseFile(gif, &err);
    return out;
}

Surface DecodeBmp(std::span<const std::uint8_t> b) {
    // 54 bytes are the 14-byte file header and the 40-byte info header that follows it.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return {};
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const std::uint32_t offBits = u32(10), headerSize = u32(14), bitCount = u16(28), compression = u32(30);
    const auto width = static_cast<std::int32_t>(u32(18)), height = static_cast<std::int32_t>(u32(22));
    // Only uncompressed 24- and 32-bit pictures with at least a 40-byte info header are read; a
    // negative height marks rows stored top-down.
    if (headerSize < 40 || (bitCount != 24 && bitCount != 32) || compression != 0 || width <= 0 || width > 16384 ||
        height == 0 || height < -16384 || height > 16384)
        return {};
    const int w = width, h = height < 0 ? -height : height;
    // Rows are padded to 4 bytes, e.g. a 3-pixel 24-bit row takes (72 + 31) / 32 * 4 = 12 bytes.
    const std::size_t stride = (static_cast<std::size_t>(w) * bitCount + 31) / 32 * 4;
    // The pixel data's size is checked against what is left after offBits, so the test adds
    // nothing to offBits that could wrap.
    if (offBits > b.size() || stride * static_cast<std::size_t>(h) > b.size() - offBits) return {};
    Surface out(w, h);
    if (!out.Valid()) return {};
    const std::size_t bytesPerPixel = bitCount / 8;
    for (int y = 0; y < h; ++y) {
        // Bottom-up files (positive height) store the picture's last row first.
        const std::uint8_t *src = b.data() + offBits + stride * static_cast<std::size_t>(height > 0 ? h - 1 - y : y);
        std::uint32_t *row = out.Row(y);
        for (int x = 0; x < w; ++x, src += bytesPerPixel)
            row[x] = 0xff000000u | (static_cast<std::uint32_t>(src[2]) << 16) | (src[1] << 8) | src[0];
    }
    out.MarkDirty();
    return out;
}

Surface DecodeImage(std::span<const std::uint8_t> bytes) {
    // SniffImage has no BMP case, so BMP bytes give the invalid surface here; GIF is decoded with
    // its default canvas.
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
    // A failed write empties the output, so callers need only test for an empty vector.
    if (cairo_surface_write_to_png_stream(surface.Cairo(), WritePngChunk, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    return out;
}

namespace {

// Least significant byte first, the order of every number in a BMP header.
void Put16(std::uint8_t *d, std::uint32_t v) {
    d[0] = static_cast<std::uint8_t>(v);
    d[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t *d, std::uint32_t v) {
    Put16(d, v & 0xffff);
    Put16(d + 2, v >> 16);
}

// The headers of the 24-bit bottom-up BMP file of a w x h picture, whose
// size is BmpFileBytes(w, h), at d.
void PutBmpHeaders(std::uint8_t *d, int w, int h, std::size_t total) {
    // File header, then the 40-byte info header.
    d[0] = 'B';
    d[1] = 'M';
    // Whole file size, then reserved 0, pixel data at offset 54, info header size 40.
    Put32(d + 2, static_cast<std::uint32_t>(total));
    Put32(d + 6, 0);
    Put32(d + 10, 54);
    Put32(d + 14, 40);
    Put32(d + 18, static_cast<std::uint32_t>(w));
    // A positive height, so rows are bottom-up, the order the writers below use.
    Put32(d + 22, static_cast<std::uint32_t>(h));
    Put16(d + 26, 1);
    Put16(d + 28, 24);
    Put32(d + 30, 0);
    // The size of the pixel data: everything after the 54 header bytes.
    Put32(d + 34, static_cast<std::uint32_t>(total - 54));
    Put32(d + 38, 3780);  // 96 dpi
    Put32(d + 42, 3780);
    Put32(d + 46, 0);
    Put32(d + 50, 0);
}

// Same 4-byte padding for 24 bits, e.g. w = 3 gives 12 bytes: 9 of pixels and 3 of padding.
std::size_t BmpStride(int w) { return (static_cast<std::size_t>(w) * 24 + 31) / 32 * 4; }

} // namespace

std::size_t BmpFileBytes(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const std::size_t total = 54 + BmpStride(width) * static_cast<std::size_t>(height);
    // A total above 2^31 - 1 gives 0, keeping the size in the header's 32-bit field and in a
    // signed int.
    return total > 0x7fffffffu ? 0 : total;
}

namespace {

// One decompressor per thread: a video decoder comes back every frame.
struct ThreadDecompressor {
    // Made by the thread's first Get and destroyed when the thread ends; null if turbojpeg fails,
    // which JpegDimensions checks.
    tjhandle tj = tjInitDecompress();
    ~ThreadDecompressor() {
        if (tj) tjDestroy(tj);
    }
    // A header that fails to read leaves the decompressor inside it, where it
    // would take the next picture's start for a second one and refuse every
    // later header: a fresh one takes its place.
    void Renew() {
        if (tj) tjDestroy(tj);
        tj = tjInitDecompress();
    }
    static ThreadDecompressor &Get() {
        thread_local ThreadDecompressor handle;
        return handle;
    }
};

} // namespace

bool JpegDimensions(std::span<const std::uint8_t> bytes, int &width, int &height) {
    ThreadDecompressor &d = ThreadDecompressor::Get();
    int w = 0, h = 0, sub = 0, cs = 0;
    // On any failure width and height are left untouched.
    if (SniffImage(bytes) != ImageFormat::Jpeg || !d.tj) return false;
    if (tjDecompressHeader3(d.tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub, &cs) != 0) {
        d.Renew();
        return false;
    }
    // A size out of range fails without renewing, since the header itself was read.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

bool DecodeJpegBmp(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> file) {
    int w = 0, h = 0;
    if (!JpegDimensions(bytes, w, h)) return false;
    const std::size_t total = BmpFileBytes(w, h);
    // The buffer must hold at least the whole file; any bytes past it are left untouched.
    if (total == 0 || file.size() < total) return false;
    PutBmpHeaders(file.data(), w, h, total);
    std::uint8_t *rows = file.data() + 54;
    const std::size_t stride = BmpStride(w), pad = stride - static_cast<std::size_t>(w) * 3;
    // turbojpeg writes only w * 3 bytes of each row at the stride pitch, so the padding bytes are
    // cleared here.
    if (pad)
        for (int y = 0; y < h; ++y) std::memset(rows + stride * static_cast<std::size_t>(y) + stride - pad, 0, pad);
    // The handle that just read the header; JpegDimensions has already failed if it was null.
    tjhandle tj = ThreadDecompressor::Get().tj;
    // Damage that libjpeg-turbo only warns about still gives a picture.
    return tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), rows, w,
                         static_cast<int>(stride), h, TJPF_BGR, TJFLAG_BOTTOMUP) == 0 ||
           tjGetErrorCode(tj) != TJERR_FATAL;
}

bool EncodeBmp(const Surface &s, std::vector<std::uint8_t> &out) {
    if (!s.Valid()) return false;
    const int w = s.Width(), h = s.Height();
    const std::size_t total = BmpFileBytes(w, h), stride = BmpStride(w);
    if (total == 0) return false;
    // Every byte is written below (row padding included), so a buffer kept
    // from the last frame of the same size is not cleared first.
    out.resize(total);
    std::uint8_t *d = out.data();
    PutBmpHeaders(d, w, h, total);
    s.Flush();
    for (int y = 0; y < h; ++y) {
        // Surface rows go out last first, for the bottom-up file.
        const std::uint32_t *row = s.Row(h - 1 - y);
        std::uint8_t *p = d + 54 + stride * static_cast<std::size_t>(y);
        std::memset(p + static_cast<std::size_t>(w) * 3, 0, stride - static_cast<std::size_t>(w) * 3);
        for (int x = 0; x < w; ++x, p += 3) {
            // Opaque pixels are taken as they are; others are un-premultiplied so their colour is
            // not scaled down by alpha, and alpha itself is then dropped.
            Color c = (row[x] >> 24) == 0xff ? Color{static_cast<std::uint8_t>(row[x] >> 16),
                                                     static_cast<std::uint8_t>(row[x] >> 8),
                                                     static_cast<std::uint8_t>(row[x]), 255}
                                             : Color::FromPremultiplied(row[x]);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
    return true;
}

bool EncodeJpeg(const Surface &s, int quality, std::vector<std::uint8_t> &out) {
    if (!s.Valid()) return false;
    tjhandle tj = tjInitCompress();
    if (!tj) return false;
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    s.Flush();
    // The surface's BGRX bytes go straight in with the top byte ignored, so translucent pixels are
    // encoded as their premultiplied colour; chroma uses 4:2:0 subsampling.
    int rc = tjCompress2(tj, reinterpret_cast<const unsigned char *>(s.Row(0)), s.Width(), s.Stride(), s.Height(),
                         TJPF_BGRX, &jpeg, &size, TJSAMP_420, std::clamp(quality, 0, 100), 0);
    tjDestroy(tj);
    // out is replaced only on success.
    if (rc == 0) out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    return rc == 0;
}

bool SavePng(const Surface &surface, const std::string &path) {
    std::vector<std::uint8_t> png = EncodePng(surface);
    if (png.empty()) return false;
    // An existing file is truncated; a failed open or write shows up in the stream state that is
    // returned.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

Surface LoadImageFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    // The whole file is read into memory before its signature is looked at.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return DecodeImage(bytes);
}

} // namespace corvex::gfx
