// Reading XHTML with libxml2 and setting it with pango.
#include "platform/html/html.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvex::html {

// ---------------------------------------------------------------- reading

namespace {

// White space as HTML reads it: space, tab, LF, CR and form feed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True only for an element node whose name matches exactly; case counts, so "P" does not match
// "p".
bool Named(const xmlNode *n, const char *name) {
    return n->type == XML_ELEMENT_NODE && n->name && std::strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

bool NamedAny(const xmlNode *n, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (Named(n, name)) return true;
    return false;
}

// Walks the body's tree once and fills doc. failed records any exceeded limit; once it is set, the
// loops in Inline and Blocks stop early and ParseXhtml discards the result.
struct Reader {
    Document doc;
    bool failed = false;
    // open points into doc.blocks. It is reset to nullptr whenever a block-level element begins,
    // so loose text after a heading, paragraph, list item or container starts a new paragraph.
    Block *open = nullptr;  // the implicit paragraph that collects loose inline text

    // Reaching kMaxBlocks sets failed but still appends, so the returned reference is always
    // usable; the caller's loop stops afterwards.
    Block &NewBlock(Block::Kind kind) {
        if (doc.blocks.size() >= kMaxBlocks) failed = true;
        doc.blocks.push_back({kind, {}});
        return doc.blocks.back();
    }

    // Appends text with white space collapsed; a run starts where the weight changes.
    static void Append(Block &b, const char *text, bool bold) {
        // A new run starts when the weight changes or after a line-break run, so a "\n" run never
        // gets other text appended to it.
        if (b.runs.empty() || b.runs.back().bold != bold || b.runs.back().text == "\n") b.runs.push_back({"", bold});
        std::string &out = b.runs.back().text;
        for (const char *p = text; *p; ++p) {
            if (IsSpace(*p)) {
                // Together the two branches add a space unless the run already ends in one, so "a
                // \n b" appends "a b". A run may still start with a space when the previous run
                // ended in one; Tidy removes that later.
                if (!out.empty() && out.back() != ' ') out.push_back(' ');
                else if (out.empty()) out.push_back(' ');
            } else {
                out.push_back(*p);
            }
        }
    }

    void Inline(Block &b, const xmlNode *n, bool bold, int depth) {
        // Stops before the next child once failed is set.
        for (const xmlNode *c = n->children; c && !failed; c = c->next) InlineNode(b, c, bold, depth);
    }

    void InlineNode(Block &b, const xmlNode *c, bool bold, int depth) {
        // Depth grows by one per nested element. Past kMaxDepth the whole read fails rather than
        // cutting the text.
        if (depth > kMaxDepth) {
            failed = true;
            return;
        }
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content) Append(b, reinterpret_cast<const char *>(c->content), bold);
        } else if (c->type == XML_ELEMENT_NODE) {
            // Skipping an element drops its whole subtree, text included.
            if (NamedAny(c, {"script", "style", "head"})) return;
            if (Named(c, "br")) {
                // A <br> becomes its own "\n" run with the current weight; any children it has are
                // ignored.
                b.runs.push_back({"\n", bold});
                return;
            }
            // Boldness only accumulates: below a <b> or <strong> everything is bold, and nothing
            // turns it off. Other inline elements pass their text through without styling.
            Inline(b, c, bold || NamedAny(c, {"b", "strong"}), depth + 1);
        }
    }

    // Maps block-level elements to blocks. title is skipped here because ParseXhtml reads it from
    // head.
    void Blocks(const xmlNode *n, int depth) {
        if (depth > kMaxDepth) {
            failed = true;
            return;
        }
        for (const xmlNode *c = n->children; c && !failed; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                if (NamedAny(c, {"script", "style", "head", "title"})) continue;
                if (NamedAny(c, {"h1", "h2", "h3", "h4", "h5", "h6"})) {
                    open = nullptr;
                    // Headings are read with bold on, so every run inside them is bold.
                    Inline(NewBlock(Block::Kind::Heading), c, true, depth + 1);
                } else if (Named(c, "p")) {
                    open = nullptr;
                    Inline(NewBlock(Block::Kind::Paragraph), c, false, depth + 1);
                } else if (Named(c, "li")) {
                    open = nullptr;
                    // An li anywhere at block level becomes a ListItem. Nested lists end up
                    // flattened to the same indent.
                    Inline(NewBlock(Block::Kind::ListItem), c, false, depth + 1);
                } else if (NamedAny(c, {"body", "div", "ul", "ol", "section", "article", "blockquote"})) {
                    open = nullptr;
                    // Containers add no block of their own: their children become blocks in
                    // document order.
                    Blocks(c, depth + 1);
                    // Reset again after the container, so text that follows it does not join a
                    // loose paragraph opened inside it.
                    open = nullptr;
                } else {
                    // An inline element at block level, e.g. <b> or <a>: into a loose paragraph.
                    if (!open) open = &NewBlock(Block::Kind::Paragraph);
                    // The depth is passed on plus one, so inline nesting at block level still
                    // counts toward kMaxDepth.
                    InlineNode(*open, c, false, depth + 1);
                }
            } else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
                const char *t = reinterpret_cast<const char *>(c->content);
                // Text that is white space only, such as indentation between tags, creates no
                // paragraph.
                bool blank = true;
                for (const char *p = t; *p; ++p)
                    if (!IsSpace(*p)) blank = false;
                if (blank) continue;
                if (!open) open = &NewBlock(Block::Kind::Paragraph);
                Append(*open, t, false);
            }
        }
    }
};

