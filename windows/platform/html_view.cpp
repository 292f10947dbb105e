// The HTML view: XHTML reading with libxml2, and the view window.
#include "windows/platform/html_view.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "windows/platform/ui_internal.h"

namespace corvex::win {

// ---------------------------------------------------------------- reading

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool Named(const xmlNode *n, const char *name) {
    return n->type == XML_ELEMENT_NODE && n->name && std::strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

bool NamedAny(const xmlNode *n, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (Named(n, name)) return true;
    return false;
}

struct Reader {
    HtmlDocument doc;
    bool failed = false;
    HtmlBlock *open = nullptr;  // the implicit paragraph that collects loose inline text

    HtmlBlock &NewBlock(HtmlBlock::Kind kind) {
        if (doc.blocks.size() >= kHtmlMaxBlocks) failed = true;
        doc.blocks.push_back({kind, {}});
        return doc.blocks.back();
    }

    // Appends text with white space collapsed; a run starts where the weight changes.
    static void Append(HtmlBlock &b, const char *text, bool bold) {
        if (b.runs.empty() || b.runs.back().bold != bold || b.runs.back().text == "\n") b.runs.push_back({"", bold});
        std::string &out = b.runs.back().text;
        for (const char *p = text; *p; ++p) {
            if (IsSpace(*p)) {
                if (!out.empty() && out.back() != ' ') out.push_back(' ');
                else if (out.empty()) out.push_back(' ');
            } else {
                out.push_back(*p);
            }
        }
    }

    void Inline(HtmlBlock &b, const xmlNode *n, bool bold, int depth) {
        for (const xmlNode *c = n->children; c && !failed; c = c->next) InlineNode(b, c, bold, depth);
    }

    void InlineNode(HtmlBlock &b, const xmlNode *c, bool bold, int depth) {
        if (depth > kHtmlMaxDepth) {
            failed = true;
            return;
        }
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content) Append(b, reinterpret_cast<const char *>(c->content), bold);
        } else if (c->type == XML_ELEMENT_NODE) {
            if (NamedAny(c, {"script", "style", "head"})) return;
            if (Named(c, "br")) {
                b.runs.push_back({"\n", bold});
                return;
            }
            Inline(b, c, bold || NamedAny(c, {"b", "strong"}), depth + 1);
        }
    }

    void Blocks(const xmlNode *n, int depth) {
        if (depth > kHtmlMaxDepth) {
            failed = true;
            return;
        }
        for (const xmlNode *c = n->children; c && !failed; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                if (NamedAny(c, {"script", "style", "head", "title"})) continue;
                if (NamedAny(c, {"h1", "h2", "h3", "h4", "h5", "h6"})) {
                    open = nullptr;
                    Inline(NewBlock(HtmlBlock::Kind::Heading), c, true, depth + 1);
                } else if (Named(c, "p")) {
                    open = nullptr;
                    Inline(NewBlock(HtmlBlock::Kind::Paragraph), c, false, depth + 1);
                } else if (Named(c, "li")) {
                    open = nullptr;
                    Inline(NewBlock(HtmlBlock::Kind::ListItem), c, false, depth + 1);
                } else if (NamedAny(c, {"body", "div", "ul", "ol", "section", "article", "blockquote"})) {
                    open = nullptr;
                    Blocks(c, depth + 1);
                    open = nullptr;
                } else {
                    // An inline element at block level, e.g. <b> or <a>: into a loose paragraph.
                    if (!open) open = &NewBlock(HtmlBlock::Kind::Paragraph);
                    InlineNode(*open, c, false, depth + 1);
                }
            } else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
                const char *t = reinterpret_cast<const char *>(c->content);
                bool blank = true;
                for (const char *p = t; *p; ++p)
                    if (!IsSpace(*p)) blank = false;
                if (blank) continue;
                if (!open) open = &NewBlock(HtmlBlock::Kind::Paragraph);
                Append(*open, t, false);
            }
        }
    }
};

