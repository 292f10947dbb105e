// The macOS wizard's pictures, drawn at build time into the bundle's
// Resources folder as "<name>.png" (NSImage imageNamed: finds them by name).
//
// Each area of the wizard keeps its pictures in a file of its own under
// mac/resources/pictures/ (uikit.cpp, flow.cpp, cloud.cpp, final.cpp) and
// registers them with one block:
//
//   CORVEX_MAC_PICTURES(flow) {
//       out.add("Search Table Empty", Panel(420, 180, kPanelFill));
//       for (int i = 1; i <= 12; ++i) out.add("Spin_" + std::to_string(i), ...);
//   }
//
// A name used twice (in any area) stops the build with both areas named.
// Below: a few drawing helpers over platform/gfx that every area may use.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "platform/gfx/paint.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"

namespace corvex::macres {

using gfx::Color;
using gfx::Rect;
using gfx::Surface;

class Sink {
public:
    virtual ~Sink() = default;
    // A picture named name (spaces allowed; no slash) is written as name.png.
    virtual void add(const std::string &name, Surface picture) = 0;
};

using AreaPainter = void (*)(Sink &out);

struct AreaRegistrar {
    AreaRegistrar(const char *area, AreaPainter painter);
};

// --- drawing helpers -------------------------------------------------------

// The wizard's palette.
inline constexpr Color kTextGray{38, 38, 38, 255};     // default text colour
inline constexpr Color kTitleBlue{33, 165, 221, 255};  // alert title
inline constexpr Color kBlue{33, 150, 214, 255};       // buttons, links
inline constexpr Color kBlueHover{58, 172, 232, 255};
inline constexpr Color kBluePressed{20, 118, 176, 255};
inline constexpr Color kDisabledGray{190, 194, 198, 255};
inline constexpr Color kLineGray{214, 216, 220, 255};
inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kRed{214, 58, 48, 255};
inline constexpr Color kGreen{62, 170, 84, 255};

// A cairo context on the whole picture, with the colour helpers.
class Pen {
public:
    explicit Pen(Surface &s) : ctx_(gfx::Canvas::Of(s)) {}
    cairo_t *cr() const { return ctx_.cr; }
    void color(Color c) const;
    // Path of a rectangle with round corners (radius clamped to half the
    // shorter side), in picture coordinates (y down).
    void roundedRect(double x, double y, double w, double h, double radius) const;
    void circle(double cx, double cy, double radius) const;

private:
    gfx::CairoContext ctx_;
};

// A filled rounded rectangle of the whole picture, with an optional border.
Surface Panel(int width, int height, Color fill, double radius = 0, Color border = {0, 0, 0, 0});
// Text in a box (pixels), one line unless wrap.
void Label(Surface &s, Rect box, std::string_view text, double pixelSize, Color color, int weight = 400,
           gfx::HAlign h = gfx::HAlign::Center, bool wrap = false);

enum class Face { Normal, Hover, Pressed, Disabled };
// A push-button picture: a rounded face in the state's colour with its title.
Surface PushButton(int width, int height, std::string_view title, Face face);
// A check mark box or a radio dot, checked or not.
Surface CheckBox(int size, bool checked, bool radio = false);

} // namespace corvex::macres

#define CORVEX_MAC_PICTURES(area)                                                                     \
    static void CorvexMacPictures_##area(::corvex::macres::Sink &out);                                \
    static const ::corvex::macres::AreaRegistrar corvexMacPicturesRegistrar_##area(#area,             \
                                                                                   &CorvexMacPictures_##area); \
    static void CorvexMacPictures_##area([[maybe_unused]] ::corvex::macres::Sink &out)
