// Makes the Windows wizard's resource pack: every picture (drawn here with
// cairo and pango), the string table, the dialog templates, the cursor and
// the icon. Run at build time: make_resources <pack file> [<folder for PNG copies>]
//
// Pages of later parts of the wizard add their pictures, strings and
// templates to the tables below (one function a page).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/gif_encode.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/text.h"

using namespace corvex::gfx;

namespace {

// Draws every picture with cairo and the platform text renderer and collects them as typed,
// numbered entries in one global list, together with strings, dialog templates, a cursor entry and
// an icon. The page functions append through Add, AddText and AddPicture. main calls those
// functions in a fixed order and stops if any type and id pair appears twice. It then writes the
// list, in insertion order, to one binary pack file. With a second argument, each "PNG" entry is
// also written to that folder as <id>.png.
struct Resource {
    std::string type;
    std::uint32_t id;
    std::vector<std::uint8_t> data;
};

// Filled by the page functions; the order of this list is the order of entries in the pack file.
std::vector<Resource> g_pack;

void Add(const std::string &type, std::uint32_t id, std::vector<std::uint8_t> data) {
    g_pack.push_back({type, id, std::move(data)});
}
// Stores the raw characters of the text, without a terminating zero.
void AddText(const std::string &type, std::uint32_t id, const std::string &text) {
    Add(type, id, std::vector<std::uint8_t>(text.begin(), text.end()));
}
// Pictures are stored as encoded PNG bytes and are told apart only by id under the type "PNG".
void AddPicture(std::uint32_t id, const Surface &s) { Add("PNG", id, EncodePng(s)); }

// The house style.
const Color kInk{38, 50, 68, 255};
const Color kMuted{104, 116, 134, 255};
const Color kAccent{32, 118, 230, 255};
const Color kAccentHover{66, 142, 244, 255};
const Color kAccentPressed{20, 90, 186, 255};
const Color kDisabled{196, 202, 210, 255};
const Color kPage{244, 246, 249, 255};
const Color kWhite{255, 255, 255, 255};

// Only traces a closed sub-path, with the corners in clockwise order from the top right, so the
// caller sets the source and fills or strokes it. The arcs join cleanly only when r is at most
// half of w and of h.
void RoundRect(cairo_t *cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Converts 0–255 channels to cairo's 0–1 range.
void SetColor(cairo_t *cr, Color c) { cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); }

// A single flag, wrap, sets both word breaking and single-line mode, so a box either wraps or
// stays on one line.
void Text(Surface &s, Rect box, const std::string &text, double px, Color color, int weight = 400,
          HAlign h = HAlign::Left, VAlign v = VAlign::Top, bool wrap = false) {
    Font f;
    f.pixelSize = px;
    f.weight = weight;
    TextStyle st;
    st.hAlign = h;
    st.vAlign = v;
    st.wordBreak = wrap;
    st.singleLine = !wrap;
    DrawText(Canvas::Of(s), box, text, f, color, st);
}

enum class ButtonState { Normal, Hover, Pressed, Disabled };

// A push button picture: a rounded face with its label.
Surface Button(int w, int h, const std::string &label, ButtonState state, bool primary = true) {
    Surface s(w, h);
    CairoContext c(Canvas::Of(s));
    // Hover, Pressed and Disabled each have their own face, and Normal falls through to kAccent.
    Color face = state == ButtonState::Hover     ? kAccentHover
                 : state == ButtonState::Pressed ? kAccentPressed
                 : state == ButtonState::Disabled ? kDisabled
                                                  : kAccent;
    Color ink = kWhite;
    // Secondary buttons switch to a white or light-blue face with an accent label. A disabled
    // button keeps the grey face and white label whatever primary says.
    if (!primary && state != ButtonState::Disabled) {
        face = state == ButtonState::Hover ? Color{232, 240, 253, 255} : state == ButtonState::Pressed ? Color{214, 228, 250, 255} : kWhite;
        ink = kAccent;
    }
    // The half-pixel inset and the size reduced by one keep a 1-pixel outline inside the surface.
    // A radius of h/2-1 makes the ends fully round; for a 31-pixel button that is 14.5.
    RoundRect(c.cr, 0.5, 0.5, w - 1, h - 1, h / 2.0 - 1);
    SetColor(c.cr, face);
    cairo_fill_preserve(c.cr);
    // A primary or disabled button is outlined in its own face colour, so only secondary buttons
    // show an accent border.
    SetColor(c.cr, primary || state == ButtonState::Disabled ? face : kAccent);
    cairo_set_line_width(c.cr, 1);
    cairo_stroke(c.cr);
    // The label is 42% of the button height, e.g. about 13 px for the 31-pixel Back and Next
    // buttons.
    Text(s, {0, 0, w, h}, label, h * 0.42, ink, 600, HAlign::Center, VAlign::Center);
    return s;
}

// A title-band button: a glyph that lights up under the mouse.
Surface TitleButton(int w, int h, const std::string &glyph, ButtonState state, Color hot) {
    Surface s(w, h);
    // Normal and Disabled leave the background transparent; only Hover and Pressed are filled.
    if (state == ButtonState::Hover || state == ButtonState::Pressed) {
        Color bg = hot;
        // Pressed darkens each channel to three quarters, e.g. the red 224 of the close button
        // becomes 168.
        if (state == ButtonState::Pressed) bg = {static_cast<std::uint8_t>(hot.r * 3 / 4), static_cast<std::uint8_t>(hot.g * 3 / 4),
                                                 static_cast<std::uint8_t>(hot.b * 3 / 4), 255};
        Fill(Canvas::Of(s), s.Bounds(), bg);
    }
    Color ink = state == ButtonState::Normal ? kMuted : state == ButtonState::Disabled ? kDisabled : kWhite;
    Text(s, {0, 0, w, h}, glyph, h * 0.8, ink, 400, HAlign::Center, VAlign::Center);
    return s;
}

// Draws a mark of three rings centred at (x+18, y+18) and places two text lines to its right, all
// relative to x and y.
void Logo(Surface &s, int x, int y) {
    CairoContext c(Canvas::Of(s));
    cairo_arc(c.cr, x + 18, y + 18, 16, 0, 2 * M_PI);
    SetColor(c.cr, kAccent);
    cairo_fill(c.cr);
    cairo_arc(c.cr, x + 18, y + 18, 7, 0, 2 * M_PI);
    SetColor(c.cr, kWhite);
    cairo_fill(c.cr);
    cairo_arc(c.cr, x + 18, y + 18, 3.5, 0, 2 * M_PI);
    SetColor(c.cr, kInk);
    cairo_fill(c.cr);
    Text(s, {x + 44, y - 2, 300, 26}, "VELMORA", 22, kInk, 800);
    Text(s, {x + 45, y + 23, 300, 16}, "Camera setup", 12, kMuted);
}

// PNG 297: the frame, 728 x 506: title band (71), page area, footer.
Surface Frame() {
    // Rectangles are {x, y, w, h}. The white title band covers rows 0–70 with a separator on row
    // 70, and the page colour fills rows 71–473. The white footer covers rows 474–505 with a
    // separator on its top row. The outer border is stroked last so that it lies over the bands.
    Surface s(728, 506);
    Fill(Canvas::Of(s), s.Bounds(), kPage);
    Fill(Canvas::Of(s), {0, 0, 728, 71}, kWhite);
    Fill(Canvas::Of(s), {0, 70, 728, 1}, {222, 227, 234, 255});
    Fill(Canvas::Of(s), {0, 474, 728, 32}, kWhite);
    Fill(Canvas::Of(s), {0, 474, 728, 1}, {222, 227, 234, 255});
    Logo(s, 24, 17);
    Text(s, {24, 474, 680, 32}, "MERIVANE.VELMORA", 11, kMuted, 400, HAlign::Left, VAlign::Center);
    StrokeRect(Canvas::Of(s), s.Bounds(), {200, 206, 214, 255});
    return s;
}

// A page picture, 728 x 403: title, text lines, the page background.
Surface Page(const std::string &title, const std::vector<std::string> &lines) {
    Surface s(728, 403);
    Fill(Canvas::Of(s), s.Bounds(), kPage);
    // The picture is 728 wide, while page templates are 726 pixels wide, per their comment.
    Text(s, {58, 44, 460, 44}, title, 30, kInk, 700);
    int y = 104;
    // Each line gets its own wrapping box, and the next one starts 26 pixels lower, so the third
    // line starts at y 156.
    for (const std::string &line : lines) {
        Text(s, {58, y, 440, 60}, line, 15, kMuted, 400, HAlign::Left, VAlign::Top, true);
        y += 26;
    }
    return s;
}

// PNG 262: a camera, 120 x 272.
Surface CameraPhoto() {
    // The parts are painted back to front: the stand first, so that the head covers its top, then
    // the lens rings, the highlight and the green dot.
    Surface s(120, 272);
    CairoContext c(Canvas::Of(s));
    // stand
    RoundRect(c.cr, 38, 200, 44, 56, 8);
    SetColor(c.cr, {206, 212, 220, 255});
    cairo_fill(c.cr);
    cairo_rectangle(c.cr, 54, 150, 12, 60);
    SetColor(c.cr, {186, 193, 203, 255});
    cairo_fill(c.cr);
    RoundRect(c.cr, 20, 252, 80, 14, 7);
    SetColor(c.cr, {176, 184, 196, 255});
    cairo_fill(c.cr);
    // head
    RoundRect(c.cr, 8, 20, 104, 136, 48);
    // The gradient runs over the head's own rows 20–156, from white to light grey. The pattern can
    // be destroyed after the fill because cairo keeps its own reference while the pattern is the
    // source.
    cairo_pattern_t *g = cairo_pattern_create_linear(0, 20, 0, 156);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.86, 0.89, 0.93);
    cairo_set_source(c.cr, g);
    cairo_fill_preserve(c.cr);
    cairo_pattern_destroy(g);
    SetColor(c.cr, {190, 198, 208, 255});
    cairo_set_line_width(c.cr, 1.5);
    cairo_stroke(c.cr);
    // lens
    cairo_arc(c.cr, 60, 84, 30, 0, 2 * M_PI);
    SetColor(c.cr, kInk);
    cairo_fill(c.cr);
    cairo_arc(c.cr, 60, 84, 18, 0, 2 * M_PI);
    SetColor(c.cr, {22, 60, 120, 255});
    cairo_fill(c.cr);
    cairo_arc(c.cr, 53, 77, 6, 0, 2 * M_PI);
    SetColor(c.cr, {255, 255, 255, 200});
    cairo_fill(c.cr);
    cairo_arc(c.cr, 60, 134, 3, 0, 2 * M_PI);
    SetColor(c.cr, {40, 200, 120, 255});
    cairo_fill(c.cr);
    return s;
}

