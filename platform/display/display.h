// Where a top-level window's pixels go, and where its input comes from.
//
// Two backends, chosen at run time by Display::Get():
//   - "sdl": a real window on the desktop (SDL2): window, input, shape,
//     cursor; another thread wakes the loop with an SDL user event;
//   - "headless": memory only; tests inject input events and read the
//     presented pixels back.
// The real window is an X11 window (on a Wayland desktop through XWayland,
// which sets DISPLAY). A program opens its display with Display::Open:
// CORVEX_DISPLAY=headless|sdl chooses, otherwise DISPLAY gets the real
// window; where no window can open (no DISPLAY, an X server that cannot be
// reached) it says what is missing instead of running unseen. Get() without
// an installed display (tests, tools) takes CORVEX_DISPLAY, else DISPLAY,
// and runs headless when neither gives a window.
//
// The platform layers sit on top: they keep each top-level window's surface,
// paint into it, hand it to Present, and turn the events into their own
// messages. All calls but Wake() and the headless test hooks belong to the
// one thread that pumps events (the user-interface thread).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gfx/surface.h"

namespace corvex::display {

using WindowId = std::uint32_t;

enum class EventType {
    MouseMove,
    MouseDown,
    MouseUp,
    MouseWheel,
    KeyDown,
    KeyUp,
    Text,          // typed text (UTF-8), after the key press that made it
    CloseRequest,  // the window manager's close (title bar, Alt+F4, task bar)
    Exposed,       // the window's pixels must be presented again
    FocusIn,
    FocusOut,
    Minimized,
    Restored,
    MouseEnter,  // the mouse came over the window (x, y: where, when known)
    MouseLeave,  // the mouse left the window
    Fence,       // the loop's settle barrier (Event::fence); never a window's
    SessionEnd,  // the desktop session ends, or the process was asked to end
                 // (SIGTERM, SIGINT; see session.h); window 0
    Moved,       // the window's content now starts at screen (x, y): a window
                 // manager placed or decorated it, or the person dragged it
};

enum class MouseButton { None, Left, Right, Middle };

// Modifier keys and mouse buttons held while the event happened.
enum Modifier : unsigned {
    kShift = 1u << 0,
    kCtrl = 1u << 1,
    kAlt = 1u << 2,
    kLeftButton = 1u << 3,
    kRightButton = 1u << 4,
    kMiddleButton = 1u << 5,
    kMeta = 1u << 6,  // the logo (command) key
    kAltGr = 1u << 7,  // the key that types a key's third character (AltGr,
                       // the right Alt of most layouts but the US one); never kAlt too
};

// What a top-level window is; the desktop places and decorates it by kind.
enum class WindowKind { Normal, Dialog, Popup, Tooltip };

// Key codes: 'A'..'Z' and '0'..'9' for the letter and digit keys, the named
// keys below for the others. A key that has no code of its own here comes as
// kOther; what any key types comes in the Text event that follows it.
namespace key {
inline constexpr int kBackspace = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kLeft = 0x100, kUp = 0x101, kRight = 0x102, kDown = 0x103;
inline constexpr int kHome = 0x104, kEnd = 0x105, kPageUp = 0x106, kPageDown = 0x107;
inline constexpr int kInsert = 0x108, kDelete = 0x109;
inline constexpr int kKeypadEnter = 0x10A;  // the keypad's Enter, apart from Return
inline constexpr int kShift = 0x110, kControl = 0x111, kAlt = 0x112;
inline constexpr int kF1 = 0x120;  // F1..F12 follow in order
// The keypad's digits (Num Lock on; off, they are the arrow and paging keys)
// and operators.
inline constexpr int kKeypad0 = 0x130;  // kKeypad1..kKeypad9 follow in order
inline constexpr int kKeypadMultiply = 0x13A, kKeypadAdd = 0x13B, kKeypadSubtract = 0x13C;
inline constexpr int kKeypadDecimal = 0x13D, kKeypadDivide = 0x13E;
// The punctuation keys, named by what they type unshifted on a US keyboard;
// in another layout a key that types one of these characters unshifted has
// its code, the others the code of their place. kNonUsBackslash: the key
// beside the left Shift of an international keyboard.
inline constexpr int kMinus = 0x140, kEquals = 0x141, kLeftBracket = 0x142, kRightBracket = 0x143;
inline constexpr int kBackslash = 0x144, kSemicolon = 0x145, kApostrophe = 0x146, kGrave = 0x147;
inline constexpr int kComma = 0x148, kPeriod = 0x149, kSlash = 0x14A, kNonUsBackslash = 0x14B;
inline constexpr int kOther = 0x1FF;
} // namespace key

struct Event {
    EventType type = EventType::MouseMove;
    WindowId window = 0;
    int x = 0, y = 0;              // mouse: window-relative pixels
    int screenX = 0, screenY = 0;  // mouse: screen pixels (window position + x, y)
    MouseButton button = MouseButton::None;
    int clicks = 1;       // MouseDown: 2 for the second press of a double click
    int wheel = 0;        // MouseWheel: notches, positive away from the user
    int key = 0;          // KeyDown/KeyUp
    bool repeat = false;  // KeyDown: auto-repeat
    unsigned modifiers = 0;  // as they were when the event happened
    std::string text;     // Text
    std::uint64_t fence = 0;  // Fence: the barrier's token
};

enum class Cursor { Arrow, Hand, IBeam, Wait };

struct WindowOptions {
    int x = 0, y = 0, width = 1, height = 1;
    std::string title;
    bool borderless = false;
    WindowKind kind = WindowKind::Normal;
    WindowId owner = 0;    // the window it belongs to (kept above it); 0: none
    double opacity = 1.0;  // 0 (clear) .. 1 (opaque), the whole window
    bool modal = false;    // with an owner: see Window::SetOwner
};

class Window {
public:
    virtual ~Window() = default;
    virtual WindowId Id() const = 0;

