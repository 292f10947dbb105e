// Painting onto canvases: the handful of raster operations that the Windows
// GDI/GDI+ stand-ins are made of, and picture work of both layers. All
// coordinates are canvas coordinates; everything is clipped to the canvas.
// Drawing under a transform, as the macOS drawing stand-ins do, goes through
// Painter (painter.h).
#pragma once

#include "platform/gfx/surface.h"

namespace corvex::gfx {

// Replaces the pixels of the rectangle by the colour (no blending).
void Fill(const Canvas &dst, const Rect &rect, Color color);
// Paints the colour over the rectangle with its own alpha (source over).
void FillOver(const Canvas &dst, const Rect &rect, Color color);

// Copies the pixels of src's rectangle to (x, y), unchanged (a raster copy).
void Copy(const Canvas &dst, int x, int y, const Surface &src, const Rect &srcRect);

// Blends src's rectangle over the destination rectangle with one constant
// alpha for every pixel (0..255), ignoring the source's own alpha:
// out = (src * alpha + dst * (255 - alpha)) / 255 for each of the four
// channels. Different sizes are scaled by nearest pixel.
void BlendConstant(const Canvas &dst, const Rect &dstRect, const Surface &src, const Rect &srcRect,
                   std::uint8_t alpha);
// The same with a solid colour as source.
void BlendColorConstant(const Canvas &dst, const Rect &rect, Color color, std::uint8_t alpha);

// Good: bilinear when enlarging, averaging several pixels when reducing.
enum class Interpolation { Nearest, Bilinear, Good, Best };

// Draws src's rectangle into the destination rectangle, scaling as needed,
// with the source's per-pixel alpha (source over) times an overall opacity.
void DrawImage(const Canvas &dst, const Rect &dstRect, const Surface &src, const Rect &srcRect,
               Interpolation interpolation = Interpolation::Bilinear, double opacity = 1.0);
inline void DrawImage(const Canvas &dst, int x, int y, const Surface &src) {
    DrawImage(dst, {x, y, src.Width(), src.Height()}, src, src.Bounds(), Interpolation::Nearest);
}

// Outlines the rectangle's inside edge with lines of the width.
void StrokeRect(const Canvas &dst, const Rect &rect, Color color, int width = 1);

// A coverage mask of a rectangle with round corners (ellipse width rw and
// height rh at each corner): 255 inside, 0 outside, per pixel centre.
// The Windows layer builds window regions from it.
bool InRoundRect(const Rect &rect, int rw, int rh, int px, int py);

} // namespace corvex::gfx
