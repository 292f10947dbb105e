// GDI over platform/gfx (see wingdi.h).
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "platform/gfx/paint.h"
#include "platform/gfx/text.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/ui_internal.h"

namespace corvex::win::ui {

namespace {

// One primitive of a region: a rectangle, optionally with rounded corners or taken as an ellipse;
// containment goes through gfx::InRoundRect.
struct Shape {
    gfx::Rect rect;
    int rw = 0, rh = 0;  // rounded corners (ellipse width and height); 0 for a plain rectangle
    bool ellipse = false;
    bool Contains(int x, int y) const {
        // An ellipse is a round rectangle whose corner ellipse spans the whole rect, so rw and rh
        // are ignored.
        if (ellipse) return gfx::InRoundRect(rect, rect.width, rect.height, x, y);
        return gfx::InRoundRect(rect, rw, rh, x, y);
    }
};

// A region: shapes combined in order, starting from nothing.
struct Region {
    std::vector<std::pair<int, Shape>> parts;  // RGN_OR, RGN_AND or RGN_DIFF with the shape
    bool Contains(int x, int y) const {
        // Parts fold left to right from an empty region. With [OR A, DIFF B], a point counts when
        // it is in A but not in B; a leading DIFF or AND can never add anything.
        bool in = false;
        for (const auto &[mode, s] : parts) in = Apply(in, mode, s.Contains(x, y));
        return in;
    }
    static bool Apply(bool in, int mode, bool other) {
        switch (mode) {
        case RGN_AND: return in && other;
        case RGN_DIFF: return in && !other;
        // Any mode besides RGN_AND and RGN_DIFF acts as a union.
        default: return in || other;
        }
    }
    // The box covers the OR parts only. AND and DIFF parts can only shrink the region, so the box
    // bounds it but may be larger.
    gfx::Rect Box() const {
        gfx::Rect box;
        for (const auto &[mode, s] : parts)
            if (mode == RGN_OR) box = box.Union(s.rect);
        return box;
    }
};

struct Bitmap {
    std::shared_ptr<gfx::Surface> surface;
};
// A hollow brush paints nothing; BrushColor reports it as no color.
struct Brush {
    COLORREF color = 0;
    bool hollow = false;
};
struct Pen {
    COLORREF color = 0;
    int width = 1;
    // none marks a pen that draws nothing, from PS_NULL or the stock null pen.
    bool none = false;
};
// Everything a GDI handle can stand for. Stock objects are shared, and DeleteObject leaves them in
// the table.
struct Object {
    std::variant<Bitmap, Brush, Pen, LOGFONTW, Region> value;
    bool stock = false;
};

// The part of a DC that SaveDC copies and RestoreDC puts back: selected handles, colors,
// background mode, viewport origin, the LineTo position and the optional clip.
struct DcState {
    HGDIOBJ bitmap = nullptr, brush = nullptr, pen = nullptr, font = nullptr;
    COLORREF text = 0, bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT viewport{0, 0};
    POINT cursor{0, 0};
    std::optional<gfx::Rect> clip;  // extra clip in device coordinates
};

// Window DCs draw into their top-level window's surface at the window's placement; other DCs draw
// into their selected bitmap. saved is the SaveDC stack, one entry per level.
struct Dc {
    bool window = false;
    bool paint = false;
    HWND hwnd = nullptr;
    gfx::Rect clientClip;  // window DCs: in client coordinates; empty = none
    // Resolve applies clientClip only when this is set.
    bool hasClientClip = false;
    DcState state;
    std::vector<DcState> saved;
};

// All GDI tables share the UI layer's recursive mutex, so a function holding it may call another
// locking GDI function, as StretchBlt does through Draw.
std::recursive_mutex &g_gdi = corvex::win::ui::UiMutex();
std::map<std::uintptr_t, Object> g_objects;
std::map<std::uintptr_t, Dc> g_dcs;
// Objects and DCs draw ids from this one counter, so an HGDIOBJ and an HDC never share a value.
// Each id advances by 4, and ids are never reused.
std::uintptr_t g_nextHandle = 0x40000;
// Stock handles by GetStockObject index, created on first request.
std::map<int, HGDIOBJ> g_stock;
// The 1x1 bitmap that every new DC starts with; it is marked stock.
HGDIOBJ g_defaultBitmap = nullptr;

std::uintptr_t Key(const void *h) { return reinterpret_cast<std::uintptr_t>(h); }

// Stores the object under the next id and returns that id as the handle; FindObject looks the same
// id up as the map key.
HGDIOBJ AddObject(Object o) {
    std::lock_guard lock(g_gdi);
    std::uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_objects.emplace(id, std::move(o));
    return reinterpret_cast<HGDIOBJ>(id);
}

// Callers hold g_gdi. The pointer stays valid until that entry is erased.
Object *FindObject(HGDIOBJ h) {
    auto it = g_objects.find(Key(h));
    return it == g_objects.end() ? nullptr : &it->second;
}

Dc *FindDc(HDC h) {
    auto it = g_dcs.find(Key(h));
    return it == g_dcs.end() ? nullptr : &it->second;
}

// The cache is checked first, so repeated calls return the same handle. An index without a case
// here returns null and caches nothing.
HGDIOBJ Stock(int index) {
    std::lock_guard lock(g_gdi);
    if (auto it = g_stock.find(index); it != g_stock.end()) return it->second;
    Object o;
    o.stock = true;
    switch (index) {
    case WHITE_BRUSH: o.value = Brush{RGB(255, 255, 255)}; break;
    case LTGRAY_BRUSH: o.value = Brush{RGB(192, 192, 192)}; break;
    case GRAY_BRUSH: o.value = Brush{RGB(128, 128, 128)}; break;
    case DKGRAY_BRUSH: o.value = Brush{RGB(64, 64, 64)}; break;
    case BLACK_BRUSH: o.value = Brush{RGB(0, 0, 0)}; break;
    case NULL_BRUSH: o.value = Brush{0, true}; break;
    case WHITE_PEN: o.value = Pen{RGB(255, 255, 255)}; break;
    case BLACK_PEN: o.value = Pen{RGB(0, 0, 0)}; break;
    case NULL_PEN: o.value = Pen{0, 1, true}; break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        LOGFONTW lf{};
        // FontOf reads a negative height as a pixel size, so the system font is 16 px and the GUI
        // font 11 px.
        lf.lfHeight = index == SYSTEM_FONT ? -16 : -11;
        lf.lfWeight = FW_NORMAL;
        // wcsncpy copies at most one less than the array, and the zeroed LOGFONTW keeps the last
        // element as terminator.
        std::wcsncpy(lf.lfFaceName, L"MS Shell Dlg", LF_FACESIZE - 1);
        o.value = lf;
        break;
    }
    default: return nullptr;
    }
    HGDIOBJ h = AddObject(std::move(o));
    g_stock[index] = h;
    return h;
}

HGDIOBJ DefaultBitmap() {
    std::lock_guard lock(g_gdi);
    if (!g_defaultBitmap) {
        Object o;
        o.stock = true;
        // A 1x1 surface, so a fresh memory DC resolves to a valid canvas before a real bitmap is
        // selected.
        o.value = Bitmap{std::make_shared<gfx::Surface>(1, 1)};
        g_defaultBitmap = AddObject(std::move(o));
    }
    return g_defaultBitmap;
}

// Fills in the white brush, black pen and GUI font where none is set, then takes an id from the
// counter shared with objects.
HDC AddDc(Dc dc) {
    std::lock_guard lock(g_gdi);
    if (!dc.state.brush) dc.state.brush = Stock(WHITE_BRUSH);
    if (!dc.state.pen) dc.state.pen = Stock(BLACK_PEN);
    if (!dc.state.font) dc.state.font = Stock(DEFAULT_GUI_FONT);
    std::uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_dcs.emplace(id, std::move(dc));
    return reinterpret_cast<HDC>(id);
}

// The canvas of a DC; lock held. `over`: a part of the canvas that the
// caller paints every pixel of.
bool Resolve(Dc &dc, gfx::Canvas &out, HWND *top, const gfx::Rect *over = nullptr) {
    if (top) *top = nullptr;
    HWND window = nullptr;
    // For a window DC the origin is the window's place in its top-level window. The clip starts as
    // the visible part, narrowed by the client clip moved to top-level coordinates: origin (10,20)
    // with client clip {0,0,50,30} gives {10,20,50,30}.
    if (dc.window) {
        Placement p = PlacementOf(dc.hwnd);
        // Without a top-level window the DC has nothing to draw on.
        if (!p.top) return false;
        window = p.top;
        out.surface = nullptr;
        out.origin = p.origin;
        out.clip = p.visible;
        if (dc.hasClientClip) out.clip = out.clip.Intersect(dc.clientClip.Offset(p.origin.x, p.origin.y));
    } else {
        // A memory DC draws into its selected bitmap at origin 0,0. A deleted or non-bitmap handle
        // gives no canvas.
        Object *o = FindObject(dc.state.bitmap);
        if (!o || !std::holds_alternative<Bitmap>(o->value)) return false;
        gfx::Surface *s = std::get<Bitmap>(o->value).surface.get();
        if (!s || !s->Valid()) return false;
        out.surface = s;
        out.origin = {0, 0};
        out.clip = s->Bounds();
    }
    // state.clip is kept in device coordinates with the viewport already applied, so here it is
    // offset only by the window origin, before the viewport is added.
    if (dc.state.clip) out.clip = out.clip.Intersect(dc.state.clip->Offset(out.origin.x, out.origin.y));
    out.origin.x += dc.state.viewport.x;
    out.origin.y += dc.state.viewport.y;
    if (window) {
        gfx::Surface *surface = nullptr;
        // The surface is fetched only after the origin is final, so `over` converts to top-level
        // coordinates; without an area an empty rect is passed.
        WithTopSurface(window, over ? out.ToSurface(*over) : gfx::Rect{}, [&](gfx::Surface *s) { surface = s; });
        if (!surface) return false;
        out.surface = surface;
        // top is set only on success, so callers mark dirty only a window they really drew on.
        if (top) *top = window;
    }
    return true;
}

gfx::Rect ToRect(const RECT &r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// Returns no color for a hollow brush or a non-brush handle, and callers then skip painting.
// Handle values 1..64 are read as a system color index plus one: handle 6 reads GetSysColor(5).
std::optional<COLORREF> BrushColor(HBRUSH brush) {
    std::uintptr_t v = Key(brush);
    if (v > 0 && v <= 64) return GetSysColor(static_cast<int>(v - 1));  // (HBRUSH)(COLOR_x + 1)
    std::lock_guard lock(g_gdi);
    Object *o = FindObject(brush);
    if (!o || !std::holds_alternative<Brush>(o->value)) return std::nullopt;
    const Brush &b = std::get<Brush>(o->value);
    if (b.hollow) return std::nullopt;
    return b.color;
}

} // namespace

// A negative count reads up to the terminating null; otherwise exactly count characters are
// converted.
std::string Utf8(LPCWSTR text, int count) {
    if (!text) return {};
    std::wstring_view w = count < 0 ? std::wstring_view(text) : std::wstring_view(text, static_cast<std::size_t>(count));
    return WideToAnsi(w, CP_UTF8);
}

std::wstring Wide(std::string_view utf8) { return AnsiToWide(utf8, CP_UTF8); }

// A function-local static, so the mutex exists before a global that refers to it, such as g_gdi,
// is initialised.
std::recursive_mutex &UiMutex() {
    static std::recursive_mutex m;
    return m;
}

gfx::Color ToColor(COLORREF c, BYTE alpha) { return {GetRValue(c), GetGValue(c), GetBValue(c), alpha}; }

// The clip is in client coordinates. A window DC still carries the default bitmap, so
// GetCurrentObject(OBJ_BITMAP) has a handle to return. SelectObject never replaces it, and Resolve
// never reads it.
HDC NewWindowDc(HWND hwnd, const RECT *clip, bool paint) {
    Dc dc;
    dc.window = true;
    dc.paint = paint;
    dc.hwnd = hwnd;
    if (clip) {
        dc.clientClip = ToRect(*clip);
        dc.hasClientClip = true;
    }
    dc.state.bitmap = DefaultBitmap();
    return AddDc(std::move(dc));
}

bool CanvasOf(HDC hdc, gfx::Canvas &out) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    return dc && Resolve(*dc, out, nullptr);
}