// The window icon, 48 x 48.
Surface Icon() {
    Surface s(48, 48);
    CairoContext c(Canvas::Of(s));
    RoundRect(c.cr, 2, 2, 44, 44, 10);
    SetColor(c.cr, kAccent);
    cairo_fill(c.cr);
    cairo_arc(c.cr, 24, 24, 12, 0, 2 * M_PI);
    SetColor(c.cr, kWhite);
    cairo_fill(c.cr);
    cairo_arc(c.cr, 24, 24, 6, 0, 2 * M_PI);
    SetColor(c.cr, kInk);
    cairo_fill(c.cr);
    return s;
}

// A text-field frame, with or without the focus.
Surface EditFrame(bool focus) {
    // A white 240 x 32 field. With the focus it gets a 1.5-pixel accent border, otherwise a
    // 1-pixel grey one.
    Surface s(240, 32);
    CairoContext c(Canvas::Of(s));
    RoundRect(c.cr, 0.5, 0.5, 239, 31, 5);
    SetColor(c.cr, kWhite);
    cairo_fill_preserve(c.cr);
    SetColor(c.cr, focus ? kAccent : Color{196, 203, 212, 255});
    cairo_set_line_width(c.cr, focus ? 1.5 : 1);
    cairo_stroke(c.cr);
    return s;
}

