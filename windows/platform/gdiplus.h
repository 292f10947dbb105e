// GDI+: decoding pictures from streams and files, and drawing them (with
// their per-pixel alpha) onto device contexts or other bitmaps.
// Image objects own their pixels; delete them with delete.
#pragma once

#include <functional>
#include <vector>

#include "platform/gfx/surface.h"
#include "windows/platform/com/unknwn.h"
#include "windows/platform/objidl.h"
#include "windows/platform/wingdi.h"

namespace Gdiplus {

using ARGB = DWORD;
using REAL = float;
using PixelFormat = INT;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0xE200B;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x21808;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };

struct GdiplusStartupInput {
    UINT GdiplusVersion = 1;
    void *DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void *NotificationHook = nullptr;
    void *NotificationUnhook = nullptr;
};

Status GdiplusStartup(ULONG_PTR *token, const GdiplusStartupInput *input, GdiplusStartupOutput *output);
void GdiplusShutdown(ULONG_PTR token);

// The image encoders: BMP (24-bit, bottom-up rows) and JPEG.
struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR *CodecName;
    const WCHAR *DllName;
    const WCHAR *FormatDescription;
    const WCHAR *FilenameExtension;
    const WCHAR *MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE *SigPattern;
    const BYTE *SigMask;
};
Status GetImageEncodersSize(UINT *numEncoders, UINT *size);
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo *encoders);

inline constexpr ULONG EncoderParameterValueTypeLong = 4;
DEFINE_GUID(EncoderQuality, 0x1d5be4b5, 0xfa4a, 0x452d, 0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb);
struct EncoderParameter {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void *Value;
};
struct EncoderParameters {
    UINT Count;
    EncoderParameter Parameter[1];
};

class Color {
public:
    Color() = default;
    Color(BYTE r, BYTE g, BYTE b) : argb_(0xFF000000u | (r << 16) | (g << 8) | b) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_((static_cast<ARGB>(a) << 24) | (r << 16) | (g << 8) | b) {}
    explicit Color(ARGB argb) : argb_(argb) {}
    ARGB GetValue() const { return argb_; }
    BYTE GetA() const { return static_cast<BYTE>(argb_ >> 24); }
    BYTE GetR() const { return static_cast<BYTE>(argb_ >> 16); }
    BYTE GetG() const { return static_cast<BYTE>(argb_ >> 8); }
    BYTE GetB() const { return static_cast<BYTE>(argb_); }
    void SetFromCOLORREF(COLORREF c) { argb_ = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }

private:
    ARGB argb_ = 0xFF000000u;
};

struct Point {
    INT X = 0, Y = 0;
};
struct Rect {
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
    INT X = 0, Y = 0, Width = 0, Height = 0;
};
struct RectF {
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
    REAL X = 0, Y = 0, Width = 0, Height = 0;
};

class Image {
public:
    virtual ~Image();
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // Decodes PNG, JPEG, GIF (first frame) or an uncompressed 24- or 32-bit BMP. A stream that holds no
    // decodable picture gives an image whose status is UnknownImageFormat,
    // which measures 0 x 0 and draws nothing.
    static Image *FromStream(IStream *stream, BOOL useEmbeddedColorManagement = FALSE);
    static Image *FromFile(const WCHAR *path, BOOL useEmbeddedColorManagement = FALSE);

    Image *Clone() const;
    // Writes the picture with one of the encoders (GetImageEncoders); the
    // JPEG encoder takes EncoderQuality. A stream that cannot take the whole
    // file fails the save.
    Status Save(IStream *stream, const CLSID *clsidEncoder, const EncoderParameters *params = nullptr);
    Status Save(const WCHAR *filename, const CLSID *clsidEncoder, const EncoderParameters *params = nullptr);
    UINT GetWidth() const { return static_cast<UINT>(jpeg_.empty() ? surface_.Width() : jpegWidth_); }
    UINT GetHeight() const { return static_cast<UINT>(jpeg_.empty() ? surface_.Height() : jpegHeight_); }
    Status GetLastStatus() const { return status_; }

    // The layer's own access to the pixels. Writable pixels make the image
    // forget the rows it was loaded as.
    const corvex::gfx::Surface &Pixels() const;
    corvex::gfx::Surface &Pixels();

protected:
    Image() = default;
    mutable corvex::gfx::Surface surface_;
    Status status_ = Ok;

private:
    friend Image *LoadJpegImage(std::vector<std::uint8_t> &bytes);
    // A JPEG from a stream is decoded when it is first used, as the
    // platform's codecs do: saved as a BMP, it is decoded straight into the
    // file's rows (a video decoder saves every frame so); drawn, into the
    // surface. Loading reads its header only.
    std::vector<std::uint8_t> jpeg_;
    int jpegWidth_ = 0;
    int jpegHeight_ = 0;
};

struct BitmapData {
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    Gdiplus::PixelFormat PixelFormat = PixelFormat32bppARGB;
    void *Scan0 = nullptr;
    UINT_PTR Reserved = 0;
};
inline constexpr UINT ImageLockModeRead = 1;
inline constexpr UINT ImageLockModeWrite = 2;

class Bitmap : public Image {
public:
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // A copy of the GDI bitmap's pixels.
    Bitmap(HBITMAP bitmap, void *palette = nullptr);
    static Bitmap *FromStream(IStream *stream, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap *FromHBITMAP(HBITMAP bitmap, void *palette);
    Status GetHBITMAP(const Color &background, HBITMAP *out);
    Status GetPixel(INT x, INT y, Color *color) const;
    Status SetPixel(INT x, INT y, const Color &color);
    // 32-bit ARGB (not premultiplied) access to a rectangle.
    Status LockBits(const Rect *rect, UINT flags, PixelFormat format, BitmapData *data);
    Status UnlockBits(BitmapData *data);

private:
    friend class Image;
    Bitmap() = default;
    std::vector<std::uint32_t> locked_;
    Rect lockedRect_;
    UINT lockedFlags_ = 0;
};

class Brush {
public:
    virtual ~Brush() = default;
    virtual Color GetColor() const = 0;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color &color) : color_(color) {}
    Color GetColor() const override { return color_; }

private:
    Color color_;
};

class Graphics {
public:
    explicit Graphics(HDC hdc) : hdc_(hdc) {}
    // Draws into the image's pixels.
    explicit Graphics(Image *image) : image_(image) {}
    static Graphics *FromHDC(HDC hdc) { return new Graphics(hdc); }
    static Graphics *FromImage(Image *image) { return new Graphics(image); }

    Status DrawImage(Image *image, INT x, INT y);
    Status DrawImage(Image *image, INT x, INT y, INT width, INT height);
    Status DrawImage(Image *image, const Rect &dst);
    Status DrawImage(Image *image, const Rect &dst, INT sx, INT sy, INT sw, INT sh, Unit unit, const void *attributes = nullptr);
    Status FillRectangle(const Brush *brush, INT x, INT y, INT width, INT height);
    Status FillRectangle(const Brush *brush, const Rect &rect) { return FillRectangle(brush, rect.X, rect.Y, rect.Width, rect.Height); }
    Status Clear(const Color &color);
    Status SetInterpolationMode(InterpolationMode mode) {
        mode_ = mode;
        return Ok;
    }
    InterpolationMode GetInterpolationMode() const { return mode_; }
    Status GetLastStatus() const { return Ok; }

private:
    Status Paint(const std::function<void(const corvex::gfx::Canvas &)> &fn);
    HDC hdc_ = nullptr;
    Image *image_ = nullptr;
    InterpolationMode mode_ = InterpolationModeDefault;
};

} // namespace Gdiplus