// Draw passes an empty area, so no part of the window surface is promised as fully painted.
bool Draw(HDC hdc, const std::function<void(const gfx::Canvas &)> &fn) { return DrawOver(hdc, {}, fn); }

bool DrawOver(HDC hdc, const gfx::Rect &area, const std::function<void(const gfx::Canvas &)> &fn) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return false;
    gfx::Canvas c;
    HWND top = nullptr;
    // false is returned only for an unknown HDC.
    if (!Resolve(*dc, c, &top, &area)) return true;  // a window without surface: drawing goes nowhere
    fn(c);
    // The callback runs under the lock. Afterwards the whole clip, not just the painted pixels, is
    // marked dirty on the top-level window.
    if (top) MarkDirty(top, c.clip);
    return true;
}

// An unknown or non-font handle falls back to the stock GUI font's LOGFONTW.
gfx::Font FontOf(HFONT font) {
    LOGFONTW lf{};
    {
        std::lock_guard lock(g_gdi);
        Object *o = FindObject(font);
        if (o && std::holds_alternative<LOGFONTW>(o->value)) lf = std::get<LOGFONTW>(o->value);
        else lf = std::get<LOGFONTW>(FindObject(Stock(DEFAULT_GUI_FONT))->value);
    }
    gfx::Font f;
    std::string face = Utf8(lf.lfFaceName);
    // The dialog fonts of the original platform have no counterpart here:
    // fontconfig's sans-serif stands in for them and for any missing face.
    if (face.empty() || face == "MS Shell Dlg" || face == "MS Shell Dlg 2" || face == "Tahoma" ||
        face == "Microsoft Sans Serif" || face == "Arial" || face == "Segoe UI")
        face = "DejaVu Sans";
    f.family = face;
    // lfHeight 20 becomes 16 px, -11 becomes 11 px, and 0 becomes 12 px.
    if (lf.lfHeight < 0) f.pixelSize = -lf.lfHeight;
    else if (lf.lfHeight > 0) f.pixelSize = lf.lfHeight * 0.8;  // cell height to em height
    else f.pixelSize = 12;
    // A weight of 0 is treated as 400.
    f.weight = lf.lfWeight > 0 ? static_cast<int>(lf.lfWeight) : 400;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    return f;
}

