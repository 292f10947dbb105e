// Rich texts laid out by pango, and font metrics.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/text.h"
#include "platform/gfx/text_detail.h"

namespace corvex::gfx {

namespace {

// The text as valid UTF-8 and where each of its byte offsets went: a byte
// that starts no valid character (NUL included) becomes U+FFFD; an offset
// inside a character moves to that character's start.
struct ValidText {
    std::string text;
    std::vector<std::size_t> offset;  // one per input byte, and the end

    // Walks the input one character or one bad byte at a time: "a\xFFb" gives "a", the three bytes
    // of U+FFFD, then "b", with offsets 0, 1 and 4 and the end at 5.
    explicit ValidText(const std::string &in) : offset(in.size() + 1, 0) {
        text.reserve(in.size());
        std::size_t i = 0;
        while (i < in.size()) {
            const char *p = in.data() + i;
            const gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(in.size() - i));
            std::size_t n = 1;
            // -1 marks an invalid sequence and -2 one cut off by the end of the input; either way
            // only this one byte is replaced, and the next byte starts a fresh attempt.
            if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
                offset[i] = text.size();
                text += "\xEF\xBF\xBD";
            } else {
                n = static_cast<std::size_t>(g_utf8_next_char(p) - p);
                // Every byte of a valid character maps to where that character starts, so both
                // bytes of "é" get the same offset.
                for (std::size_t k = 0; k < n; ++k) offset[i + k] = text.size();
                text.append(p, n);
            }
            i += n;
        }
        offset[in.size()] = text.size();
    }
    // Offsets past the input clamp to the end of the text, so a run may end beyond it.
    std::size_t At(std::size_t byte) const { return offset[std::min(byte, offset.size() - 1)]; }
};

// Pango colours are 16-bit: 0.5 gives lround(32767.5) = 32768; values outside 0..1 clamp, and NaN
// or infinity count as 0.
guint16 Channel(double v) {
    return static_cast<guint16>(std::lround((std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0) * 65535));
}

// Pixels in pango units, within what an int holds.
int PangoUnits(double px) { return static_cast<int>(std::min(px * PANGO_SCALE, static_cast<double>(INT_MAX))); }

// Left and any value outside the enum both reach the final return; Wrap and Ellipsize below follow
// the same shape.
PangoAlignment Alignment(HAlign align) {
    switch (align) {
    case HAlign::Center: return PANGO_ALIGN_CENTER;
    case HAlign::Right: return PANGO_ALIGN_RIGHT;
    case HAlign::Left: break;
    }
    return PANGO_ALIGN_LEFT;
}

PangoWrapMode Wrap(TextWrap wrap) {
    switch (wrap) {
    case TextWrap::Word: return PANGO_WRAP_WORD;
    case TextWrap::Char: return PANGO_WRAP_CHAR;
    case TextWrap::WordChar: break;
    }
    return PANGO_WRAP_WORD_CHAR;
}

PangoEllipsizeMode Ellipsize(TextEllipsis ellipsis) {
    switch (ellipsis) {
    case TextEllipsis::Start: return PANGO_ELLIPSIZE_START;
    case TextEllipsis::Middle: return PANGO_ELLIPSIZE_MIDDLE;
    case TextEllipsis::End: return PANGO_ELLIPSIZE_END;
    case TextEllipsis::None: break;
    }
    return PANGO_ELLIPSIZE_NONE;
}

PangoAttrList *Attributes(const std::vector<TextRun> &runs, const ValidText &valid) {
    PangoAttrList *list = pango_attr_list_new();
    for (const TextRun &run : runs) {
        // A run whose end maps before its start becomes an empty range at its start instead of a
        // reversed one.
        const std::size_t begin = valid.At(run.begin), end = std::max(begin, valid.At(run.end));
        auto add = [&](PangoAttribute *attr) {
            attr->start_index = static_cast<guint>(begin);
            attr->end_index = static_cast<guint>(end);
            pango_attr_list_insert(list, attr);
        };
        // The attribute keeps its own copy of the description, so the description is freed right
        // away.
        PangoFontDescription *desc = detail::Describe(run.font);
        add(pango_attr_font_desc_new(desc));
        pango_font_description_free(desc);
        add(pango_attr_foreground_new(Channel(run.color.r), Channel(run.color.g), Channel(run.color.b)));
        add(pango_attr_foreground_alpha_new(Channel(run.color.a)));
        if (run.background) {
            const ColorF &bg = *run.background;
            add(pango_attr_background_new(Channel(bg.r), Channel(bg.g), Channel(bg.b)));
            add(pango_attr_background_alpha_new(Channel(bg.a)));
        }
        // The run's own underline wins; otherwise the font's underline flag gives a single line.
        const Underline underline =
            run.underline != Underline::None ? run.underline : run.font.underline ? Underline::Single : Underline::None;
        if (underline != Underline::None)
            add(pango_attr_underline_new(underline == Underline::Double ? PANGO_UNDERLINE_DOUBLE
                                                                        : PANGO_UNDERLINE_SINGLE));
        if (run.font.strikeOut) add(pango_attr_strikethrough_new(TRUE));
    }
    // The caller owns the returned list's reference.
    return list;
}

} // namespace