// A check box picture.
Surface CheckBox(bool checked) {
    Surface s(18, 18);
    CairoContext c(Canvas::Of(s));
    RoundRect(c.cr, 0.5, 0.5, 17, 17, 4);
    SetColor(c.cr, checked ? kAccent : kWhite);
    cairo_fill_preserve(c.cr);
    SetColor(c.cr, checked ? kAccent : Color{160, 170, 184, 255});
    cairo_set_line_width(c.cr, 1);
    cairo_stroke(c.cr);
    // Only a checked box gets the white tick; an unchecked box is a white square with a grey
    // border.
    if (checked) {
        cairo_move_to(c.cr, 4.5, 9.5);
        cairo_line_to(c.cr, 7.5, 12.5);
        cairo_line_to(c.cr, 13.5, 5.5);
        SetColor(c.cr, kWhite);
        cairo_set_line_width(c.cr, 2);
        cairo_stroke(c.cr);
    }
    return s;
}

// Lowercase hexadecimal with no prefix, e.g. 0x40000440 becomes "40000440". Any 32-bit value needs
// at most 8 digits, which fits the buffer.
std::string Hex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
}

// Window and control styles used by the templates.
constexpr unsigned WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_TABSTOP = 0x10000,
                   WS_SYSMENU = 0x80000, WS_MINIMIZEBOX = 0x20000, WS_CLIPCHILDREN = 0x2000000;
constexpr unsigned DS_SETFONT = 0x40, DS_CONTROL = 0x400, DS_MODALFRAME = 0x80;
constexpr unsigned WS_EX_APPWINDOW = 0x40000, WS_EX_CONTROLPARENT = 0x10000;
constexpr unsigned BS_PUSHBUTTON = 0, SS_LEFT = 0;