// An unknown DC leaves font null, which FontOf turns into the default GUI font.
gfx::Font DcFont(HDC hdc) {
    HFONT font = nullptr;
    {
        std::lock_guard lock(g_gdi);
        if (Dc *dc = FindDc(hdc)) font = static_cast<HFONT>(dc->state.font);
    }
    return FontOf(font);
}

COLORREF DcTextColor(HDC hdc) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    return dc ? dc->state.text : 0;
}

// Creates a non-stock bitmap object that owns the surface.
HBITMAP BitmapFromSurface(gfx::Surface surface) {
    Object o;
    o.value = Bitmap{std::make_shared<gfx::Surface>(std::move(surface))};
    return static_cast<HBITMAP>(AddObject(std::move(o)));
}

// fn runs under the lock and gets null for an unknown or non-bitmap handle. The pointer must not
// be kept after fn returns, since DeleteObject can drop the object.
void WithBitmap(HBITMAP bitmap, const std::function<void(gfx::Surface *)> &fn) {
    std::lock_guard lock(g_gdi);
    Object *o = FindObject(bitmap);
    fn(o && std::holds_alternative<Bitmap>(o->value) ? std::get<Bitmap>(o->value).surface.get() : nullptr);
}

bool RegionContains(HRGN region, int x, int y) {
    std::lock_guard lock(g_gdi);
    Object *o = FindObject(region);
    return o && std::holds_alternative<Region>(o->value) && std::get<Region>(o->value).Contains(x, y);
}

