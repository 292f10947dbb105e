/*
 * Reads pixels back from the X server's root window, each call on a connection of its own that it
 * closes before returning. GrabScreenRect clips the asked rectangle to the screen and copies it
 * into an opaque Surface, and GrabScreen is that for the whole screen. GrabScreenOnceShown repeats
 * rectangle grabs, comparing each with a presented picture through Shows, until they agree or a
 * deadline passes.
 */
#include "platform/display/xscreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <thread>

namespace corvex::display {

gfx::Surface GrabScreenRect(int x, int y, int width, int height) {
    ::Display *display = XOpenDisplay(nullptr);
    if (!display) return {};
    const ::Window root = DefaultRootWindow(display);
    XWindowAttributes screen{};
    XGetWindowAttributes(display, root, &screen);
    // Clipping, e.g. on a 1024-pixel-wide screen x = 1000 with width 100 gives left 1000 and w 24;
    // a rectangle wholly off the screen leaves w or h at 0 or below, and the surface stays
    // invalid.
    const int left = std::clamp(x, 0, screen.width), top = std::clamp(y, 0, screen.height);
    const int w = std::min(width, screen.width - left), h = std::min(height, screen.height - top);
    gfx::Surface out;
    if (w > 0 && h > 0) {
        if (XImage *image = XGetImage(display, root, left, top, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                      AllPlanes, ZPixmap)) {
            out = gfx::Surface(w, h);
            for (int row = 0; row < h; ++row) {
                std::uint32_t *line = out.Row(row);
                for (int col = 0; col < w; ++col)
                    line[col] = 0xff000000u | (static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xffffffu);
            }
            out.MarkDirty();
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return out;
}

// The INT_MAX sizes are cut down to the screen by the min in GrabScreenRect.
gfx::Surface GrabScreen() { return GrabScreenRect(0, 0, INT_MAX, INT_MAX); }

namespace {

bool Shows(const gfx::Surface &grab, const gfx::Surface &presented) {
    if (!grab.Valid() || grab.Width() != presented.Width() || grab.Height() != presented.Height()) return false;
    for (int y = 0; y < presented.Height(); ++y) {
        const std::uint32_t *want = presented.Row(y), *got = grab.Row(y);
        for (int x = 0; x < presented.Width(); ++x)
            if ((want[x] >> 24) == 0xff && (want[x] & 0xffffffu) != (got[x] & 0xffffffu)) return false;
    }
    return true;
}

} // namespace

gfx::Surface GrabScreenOnceShown(const gfx::Surface &presented, int x, int y,
                                 std::chrono::steady_clock::time_point deadline, bool *shown) {
    gfx::Surface grab;
    bool match = false;
    for (;;) {
        grab = GrabScreenRect(x, y, presented.Width(), presented.Height());
        match = presented.Valid() && Shows(grab, presented);
        // At least one grab is made even when the deadline has already passed; an invalid picture
        // never matches, so the loop then runs until the deadline.
        if (match || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (shown) *shown = match;
    return grab;
}

} // namespace corvex::display