    virtual void Show(bool show) = 0;
    virtual bool Visible() const = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual bool Minimized() const = 0;
    virtual void Raise() = 0;
    virtual void Move(int x, int y) = 0;
    virtual void Resize(int width, int height) = 0;
    virtual gfx::Point Position() const = 0;
    virtual gfx::Size Dimensions() const = 0;
    virtual void SetTitle(const std::string &title) = 0;
    virtual void SetIcon(const gfx::Surface &icon) = 0;
    // The window's visible shape: pixels whose alpha is not 0 belong to the
    // window; no mask means the whole rectangle.
    virtual void SetShape(std::optional<gfx::Surface> mask) = 0;
    // Shows the surface's rectangle (the whole surface when dirty is empty).
    // The surface has the window's size.
    virtual void Present(const gfx::Surface &surface, const gfx::Rect &dirty) = 0;
    // Shows a whole picture of the window's size by keeping it instead of
    // copying it: the window holds `picture` until it shows the next one
    // (and then lets go of it at once, inside that call). Nobody writes to a
    // picture while it is shared this way. False when the backend copies
    // what it shows: it has then kept nothing and Present is the way.
    virtual bool PresentKept(const std::shared_ptr<const gfx::Surface> &picture, const gfx::Rect &dirty) {
        (void)picture;
        (void)dirty;
        return false;
    }
    virtual void SetCursor(Cursor cursor) = 0;
    // While captured, mouse events keep coming to this window wherever the
    // mouse is.
    virtual void CaptureMouse(bool capture) = 0;
    // The whole window's opacity, 0..1 (clamped); a backend that cannot
    // blend windows shows it opaque but still answers what was set.
    virtual void SetOpacity(double opacity) { opacity_ = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity; }
    virtual double Opacity() const { return opacity_; }
    // Makes the window belong to `owner` (0: to nobody), as WindowOptions'
    // owner does, at any time: it is kept above its owner. Modal: the owner
    // takes no input while this window is shown, the desktop is told so, and
    // where the owner comes forward anyway this window comes back above it.
    virtual void SetOwner(WindowId owner, bool modal) {
        (void)owner;
        (void)modal;
    }

private:
    double opacity_ = 1.0;
};

class Display {
public:
    virtual ~Display() = default;