// Icons are plain bitmap objects under another handle type, so DeleteObject and WithBitmap accept
// them too.
HICON IconFromSurface(gfx::Surface surface) {
    return reinterpret_cast<HICON>(BitmapFromSurface(std::move(surface)));
}

void WithIcon(HICON icon, const std::function<void(const gfx::Surface *)> &fn) {
    WithBitmap(reinterpret_cast<HBITMAP>(icon), [&](gfx::Surface *s) { fn(s); });
}

} // namespace corvex::win::ui

using namespace corvex;
using namespace corvex::win::ui;

// The argument DC is ignored. The new DC draws into the 1x1 default bitmap until a bitmap is
// selected.
HDC CreateCompatibleDC(HDC) {
    corvex::win::ui::EnsureGlobal();
    Dc dc;
    dc.state.bitmap = DefaultBitmap();
    return AddDc(std::move(dc));
}

// The window's clip is read before the DC is erased. MarkDirty runs once this scope's lock is
// released.
BOOL DeleteDC(HDC hdc) {
    HWND top = nullptr;
    gfx::Rect drawn;
    {
        std::lock_guard lock(g_gdi);
        Dc *dc = FindDc(hdc);
        if (!dc) return FALSE;
        gfx::Canvas c;
        if (dc->window && Resolve(*dc, c, &top)) drawn = c.clip;
        g_dcs.erase(Key(hdc));
    }
    if (top) MarkDirty(top, drawn);
    return TRUE;
}

// Returns the previously selected handle of the same kind, or null when either handle is unknown.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    Object *o = FindObject(object);
    if (!dc || !o) return nullptr;
    HGDIOBJ old = nullptr;
    std::visit(
        [&](auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Bitmap>) {
                // old stays null, so the call returns null.
                if (dc->window) return;  // a window DC's target is its window
                old = dc->state.bitmap;
                dc->state.bitmap = object;
            } else if constexpr (std::is_same_v<T, Brush>) {
                old = dc->state.brush;
                dc->state.brush = object;
            } else if constexpr (std::is_same_v<T, Pen>) {
                old = dc->state.pen;
                dc->state.pen = object;
            } else if constexpr (std::is_same_v<T, LOGFONTW>) {
                old = dc->state.font;
                dc->state.font = object;
            } else if constexpr (std::is_same_v<T, Region>) {
                // A region clip keeps only the region's bounding box, taken as device coordinates,
                // and replaces any earlier clip. The return value is the region kind, not a
                // handle.
                dc->state.clip = v.Box();
                old = reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(SIMPLEREGION));
            }
        },
        o->value);
    return old;
}

// Stock objects report success but stay in the table.
BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard lock(g_gdi);
    Object *o = FindObject(object);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    // An object selected into a DC stays until deselected, as on the original
    // the deletion fails; here the DC keeps a stale handle that draws nothing.
    g_objects.erase(Key(object));
    return TRUE;
}

HGDIOBJ GetStockObject(int index) { return Stock(index); }

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case 1: return dc->state.pen;     // OBJ_PEN
    case 2: return dc->state.brush;   // OBJ_BRUSH
    case 6: return dc->state.font;    // OBJ_FONT
    case 7: return dc->state.bitmap;  // OBJ_BITMAP
    default: return nullptr;
    }
}

// A null out asks for the needed size, and a buffer smaller than the structure gives 0. Only
// bitmaps and fonts are described; brushes, pens and regions give 0.
int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
    std::lock_guard lock(g_gdi);
    Object *o = FindObject(object);
    if (!o) return 0;
    if (auto *b = std::get_if<Bitmap>(&o->value)) {
        if (!out) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        // Reported as 32 bits per pixel with 4 bytes per pixel per row, so a 10x5 bitmap gives 40
        // width bytes; bmBits stays null.
        BITMAP bm{0, b->surface->Width(), b->surface->Height(), b->surface->Width() * 4, 1, 32, nullptr};
        std::memcpy(out, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    if (auto *f = std::get_if<LOGFONTW>(&o->value)) {
        if (!out) return sizeof(LOGFONTW);
        if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
        std::memcpy(out, f, sizeof *f);
        return sizeof(LOGFONTW);
    }
    return 0;
}

// The DC is ignored. Every DC reports 96 DPI, 32-bit color and the screen size from the system
// metrics, and 0 for other indexes.
int GetDeviceCaps(HDC, int index) {
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    default: return 0;
    }
}

