/*
 * Rectangle arithmetic, conversions between straight and premultiplied colour, and the ownership
 * of cairo ARGB32 image surfaces, with canvas views and a clipped cairo context over them. Each
 * Surface holds one cairo reference, released by its destructor or a move-assignment; a moved-from
 * surface is left empty with zero size. Surfaces get their pixels through Adopt, which refuses
 * failed or non-ARGB32 surfaces, so Row can read 32-bit words. CairoContext clips to the canvas
 * before translating to its origin, and flushes on destruction so direct pixel reads see what
 * cairo drew.
 */
#include "platform/gfx/surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <cairo.h>

namespace corvex::gfx {

Rect Rect::Intersect(const Rect &o) const {
    int l = std::max(x, o.x), t = std::max(y, o.y);
    int r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    // Without overlap the result keeps the would-be corner with zero size: {0,0,5,5} and
    // {10,10,5,5} give {10,10,0,0}.
    if (r <= l || b <= t) return {l, t, 0, 0};
    return {l, t, r - l, b - t};
}

Rect Rect::Union(const Rect &o) const {
    if (o.Empty()) return *this;
    if (Empty()) return o;
    int l = std::min(x, o.x), t = std::min(y, o.y);
    int r = std::max(Right(), o.Right()), b = std::max(Bottom(), o.Bottom());
    return {l, t, r - l, b - t};
}

std::uint32_t Color::Premultiplied() const {
    // Rounds to nearest: red 255 at alpha 128 gives (32640 + 127) / 255 = 128.
    auto mul = [this](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
    return (static_cast<std::uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

Color Color::FromPremultiplied(std::uint32_t argb) {
    std::uint8_t a = argb >> 24;
    auto un = [a](std::uint32_t c) {
        c &= 0xff;
        // Transparent pixels come back black; the rest round to nearest and clamp at 255 when a
        // component exceeds alpha, as 128 at alpha 128 gives 32704 / 128 → 255.
        return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return {un(argb >> 16), un(argb >> 8), un(argb), a};
}

Surface::Surface(int width, int height) {
    // A non-positive size or a failed cairo allocation leaves an invalid surface.
    if (width <= 0 || height <= 0) return;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    *this = Adopt(s);
}

Surface Surface::Adopt(cairo_surface_t *surface) {
    Surface out;
    // Every rejected surface is destroyed here, so the caller's reference is consumed whatever the
    // outcome.
    if (!surface) return out;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_destroy(surface);
        return out;
    }
    out.surface_ = surface;
    out.width_ = cairo_image_surface_get_width(surface);
    out.height_ = cairo_image_surface_get_height(surface);
    out.stride_ = cairo_image_surface_get_stride(surface);
    // Pending cairo drawing reaches memory before Row reads it.
    cairo_surface_flush(surface);
    return out;
}

Surface::Surface(Surface &&other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)), stride_(std::exchange(other.stride_, 0)) {}

Surface &Surface::operator=(Surface &&other) noexcept {
    if (this != &other) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
    }
    return *this;
}

Surface::~Surface() {
    if (surface_) cairo_surface_destroy(surface_);
}

std::uint32_t *Surface::Row(int y) {
    // Nothing is checked: the surface must be valid and y within 0..Height-1.
    return reinterpret_cast<std::uint32_t *>(cairo_image_surface_get_data(surface_) + static_cast<std::ptrdiff_t>(y) * stride_);
}

const std::uint32_t *Surface::Row(int y) const {
    return reinterpret_cast<const std::uint32_t *>(cairo_image_surface_get_data(surface_) +
                                                   static_cast<std::ptrdiff_t>(y) * stride_);
}

Surface Surface::Clone() const {
    if (!Valid()) return {};
    Surface out(width_, height_);
    if (!out.Valid()) return out;
    // Flushed so cairo's pending writes land before the copy; each row copies width * 4 bytes,
    // skipping the stride's padding.
    Flush();
    for (int y = 0; y < height_; ++y) std::memcpy(out.Row(y), Row(y), static_cast<std::size_t>(width_) * 4);
    // Tells cairo the new pixels were written by hand.
    out.MarkDirty();
    return out;
}

void Surface::Flush() const {
    if (surface_) cairo_surface_flush(surface_);
}

void Surface::MarkDirty() const {
    if (surface_) cairo_surface_mark_dirty(surface_);
}

Canvas Canvas::Sub(const Rect &r) const {
    Canvas c = *this;
    c.origin = {origin.x + r.x, origin.y + r.y};
    // The clip narrows in surface coordinates: from origin (0,0), Sub({5,4,20,14}) gives origin
    // (5,4) and clip {5,4,20,14}.
    c.clip = clip.Intersect(r.Offset(origin.x, origin.y));
    return c;
}

Rect Canvas::ToSurface(const Rect &r) const {
    Rect s = r.Offset(origin.x, origin.y).Intersect(clip);
    if (surface) s = s.Intersect(surface->Bounds());
    return s;
}

CairoContext::CairoContext(const Canvas &canvas) : cr(cairo_create(canvas.surface->Cairo())) {
    Rect c = canvas.clip.Intersect(canvas.surface->Bounds());
    // The clip is set in surface coordinates before the translation; an empty clip becomes a
    // zero-area rectangle that lets nothing through.
    cairo_rectangle(cr, c.x, c.y, std::max(0, c.width), std::max(0, c.height));
    cairo_clip(cr);
    cairo_translate(cr, canvas.origin.x, canvas.origin.y);
}

CairoContext::~CairoContext() {
    // The target is fetched while cr still exists, then flushed so direct pixel reads see the
    // drawing.
    cairo_surface_t *target = cairo_get_target(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
}

} // namespace corvex::gfx