// Trims the ends of a block and drops empty runs and empty blocks.
void Tidy(Document &doc) {
    // Example: the runs " Hello ", "\n" and " world " become "Hello", "\n" and "world".
    for (Block &b : doc.blocks) {
        // Spaces next to a line break or at the ends go.
        for (std::size_t i = 0; i < b.runs.size(); ++i) {
            std::string &t = b.runs[i].text;
            if (t == "\n") continue;
            // atStart also holds when the previous run ends in a space. This removes the doubled
            // space that Append leaves between runs of different weight: "a " followed by " b"
            // gives "a " and "b".
            bool atStart = i == 0 || b.runs[i - 1].text == "\n" ||
                           (!b.runs[i - 1].text.empty() && b.runs[i - 1].text.back() == ' ');
            if (atStart && !t.empty() && t.front() == ' ') t.erase(0, 1);
            bool atEnd = i + 1 == b.runs.size() || b.runs[i + 1].text == "\n";
            // Trimming one space is enough, because Append never writes two spaces in a row within
            // a run.
            if (atEnd && !t.empty() && t.back() == ' ') t.pop_back();
        }
        // Runs emptied by trimming are removed, then any trailing line-break runs. Leading breaks
        // stay.
        std::erase_if(b.runs, [](const Run &r) { return r.text.empty(); });
        while (!b.runs.empty() && b.runs.back().text == "\n") b.runs.pop_back();
    }
    // A block whose runs were all trimmed away, such as <p> </p>, is removed, headings included.
    std::erase_if(doc.blocks, [](const Block &b) { return b.runs.empty(); });
}

// Reads only the element's direct text children; text inside child elements is ignored. Leading
// white space is dropped and trailing white space trimmed, so "  Terms \n of use " becomes "Terms
// of use".
std::string CollapsedText(const xmlNode *n) {
    std::string out;
    for (const xmlNode *c = n->children; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            for (const char *p = reinterpret_cast<const char *>(c->content); *p; ++p) {
                if (IsSpace(*p)) {
                    if (!out.empty() && out.back() != ' ') out.push_back(' ');
                } else {
                    out.push_back(*p);
                }
            }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// An error callback that discards every message.
void Quiet(void *, const char *, ...) {}

} // namespace

std::optional<Document> ParseXhtml(std::span<const std::uint8_t> bytes) {
    // Empty input and anything above kMaxBytes are refused before parsing, which also keeps the
    // int cast of the size in range.
    if (bytes.empty() || bytes.size() > kMaxBytes) return std::nullopt;
    // No entity substitution, no DTD loading, no network; errors are refused, not repaired.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    // Makes libxml2 report generic errors to Quiet, so parse errors print nothing. The handler
    // stays in place after this function returns.
    xmlSetGenericErrorFunc(nullptr, Quiet);
    // The unique_ptr frees the tree on every return path.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()), "resource.html", nullptr,
                      options),
        xmlFreeDoc);
    if (!doc) return std::nullopt;
    // Our pages declare no entities; a document that does is not one of ours.
    if (doc->intSubset && doc->intSubset->children) return std::nullopt;
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root || !Named(root, "html")) return std::nullopt;

    Reader r;
    // Only the root's head and body children are read. A later title replaces an earlier one, and
    // each body appends its blocks in order.
    for (const xmlNode *c = root->children; c; c = c->next) {
        if (Named(c, "head")) {
            for (const xmlNode *h = c->children; h; h = h->next)
                if (Named(h, "title")) r.doc.title = CollapsedText(h);
        } else if (Named(c, "body")) {
            r.Blocks(c, 1);
        }
    }
    // Exceeding any limit discards everything read so far.
    if (r.failed) return std::nullopt;
    Tidy(r.doc);
    return std::move(r.doc);
}

// ---------------------------------------------------------------- layout

