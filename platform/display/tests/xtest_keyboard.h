// Typing and clicking through the X server, as a person's keyboard and mouse
// do, for the tests of programs in real windows: the XTEST extension makes
// the server produce the key and button events itself, so they reach the
// program through the X input focus, the keyboard layout in force and the
// program's own key handling, all of which the display seam's injected
// events pass by. Test code only.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display

namespace corvex::xtest {

// Types into whatever window has the X input focus, through the XTEST
// extension, on its own connection to the X server named (default: DISPLAY).
class Keyboard {
public:
    explicit Keyboard(const char *display = nullptr);
    ~Keyboard();
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    bool Ok() const;  // connected, XTEST present
    // Sets the X keyboard layout (runs `setxkbmap -display D LAYOUT`), e.g. "us", "de". False on
    // failure, with a line on stderr saying why.
    bool SetLayout(const std::string &layout);
    // Types each character of the UTF-8 text with the key (and Shift / AltGr level) that
    // produces it in the layout in force. False, with `error` naming the character,
    // when no key of the layout produces one; nothing is typed then.
    bool Type(const std::string &utf8, std::string *error = nullptr);
    // Presses and releases one key given by its X keysym (e.g. XK_Escape, XK_KP_1),
    // with Shift / AltGr (ISO_Level3_Shift) held where asked.
    bool Key(unsigned long keysym, bool shift = false, bool altGr = false);
    // Presses and releases the key of `keysym` while the keys of `held`
    // (keysyms, e.g. XK_Alt_R) are held down, in their order.
    bool Chord(const std::vector<unsigned long> &held, unsigned long keysym);
    // Presses (down) or lets go of one key given by its X keysym, alone.
    bool Hold(unsigned long keysym, bool down);
    bool SetNumLock(bool on);  // through the Num_Lock key, if its state differs
    // The X input focus window (0: none, 1: PointerRoot), for focus checks.
    unsigned long FocusWindow() const;
    // A window's title (WM_NAME); empty where it has none or has gone.
    std::string WindowTitle(unsigned long window) const;
    // Mouse through XTEST too: move to screen (x, y), click button 1.
    void MoveMouse(int x, int y);
    void Click(int x, int y);
    void Sync();  // XSync: every event sent has reached the server

    // The viewable top-level window (a child of the root) whose rectangle on
    // the screen is exactly this one; 0 when there is none. Without a window
    // manager a program's window is such a child, where the program put it.
    unsigned long TopLevelAt(int x, int y, int width, int height) const;

private:
    struct Stroke;
    bool Find(unsigned codepoint, Stroke &stroke) const;
    void Press(const Stroke &stroke);
    void PressHeld(unsigned keycode, const std::vector<unsigned long> &held);

    struct X;
    X *x_ = nullptr;
};

// The window titled `title` (WM_NAME) anywhere in the tree below the root,
// on the connection `x` (a test's own client; under a manager the program's
// window sits in its frame), the topmost where several are; 0: none.
unsigned long WindowTitled(_XDisplay *x, const std::string &title);

} // namespace corvex::xtest
