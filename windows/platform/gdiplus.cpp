/*
 * Provides a GDI+-shaped image API on top of the program's surface type. Images are decoded from
 * streams or files, drawn through Graphics and encoded back as BMP or JPEG. A JPEG read from a
 * stream keeps only its header size and its bytes, and its pixels are decoded on the first
 * Pixels() call. The writable Pixels() then drops those bytes, so the surface becomes the picture.
 * Save to a stream can turn a still-undecoded JPEG into a BMP without building a surface. Bitmap
 * adds pixel access and a LockBits/UnlockBits pair that copies a rectangle out as straight ARGB
 * and writes it back only for a write lock.
 */
#include "windows/platform/gdiplus.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "windows/platform/ui_internal.h"

namespace Gdiplus {

namespace {

// Nearest neighbour stays nearest. The high-quality and bicubic modes become Best. Every other
// mode, including the default, falls back to bilinear.
corvex::gfx::Interpolation Filter(InterpolationMode mode) {
    switch (mode) {
    case InterpolationModeNearestNeighbor: return corvex::gfx::Interpolation::Nearest;
    case InterpolationModeHighQuality:
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBicubic: return corvex::gfx::Interpolation::Best;
    default: return corvex::gfx::Interpolation::Bilinear;
    }
}

// Reads the stream in 16 KiB chunks, and a null stream gives an empty vector. The reported Size
// only sets the first reservation, capped at 16 MiB (1 << 24). The loop ends on the first Read
// that delivers zero bytes, whatever it returns, or once more than 256 MiB is gathered. The result
// can therefore exceed that limit by at most one chunk.
std::vector<std::uint8_t> ReadAll(IStream *stream) {
    std::vector<std::uint8_t> bytes;
    if (!stream) return bytes;
    std::uint64_t size = 0;
    if (SUCCEEDED(stream->Size(&size))) bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 24)));
    std::uint8_t chunk[16384];
    for (;;) {
        ULONG got = 0;
        stream->Read(chunk, sizeof chunk, &got);
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > (256u << 20)) break;  // no picture of the wizard comes near this
    }
    return bytes;
}

// The BMP decoder is tried only when the general decoder gives no valid surface. An invalid
// surface from both means the bytes are undecodable.
corvex::gfx::Surface DecodeAny(const std::vector<std::uint8_t> &bytes) {
    corvex::gfx::Surface s = corvex::gfx::DecodeImage(bytes);
    return s.Valid() ? std::move(s) : corvex::gfx::DecodeBmp(bytes);
}

template <typename T> T *Decoded(std::vector<std::uint8_t> bytes, T *out) {
    out->Pixels() = DecodeAny(bytes);
    return out;
}