    // The process's display, chosen on first use (see above).
    static Display &Get();
    // Replaces the process's display (tests, tools). Windows of the previous
    // one must be gone.
    static void Install(std::unique_ptr<Display> display);
    // PostSessionEnd() to the installed display, if one is installed, from
    // any thread: the display cannot be replaced or destroyed meanwhile
    // (the signal relay's way). False when none is installed or it has no
    // queue.
    static bool PostSessionEndToInstalled();
    // Chooses the backend by name ("headless", "sdl") or by Get()'s rules
    // for an empty name. The SDL backend falls back to headless.
    static std::unique_ptr<Display> Make(const std::string &name);
    // A program's display by the rules above; null when no window can open,
    // and then `missing` says what is missing (one line, no newline).
    static std::unique_ptr<Display> Open(std::string &missing);
    // The real window whatever CORVEX_DISPLAY says (the scripted walks'
    // --window); null when none can open, with `missing` as above.
    static std::unique_ptr<Display> OpenWindow(std::string &missing);

    virtual std::string Name() const = 0;
    virtual std::unique_ptr<Window> CreateWindow(const WindowOptions &options) = 0;
    // Waits up to timeoutMs (negative: without limit) for an event. False on
    // time-out and when woken by Wake().
    virtual bool WaitEvent(Event &event, int timeoutMs) = 0;
    // Wakes WaitEvent; safe from any thread.
    virtual void Wake() = 0;
    // Queues a Fence event carrying the token behind every event queued so
    // far (the loop's settle barrier); safe from any thread. False when the
    // backend has no such queue.
    virtual bool InjectFence(std::uint64_t token) {
        (void)token;
        return false;
    }
    // Queues a SessionEnd event behind the events queued so far and wakes
    // the wait; safe from any thread (not from a signal handler: session.h
    // carries signals here). False when the backend has no such queue.
    virtual bool PostSessionEnd() { return false; }
    // The screen's usable area (without panels).
    virtual gfx::Size ScreenSize() const = 0;
    // The screen's rectangle and its usable part (without panels and docks),
    // in screen pixels with their origin (top left, y down).
    virtual gfx::Rect ScreenBounds() const {
        gfx::Size s = ScreenSize();
        return {0, 0, s.width, s.height};
    }
    virtual gfx::Rect UsableBounds() const { return ScreenBounds(); }
    // The mouse position in screen pixels as last seen.
    virtual gfx::Point CursorPosition() const = 0;
    // Whether a window manager decorates, places, stacks and focuses the
    // top-level windows (under X: an EWMH manager runs). Without one nobody
    // draws a title bar or a close button for a window.
    virtual bool ManagesWindows() const { return false; }
    // Whether the desktop's keyboard focus is on one of this display's
    // windows now, as the window system itself has it (under X: the X
    // server's input focus, asked after every request this display sent
    // before, its own focus changes among them), on a window that takes the
    // focus (not a tooltip or popup). A focus event that tells of it may
    // still be on its way. Unknown where the backend keeps no such
    // state of its own (headless: only its events tell).
    virtual std::optional<bool> KeyboardFocusHere() const { return std::nullopt; }

    // The clipboard's text (UTF-8; empty when it holds no text). The SDL
    // display reads and writes the desktop's clipboard (under X: the
    // CLIPBOARD selection; reading another program's waits for its answer,
    // which SDL gives up on after a moment, and other programs get ours
    // while the display's events are pumped); the others keep one clipboard
    // in memory. Safe from any thread.
    virtual std::string ClipboardText() const {
        std::lock_guard hold(clipboardLock_);
        return clipboard_;
    }
    virtual void SetClipboardText(const std::string &text) {
        std::lock_guard hold(clipboardLock_);
        clipboard_ = text;
    }

private:
    mutable std::mutex clipboardLock_;
    std::string clipboard_;
};

} // namespace corvex::display
