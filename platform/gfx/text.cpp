/*
 * Lays plain UTF-8 text out with pango on cairo, to measure it, to place it in a box and to draw
 * it. Every entry point builds its layout through MakeLayout, which turns a Font into a pango
 * description via Describe, cleans the text with Prepared and maps the TextStyle flags to width,
 * wrap, ellipsis and alignment. Place then turns the layout's pixel size into a rectangle aligned
 * in the box. MeasureText and LayoutText share one per-thread cache of rectangles, and DrawText
 * keeps a per-thread cache of whole layouts; both caches are keyed by LayoutKey. Measuring runs on
 * a per-thread 1×1 scratch context, while drawing runs on the canvas's own context.
 */
#include "platform/gfx/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/gfx/text_detail.h"

namespace corvex::gfx {

// One scratch context per thread for layouts that are only measured.
cairo_t *detail::ScratchContext() {
    // The struct ties the surface's and the context's lifetimes together. Its destructor runs when
    // the thread ends and destroys the context before the surface it draws on. A 1×1 surface is
    // enough because nothing is painted on it.
    struct Scratch {
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t *cr = cairo_create(surface);
        ~Scratch() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    // Each thread builds its own pair on its first call and gets the same pointer on every later
    // call.
    thread_local Scratch scratch;
    return scratch.cr;
}

PangoFontDescription *detail::Describe(const Font &font) {
    PangoFontDescription *desc = pango_font_description_new();
    // An empty family falls back to DejaVu Sans, the same as Font's default.
    pango_font_description_set_family(desc, font.family.empty() ? "DejaVu Sans" : font.family.c_str());
    // Sizes below 1, including 0 and negatives, become 1, and sizes above 16384 are capped. For
    // example, 0.5 gives 1 and 20000 gives 16384; the next line scales the result to pango units.
    const double px = font.pixelSize >= 1 ? std::min(font.pixelSize, 16384.0) : 1.0;
    pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
    // The weight is clamped before the cast, so 50 becomes 100 and 1200 becomes 1000. The caller
    // owns the returned description.
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

namespace {

using detail::ScratchContext;

// Returns an owned copy of the text that is ready for pango. Example: "a\tb" with expandTabs on
// becomes "a", eight spaces, then "b".
std::string Prepared(std::string_view text, const TextStyle &style) {
    std::string s(text);
    if (style.expandTabs) {
        std::string out;
        // Each tab becomes exactly eight spaces rather than a jump to the next tab stop.
        for (char c : s) out += c == '\t' ? std::string(8, ' ') : std::string(1, c);
        s.swap(out);
    }
    // Each '\n' and '\r' becomes one space, so "a\r\nb" turns into "a", two spaces, "b".
    if (style.singleLine)
        for (char &c : s)
            if (c == '\n' || c == '\r') c = ' ';
    // pango wants valid UTF-8; replace what is not.
    if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
        // g_utf8_make_valid returns a new allocation, which is copied into s and then freed.
        gchar *fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
        s = fixed;
        g_free(fixed);
    }
    return s;
}

// Returns a new layout that the caller must unref. It is made on cr, so font resolution follows
// that context.
PangoLayout *MakeLayout(cairo_t *cr, const Rect &box, std::string_view text, const Font &font,
                        const TextStyle &style) {
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *desc = detail::Describe(font);
    pango_layout_set_font_description(layout, desc);
    // pango_layout_set_font_description copies the description, so it can be freed right away.
    pango_font_description_free(desc);

    // The attributes keep their default range and so cover the whole text. The layout holds its
    // own reference to the list.
    PangoAttrList *attrs = pango_attr_list_new();
    if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    std::string s = Prepared(text, style);
    pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
    if (style.singleLine) pango_layout_set_single_paragraph_mode(layout, TRUE);
    // A layout width is set only when lines should wrap or an ellipsis must fit, and only if
    // box.width is positive. Otherwise the layout is as wide as its longest line, and wrapping and
    // ellipsis have nothing to act on.
    if ((style.wordBreak && !style.singleLine) || style.endEllipsis) {
        if (box.width > 0) pango_layout_set_width(layout, box.width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (style.endEllipsis) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        if (!style.wordBreak || style.singleLine) pango_layout_set_height(layout, 0);  // one line per paragraph
        else if (box.height > 0) pango_layout_set_height(layout, box.height * PANGO_SCALE);
    }
    // This alignment only takes effect within a set width; without one, Place aligns the text by
    // moving x.
    pango_layout_set_alignment(layout, style.hAlign == HAlign::Center  ? PANGO_ALIGN_CENTER
                                       : style.hAlign == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
    return layout;
}

// Returns the layout's pixel size at the position where it lands in box. With no width set, box
// x=10 and width=100 and text w=40: Center gives x=10+(100-40)/2=40, and Right gives 110-40=70.
Rect Place(PangoLayout *layout, const Rect &box, const TextStyle &style) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // With a layout width set, pango aligns inside that width itself.
    bool widthSet = pango_layout_get_width(layout) > 0;
    int x = box.x;
    if (!widthSet) {
        if (style.hAlign == HAlign::Center) x = box.x + (box.width - w) / 2;
        else if (style.hAlign == HAlign::Right) x = box.Right() - w;
    } else {
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // logical.x is the offset pango gave the aligned text inside the set width, so x is where
        // the text starts rather than where the layout starts.
        x = box.x + logical.x;
    }
    int y = box.y;
    // Vertical alignment is always done here. With box y=0, height=50 and h=20, Center gives y=15
    // and Bottom gives y=30. A text taller than the box gets a smaller y than box.y.
    if (style.vAlign == VAlign::Center) y = box.y + (box.height - h) / 2;
    else if (style.vAlign == VAlign::Bottom) y = box.Bottom() - h;
    return {x, y, w, h};
}

// What the layouts measured last on this thread came to, by all that they
// depend on: a text measured again and again (a clock's, a status line's)
// is laid out by pango once.
class Measured {
public:
    static Measured &OfThread() {
        thread_local Measured measured;
        return measured;
    }
    // Searches the 16 slots in order. On a miss, measure runs and its result overwrites the slot
    // at next_, which cycles 0..15, so the 17th distinct key replaces the first one stored,
    // however recently that one was hit.
    template <class Measure> Rect Get(const std::string &key, Measure measure) {
        for (const Entry &e : entries_)
            if (e.used && e.key == key) return e.rect;
        Entry &e = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        e.rect = measure();
        e.key = key;
        e.used = true;
        return e.rect;
    }

private:
    // used keeps slots that were never filled out of lookups.
    struct Entry {
        bool used = false;
        std::string key;
        Rect rect;
    };
    std::array<Entry, 16> entries_;
    std::size_t next_ = 0;
};

// `kind` keeps a size apart from a placement of the same layout.
std::string LayoutKey(char kind, std::string_view text, const Font &font, const Rect &box, const TextStyle &style) {
    // The key starts with kind. After it come the numeric inputs as raw bytes, the flags as '0' or
    // '1' characters, then the family and the text.
    std::string key(1, kind);
    key.reserve(text.size() + font.family.size() + 64);
    auto put = [&key](const auto &value) { key.append(reinterpret_cast<const char *>(&value), sizeof value); };
    put(font.pixelSize);
    put(font.weight);
    for (bool b : {font.italic, font.underline, font.strikeOut, style.singleLine, style.wordBreak, style.endEllipsis,
                   style.noClip, style.expandTabs})
        key += b ? '1' : '0';
    put(style.hAlign);
    put(style.vAlign);
    // The whole box goes into the key, so placing the same text in a different box is computed
    // again.
    for (int v : {box.x, box.y, box.width, box.height}) put(v);
    key += font.family;
    // The NUL ends the family, so family "ab" with text "c" gets a different key from family "a"
    // with text "bc".
    key += '\0';
    key += text;
    return key;
}

// The layouts drawn last on this thread, with their shaping, by all that
// they depend on but their place: drawing a text again (a clock's, frame
// after frame) only renders it. Each is brought up to its next context
// first, which lays it out anew should anything there have changed.
class Drawn {
public:
    static Drawn &OfThread() {
        thread_local Drawn drawn;
        return drawn;
    }
    // The cache owns one reference to each stored layout and releases them when the thread's Drawn
    // is destroyed.
    ~Drawn() {
        for (Entry &e : entries_)
            if (e.layout) g_object_unref(e.layout);
    }
    // On a miss, the slot at next_ is reused round-robin over 8 slots, and its old layout is
    // unreffed first. The returned pointer is borrowed: it stays valid only until eight more
    // misses on this thread.
    template <class Make> PangoLayout *Get(cairo_t *cr, const std::string &key, Make make) {
        for (Entry &e : entries_)
            if (e.layout && e.key == key) {
                pango_cairo_update_layout(cr, e.layout);
                return e.layout;
            }
        Entry &e = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        if (e.layout) g_object_unref(e.layout);
        e.layout = make();
        e.key = key;
        return e.layout;
    }

private:
    struct Entry {
        std::string key;
        PangoLayout *layout = nullptr;
    };
    std::array<Entry, 8> entries_;
    std::size_t next_ = 0;
};

} // namespace

// A wrapWidth of 0 or less leaves wordBreak off and the box width not positive, so no layout width
// is set. Kind 's' keeps these sizes apart from LayoutText's placements, which share the same
// cache.
Size MeasureText(std::string_view text, const Font &font, int wrapWidth) {
    TextStyle style;
    style.wordBreak = wrapWidth > 0;
    const Rect box{0, 0, wrapWidth, 0};
    const Rect r = Measured::OfThread().Get(LayoutKey('s', text, font, box, style), [&] {
        // The layout is unreffed right after its size is read; only the Rect is cached.
        PangoLayout *layout = MakeLayout(ScratchContext(), box, text, font, style);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        return Rect{0, 0, w, h};
    });
    return {r.width, r.height};
}

Rect LayoutText(const Rect &box, std::string_view text, const Font &font, const TextStyle &style) {
    // Kind 'p' stores the Rect already offset into box, so a hit returns it unchanged.
    return Measured::OfThread().Get(LayoutKey('p', text, font, box, style), [&] {
        PangoLayout *layout = MakeLayout(ScratchContext(), box, text, font, style);
        Rect r = Place(layout, box, style);
        g_object_unref(layout);
        return r;
    });
}

Rect DrawText(const Canvas &dst, const Rect &box, std::string_view text, const Font &font, Color color,
              const TextStyle &style) {
    CairoContext c(dst);
    if (!style.noClip) {
        cairo_rectangle(c.cr, box.x, box.y, box.width, box.height);
        cairo_clip(c.cr);
    }
    const Rect size{0, 0, box.width, box.height};  // the place does not change the layout
    // Kind 'd' is keyed with a box at the origin. The same text drawn at another position reuses
    // the cached layout, and only Place moves it.
    PangoLayout *layout = Drawn::OfThread().Get(c.cr, LayoutKey('d', text, font, size, style), [&] {
        // Text is drawn with grey-scale antialiasing so it blends onto any skin.
        cairo_font_options_t *opts = cairo_font_options_create();
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
        PangoLayout *made = MakeLayout(c.cr, size, text, font, style);
        // The font options are applied only when the layout is made. pango_layout_context_changed
        // makes the layout take the new context settings into account.
        pango_cairo_context_set_font_options(pango_layout_get_context(made), opts);
        pango_layout_context_changed(made);
        cairo_font_options_destroy(opts);
        return made;
    });
    // The returned Rect is computed even when the alpha is 0 and nothing is drawn.
    Rect r = Place(layout, box, style);
    if (color.a > 0) {
        bool widthSet = pango_layout_get_width(layout) > 0;
        // With a width set, pango's alignment already offsets the lines within the layout, so
        // drawing starts at box.x. r.x already includes that offset and would count it twice.
        cairo_move_to(c.cr, widthSet ? box.x : r.x, r.y);
        // Colour channels in 0..255 are scaled to cairo's 0..1.
        cairo_set_source_rgba(c.cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
        pango_cairo_show_layout(c.cr, layout);
    }
    return r;
}

} // namespace corvex::gfx