// These identifiers name the only two formats that kEncoders advertises and that Encode accepts.
DEFINE_GUID(ImageFormatBMP, 0xb96b3cab, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
DEFINE_GUID(ImageFormatJPEG, 0xb96b3cae, 0x0728, 0x11d3, 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
DEFINE_GUID(CLSID_BmpEncoder, 0x557cf400, 0x1a04, 0x11d3, 0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);
DEFINE_GUID(CLSID_JpegEncoder, 0x557cf401, 0x1a04, 0x11d3, 0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e);

// GetImageEncodersSize reports this table's element count and byte size, and GetImageEncoders
// demands exactly that count.
const ImageCodecInfo kEncoders[] = {
    {CLSID_BmpEncoder, ImageFormatBMP, L"Built-in BMP Codec", nullptr, L"BMP", L"*.BMP;*.DIB;*.RLE", L"image/bmp",
     0x10007, 1, 0, 0, nullptr, nullptr},
    {CLSID_JpegEncoder, ImageFormatJPEG, L"Built-in JPEG Codec", nullptr, L"JPEG", L"*.JPG;*.JPEG;*.JPE;*.JFIF",
     L"image/jpeg", 0x10007, 1, 0, 0, nullptr, nullptr},
};

// Each LONG EncoderQuality parameter with at least one value overrides the default of 75, and the
// last one wins. Values are clamped to 100, so 150 becomes 100. All other parameters are ignored.
int JpegQuality(const EncoderParameters *params) {
    int quality = 75;
    for (UINT i = 0; params && i < params->Count; ++i) {
        const EncoderParameter &p = params->Parameter[i];
        if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong && p.NumberOfValues >= 1 && p.Value)
            quality = static_cast<int>(std::min<ULONG>(100, *static_cast<const ULONG *>(p.Value)));
    }
    return quality;
}

// Failures are reported by status. A null CLSID gives InvalidParameter and an invalid surface
// gives WrongState. A failed BMP encode gives ValueOverflow, a failed JPEG encode gives
// GenericError, and any other CLSID gives FileNotFound.
Status Encode(const corvex::gfx::Surface &s, const CLSID *clsid, const EncoderParameters *params,
              std::vector<std::uint8_t> &out) {
    if (!clsid) return InvalidParameter;
    if (!s.Valid()) return WrongState;
    if (*clsid == CLSID_BmpEncoder) return corvex::gfx::EncodeBmp(s, out) ? Ok : ValueOverflow;
    if (*clsid == CLSID_JpegEncoder) return corvex::gfx::EncodeJpeg(s, JpegQuality(params), out) ? Ok : GenericError;
    return FileNotFound; // no such encoder
}

} // namespace

// Holds no state: every non-null token receives 1 and shutdown does nothing, so both can be called
// repeatedly.
Status GdiplusStartup(ULONG_PTR *token, const GdiplusStartupInput *, GdiplusStartupOutput *) {
    if (!token) return InvalidParameter;
    *token = 1;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

// The status is Ok exactly when the given surface is valid, and UnknownImageFormat otherwise.
class DecodedImage : public Image {
public:
    DecodedImage(corvex::gfx::Surface s) {
        status_ = s.Valid() ? Ok : UnknownImageFormat;
        surface_ = std::move(s);
    }
};

// A JPEG whose header reads, with its decoding left for its first use; null
// for anything else.
Image *LoadJpegImage(std::vector<std::uint8_t> &bytes) {
    int width = 0, height = 0;
    if (!corvex::gfx::JpegDimensions(bytes, width, height)) return nullptr;
    // The surface starts empty yet the status is forced to Ok, because the picture lives in the
    // kept bytes. Bytes are moved only on success, so FromStream can still pass them to DecodeAny.
    auto *image = new DecodedImage(corvex::gfx::Surface());
    image->status_ = Ok;
    image->jpegWidth_ = width;
    image->jpegHeight_ = height;
    image->jpeg_ = std::move(bytes);
    return image;
}

Image::~Image() = default;

const corvex::gfx::Surface &Image::Pixels() const {
    // The decoded JPEG is cached in surface_ even through a const call. If decoding fails the
    // surface stays invalid, and the next call tries again.
    if (!surface_.Valid() && !jpeg_.empty()) surface_ = corvex::gfx::DecodeJpeg(jpeg_);
    return surface_;
}

corvex::gfx::Surface &Image::Pixels() {
    // Calling the const overload first performs any pending JPEG decode.
    static_cast<const Image *>(this)->Pixels();
    // Written to from now on: the surface is the picture.
    if (surface_.Valid()) std::vector<std::uint8_t>().swap(jpeg_);
    return surface_;
}

// A readable JPEG header takes the lazy path, and everything else is decoded now. An undecodable
// stream still returns an object, with status UnknownImageFormat.
Image *Image::FromStream(IStream *stream, BOOL) {
    std::vector<std::uint8_t> bytes = ReadAll(stream);
    if (Image *jpeg = LoadJpegImage(bytes)) return jpeg;
    return new DecodedImage(DecodeAny(bytes));
}

Status GetImageEncodersSize(UINT *numEncoders, UINT *size) {
    if (!numEncoders || !size) return InvalidParameter;
    *numEncoders = static_cast<UINT>(std::size(kEncoders));
    *size = static_cast<UINT>(sizeof kEncoders);
    return Ok;
}

Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo *encoders) {
    // The table is copied byte for byte, so the copied codec strings point at the same static
    // literals.
    if (!encoders || numEncoders != std::size(kEncoders) || size < sizeof kEncoders) return InvalidParameter;
    std::memcpy(static_cast<void *>(encoders), kEncoders, sizeof kEncoders);
    return Ok;
}

