// 32-bit pictures in memory and the small geometry that goes with them.
//
// A Surface holds premultiplied ARGB pixels, one 32-bit word per pixel
// (0xAARRGGBB in native byte order, cairo's ARGB32 layout). It owns its
// pixels; copies are explicit (Clone). A Canvas is a view of a surface with an
// origin and a clip rectangle: drawing goes through canvases so that a window
// can paint into the part of a shared surface that belongs to it.
#pragma once

#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace corvex::gfx {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size &) const = default;
};

// x, y, width, height. Empty when width or height is not positive.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < Right() && py < Bottom(); }
    Rect Offset(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
    Rect Intersect(const Rect &o) const;
    Rect Union(const Rect &o) const;  // the bounding box; an empty side is ignored
    bool operator==(const Rect &) const = default;
};

// A straight (not premultiplied) colour.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color &) const = default;
    // Premultiplied 0xAARRGGBB.
    std::uint32_t Premultiplied() const;
    static Color FromPremultiplied(std::uint32_t argb);
};

// A straight colour of four components 0..1, for painting (Painter) and text
// runs: what a caller holds as fractions is painted as it is, not first
// rounded to 8 bits.
struct ColorF {
    double r = 0, g = 0, b = 0, a = 1;
    constexpr ColorF() = default;
    constexpr ColorF(double red, double green, double blue, double alpha = 1)
        : r(red), g(green), b(blue), a(alpha) {}
    constexpr ColorF(Color c) : r(c.r / 255.0), g(c.g / 255.0), b(c.b / 255.0), a(c.a / 255.0) {}
    bool operator==(const ColorF &) const = default;
};

class Surface {
public:
    Surface() = default;
    // A new surface of the size, every pixel transparent black.
    Surface(int width, int height);
    Surface(Surface &&other) noexcept;
    Surface &operator=(Surface &&other) noexcept;
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    ~Surface();

    // Takes over a cairo image surface of format ARGB32 (one reference).
    static Surface Adopt(cairo_surface_t *surface);

    bool Valid() const { return surface_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    Size Dimensions() const { return {width_, height_}; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    // Bytes from one row to the next.
    int Stride() const { return stride_; }

    std::uint32_t *Row(int y);
    const std::uint32_t *Row(int y) const;
    std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, std::uint32_t argb) { Row(y)[x] = argb; }
    // The pixel as a straight colour.
    Color ColorAt(int x, int y) const { return Color::FromPremultiplied(Pixel(x, y)); }

    Surface Clone() const;

    // For platform/gfx's own drawing with cairo (and build-time picture
    // tools); the platform layers draw with Painter. Call MarkDirty() after
    // writing pixels by hand and before using cairo on the surface again.
    cairo_surface_t *Cairo() const { return surface_; }
    void Flush() const;
    void MarkDirty() const;

private:
    cairo_surface_t *surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

// A surface seen through an origin and a clip rectangle (both in surface
// coordinates). Drawing coordinates are relative to the origin.
struct Canvas {
    Surface *surface = nullptr;
    Point origin;
    Rect clip;

    static Canvas Of(Surface &s) { return {&s, {0, 0}, s.Bounds()}; }
    // The same surface, origin moved by (dx, dy) and clip narrowed to r (in
    // the new coordinates).
    Canvas Sub(const Rect &r) const;
    // A rectangle in canvas coordinates, translated to the surface and clipped.
    Rect ToSurface(const Rect &r) const;
};

// A cairo context on the canvas: translated to its origin and clipped. For
// platform/gfx and build-time tools; the platform layers use Painter.
struct CairoContext {
    explicit CairoContext(const Canvas &canvas);
    ~CairoContext();
    CairoContext(const CairoContext &) = delete;
    CairoContext &operator=(const CairoContext &) = delete;
    cairo_t *cr;
};

} // namespace corvex::gfx
