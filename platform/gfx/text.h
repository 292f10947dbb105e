// Text layout over pango: measuring, word break, ellipsis, alignment; rich
// texts whose runs have fonts and colours of their own; font metrics.
// Texts are UTF-8. Sizes are pixels (the layers report 96 dpi, so a point is
// 96/72 pixels).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/surface.h"

typedef struct _PangoLayout PangoLayout;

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

// ---- Rich text ---------------------------------------------------------------

enum class Underline { None, Single, Double };

// Bytes [begin, end) of a rich text and how they look. Offsets past the end
// are cut at the end; one inside a character counts from that character's
// start.
struct TextRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    Font font;  // font.underline and font.strikeOut draw single lines
    ColorF color{0, 0, 0, 1};
    std::optional<ColorF> background;  // behind the run's lines
    Underline underline = Underline::None;
};

enum class TextWrap { Word, WordChar, Char };
enum class TextEllipsis { None, Start, Middle, End };

struct RichText {
    std::string text;  // UTF-8; bytes that are not are drawn as U+FFFD
    // Text that no run covers takes the default face of the text system at
    // its default size, in the painter's colour.
    std::vector<TextRun> runs;
    HAlign align = HAlign::Left;
    bool justify = false;
    // Above 0: lines break at this width (by `wrap`), or are cut short with
    // the ellipsis. Otherwise every paragraph is one line.
    double width = -1;
    // Above 0, with an ellipsis: the lines that fit this height, the last cut
    // short. Otherwise an ellipsis gives one line per paragraph.
    double height = -1;
    TextWrap wrap = TextWrap::WordChar;
    TextEllipsis ellipsis = TextEllipsis::None;
};

class Painter;

// A rich text laid out once: measured here, drawn by Painter::DrawText.
class TextLayout {
public:
    explicit TextLayout(const RichText &text);
    TextLayout(TextLayout &&other) noexcept;
    TextLayout &operator=(TextLayout &&other) noexcept;
    TextLayout(const TextLayout &) = delete;
    TextLayout &operator=(const TextLayout &) = delete;
    ~TextLayout();

    // The logical box in whole pixels: the widest line by the height of all
    // lines (an empty text is one line high).
    Size Extents() const;
    int LineCount() const;

private:
    friend class Painter;
    PangoLayout *layout_ = nullptr;
};

// A font's ascent and descent (both positive) and the distance between the
// baselines of two lines, in pixels.
struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double lineHeight = 0;
};
FontMetrics MetricsOf(const Font &font);

} // namespace corvex::gfx