// Trims the ends of a block and drops empty runs and empty blocks.
void Tidy(HtmlDocument &doc) {
    for (HtmlBlock &b : doc.blocks) {
        // Spaces next to a line break or at the ends go.
        for (std::size_t i = 0; i < b.runs.size(); ++i) {
            std::string &t = b.runs[i].text;
            if (t == "\n") continue;
            bool atStart = i == 0 || b.runs[i - 1].text == "\n" ||
                           (!b.runs[i - 1].text.empty() && b.runs[i - 1].text.back() == ' ');
            if (atStart && !t.empty() && t.front() == ' ') t.erase(0, 1);
            bool atEnd = i + 1 == b.runs.size() || b.runs[i + 1].text == "\n";
            if (atEnd && !t.empty() && t.back() == ' ') t.pop_back();
        }
        std::erase_if(b.runs, [](const HtmlRun &r) { return r.text.empty(); });
        while (!b.runs.empty() && b.runs.back().text == "\n") b.runs.pop_back();
    }
    std::erase_if(doc.blocks, [](const HtmlBlock &b) { return b.runs.empty(); });
}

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

void Quiet(void *, const char *, ...) {}

} // namespace

std::optional<HtmlDocument> ParseXhtml(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kHtmlMaxBytes) return std::nullopt;
    // No entity substitution, no DTD loading, no network; errors are refused, not repaired.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    xmlSetGenericErrorFunc(nullptr, Quiet);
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
    for (const xmlNode *c = root->children; c; c = c->next) {
        if (Named(c, "head")) {
            for (const xmlNode *h = c->children; h; h = h->next)
                if (Named(h, "title")) r.doc.title = CollapsedText(h);
        } else if (Named(c, "body")) {
            r.Blocks(c, 1);
        }
    }
    if (r.failed) return std::nullopt;
    Tidy(r.doc);
    return std::move(r.doc);
}

// ---------------------------------------------------------------- the view