// The returned level is the stack depth after the push, so the first SaveDC returns 1.
int SaveDC(HDC hdc) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc || dc->saved.empty()) return FALSE;
    // A negative value counts back from the top: with 3 saved states, -1 restores level 3 and -3
    // restores level 1. The chosen level and all levels above it are dropped, and 0 fails.
    int n = saved < 0 ? static_cast<int>(dc->saved.size()) + saved + 1 : saved;
    if (n < 1 || n > static_cast<int>(dc->saved.size())) return FALSE;
    dc->state = dc->saved[static_cast<std::size_t>(n - 1)];
    dc->saved.resize(static_cast<std::size_t>(n - 1));
    return TRUE;
}

// Resolve adds the viewport to the canvas origin, so it shifts every later drawing call;
// IntersectClipRect applies it to the rectangle as it stores it.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->state.viewport;
    dc->state.viewport = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT out) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->state.viewport;
    return TRUE;
}

int GetClipBox(HDC hdc, LPRECT rect) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    gfx::Canvas c;
    if (!dc || !rect || !Resolve(*dc, c, nullptr)) return ERROR;
    // Undoing the origin, viewport included, returns the clip in logical coordinates.
    gfx::Rect r = c.clip.Offset(-c.origin.x, -c.origin.y);
    *rect = RECT{r.x, r.y, r.Right(), r.Bottom()};
    return r.Empty() ? NULLREGION : SIMPLEREGION;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return ERROR;
    // The viewport shifts the rectangle into device coordinates, matching how Resolve offsets
    // state.clip: with viewport (5,0), left 10 is stored as x 15.
    gfx::Rect r{left + dc->state.viewport.x, top + dc->state.viewport.y, right - left, bottom - top};
    // Successive calls only narrow the clip. RestoreDC, or SelectClipRgn with null, widens it
    // again.
    dc->state.clip = dc->state.clip ? dc->state.clip->Intersect(r) : r;
    return dc->state.clip->Empty() ? NULLREGION : SIMPLEREGION;
}

int SelectClipRgn(HDC hdc, HRGN region) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return ERROR;
    // A null region removes the extra clip.
    if (!region) {
        dc->state.clip.reset();
        return SIMPLEREGION;
    }
    Object *o = FindObject(region);
    if (!o || !std::holds_alternative<Region>(o->value)) return ERROR;
    // As with SelectObject on a region, only the bounding box becomes the clip.
    dc->state.clip = std::get<Region>(o->value).Box();
    return SIMPLEREGION;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // Each side must be 1..16384, and a surface that fails to allocate also gives null.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    gfx::Surface s(width, height);
    if (!s.Valid()) return nullptr;
    gfx::Fill(gfx::Canvas::Of(s), s.Bounds(), {0, 0, 0, 255});  // screen bitmaps start black
    return BitmapFromSurface(std::move(s));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void *bits) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    gfx::Surface s(width, height);
    if (!s.Valid()) return nullptr;
    // Only 32-bit bits are copied, row by row with no padding: row y starts y*width pixels into
    // bits. Other formats, or null bits, leave the surface as constructed.
    if (bits && bitsPerPixel == 32) {
        const auto *src = static_cast<const std::uint32_t *>(bits);
        for (int y = 0; y < height; ++y) std::memcpy(s.Row(y), src + static_cast<std::size_t>(y) * width, width * 4u);
        s.MarkDirty();
    }
    return BitmapFromSurface(std::move(s));
}

namespace {

// Source surface and the source rectangle in surface coordinates.
bool SourceOf(HDC src, int sx, int sy, int sw, int sh, const gfx::Surface *&surface, gfx::Rect &rect) {
    Dc *dc = FindDc(src);
    gfx::Canvas c;
    if (!dc || !Resolve(*dc, c, nullptr)) return false;
    surface = c.surface;
    // The caller holds g_gdi, which keeps the returned surface pointer valid while it draws.
    rect = {c.origin.x + sx, c.origin.y + sy, sw, sh};
    return true;
}

} // namespace