TextLayout::TextLayout(const RichText &rich) {
    PangoLayout *layout = pango_cairo_create_layout(detail::ScratchContext());
    const ValidText valid(rich.text);
    // Pango takes an int length, so text longer than INT_MAX bytes is cut there.
    pango_layout_set_text(layout, valid.text.data(),
                          static_cast<int>(std::min(valid.text.size(), static_cast<std::size_t>(INT_MAX))));
    PangoAttrList *list = Attributes(rich.runs, valid);
    pango_layout_set_attributes(layout, list);
    // The layout holds its own reference to the list, so this one is dropped.
    pango_attr_list_unref(list);

    if (rich.justify) pango_layout_set_justify(layout, TRUE);
    pango_layout_set_alignment(layout, Alignment(rich.align));
    // Without a positive width the layout neither wraps nor ellipsizes; a height is applied only
    // when ellipsizing, where it limits the lines kept.
    if (rich.width > 0) {
        pango_layout_set_width(layout, PangoUnits(rich.width));
        pango_layout_set_wrap(layout, Wrap(rich.wrap));
        if (rich.ellipsis != TextEllipsis::None) {
            pango_layout_set_ellipsize(layout, Ellipsize(rich.ellipsis));
            if (rich.height > 0) pango_layout_set_height(layout, PangoUnits(rich.height));
        }
    }
    layout_ = layout;
}

// The moved-from object keeps a null layout, which its destructor, Extents and LineCount treat as
// empty.
TextLayout::TextLayout(TextLayout &&other) noexcept : layout_(std::exchange(other.layout_, nullptr)) {}

TextLayout &TextLayout::operator=(TextLayout &&other) noexcept {
    if (this != &other) {
        // Self-assignment is skipped so the layout is not released and then kept.
        if (layout_) g_object_unref(layout_);
        layout_ = std::exchange(other.layout_, nullptr);
    }
    return *this;
}

TextLayout::~TextLayout() {
    if (layout_) g_object_unref(layout_);
}

Size TextLayout::Extents() const {
    if (!layout_) return {};
    PangoRectangle logical;
    // Logical extents in whole pixels; a moved-from layout reports 0 x 0.
    pango_layout_get_pixel_extents(layout_, nullptr, &logical);
    return {logical.width, logical.height};
}

int TextLayout::LineCount() const { return layout_ ? pango_layout_get_line_count(layout_) : 0; }

FontMetrics MetricsOf(const Font &font) {
    PangoFontMap *map = pango_cairo_font_map_get_default();
    // A fresh context on the default cairo font map for each call, released at the end together
    // with the metrics and the description.
    PangoContext *context = pango_font_map_create_context(map);
    PangoFontDescription *desc = detail::Describe(font);
    PangoFontMetrics *m = pango_context_get_metrics(context, desc, nullptr);
    FontMetrics out;
    out.ascent = pango_font_metrics_get_ascent(m) / static_cast<double>(PANGO_SCALE);
    out.descent = pango_font_metrics_get_descent(m) / static_cast<double>(PANGO_SCALE);
    const int height = pango_font_metrics_get_height(m);
    // A height of zero or less falls back to ascent plus descent: ascent 12 and descent 3 give 15.
    out.lineHeight = height > 0 ? height / static_cast<double>(PANGO_SCALE) : out.ascent + out.descent;
    pango_font_metrics_unref(m);
    pango_font_description_free(desc);
    g_object_unref(context);
    return out;
}

} // namespace corvex::gfx
