// What the SDL display reads of a window's properties, and the hints it
// writes for the window manager: whether one runs, a window's type and its
// modal state.
#include "platform/display/sdl_internal.h"

namespace corvex::display::sdl_detail {

// Reads `length` items of the window's property of the type asked for:
// none where the read fails (Xlib's answer is copied out and freed).
std::optional<WindowProperty> ReadWindowProperty(::Display *x, ::Window xw, Atom property, long length, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<WindowProperty> read;
    if (XGetWindowProperty(x, xw, property, 0, length, False, type, &actual, &format, &count, &after, &data) ==
        Success) {
        read.emplace();
        read->format = format;
        if (data && format == 32) {
            const auto *v = reinterpret_cast<const unsigned long *>(data);
            read->items.assign(v, v + count);
        }
    }
    if (data) XFree(data);
    return read;
}

// Whether an EWMH window manager runs: the root names a window that names
// itself as the manager's check window.
bool ManagerRuns(::Display *x) {
    auto check = [x](::Window w) -> ::Window {
        ::Window found = 0;
        QuietX quiet(x);
        if (const auto p = ReadWindowProperty(x, w, XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False), 1, XA_WINDOW);
            p && p->format == 32 && p->items.size() == 1)
            found = static_cast<::Window>(p->items[0]);
        return found;
    };
    const ::Window w = check(DefaultRootWindow(x));
    return w && check(w) == w;
}

// The window's type as the window manager reads it (_NET_WM_WINDOW_TYPE_*).
void SetWindowType(::Display *x, ::Window xw, const char *type) {
    const Atom value = XInternAtom(x, type, False);
    XChangeProperty(x, xw, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&value), 1);
}

// Adds or takes away the modal state (_NET_WM_STATE_MODAL). A window the
// manager manages asks it (EWMH: the manager keeps the property of a mapped
// window); otherwise the property is the window's own to write.
void SetModalState(::Display *x, ::Window xw, bool modal, bool askManager) {
    const Atom state = XInternAtom(x, "_NET_WM_STATE", False);
    const Atom atom = XInternAtom(x, "_NET_WM_STATE_MODAL", False);
    if (askManager) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xw;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = modal ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
        e.xclient.data.l[1] = static_cast<long>(atom);
        e.xclient.data.l[3] = 1;  // from an application
        XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        return;
    }
    std::vector<Atom> atoms;
    if (const auto p = ReadWindowProperty(x, xw, state, 64, XA_ATOM); p && p->format == 32) {
        for (unsigned long v : p->items)
            if (v != atom) atoms.push_back(static_cast<Atom>(v));
    }
    if (modal) atoms.push_back(atom);
    XChangeProperty(x, xw, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

} // namespace corvex::display::sdl_detail