// An unscaled StretchBlt with the same source size.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    return StretchBlt(dst, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    // The lock spans the source lookup and the drawing, so the source pointer stays valid while
    // Draw relocks the recursive mutex.
    std::lock_guard lock(g_gdi);
    // BLACKNESS and WHITENESS ignore the source and just fill the destination rectangle.
    if (rop == BLACKNESS || rop == WHITENESS) {
        return Draw(dst, [&](const gfx::Canvas &c) {
                   gfx::Fill(c, {x, y, width, height}, rop == BLACKNESS ? gfx::Color{0, 0, 0, 255}
                                                                        : gfx::Color{255, 255, 255, 255});
               })
                   ? TRUE
                   : FALSE;
    }
    // Every other raster operation fails.
    if (rop != SRCCOPY) return FALSE;
    const gfx::Surface *surface = nullptr;
    gfx::Rect from;
    if (!SourceOf(src, sx, sy, sw, sh, surface, from)) return FALSE;
    return Draw(dst,
                [&](const gfx::Canvas &c) {
                    // Equal sizes copy straight from the source. Other sizes are scaled by
                    // BlendConstant at alpha 255.
                    if (width == sw && height == sh) {
                        gfx::Copy(c, x, y, *surface, from);
                    } else {
                        gfx::Surface part = surface->Clone();  // the source may be the destination
                        gfx::BlendConstant(c, {x, y, width, height}, part, from, 255);
                    }
                })
               ? TRUE
               : FALSE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
    std::lock_guard lock(g_gdi);
    // Only source-over is handled, and negative sizes fail.
    if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || sw < 0 || sh < 0) return FALSE;
    const gfx::Surface *surface = nullptr;
    gfx::Rect from;
    if (!SourceOf(src, sx, sy, sw, sh, surface, from)) return FALSE;
    // A source rectangle wholly outside the source surface fails, unless its width is zero.
    if (from.Intersect(surface->Bounds()).Empty() && sw > 0) return FALSE;
    return Draw(dst,
                [&](const gfx::Canvas &c) {
                    // With per-pixel alpha, the source is drawn with nearest sampling and the
                    // constant alpha as a 0..1 opacity, so 128 gives about 0.5. Without it, the
                    // constant alpha blends the whole source evenly.
                    if (blend.AlphaFormat & AC_SRC_ALPHA)
                        gfx::DrawImage(c, {x, y, width, height}, *surface, from, gfx::Interpolation::Nearest,
                                       blend.SourceConstantAlpha / 255.0);
                    else
                        gfx::BlendConstant(c, {x, y, width, height}, *surface, from, blend.SourceConstantAlpha);
                })
               ? TRUE
               : FALSE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    gfx::Canvas c;
    if (!dc || !Resolve(*dc, c, nullptr)) return CLR_INVALID;
    // The origin turns logical coordinates into surface coordinates. A point outside the clip
    // gives CLR_INVALID.
    int px = c.origin.x + x, py = c.origin.y + y;
    if (!c.clip.Contains(px, py)) return CLR_INVALID;
    c.surface->Flush();
    gfx::Color col = c.surface->ColorAt(px, py);
    // The alpha channel is dropped.
    return RGB(col.r, col.g, col.b);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    // The requested color is returned whether or not a pixel was drawn.
    Draw(hdc, [&](const gfx::Canvas &c) { gfx::Fill(c, {x, y, 1, 1}, ToColor(color)); });
    return color;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Object o;
    o.value = Brush{color};
    return static_cast<HBRUSH>(AddObject(std::move(o)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    Object o;
    // Widths below 1 become 1. PS_NULL is the only style recognised; any other style draws solid.
    o.value = Pen{color, std::max(1, width), style == PS_NULL};
    return static_cast<HPEN>(AddObject(std::move(o)));
}

int FillRect(HDC hdc, const RECT *rect, HBRUSH brush) {
    if (!rect) return 0;
    auto color = BrushColor(brush);
    // A hollow or unknown brush paints nothing yet reports success.
    if (!color) return 1;
    return Draw(hdc, [&](const gfx::Canvas &c) { gfx::Fill(c, ToRect(*rect), ToColor(*color)); }) ? 1 : 0;
}

int FrameRect(HDC hdc, const RECT *rect, HBRUSH brush) {
    if (!rect) return 0;
    auto color = BrushColor(brush);
    if (!color) return 1;
    return Draw(hdc, [&](const gfx::Canvas &c) { gfx::StrokeRect(c, ToRect(*rect), ToColor(*color)); }) ? 1 : 0;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return FALSE;
    // The fill uses the selected brush as FillRect does, and the outline uses the selected pen
    // when it is a real pen; either may be absent.
    auto fill = BrushColor(static_cast<HBRUSH>(dc->state.brush));
    std::optional<Pen> pen;
    if (Object *o = FindObject(dc->state.pen); o && std::holds_alternative<Pen>(o->value)) pen = std::get<Pen>(o->value);
    gfx::Rect r{left, top, right - left, bottom - top};
    return Draw(hdc,
                [&](const gfx::Canvas &c) {
                    if (fill) gfx::Fill(c, r, ToColor(*fill));
                    if (pen && !pen->none) gfx::StrokeRect(c, r, ToColor(pen->color), pen->width);
                })
               ? TRUE
               : FALSE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->state.cursor;
    dc->state.cursor = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    std::lock_guard lock(g_gdi);
    Dc *dc = FindDc(hdc);
    if (!dc) return FALSE;
    Pen pen;
    // A missing pen falls back to a default Pen: black, width 1.
    if (Object *o = FindObject(dc->state.pen); o && std::holds_alternative<Pen>(o->value)) pen = std::get<Pen>(o->value);
    POINT from = dc->state.cursor;
    // The cursor moves to the end point even with a null pen, so the next LineTo starts there.
    dc->state.cursor = POINT{x, y};
    if (pen.none) return TRUE;
    // Horizontal and vertical lines, as the controls draw them; the end point is excluded.
    return Draw(hdc,
                [&](const gfx::Canvas &c) {
                    // From (2,5) to (10,5) fills {2,5,8,pen width}, so pixels 2 to 9 are drawn and
                    // the end point is left out. A diagonal fills its whole bounding box, and a
                    // zero-length line fills a pen-width square.
                    int l = std::min<int>(from.x, x), t = std::min<int>(from.y, y);
                    int w = std::max<int>(1, std::abs(x - static_cast<int>(from.x)));
                    int h = std::max<int>(1, std::abs(y - static_cast<int>(from.y)));
                    if (from.y == y) h = pen.width;
                    if (from.x == x) w = pen.width;
                    gfx::Fill(c, {l, t, w, h}, ToColor(pen.color));
                })
               ? TRUE
               : FALSE;
}

HFONT CreateFontIndirectW(const LOGFONTW *font) {
    if (!font) return nullptr;
    Object o;
    // The LOGFONTW is stored by value, so the caller's structure may go away afterwards.
    o.value = *font;
    return static_cast<HFONT>(AddObject(std::move(o)));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // A null face leaves the name empty, which FontOf maps to its default family.
    if (face) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// Defines a Set function that returns the previous value and a Get function; both return fail for
// an unknown DC.
#define CORVEX_DC_FIELD(getter, setter, field, type, fail)      \
    type setter(HDC hdc, type value) {                         \
        std::lock_guard lock(g_gdi);                           \
        Dc *dc = FindDc(hdc);                                  \
        if (!dc) return fail;                                  \
        type old = dc->state.field;                            \
        dc->state.field = value;                               \
        return old;                                            \
    }                                                          \
    type getter(HDC hdc) {                                     \
        std::lock_guard lock(g_gdi);                           \
        Dc *dc = FindDc(hdc);                                  \
        return dc ? dc->state.field : fail;                    \
    }
// An unknown DC gives CLR_INVALID for the colors and 0 for the background mode.
CORVEX_DC_FIELD(GetTextColor, SetTextColor, text, COLORREF, CLR_INVALID)
CORVEX_DC_FIELD(GetBkColor, SetBkColor, bk, COLORREF, CLR_INVALID)
CORVEX_DC_FIELD(GetBkMode, SetBkMode, bkMode, int, 0)
#undef CORVEX_DC_FIELD

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    if (!text || !rect) return 0;
    std::string utf8 = Utf8(text, count);
    gfx::Font font = DcFont(hdc);
    gfx::TextStyle style;
    // Center is tested first, so DT_CENTER wins over DT_RIGHT. Vertical alignment applies only to
    // single-line text.
    style.hAlign = (format & DT_CENTER) ? gfx::HAlign::Center : (format & DT_RIGHT) ? gfx::HAlign::Right : gfx::HAlign::Left;
    style.singleLine = (format & DT_SINGLELINE) != 0;
    if (style.singleLine)
        style.vAlign = (format & DT_VCENTER) ? gfx::VAlign::Center : (format & DT_BOTTOM) ? gfx::VAlign::Bottom : gfx::VAlign::Top;
    style.wordBreak = (format & DT_WORDBREAK) != 0;
    style.endEllipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0;
    style.noClip = (format & DT_NOCLIP) != 0;
    style.expandTabs = (format & DT_EXPANDTABS) != 0;
    gfx::Rect box = ToRect(*rect);
    if (format & DT_CALCRECT) {
        // DT_CALCRECT only measures. Width is bounded by the rectangle when breaking words and
        // unbounded otherwise, and the rectangle is resized from its top-left corner.
        gfx::Size size = gfx::MeasureText(utf8, font, style.wordBreak ? box.width : -1);
        rect->right = rect->left + size.width;
        rect->bottom = rect->top + size.height;
        return size.height;
    }
    COLORREF color = CLR_INVALID, bk = CLR_INVALID;
    int mode = OPAQUE;
    {
        std::lock_guard lock(g_gdi);
        if (Dc *dc = FindDc(hdc)) {
            color = dc->state.text;
            bk = dc->state.bk;
            mode = dc->state.bkMode;
        }
    }
    // An unknown DC leaves color at CLR_INVALID, so nothing is drawn and 0 is returned.
    if (color == CLR_INVALID) return 0;
    gfx::Rect laid;
    Draw(hdc, [&](const gfx::Canvas &c) {
        // In OPAQUE mode, the laid-out text box is first filled with the background color. The
        // fill is clipped to the text rectangle, or to the canvas clip under DT_NOCLIP.
        if (mode == OPAQUE) {
            gfx::Rect r = gfx::LayoutText(box, utf8, font, style);
            gfx::Fill(c.Sub(style.noClip ? c.clip.Offset(-c.origin.x, -c.origin.y) : box), r, ToColor(bk));
        }
        laid = gfx::DrawText(c, box, utf8, font, ToColor(color), style);
    });
    // laid stays default-constructed when the callback never ran, as for a DC that resolves to
    // nothing.
    return laid.height;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    // A large box with no clipping lets the line run from (x, y) without wrapping. The result is
    // TRUE whatever DrawTextW does.
    RECT r{x, y, x + 10000, y + 10000};
    DrawTextW(hdc, text, count, &r, DT_NOCLIP | DT_SINGLELINE);
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE *size) {
    if (!size) return FALSE;
    gfx::Size s = gfx::MeasureText(Utf8(text, count), DcFont(hdc));
    size->cx = s.width;
    size->cy = s.height;
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW *tm) {
    if (!tm) return FALSE;
    gfx::Font f = DcFont(hdc);
    // Height comes from measuring one letter, and the ascent is four fifths of it: height 15 gives
    // ascent 12 and descent 3.
    gfx::Size s = gfx::MeasureText("x", f);
    gfx::Size wide = gfx::MeasureText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", f);
    *tm = TEXTMETRICW{};
    tm->tmHeight = s.height;
    tm->tmAscent = s.height * 4 / 5;
    tm->tmDescent = s.height - tm->tmAscent;
    // The width of the 52 letters over 26 is the width of two letters, then halved with rounding:
    // 364 px gives 14, then 7.
    tm->tmAveCharWidth = (wide.width / 26 + 1) / 2;
    // The maximum width is taken as the height.
    tm->tmMaxCharWidth = s.height;
    tm->tmWeight = f.weight;
    return TRUE;
}

namespace {
// A new region is a single OR part on the empty start, so it equals the shape.
HRGN NewRegion(Shape s) {
    Object o;
    Region r;
    r.parts.push_back({RGN_OR, s});
    o.value = std::move(r);
    return static_cast<HRGN>(AddObject(std::move(o)));
}
} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // Takes edge coordinates: CreateRectRgn(0,0,10,5) gives a 10x5 rectangle at the origin.
    return NewRegion({{left, top, right - left, bottom - top}});
}
HRGN CreateRectRgnIndirect(const RECT *r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
    // ew and eh are the width and height of the corner ellipse.
    return NewRegion({{left, top, right - left, bottom - top}, ew, eh});
}
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return NewRegion({{left, top, right - left, bottom - top}, 0, 0, true});
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    std::lock_guard lock(g_gdi);
    Object *d = FindObject(dst), *oa = FindObject(a), *ob = b ? FindObject(b) : nullptr;
    if (!d || !oa || !std::holds_alternative<Region>(d->value) || !std::holds_alternative<Region>(oa->value)) return ERROR;
    // The result is built from a copy of a before dst is overwritten, so dst may be the same
    // handle as a or b.
    Region result = std::get<Region>(oa->value);
    if (mode != RGN_COPY) {
        if (!ob || !std::holds_alternative<Region>(ob->value)) return ERROR;
        // Combining with a region of several parts applies its parts in turn;
        // exact for the rectangle unions and differences the layer is used for.
        const Region &other = std::get<Region>(ob->value);
        // The other region's OR parts take the requested mode, and its AND and DIFF parts become
        // DIFF. a OR [OR B1, DIFF B2] gives a plus B1 with B2 removed, taking B2 out of a too.
        for (const auto &[m, s] : other.parts) result.parts.push_back({m == RGN_OR ? mode : RGN_DIFF, s});
    }
    d->value = std::move(result);
    // Any non-empty result, judged by the bounding box of its OR parts, is reported as
    // COMPLEXREGION.
    return std::get<Region>(d->value).Box().Empty() ? NULLREGION : COMPLEXREGION;
}

