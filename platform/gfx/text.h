// Text layout over pango: measuring, word break, ellipsis, alignment.
// Texts are UTF-8. Sizes are pixels (the layers report 96 dpi, so a point is
// 96/72 pixels).
#pragma once

#include <string>
#include <string_view>

#include "platform/gfx/surface.h"

namespace corvex::gfx {

struct Font {
    std::string family = "DejaVu Sans";  // fontconfig picks a fallback per character
    double pixelSize = 13.0;             // height of the em square in pixels
    int weight = 400;                    // 100..900, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    static double PointsToPixels(double points) { return points * 96.0 / 72.0; }
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextStyle {
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool singleLine = false;   // newlines do not break; no wrapping
    bool wordBreak = false;    // wrap at word boundaries to the box width
    bool endEllipsis = false;  // cut with "…" at the end to fit the box width
    bool noClip = false;       // draw outside the box as well
    bool expandTabs = true;
};

// The size the text takes: wrapped to wrapWidth when it is positive.
Size MeasureText(std::string_view text, const Font &font, int wrapWidth = -1);

// Lays the text out in the box and draws it; returns the rectangle the laid
// out text covers (also when nothing is drawn because the colour's alpha is 0).
Rect DrawText(const Canvas &dst, const Rect &box, std::string_view text, const Font &font, Color color,
              const TextStyle &style);

// The layout alone, as DrawText would place it.
Rect LayoutText(const Rect &box, std::string_view text, const Font &font, const TextStyle &style);

} // namespace corvex::gfx
