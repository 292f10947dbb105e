/*
 * Turns bytes read from an IStream into an IPicture. OleLoadPicture reads the stream and sniffs
 * the bytes to choose the GIF decoder or the general one, then wraps the decoded surface in a
 * reference-counted Picture. The Picture reports its size in HIMETRIC through HimetricFromPixels.
 * Render converts the HIMETRIC source rectangle back to pixels and draws it scaled, with
 * nearest-neighbour sampling. The loader drops its own reference after QueryInterface, so the
 * interface handed to the caller holds the object's only reference.
 */
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "windows/platform/olectl.h"
#include "windows/platform/ui_internal.h"

namespace {

// Owns the decoded surface. The destructor is private, so the object is deleted only when Release
// brings the count to zero.
class Picture final : public IPicture {
public:
    explicit Picture(corvex::gfx::Surface s) : surface_(std::move(s)) {}
    HRESULT QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPicture) {
            *ppv = static_cast<IPicture *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is atomic, so AddRef and Release may race across threads without losing a step.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (!n) delete this;
        return n;
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC *w) override {
        if (!w) return E_POINTER;
        *w = HimetricFromPixels(surface_.Width());
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC *h) override {
        if (!h) return E_POINTER;
        *h = HimetricFromPixels(surface_.Height());
        return S_OK;
    }
    HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override {
        // A zero source width or height is rejected because it would give an empty source
        // rectangle. A negative cySrc is allowed and handled below.
        if (!hdc || cx <= 0 || cy <= 0 || cxSrc == 0 || cySrc == 0) return E_INVALIDARG;
        // HIMETRIC to pixels; the source's top is ySrc + cySrc when cySrc is
        // negative (the upright picture).
        auto px = [](LONG hm) { return static_cast<int>((hm * 96LL + 1270) / 2540); };
        // px rounds to the nearest pixel, so it undoes HimetricFromPixels. For example, 100 px
        // becomes (254000 + 95) / 96 = 2646 HIMETRIC, and px(2646) = (254016 + 1270) / 2540 = 100.
        int sx = px(xSrc), sw = px(cxSrc);
        // For the usual upright call on a 100 px picture, ySrc = 2646 and cySrc = -2646. This
        // gives top = px(0) = 0 and sh = px(2646) = 100, which is the whole picture.
        int top = cySrc < 0 ? px(ySrc + cySrc) : px(ySrc);
        int sh = px(cySrc < 0 ? -cySrc : cySrc);
        corvex::gfx::Rect src{sx, top, sw, sh};
        bool ok = corvex::win::ui::Draw(hdc, [&](const corvex::gfx::Canvas &c) {
            corvex::gfx::DrawImage(c, {static_cast<int>(x), static_cast<int>(y), static_cast<int>(cx), static_cast<int>(cy)},
                                   surface_, src, corvex::gfx::Interpolation::Nearest);
        });
        // E_FAIL when the drawing helper reports that it could not draw on the device context.
        return ok ? S_OK : E_FAIL;
    }

private:
    ~Picture() override = default;
    corvex::gfx::Surface surface_;
    // Starts at 1, which is the reference held by whoever called new.
    std::atomic<ULONG> refs_{1};
};

} // namespace

// The third argument (keep original format) is ignored. Any riid other than IUnknown or IPicture
// gives E_NOINTERFACE, with *out left null.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID riid, LPVOID *out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!stream) return E_POINTER;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        ULONG want = sizeof chunk;
        if (size > 0) {
            // A positive size caps the total bytes read. For example, size 5000 reads 4096 bytes,
            // then 904, then stops. A size of 0 or below reads until the stream returns no bytes.
            if (bytes.size() >= static_cast<std::size_t>(size)) break;
            want = static_cast<ULONG>(std::min<std::size_t>(want, static_cast<std::size_t>(size) - bytes.size()));
        }
        ULONG got = 0;
        // Both a failed read and a zero-byte read end the loop, and the bytes gathered so far are
        // decoded.
        if (FAILED(stream->Read(chunk, want, &got)) || got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A GIF's first frame at its own size.
    corvex::gfx::Surface s = corvex::gfx::SniffImage(bytes) == corvex::gfx::ImageFormat::Gif
                                 ? corvex::gfx::DecodeGif(bytes, corvex::gfx::GifCanvas::Frame)
                                 : corvex::gfx::DecodeImage(bytes);
    // Undecodable or empty input gives E_FAIL, and no object is made.
    if (!s.Valid()) return E_FAIL;
    auto *p = new Picture(std::move(s));
    HRESULT hr = p->QueryInterface(riid, out);
    // Drops the creator's reference. After a successful QueryInterface the caller's reference
    // keeps the object alive; otherwise this deletes it.
    p->Release();
    return hr;
}
