// The whole screen of the X server, read with its own image call. Apart from
// the test so that the X headers' names stay out of it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/gfx/surface.h"


corvex::gfx::Surface GrabScreen() {
    Display *x = XOpenDisplay(nullptr);
    if (!x) return {};
    Window root = DefaultRootWindow(x);
    XWindowAttributes attrs{};
    XGetWindowAttributes(x, root, &attrs);
    XImage *image = XGetImage(x, root, 0, 0, static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height),
                              AllPlanes, ZPixmap);
    corvex::gfx::Surface out(attrs.width, attrs.height);
    if (image) {
        for (int y = 0; y < attrs.height; ++y)
            for (int xx = 0; xx < attrs.width; ++xx)
                out.SetPixel(xx, y, 0xff000000u | (static_cast<std::uint32_t>(XGetPixel(image, xx, y)) & 0xffffffu));
        out.MarkDirty();
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return out;
}