Status Image::Save(IStream *stream, const CLSID *clsidEncoder, const EncoderParameters *params) {
    if (!stream) return InvalidParameter;
    // Kept per thread: a video decoder saves a frame of the same size each time.
    thread_local std::vector<std::uint8_t> file;
    // This shortcut needs the JPEG to be still undecoded and BMP to be requested. The dimensions
    // read at load time size the BMP file up front.
    if (!jpeg_.empty() && !surface_.Valid() && clsidEncoder && *clsidEncoder == CLSID_BmpEncoder) {
        // Decoded straight into the stream's memory when it has room, else
        // into the file buffer that is then written.
        const std::size_t bytes = corvex::gfx::BmpFileBytes(jpegWidth_, jpegHeight_);
        if (std::uint8_t *room = corvex::win::ui::StreamRoom(stream, bytes))
            return corvex::gfx::DecodeJpegBmp(jpeg_, {room, bytes}) ? Ok : GenericError;
        file.resize(bytes);
        if (!corvex::gfx::DecodeJpegBmp(jpeg_, file)) return GenericError;
        ULONG written = 0;
        HRESULT hr = stream->Write(file.data(), static_cast<ULONG>(file.size()), &written);
        return SUCCEEDED(hr) && written == file.size() ? Ok : Win32Error;
    }
    // Any other case goes through the writable Pixels(), which decodes a kept JPEG and then
    // discards its bytes.
    Status s = Encode(Pixels(), clsidEncoder, params, file);
    if (s != Ok) return s;
    ULONG written = 0;
    HRESULT hr = stream->Write(file.data(), static_cast<ULONG>(file.size()), &written);
    // Success needs every byte written, and a failed HRESULT or short write gives Win32Error. The
    // per-thread buffer survives between calls unless it has grown past 64 MiB.
    const bool whole = SUCCEEDED(hr) && written == file.size();
    if (file.capacity() > (64u << 20)) std::vector<std::uint8_t>().swap(file);  // a one-off huge picture
    return whole ? Ok : Win32Error;
}