// One control line of a template: id, window class name, style, then position and size in dialog
// units, and text.
struct Control {
    int id;
    std::string cls;
    unsigned style;
    int x, y, cx, cy;
    std::string text;
};

// Writes the template as text: a header with the hex style, hex extended style, origin 0 0 and
// size, a fixed font line, an optional caption, then one CONTROL line per control with extended
// style 0. It is stored as a "DIALOG" entry. For example, AddPage gives the header "DIALOG
// 40000440 10000 0 0 484 248".
void AddDialog(std::uint32_t id, unsigned style, unsigned exStyle, int cx, int cy, const std::vector<Control> &controls,
               const std::string &caption = "") {
    std::string t = "DIALOG " + Hex(style) + " " + Hex(exStyle) + " 0 0 " + std::to_string(cx) + " " + std::to_string(cy) + "\n";
    t += "FONT 8 MS Shell Dlg\n";
    if (!caption.empty()) t += "CAPTION " + caption + "\n";
    for (const Control &c : controls)
        t += "CONTROL " + std::to_string(c.id) + " " + c.cls + " " + Hex(c.style) + " 0 " + std::to_string(c.x) + " " +
             std::to_string(c.y) + " " + std::to_string(c.cx) + " " + std::to_string(c.cy) + " " + c.text + "\n";
    AddText("DIALOG", id, t);
}

// Child pages: 726 x 403 pixels (484 x 248 dialog units).
void AddPage(std::uint32_t id, const std::vector<Control> &controls) {
    // Pages have no caption and lack WS_VISIBLE, so they are created hidden.
    AddDialog(id, WS_CHILD | DS_SETFONT | DS_CONTROL, WS_EX_CONTROLPARENT, 484, 248, controls);
}

// The standard visible, tab-stop push button. A control that must start hidden spells out its
// style without WS_VISIBLE.
constexpr unsigned kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

void Shell() {
    // Frame and its title buttons.
    AddPicture(297, Frame());
    // The ids do not follow the order of the states (137 is hover, 138 normal, 139 pressed), so
    // each state-to-id pairing has to stay as written.
    AddPicture(138, TitleButton(28, 18, "×", ButtonState::Normal, {224, 60, 60, 255}));
    AddPicture(137, TitleButton(28, 18, "×", ButtonState::Hover, {224, 60, 60, 255}));
    AddPicture(139, TitleButton(28, 18, "×", ButtonState::Pressed, {224, 60, 60, 255}));
    AddPicture(141, TitleButton(28, 18, "–", ButtonState::Normal, {120, 132, 150, 255}));
    AddPicture(140, TitleButton(28, 18, "–", ButtonState::Hover, {120, 132, 150, 255}));
    AddPicture(136, TitleButton(28, 18, "–", ButtonState::Pressed, {120, 132, 150, 255}));
    AddPicture(332, EditFrame(false));
    AddPicture(334, EditFrame(true));
    AddPicture(272, CheckBox(true));
    AddPicture(273, CheckBox(false));
    // The icon is PNG data but is stored under type "ICON", so the PNG copies in main leave it
    // out.
    Add("ICON", 128, EncodePng(Icon()));
    // The cursor entry holds only this name, not image data.
    AddText("CURSOR", 134, "hand");
    AddText("STRING", 400, "MERIVANE.VELMORA");
    AddText("STRING", 135, "666,1,30,20");
    AddText("STRING", 136, "696,1,30,20");
    AddText("STRING", 101, "476,347,92,33");
    AddText("STRING", 102, "584,347,91,33");
    AddText("STRING", 142, "56");
    AddText("STRING", 143, "118");
    // Point sizes of the control fonts.
    for (std::uint32_t id : {1001u, 1002u, 1023u, 1029u, 1030u, 1031u, 1032u}) AddText("STRING", id, "10");
    // 1005 is the one font entry that gets 9 instead of 10.
    AddText("STRING", 1005, "9");
    // The main window template is 485 x 311 dialog units. It has two 20 x 12 push buttons on the
    // top edge at x 444 and 464, the second ending at 484.
    AddDialog(102, WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | DS_SETFONT | DS_MODALFRAME,
              WS_EX_APPWINDOW, 485, 311,
              {{1000, "BUTTON", kButton, 444, 0, 20, 12, ""}, {1001, "BUTTON", kButton, 464, 0, 20, 12, ""}});
    // Back and Next of the pages, and the disabled picture they share.
    AddPicture(265, Button(90, 31, "Back", ButtonState::Normal, false));
    AddPicture(324, Button(90, 31, "Back", ButtonState::Hover, false));
    AddPicture(264, Button(90, 31, "", ButtonState::Disabled));
    AddPicture(267, Button(89, 31, "Next", ButtonState::Normal));
    AddPicture(301, Button(89, 31, "Next", ButtonState::Hover));
    AddPicture(266, Button(89, 31, "Next", ButtonState::Pressed));
}