BOOL PtInRegion(HRGN region, int x, int y) { return RegionContains(region, x, y) ? TRUE : FALSE; }

int GetRgnBox(HRGN region, LPRECT rect) {
    std::lock_guard lock(g_gdi);
    Object *o = FindObject(region);
    if (!o || !rect || !std::holds_alternative<Region>(o->value)) return ERROR;
    gfx::Rect b = std::get<Region>(o->value).Box();
    *rect = RECT{b.x, b.y, b.Right(), b.Bottom()};
    return b.Empty() ? NULLREGION : SIMPLEREGION;
}

int OffsetRgn(HRGN region, int dx, int dy) {
    std::lock_guard lock(g_gdi);
    Object *o = FindObject(region);
    if (!o || !std::holds_alternative<Region>(o->value)) return ERROR;
    // Moves every part, so the combined shape moves as a whole; the result is SIMPLEREGION for any
    // region.
    for (auto &[m, s] : std::get<Region>(o->value).parts) s.rect = s.rect.Offset(dx, dy);
    return SIMPLEREGION;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto color = BrushColor(brush);
    // A hollow or unknown brush paints nothing and succeeds.
    if (!color) return TRUE;
    RECT box;
    if (GetRgnBox(region, &box) == ERROR) return FALSE;
    return Draw(hdc,
                [&](const gfx::Canvas &c) {
                    // Each pixel of the bounding box is tested against the region and filled on
                    // its own if inside; RegionContains relocks the recursive mutex for every
                    // pixel.
                    for (int y = box.top; y < box.bottom; ++y)
                        for (int x = box.left; x < box.right; ++x)
                            if (RegionContains(region, x, y)) gfx::Fill(c, {x, y, 1, 1}, ToColor(*color));
                })
               ? TRUE
               : FALSE;
}