Status Image::Save(const WCHAR *filename, const CLSID *clsidEncoder, const EncoderParameters *params) {
    if (!filename) return InvalidParameter;
    std::vector<std::uint8_t> file;
    // Uses the const Pixels(), so saving to a file decodes a kept JPEG without discarding its
    // bytes.
    Status s = Encode(static_cast<const Image *>(this)->Pixels(), clsidEncoder, params, file);
    if (s != Ok) return s;
    std::ofstream f(corvex::win::ui::Utf8(filename), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    f.close();
    // The stream is checked after close, so a failed open, write or close all end as Win32Error.
    return f ? Ok : Win32Error;
}

Image *Image::FromFile(const WCHAR *path, BOOL) {
    std::string p = corvex::win::ui::Utf8(path);
    auto *img = new DecodedImage(corvex::gfx::LoadImageFile(p));
    // FileNotFound covers both a missing file and one whose contents did not decode.
    if (!img->Pixels().Valid()) img->status_ = FileNotFound;
    return img;
}

Image *Image::Clone() const {
    // Only decoded pixels are copied, never the JPEG bytes. The source status then overrides the
    // one DecodedImage derived, so a clone of a failed image stays failed.
    auto *copy = new DecodedImage(Pixels().Clone());
    copy->status_ = status_;
    return copy;
}

// The pixel format argument is ignored. A size the surface type rejects gives InvalidParameter.
Bitmap::Bitmap(INT width, INT height, PixelFormat) {
    surface_ = corvex::gfx::Surface(width, height);
    status_ = surface_.Valid() ? Ok : InvalidParameter;
}

Bitmap::Bitmap(HBITMAP bitmap, void *) {
    // WithBitmap passes null for a handle it does not know. The pixels are cloned, so later
    // changes on either side stay separate.
    corvex::win::ui::WithBitmap(bitmap, [&](corvex::gfx::Surface *s) {
        if (s) surface_ = s->Clone();
    });
    status_ = surface_.Valid() ? Ok : InvalidParameter;
}

Bitmap *Bitmap::FromStream(IStream *stream, BOOL) {
    auto *b = new Bitmap();
    b->surface_ = DecodeAny(ReadAll(stream));
    b->status_ = b->surface_.Valid() ? Ok : UnknownImageFormat;
    return b;
}

Bitmap *Bitmap::FromHBITMAP(HBITMAP bitmap, void *palette) { return new Bitmap(bitmap, palette); }

Status Bitmap::GetHBITMAP(const Color &background, HBITMAP *out) {
    if (!out) return InvalidParameter;
    // The bitmap is composited over a solid background on a fresh surface, which is handed to a
    // new HBITMAP. An empty bitmap fails because that fresh surface is invalid.
    corvex::gfx::Surface s(surface_.Width(), surface_.Height());
    if (!s.Valid()) return InvalidParameter;
    corvex::gfx::Fill(corvex::gfx::Canvas::Of(s), s.Bounds(),
                      {background.GetR(), background.GetG(), background.GetB(), background.GetA()});
    corvex::gfx::DrawImage(corvex::gfx::Canvas::Of(s), 0, 0, surface_);
    *out = corvex::win::ui::BitmapFromSurface(std::move(s));
    return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color *color) const {
    if (!color || x < 0 || y < 0 || x >= surface_.Width() || y >= surface_.Height()) return InvalidParameter;
    // Flushing first makes pending drawing visible to the read. Color takes alpha first.
    surface_.Flush();
    corvex::gfx::Color c = surface_.ColorAt(x, y);
    *color = Color(c.a, c.r, c.g, c.b);
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color &color) {
    if (x < 0 || y < 0 || x >= surface_.Width() || y >= surface_.Height()) return InvalidParameter;
    surface_.Flush();
    // The straight colour is stored premultiplied, and the surface is marked dirty so the change
    // is picked up.
    surface_.SetPixel(x, y, corvex::gfx::Color{color.GetR(), color.GetG(), color.GetB(), color.GetA()}.Premultiplied());
    surface_.MarkDirty();
    return Ok;
}

Status Bitmap::LockBits(const Rect *rect, UINT flags, PixelFormat, BitmapData *data) {
    // A new lock is refused while an earlier one is still open. The rectangle must lie wholly
    // inside the bitmap.
    if (!data || (!locked_.empty() && lockedFlags_)) return WrongState;
    Rect r = rect ? *rect : Rect(0, 0, surface_.Width(), surface_.Height());
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X + r.Width > surface_.Width() ||
        r.Y + r.Height > surface_.Height())
        return InvalidParameter;
    locked_.assign(static_cast<std::size_t>(r.Width) * r.Height, 0);
    surface_.Flush();
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) {
            corvex::gfx::Color c = surface_.ColorAt(r.X + x, r.Y + y);
            locked_[static_cast<std::size_t>(y) * r.Width + x] = (static_cast<ARGB>(c.a) << 24) | (c.r << 16) | (c.g << 8) | c.b;
        }
    lockedRect_ = r;
    // The added 0x100 bit keeps lockedFlags_ nonzero even for flags of 0, which is how UnlockBits
    // tells that a lock is open.
    lockedFlags_ = flags | 0x100;
    data->Width = static_cast<UINT>(r.Width);
    data->Height = static_cast<UINT>(r.Height);
    // Rows are packed at four bytes a pixel, so a 10-pixel-wide lock has stride 40. Scan0 points
    // into locked_, which UnlockBits clears.
    data->Stride = r.Width * 4;
    data->PixelFormat = PixelFormat32bppARGB;
    data->Scan0 = locked_.data();
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData *) {
    if (!lockedFlags_) return WrongState;
    // Only a write lock copies back. Each ARGB value is split into straight channels, then
    // premultiplied as SetPixel does.
    if (lockedFlags_ & ImageLockModeWrite) {
        Rect r = lockedRect_;
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x) {
                ARGB v = locked_[static_cast<std::size_t>(y) * r.Width + x];
                surface_.SetPixel(r.X + x, r.Y + y,
                                  corvex::gfx::Color{static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8),
                                                     static_cast<BYTE>(v), static_cast<BYTE>(v >> 24)}
                                      .Premultiplied());
            }
        surface_.MarkDirty();
    }
    locked_.clear();
    lockedFlags_ = 0;
    return Ok;
}

