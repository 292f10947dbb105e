/*
 * Raster operations on a canvas's surface. Fill, Copy and the two constant-alpha blends write the
 * 32-bit premultiplied rows directly. Each of them calls Flush before writing and MarkDirty after.
 * FillOver and DrawImage draw through a CairoContext on the canvas instead. Rectangles are turned
 * into surface pixels and clipped before any pixel is touched, so an empty result returns at once.
 */
#include "platform/gfx/paint.h"

#include <algorithm>
#include <cstring>

#include <cairo.h>

#include "platform/gfx/pixel_rows.h"

namespace corvex::gfx {

namespace {

// Blends each of the four bytes, alpha included, as s * a + d * (255 - a) over 255, rounded to
// nearest by the +127; e.g. s = 255, d = 0, a = 128 gives (32640 + 127) / 255 = 128.
inline std::uint32_t Mix(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
        std::uint32_t v = (sc * a + dc * (255 - a) + 127) / 255;
        out |= v << shift;
    }
    return out;
}

// Keeps premultiplied colour channels within the alpha after a mix.
inline std::uint32_t Clamp(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    // Example: 0x80FF4000 becomes 0x80804000, its red cut down to the alpha 0x80.
    std::uint32_t r = std::min((p >> 16) & 0xff, a), g = std::min((p >> 8) & 0xff, a), b = std::min(p & 0xff, a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

} // namespace

void Fill(const Canvas &dst, const Rect &rect, Color color) {
    // ToSurface gives the rectangle in surface pixels, already clipped, so the row pointer and
    // sizes below stay inside the surface.
    Rect r = dst.ToSurface(rect);
    if (r.Empty()) return;
    dst.surface->Flush();
    FillRows(reinterpret_cast<std::uint8_t *>(dst.surface->Row(r.y) + r.x), dst.surface->Stride(), r.width, r.height,
             color.Premultiplied());
    dst.surface->MarkDirty();
}

void FillOver(const Canvas &dst, const Rect &rect, Color color) {
    // An opaque colour drawn over anything equals a plain replacement, so the direct fill is used.
    if (color.a == 255) return Fill(dst, rect, color);
    CairoContext c(dst);
    cairo_set_source_rgba(c.cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
    cairo_rectangle(c.cr, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(c.cr);
}

void Copy(const Canvas &dst, int x, int y, const Surface &src, const Rect &srcRect) {
    if (!src.Valid() || srcRect.Empty()) return;
    int dx0 = dst.origin.x + x, dy0 = dst.origin.y + y;  // where srcRect's corner lands
    // The destination is clipped to the canvas clip and the surface, then to where the source
    // surface's bounds land, so both ends of every copied row lie inside their surfaces.
    Rect d = Rect{dx0, dy0, srcRect.width, srcRect.height}.Intersect(dst.clip).Intersect(dst.surface->Bounds());
    d = d.Intersect(src.Bounds().Offset(dx0 - srcRect.x, dy0 - srcRect.y));
    if (d.Empty()) return;
    // sx, sy: the source pixel that lands on d's corner, shifted by however much the clipping cut
    // off.
    int sx = d.x - dx0 + srcRect.x, sy = d.y - dy0 + srcRect.y;
    src.Flush();
    dst.surface->Flush();
    bool upward = &src == dst.surface && d.y > sy;  // same surface, moving down: copy from the bottom
    for (int i = 0; i < d.height; ++i) {
        int row = upward ? d.height - 1 - i : i;
        // memmove, because within one surface the source and destination spans of a row may
        // overlap.
        std::memmove(dst.surface->Row(d.y + row) + d.x, src.Row(sy + row) + sx, static_cast<std::size_t>(d.width) * 4);
    }
    dst.surface->MarkDirty();
}

void BlendConstant(const Canvas &dst, const Rect &dstRect, const Surface &src, const Rect &srcRect,
                   std::uint8_t alpha) {
    if (!src.Valid() || dstRect.Empty() || srcRect.Empty()) return;
    Rect d = dst.ToSurface(dstRect);
    if (d.Empty()) return;
    src.Flush();
    dst.surface->Flush();
    int ox = dst.origin.x + dstRect.x, oy = dst.origin.y + dstRect.y;
    for (int y = d.y; y < d.Bottom(); ++y) {
        // Nearest-pixel scaling by integer division in 64 bits so large coordinates do not
        // overflow; e.g. a source height of 10 into a destination height of 20 maps destination
        // row oy + 5 to source row srcRect.y + 2.
        int sy = srcRect.y + static_cast<int>(static_cast<long long>(y - oy) * srcRect.height / dstRect.height);
        // Rows, and below columns, that fall outside the source surface leave the destination as
        // it is.
        if (sy < 0 || sy >= src.Height()) continue;
        const std::uint32_t *from = src.Row(sy);
        std::uint32_t *to = dst.surface->Row(y);
        for (int x = d.x; x < d.Right(); ++x) {
            int sx = srcRect.x + static_cast<int>(static_cast<long long>(x - ox) * srcRect.width / dstRect.width);
            if (sx < 0 || sx >= src.Width()) continue;
            // The source's own alpha plays no part; only the constant alpha weighs source against
            // destination.
            to[x] = Clamp(Mix(from[sx], to[x], alpha));
        }
    }
    dst.surface->MarkDirty();
}

void BlendColorConstant(const Canvas &dst, const Rect &rect, Color color, std::uint8_t alpha) {
    Rect d = dst.ToSurface(rect);
    if (d.Empty()) return;
    dst.surface->Flush();
    std::uint32_t s = color.Premultiplied();
    for (int y = d.y; y < d.Bottom(); ++y) {
        std::uint32_t *to = dst.surface->Row(y);
        // The same blend per pixel, with the colour's premultiplied value as the fixed source.
        for (int x = d.x; x < d.Right(); ++x) to[x] = Clamp(Mix(s, to[x], alpha));
    }
    dst.surface->MarkDirty();
}

void DrawImage(const Canvas &dst, const Rect &dstRect, const Surface &src, const Rect &srcRect,
               Interpolation interpolation, double opacity) {
    if (!src.Valid() || dstRect.Empty() || srcRect.Empty()) return;
    CairoContext c(dst);
    cairo_rectangle(c.cr, dstRect.x, dstRect.y, dstRect.width, dstRect.height);
    cairo_clip(c.cr);
    cairo_translate(c.cr, dstRect.x, dstRect.y);
    cairo_scale(c.cr, static_cast<double>(dstRect.width) / srcRect.width,
                static_cast<double>(dstRect.height) / srcRect.height);
    // The offset puts the source rectangle's corner at the origin of the translated, scaled
    // coordinates.
    cairo_set_source_surface(c.cr, src.Cairo(), -srcRect.x, -srcRect.y);
    cairo_filter_t filter = interpolation == Interpolation::Nearest ? CAIRO_FILTER_NEAREST
                            : interpolation == Interpolation::Good  ? CAIRO_FILTER_GOOD
                            : interpolation == Interpolation::Best  ? CAIRO_FILTER_BEST
                                                                    : CAIRO_FILTER_BILINEAR;
    cairo_pattern_set_filter(cairo_get_source(c.cr), filter);
    // PAD repeats the source surface's edge pixels where samples fall past it, instead of fading
    // to transparency at its edges.
    cairo_pattern_set_extend(cairo_get_source(c.cr), CAIRO_EXTEND_PAD);
    // The source rectangle's pixels lie at 0,0 to its width and height in
    // these coordinates: the destination rectangle clipped above.
    if (opacity >= 1.0)
        cairo_paint(c.cr);
    else
        cairo_paint_with_alpha(c.cr, std::max(0.0, opacity));
}

void StrokeRect(const Canvas &dst, const Rect &rect, Color color, int width) {
    // The four bands overlap at the corners, which does no harm since Fill replaces pixels rather
    // than blending.
    Fill(dst, {rect.x, rect.y, rect.width, width}, color);
    Fill(dst, {rect.x, rect.Bottom() - width, rect.width, width}, color);
    Fill(dst, {rect.x, rect.y, width, rect.height}, color);
    Fill(dst, {rect.Right() - width, rect.y, width, rect.height}, color);
}

bool InRoundRect(const Rect &rect, int rw, int rh, int px, int py) {
    if (!rect.Contains(px, py)) return false;
    // rx, ry: the corner ellipse's semi-axes, negative sizes taken as 0; below one pixel the
    // corners stay square.
    double rx = std::max(0, rw) / 2.0, ry = std::max(0, rh) / 2.0;
    if (rx < 1 || ry < 1) return true;
    // Pixel centres against corner ellipses half a pixel inside the box, as
    // the original's regions are: a 3 x 3 corner cuts the corner pixel.
    double cx = px + 0.5, cy = py + 0.5;
    double left = rect.x + rx, right = rect.Right() - rx, top = rect.y + ry, bottom = rect.Bottom() - ry;
    // ex, ey: how far the pixel centre lies beyond the inner rectangle whose corners are the
    // ellipse centres; when either is 0 the pixel is in the straight part of an edge.
    double ex = cx < left ? left - cx : (cx > right ? cx - right : 0);
    double ey = cy < top ? top - cy : (cy > bottom ? cy - bottom : 0);
    if (ex == 0 || ey == 0) return true;
    double ax = rx - 0.5, ay = ry - 0.5;
    // Example: rw = rh = 8 gives semi-axes 3.5; pixel (x+1, y+2) has ex 2.5 and ey 1.5, so the sum
    // is 0.51 + 0.18 and the pixel is inside, while pixel (x+1, y+1) sums to 1.02 and is outside.
    return (ex * ex) / (ax * ax) + (ey * ey) / (ay * ay) <= 1.0;
}

} // namespace corvex::gfx