namespace {

enum class Part { None, Up, Down, Dragger, TrackAbove, TrackBelow };

struct ViewState {
    std::optional<HtmlDocument> doc;
    HtmlViewStyle style;
    int offset = 0;
    // Layout cache: line count of each block at the cached width.
    int cachedWidth = -1;
    std::vector<int> lines;
    int contentHeight = 0;
    Part pressed = Part::None;
    Part hover = Part::None;
    int dragGrab = 0;  // cursor offset into the dragger while dragging
};

constexpr UINT_PTR kRepeatTimer = 0xC1;

std::mutex g_viewsLock;
std::map<HWND, std::shared_ptr<ViewState>> g_views;

std::shared_ptr<ViewState> Find(HWND h) {
    std::lock_guard lock(g_viewsLock);
    auto it = g_views.find(h);
    return it == g_views.end() ? nullptr : it->second;
}

std::string Escape(const std::string &s) {
    char *e = g_markup_escape_text(s.c_str(), static_cast<gssize>(s.size()));
    std::string out(e);
    g_free(e);
    return out;
}

PangoLayout *MakeLayout(cairo_t *cr, const HtmlViewStyle &st, const HtmlBlock &b, int width) {
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *fd = pango_font_description_new();
    pango_font_description_set_family(fd, st.fontFamily.c_str());
    pango_font_description_set_absolute_size(fd, st.fontPx * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_width(layout, std::max(1, width) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    std::string markup;
    for (const HtmlRun &r : b.runs) {
        if (r.text == "\n") {
            markup += "\n";
            continue;
        }
        markup += r.bold || b.kind == HtmlBlock::Kind::Heading ? "<b>" + Escape(r.text) + "</b>" : Escape(r.text);
    }
    pango_layout_set_markup(layout, markup.c_str(), -1);
    return layout;
}

int BlockIndent(const HtmlViewStyle &st, const HtmlBlock &b) { return b.kind == HtmlBlock::Kind::ListItem ? st.listIndent : 0; }
int Gap(const HtmlViewStyle &st, const HtmlBlock &prev, const HtmlBlock &next) {
    return prev.kind == HtmlBlock::Kind::ListItem && next.kind == HtmlBlock::Kind::ListItem ? 0 : st.blockGap;
}

struct Geometry {
    RECT text{};   // the text column (clip)
    RECT area{};   // the text area: the scroll bar sits at its right
    RECT up{}, down{}, track{};
    RECT dragger{};
    bool bar = false;
};

int AreaHeight(HWND h, const ViewState &s) {
    RECT r{};
    GetClientRect(h, &r);
    int avail = std::max(0, static_cast<int>(r.bottom) - s.style.paddingTop);
    return s.style.areaHeight > 0 ? std::min(s.style.areaHeight, avail) : avail;
}

int TextWidth(HWND h, const ViewState &s) {
    RECT r{};
    GetClientRect(h, &r);
    return std::max(1, static_cast<int>(r.right) - s.style.paddingLeft - s.style.paddingRight - s.style.barWidth - 8);
}

void Relayout(HWND h, ViewState &s) {
    int width = TextWidth(h, s);
    if (width == s.cachedWidth) return;
    s.cachedWidth = width;
    s.lines.clear();
    s.contentHeight = 0;
    if (!s.doc) return;
    cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t *cr = cairo_create(scratch);
    for (std::size_t i = 0; i < s.doc->blocks.size(); ++i) {
        const HtmlBlock &b = s.doc->blocks[i];
        PangoLayout *layout = MakeLayout(cr, s.style, b, width - BlockIndent(s.style, b));
        int n = pango_layout_get_line_count(layout);
        g_object_unref(layout);
        s.lines.push_back(n);
        if (i > 0) s.contentHeight += Gap(s.style, s.doc->blocks[i - 1], b);
        s.contentHeight += n * s.style.lineHeight;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
}

int MaxOffset(HWND h, ViewState &s) {
    Relayout(h, s);
    return std::max(0, s.contentHeight - AreaHeight(h, s));
}

Geometry Measure(HWND h, ViewState &s) {
    RECT r{};
    GetClientRect(h, &r);
    Geometry g;
    const HtmlViewStyle &st = s.style;
    int top = st.paddingTop, height = AreaHeight(h, s);
    g.area = {st.paddingLeft, top, r.right - st.paddingRight, top + height};
    g.text = {st.paddingLeft, top, r.right - st.paddingRight - st.barWidth - 8, top + height};
    int max = MaxOffset(h, s);
    g.bar = max > 0;
    if (!g.bar) return g;
    int x = g.area.right - st.barWidth;
    g.up = {x, top, x + st.barWidth, top + st.barWidth};
    g.down = {x, top + height - st.barWidth, x + st.barWidth, top + height};
    g.track = {x, g.up.bottom, x + st.barWidth, g.down.top};
    int free = std::max(0, static_cast<int>(g.track.bottom - g.track.top) - st.draggerLength);
    int y = g.track.top + static_cast<int>(static_cast<long long>(free) * s.offset / max);
    g.dragger = {x, y, x + st.barWidth, y + std::min(st.draggerLength, static_cast<int>(g.track.bottom - g.track.top))};
    return g;
}

bool Inside(const RECT &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

Part HitPart(HWND h, ViewState &s, int x, int y) {
    Geometry g = Measure(h, s);
    if (!g.bar) return Part::None;
    if (Inside(g.up, x, y)) return Part::Up;
    if (Inside(g.down, x, y)) return Part::Down;
    if (Inside(g.dragger, x, y)) return Part::Dragger;
    if (Inside(g.track, x, y)) return y < g.dragger.top ? Part::TrackAbove : Part::TrackBelow;
    return Part::None;
}

void ScrollTo(HWND h, ViewState &s, int offset) {
    int clamped = std::clamp(offset, 0, MaxOffset(h, s));
    if (clamped == s.offset) return;
    s.offset = clamped;
    InvalidateRect(h, nullptr, FALSE);
}

int LineStep(const ViewState &s) { return s.style.lineStep > 0 ? s.style.lineStep : s.style.lineHeight; }
int PageStep(HWND h, const ViewState &s) { return std::max(LineStep(s), AreaHeight(h, s) - s.style.lineHeight); }

void Act(HWND h, ViewState &s, Part part) {
    switch (part) {
    case Part::Up: ScrollTo(h, s, s.offset - LineStep(s)); break;
    case Part::Down: ScrollTo(h, s, s.offset + LineStep(s)); break;
    case Part::TrackAbove: ScrollTo(h, s, s.offset - PageStep(h, s)); break;
    case Part::TrackBelow: ScrollTo(h, s, s.offset + PageStep(h, s)); break;
    default: break;
    }
}

void FillColor(HDC hdc, const RECT &r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

void Picture(HDC hdc, Gdiplus::Image *img, int x, int y) {
    if (!img) return;
    Gdiplus::Graphics g(hdc);
    g.DrawImage(img, x, y, static_cast<INT>(img->GetWidth()), static_cast<INT>(img->GetHeight()));
}

void PaintBar(HDC hdc, const ViewState &s, const Geometry &g) {
    const HtmlViewStyle &st = s.style;
    // The rail: a thin line down the middle of the track.
    int mid = (g.track.left + g.track.right) / 2;
    FillColor(hdc, RECT{mid - 1, g.track.top, mid + 1, g.track.bottom}, st.railColor);
    auto button = [&](const RECT &r, Part part, Gdiplus::Image *normal, Gdiplus::Image *pressed, Gdiplus::Image *hover) {
        FillColor(hdc, r, st.barFace);
        Gdiplus::Image *img = s.pressed == part ? pressed : s.hover == part ? hover : normal;
        Picture(hdc, img ? img : normal, r.left + 1, r.top + 1);
    };
    button(g.up, Part::Up, st.upNormal, st.upPressed, st.upHover);
    button(g.down, Part::Down, st.downNormal, st.downPressed, st.downHover);
    Gdiplus::Image *d = s.pressed == Part::Dragger && st.draggerPressed ? st.draggerPressed : st.dragger;
    if (!d) {
        FillColor(hdc, g.dragger, st.barFace);
        return;
    }
    int step = std::max(1, static_cast<int>(d->GetHeight()));
    HRGN clip = CreateRectRgn(g.dragger.left, g.dragger.top, g.dragger.right, g.dragger.bottom);
    SelectClipRgn(hdc, clip);
    for (int y = g.dragger.top; y < g.dragger.bottom; y += step) Picture(hdc, d, g.dragger.left + 1, y);
    SelectClipRgn(hdc, nullptr);
    DeleteObject(clip);
}

void Paint(HWND h, ViewState &s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    RECT r{};
    GetClientRect(h, &r);
    FillColor(hdc, r, s.style.background);
    Geometry g = Measure(h, s);
    if (s.doc) {
        const HtmlViewStyle &st = s.style;
        ui::Draw(hdc, [&](const gfx::Canvas &canvas) {
            gfx::Canvas area = canvas.Sub({g.text.left, g.text.top, g.text.right - g.text.left, g.text.bottom - g.text.top});
            gfx::CairoContext cc(area);
            int y = -s.offset;
            int areaHeight = g.text.bottom - g.text.top;
            for (std::size_t i = 0; i < s.doc->blocks.size(); ++i) {
                const HtmlBlock &b = s.doc->blocks[i];
                if (i > 0) y += Gap(st, s.doc->blocks[i - 1], b);
                int n = i < s.lines.size() ? s.lines[i] : 0;
                if (y + n * st.lineHeight > 0 && y < areaHeight) {
                    int indent = BlockIndent(st, b);
                    PangoLayout *layout = MakeLayout(cc.cr, st, b, s.cachedWidth - indent);
                    gfx::Color c = ui::ToColor(b.kind == HtmlBlock::Kind::Heading ? st.headingColor : st.textColor);
                    cairo_set_source_rgba(cc.cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, 1);
                    int count = pango_layout_get_line_count(layout);
                    for (int li = 0; li < count; ++li) {
                        PangoLayoutLine *line = pango_layout_get_line_readonly(layout, li);
                        PangoRectangle logical;
                        pango_layout_line_get_pixel_extents(line, nullptr, &logical);
                        int top = y + li * st.lineHeight;
                        double baseline = top + (st.lineHeight - logical.height) / 2.0 - logical.y;
                        cairo_move_to(cc.cr, indent + logical.x, baseline);
                        pango_cairo_show_layout_line(cc.cr, line);
                        if (li == 0 && b.kind == HtmlBlock::Kind::ListItem) {
                            cairo_arc(cc.cr, indent - 9, top + st.lineHeight / 2.0, 2, 0, 6.2832);
                            cairo_fill(cc.cr);
                        }
                    }
                    g_object_unref(layout);
                }
                y += n * st.lineHeight;
            }
        });
    }
    if (g.bar) PaintBar(hdc, s, g);
    EndPaint(h, &ps);
}

void SetHover(HWND h, ViewState &s, Part part) {
    // Only the buttons show a hover picture.
    if (part != Part::Up && part != Part::Down) part = Part::None;
    if (part == s.hover) return;
    s.hover = part;
    InvalidateRect(h, nullptr, FALSE);
}

LRESULT HtmlViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ViewState> sp = Find(h);
    if (!sp && message != WM_NCCREATE && message != WM_CREATE) return DefWindowProcW(h, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE: {
        std::lock_guard lock(g_viewsLock);
        g_views[h] = std::make_shared<ViewState>();
        return TRUE;
    }
    case WM_NCDESTROY: {
        std::lock_guard lock(g_viewsLock);
        g_views.erase(h);
        return 0;
    }
    default: break;
    }
    if (!sp) return DefWindowProcW(h, message, wParam, lParam);
    ViewState &s = *sp;
    switch (message) {
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        s.cachedWidth = -1;
        s.offset = std::clamp(s.offset, 0, MaxOffset(h, s));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        int step = s.style.wheelStep > 0 ? s.style.wheelStep : 3 * s.style.lineHeight;
        ScrollTo(h, s, s.offset - notches * step);
        return 0;
    }
    case WM_KEYDOWN:
        switch (static_cast<int>(wParam)) {
        case VK_UP: ScrollTo(h, s, s.offset - LineStep(s)); break;
        case VK_DOWN: ScrollTo(h, s, s.offset + LineStep(s)); break;
        case VK_PRIOR: ScrollTo(h, s, s.offset - PageStep(h, s)); break;
        case VK_NEXT: ScrollTo(h, s, s.offset + PageStep(h, s)); break;
        case VK_HOME: ScrollTo(h, s, 0); break;
        case VK_END: ScrollTo(h, s, MaxOffset(h, s)); break;
        default: break;
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        s.pressed = HitPart(h, s, x, y);
        if (s.pressed == Part::None) return 0;
        SetCapture(h);
        if (s.pressed == Part::Dragger) {
            s.dragGrab = y - Measure(h, s).dragger.top;
        } else {
            Act(h, s, s.pressed);
            SetTimer(h, kRepeatTimer, 400, nullptr);
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case WM_TIMER:
        if (wParam != kRepeatTimer) return 0;
        if (s.pressed == Part::None || s.pressed == Part::Dragger || GetCapture() != h) {
            KillTimer(h, kRepeatTimer);
            return 0;
        }
        SetTimer(h, kRepeatTimer, 50, nullptr);
        {
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(h, &p);
            if (HitPart(h, s, p.x, p.y) == s.pressed) Act(h, s, s.pressed);
        }
        return 0;
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (s.pressed == Part::Dragger && GetCapture() == h) {
            Geometry g = Measure(h, s);
            int free = static_cast<int>(g.track.bottom - g.track.top) - (g.dragger.bottom - g.dragger.top);
            int max = MaxOffset(h, s);
            int at = std::clamp(y - s.dragGrab - static_cast<int>(g.track.top), 0, std::max(0, free));
            ScrollTo(h, s, free > 0 ? static_cast<int>((static_cast<long long>(at) * max + free / 2) / free) : 0);
            return 0;
        }
        if (s.pressed == Part::None) SetHover(h, s, HitPart(h, s, x, y));
        return 0;
    }
    case WM_MOUSELEAVE: SetHover(h, s, Part::None); return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (s.pressed != Part::None) {
            KillTimer(h, kRepeatTimer);
            s.pressed = Part::None;
            s.hover = Part::None;  // the normal picture after mouse-up
            if (message == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    default: return DefWindowProcW(h, message, wParam, lParam);
    }
}

} // namespace

void RegisterHtmlViewClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = HtmlViewProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kHtmlViewClass;
        RegisterClassExW(&wc);
    });
}

void HtmlViewSetDocument(HWND view, std::optional<HtmlDocument> document) {
    std::shared_ptr<ViewState> s = Find(view);
    if (!s) return;
    s->doc = std::move(document);
    s->offset = 0;
    s->cachedWidth = -1;
    InvalidateRect(view, nullptr, FALSE);
}

void HtmlViewSetStyle(HWND view, const HtmlViewStyle &style) {
    std::shared_ptr<ViewState> s = Find(view);
    if (!s) return;
    s->style = style;
    s->cachedWidth = -1;
    s->offset = std::clamp(s->offset, 0, MaxOffset(view, *s));
    InvalidateRect(view, nullptr, FALSE);
}

const HtmlDocument *HtmlViewDocument(HWND view) {
    std::shared_ptr<ViewState> s = Find(view);
    return s && s->doc ? &*s->doc : nullptr;
}

HtmlViewScroll HtmlViewGetScroll(HWND view) {
    std::shared_ptr<ViewState> s = Find(view);
    if (!s) return {};
    int max = MaxOffset(view, *s);
    return {s->offset, max, s->contentHeight};
}

} // namespace corvex::win