void WelcomePage() {
    AddPicture(296, Page("Welcome", {"This wizard connects your VELMORA camera",
                                     "to your network and to the cloud.",
                                     "Plug in the camera, then press Start."}));
    AddPicture(262, CameraPhoto());
    AddPicture(190, Button(103, 35, "Start", ButtonState::Normal));
    AddPicture(187, Button(103, 35, "Start", ButtonState::Hover));
    AddPicture(189, Button(103, 35, "Start", ButtonState::Pressed));
    AddText("STRING", 2109, "58,244,105,37");
    // The same number as the camera picture, but under type "DIALOG", so the duplicate check in
    // main accepts it.
    AddPage(262, {{1123, "BUTTON", kButton, 39, 158, 70, 24, ""}, {1124, "BUTTON", kButton, 47, 92, 50, 14, ""}});
}

void LaterPages() {
    // Filled in by the pages' own parts; the frame creates them from these.
    AddPicture(300, Page("Hardware connection", {"Connect the camera to your router with the",
                                                 "Ethernet cable and plug in its power supply.",
                                                 "Then press Next."}));
    // Template 261. Control 1046 is a static label, and control 1143 is a tab-stop push button
    // created hidden.
    AddPage(261, {{1119, "BUTTON", kButton, 317, 231, 61, 22, ""},
                  {1120, "BUTTON", kButton, 389, 231, 61, 22, ""},
                  {1046, "STATIC", WS_CHILD | SS_LEFT, 233, 110, 20, 20, ""},
                  {1143, "BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 205, 173, 60, 20, ""}});
}

#include "connect_resources.inc"
#include "cloud_resources.inc"
#include "search_resources.inc"
#include "camera_list_resources.inc"
#include "dormant_resources.inc"
#include "finish_resources.inc"

} // namespace

int main(int argc, char **argv) {
    // Exit status is 2 for a usage error and 1 for a duplicate entry or a failed pack write.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_resources <pack> [<png folder>]\n");
        return 2;
    }
    // This call order sets the order of entries in the pack.
    Shell();
    WelcomePage();
    LaterPages();
    ConnectResources();
    CloudResources();
    SearchResources();
    CameraListResources();
    DormantResources();
    FinishResources();

    // One resource per type and id: a second one would never be found.
    std::map<std::pair<std::string, std::uint32_t>, int> seen;
    // Counts each type and id pair and stops at its second occurrence, so nothing is written if
    // any pair repeats. The same id under two types, such as PNG 262 and DIALOG 262, is allowed.
    for (const Resource &r : g_pack)
        if (++seen[{r.type, r.id}] == 2) {
            std::fprintf(stderr, "make_resources: %s %u is made twice\n", r.type.c_str(), r.id);
            return 1;
        }

    // The pack starts with a fixed eight-byte signature and a 4-byte entry count. Each entry then
    // holds a 2-byte type length, the type characters, a 4-byte id, a 4-byte data length and the
    // data.
    std::vector<std::uint8_t> out = {'C', 'V', 'X', 'R', 'E', 'S', '1', 0};
    // Appends the low n bytes of v, lowest first; e.g. v 0x12345678 with n 4 gives 78 56 34 12.
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    le(static_cast<std::uint32_t>(g_pack.size()), 4);
    for (const Resource &r : g_pack) {
        le(static_cast<std::uint32_t>(r.type.size()), 2);
        out.insert(out.end(), r.type.begin(), r.type.end());
        le(r.id, 4);
        le(static_cast<std::uint32_t>(r.data.size()), 4);
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    // The whole pack is built in memory and written in one call, truncating any older file. The
    // stream state is checked only after the write.
    std::ofstream f(argv[1], std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!f) return 1;
    // Only "PNG" entries are copied, each named by its decimal id. Failures while writing these
    // copies do not change the exit status.
    if (argc > 2) {
        std::filesystem::create_directories(argv[2]);
        for (const Resource &r : g_pack)
            if (r.type == "PNG") {
                std::ofstream p(std::string(argv[2]) + "/" + std::to_string(r.id) + ".png", std::ios::binary);
                p.write(reinterpret_cast<const char *>(r.data.data()), static_cast<std::streamsize>(r.data.size()));
            }
    }
    return 0;
}