namespace {

// g_markup_escape_text escapes &, <, > and quotes, so the text can go into pango markup as literal
// characters.
std::string Escape(const std::string &s) {
    char *e = g_markup_escape_text(s.c_str(), static_cast<gssize>(s.size()));
    std::string out(e);
    g_free(e);
    return out;
}

PangoLayout *MakeLayout(cairo_t *cr, const Style &st, const Block &b, int width) {
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *fd = pango_font_description_new();
    pango_font_description_set_family(fd, st.fontFamily.c_str());
    pango_font_description_set_absolute_size(fd, st.fontPx * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    // The width is at least 1 pixel, so a width of 0 or less still gives a layout that wraps.
    pango_layout_set_width(layout, std::max(1, width) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    std::string markup;
    for (const Run &r : b.runs) {
        if (r.text == "\n") {
            markup += "\n";
            continue;
        }
        // Each run is escaped on its own, so only the <b> tags added here are read as markup.
        markup += r.bold || b.kind == Block::Kind::Heading ? "<b>" + Escape(r.text) + "</b>" : Escape(r.text);
    }
    pango_layout_set_markup(layout, markup.c_str(), -1);
    return layout;
}

int BlockIndent(const Style &st, const Block &b) { return b.kind == Block::Kind::ListItem ? st.listIndent : 0; }

// The gap is 0 between consecutive list items and blockGap otherwise, for example between a
// paragraph and a list item.
int Gap(const Style &st, const Block &prev, const Block &next) {
    return prev.kind == Block::Kind::ListItem && next.kind == Block::Kind::ListItem ? 0 : st.blockGap;
}

} // namespace

// Each block is laid out once on a throwaway 1×1 surface only to count its lines; the layouts are
// not kept. With lineHeight 18 and blockGap 12, a 2-line paragraph followed by two 1-line list
// items gives 36 + 12 + 18 + 0 + 18 = 84.
Layout::Layout(Document document, Style style, int width)
    : doc_(std::move(document)), style_(std::move(style)), width_(width) {
    cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t *cr = cairo_create(scratch);
    for (std::size_t i = 0; i < doc_.blocks.size(); ++i) {
        const Block &b = doc_.blocks[i];
        // List items wrap to the width minus the indent. Draw uses the same width, so its line
        // counts match these.
        PangoLayout *layout = MakeLayout(cr, style_, b, width_ - BlockIndent(style_, b));
        int n = pango_layout_get_line_count(layout);
        g_object_unref(layout);
        lines_.push_back(n);
        if (i > 0) contentHeight_ += Gap(style_, doc_.blocks[i - 1], b);
        contentHeight_ += n * style_.lineHeight;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
}

void Layout::Draw(const gfx::Canvas &canvas, int offset) const {
    if (!canvas.surface || doc_.blocks.empty()) return;
    const Style &st = style_;
    // The clip in canvas coordinates: blocks wholly above or below it are not set.
    int clipTop = canvas.clip.y - canvas.origin.y, clipBottom = canvas.clip.Bottom() - canvas.origin.y;
    gfx::CairoContext cc(canvas);
    int y = -offset;
    for (std::size_t i = 0; i < doc_.blocks.size(); ++i) {
        const Block &b = doc_.blocks[i];
        if (i > 0) y += Gap(st, doc_.blocks[i - 1], b);
        // A block with no stored count is treated as zero lines high.
        int n = i < lines_.size() ? lines_[i] : 0;
        // A block is set only if it overlaps the clip. With clipTop 0, clipBottom 100 and offset
        // 50, a 2-line block at y=-50 ends at -14 and is skipped.
        if (y + n * st.lineHeight > clipTop && y < clipBottom) {
            int indent = BlockIndent(st, b);
            // The layout is rebuilt on each draw from the same inputs the constructor used.
            PangoLayout *layout = MakeLayout(cc.cr, st, b, width_ - indent);
            gfx::Color c = b.kind == Block::Kind::Heading ? st.headingColor : st.textColor;
            cairo_set_source_rgba(cc.cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, 1);
            int count = pango_layout_get_line_count(layout);
            for (int li = 0; li < count; ++li) {
                PangoLayoutLine *line = pango_layout_get_line_readonly(layout, li);
                PangoRectangle logical;
                pango_layout_line_get_pixel_extents(line, nullptr, &logical);
                // Lines sit on a fixed lineHeight grid rather than pango's own spacing, so the
                // drawn height matches ContentHeight.
                int top = y + li * st.lineHeight;
                // logical.y is the line box's top relative to its baseline, so this centres the
                // box in its row. With lineHeight 18, logical height 15 and logical.y -12, the
                // baseline is at top + 1.5 + 12 = top + 13.5.
                double baseline = top + (st.lineHeight - logical.height) / 2.0 - logical.y;
                cairo_move_to(cc.cr, indent + logical.x, baseline);
                pango_cairo_show_layout_line(cc.cr, line);
                if (li == 0 && b.kind == Block::Kind::ListItem) {
                    // The bullet is a filled dot of radius 2, 9 pixels left of the indented text,
                    // centred on the first line's row and drawn in the block's colour.
                    cairo_arc(cc.cr, indent - 9, top + st.lineHeight / 2.0, 2, 0, 6.2832);
                    cairo_fill(cc.cr);
                }
            }
            g_object_unref(layout);
        }
        // y advances for skipped blocks too, so the blocks after them keep their positions.
        y += n * st.lineHeight;
    }
}

} // namespace corvex::html
