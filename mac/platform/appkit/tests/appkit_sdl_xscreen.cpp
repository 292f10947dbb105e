// Reads a pixel of the X screen (kept apart: X11's macros clash with the
// layer's names).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace appkit_test {

// The colour of a screen pixel as 0xRRGGBB; ~0 when it cannot be read.
unsigned long XScreenPixel(int px, int py) {
    static Display *x = XOpenDisplay(nullptr);
    if (!x) return ~0UL;
    XImage *image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0UL;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

} // namespace appkit_test
