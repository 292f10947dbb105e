// Internal seams between the parts of the layer's user-interface half
// (painting, input, GDI, GDI+, controls). Not for the system's code.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/display/display.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/text.h"
#include "windows/platform/objidl.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_ui.h"

namespace corvex::win::ui {

// Room for the next `bytes` of a stream on global memory, written in place
// by the caller (a picture saved straight into the block); null for any
// other stream or a fixed block without that room.
std::uint8_t *StreamRoom(IStream *stream, std::size_t bytes);

// Registers the layer's observers and default handlers (once per process).
void EnsureGlobal();
// One lock for the surfaces and the GDI tables.
std::recursive_mutex &UiMutex();

// --- top-level surfaces (user_paint.cpp) ---
// Runs fn with the surface of the top-level window (null when it has none
// yet), under the surfaces' lock.
void WithTopSurface(HWND top, const std::function<void(gfx::Surface *)> &fn);
// The same for a caller that paints every pixel of `over` (surface
// coordinates) anew: what the surface held there is not needed.
void WithTopSurface(HWND top, const gfx::Rect &over, const std::function<void(gfx::Surface *)> &fn);
// Marks a rectangle of a top-level window's surface for the next present.
void MarkDirty(HWND top, const gfx::Rect &rect);
// Where a window's client area lies in its top-level surface, and the part of
// it that is visible through its ancestors (empty when hidden).
struct Placement {
    HWND top = nullptr;
    gfx::Point origin;
    gfx::Rect visible;
};
Placement PlacementOf(HWND hwnd);
// Builds a shape mask from a region for a window of the size.
gfx::Surface RegionMask(HRGN region, gfx::Size size);
void PresentNow(HWND top);
// The display says a top-level window's content now starts at `at` (a window
// manager placed it, or the person dragged it by the manager's title bar):
// the window's rectangle follows, with WM_MOVE, and the display window is
// not moved again.
void DisplayMoved(HWND top, gfx::Point at);
// The display window of a top-level window; null until it is first shown.
display::Window *DisplayWindow(HWND top);
// Adds the WM_PAINT source to the calling thread's queue.
void InstallPaintSource();

// --- device contexts (gdi.cpp) ---
// A device context on a window: clip in client coordinates (empty: all).
HDC NewWindowDc(HWND hwnd, const RECT *clip, bool paint);
// The canvas that a device context draws on; false for a stale handle or a
// context without surface.
bool CanvasOf(HDC hdc, gfx::Canvas &out);
// Runs fn with the canvas under the GDI lock, then marks the drawn part dirty.
bool Draw(HDC hdc, const std::function<void(const gfx::Canvas &)> &fn);
// The same for fn that sets every pixel of `area` (canvas coordinates)
// inside the clip, whatever was there.
bool DrawOver(HDC hdc, const gfx::Rect &area, const std::function<void(const gfx::Canvas &)> &fn);
gfx::Font FontOf(HFONT font);
gfx::Font DcFont(HDC hdc);
COLORREF DcTextColor(HDC hdc);
gfx::Color ToColor(COLORREF color, BYTE alpha = 255);
// A bitmap handle that owns the surface.
HBITMAP BitmapFromSurface(gfx::Surface surface);
// Runs fn with the bitmap's surface (null when not a bitmap).
void WithBitmap(HBITMAP bitmap, const std::function<void(gfx::Surface *)> &fn);
bool RegionContains(HRGN region, int x, int y);
// Picture handles for icons: a bitmap owned by the icon table.
HICON IconFromSurface(gfx::Surface surface);
void WithIcon(HICON icon, const std::function<void(const gfx::Surface *)> &fn);

// --- text ---
std::string Utf8(LPCWSTR text, int count = -1);
std::wstring Wide(std::string_view utf8);

// --- input (user_input.cpp) ---
void InstallInputGlobals();
// The display cursor shape of a cursor handle.
int CursorShapeOf(HCURSOR cursor);

// --- controls (controls.cpp) ---
void RegisterControlClasses();
// The edit, scroll bar and tool tip classes (edit_control.cpp, scroll_bar.cpp,
// tool_tips.cpp).
void RegisterEditClass();
void RegisterScrollBarClass();
void RegisterToolTipClass();
// The list box class (list_box.cpp).
void RegisterListBoxClass();
// Base units of the dialog font, for dialog units to pixels.
gfx::Size DialogBaseUnits();

} // namespace corvex::win::ui