Status Graphics::Paint(const std::function<void(const corvex::gfx::Canvas &)> &fn) {
    // A Graphics bound to an image draws on that image's writable surface, so a kept JPEG is
    // decoded and discarded. Otherwise it draws on the device context, and both paths fail with
    // InvalidParameter.
    if (image_) {
        if (!image_->Pixels().Valid()) return InvalidParameter;
        fn(corvex::gfx::Canvas::Of(image_->Pixels()));
        return Ok;
    }
    return corvex::win::ui::Draw(hdc_, fn) ? Ok : InvalidParameter;
}

Status Graphics::DrawImage(Image *image, INT x, INT y) {
    if (!image) return InvalidParameter;
    // The image's own width and height make the source and destination the same size, so the
    // drawing below uses no resampling.
    return DrawImage(image, x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()));
}

Status Graphics::DrawImage(Image *image, INT x, INT y, INT width, INT height) {
    if (!image) return InvalidParameter;
    return DrawImage(image, Rect(x, y, width, height), 0, 0, static_cast<INT>(image->GetWidth()),
                     static_cast<INT>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image *image, const Rect &dst) { return DrawImage(image, dst.X, dst.Y, dst.Width, dst.Height); }

Status Graphics::DrawImage(Image *image, const Rect &dst, INT sx, INT sy, INT sw, INT sh, Unit, const void *) {
    if (!image) return InvalidParameter;
    if (!image->Pixels().Valid()) return Ok;  // an undecodable picture draws nothing
    const corvex::gfx::Surface &src = image->Pixels();
    corvex::gfx::Interpolation filter = Filter(mode_);
    // Drawing at its own size is a plain copy with alpha: no resampling.
    if (dst.Width == sw && dst.Height == sh) filter = corvex::gfx::Interpolation::Nearest;
    return Paint([&](const corvex::gfx::Canvas &c) {
        corvex::gfx::DrawImage(c, {dst.X, dst.Y, dst.Width, dst.Height}, src, {sx, sy, sw, sh}, filter);
    });
}

Status Graphics::FillRectangle(const Brush *brush, INT x, INT y, INT width, INT height) {
    if (!brush) return InvalidParameter;
    // Only the brush colour is used, and it is blended over the existing pixels.
    Color col = brush->GetColor();
    return Paint([&](const corvex::gfx::Canvas &c) {
        corvex::gfx::FillOver(c, {x, y, width, height}, {col.GetR(), col.GetG(), col.GetB(), col.GetA()});
    });
}

Status Graphics::Clear(const Color &color) {
    return Paint([&](const corvex::gfx::Canvas &c) {
        // The clip is shifted by minus origin so the fill covers exactly the clipped area in
        // canvas coordinates. It uses Fill, not the FillOver that FillRectangle uses.
        corvex::gfx::Fill(c, c.clip.Offset(-c.origin.x, -c.origin.y), {color.GetR(), color.GetG(), color.GetB(), color.GetA()});
    });
}

} // namespace Gdiplus
