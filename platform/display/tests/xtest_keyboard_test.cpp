// The XTEST keyboard on a virtual X server: what a plain X client with the
// input focus reads from the key events it types (the keysyms its own
// lookup gives), in a US and in a German layout, and the characters a
// layout cannot type.
#include "platform/display/tests/xtest_keyboard.h"

#include "platform/text/codepage.h"

// GoogleTest before X11, whose macros (None, Bool) it would otherwise meet.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A mapped window of its own with the input focus; collects the text its key
// presses give. Xlib reads the keyboard map when it connects: a receiver
// made after a layout change reads the keys in the new layout.
class Receiver {
public:
    Receiver() {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) return;
        win_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 10, 10, 100, 50, 0, 0, 0);
        XSelectInput(dpy_, win_, KeyPressMask | StructureNotifyMask);
        XMapWindow(dpy_, win_);
        for (XEvent e;;) {
            XNextEvent(dpy_, &e);
            if (e.type == MapNotify) break;
        }
        XSetInputFocus(dpy_, win_, RevertToParent, CurrentTime);
        XSync(dpy_, False);
    }
    ~Receiver() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    Window Id() const { return win_; }
    // The keysyms of the presses received until a press of the fence key
    // (F12): a character key's with its modifiers as its character, others
    // as their keysym names in brackets.
    std::wstring Read() {
        std::wstring out;
        for (XEvent e;;) {
            XNextEvent(dpy_, &e);
            if (e.type != KeyPress) continue;
            KeySym ks = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(e.xkey.keycode), 0, 0);
            if (ks == XK_F12) return out;
            if (IsModifierKey(ks)) continue;
            char buf[16];
            ks = NoSymbol;
            XLookupString(&e.xkey, buf, sizeof buf, &ks, nullptr);
            const unsigned cp = ks <= 0xff ? static_cast<unsigned>(ks) : ks == XK_EuroSign ? 0x20ac : 0;
            if (cp >= 0x20) {
                out += static_cast<wchar_t>(cp);
            } else {
                const char *name = XKeysymToString(ks);
                for (const char *c = name ? name : "?"; *c; ++c) out += (c == name ? L"[" : L"") + std::wstring(1, *c);
                out += L"]";
            }
        }
    }

private:
    Display *dpy_ = nullptr;
    Window win_ = 0;
};

std::wstring Wide(const std::string &utf8) {
    std::wstring out;
    EXPECT_TRUE(corvex::text::DecodeToWide("UTF-8", utf8, true, out));
    return out;
}

} // namespace

TEST(XtestKeyboard, TypesEachCharacterOfTheLayoutInForce) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    corvex::xtest::Keyboard kb;
    ASSERT_TRUE(kb.Ok());
    {
        Receiver r;
        ASSERT_EQ(kb.FocusWindow(), r.Id());
    }

    struct Case {
        const char *layout;
        std::string text;
    };
    std::string ascii;
    for (char c = 0x20; c < 0x7f; ++c) ascii += c;
    const std::vector<Case> cases{
        {"us", ascii},
        {"de", "-.,#+<>;:_'*!\"§$%&/()=?üäöÜÄÖß@€{[]}\\~|µ²³°yz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(kb.SetLayout(c.layout));
        Receiver r;
        std::string error;
        EXPECT_TRUE(kb.Type(c.text, &error)) << error;
        ASSERT_TRUE(kb.Key(XK_F12));
        EXPECT_EQ(r.Read(), Wide(c.text));
    }
    // The keypad with Num Lock on and off, and AltGr by hand (German: Q is @).
    Receiver r;
    ASSERT_TRUE(kb.SetNumLock(true));
    for (unsigned long ks : {XK_KP_1, XK_KP_0, XK_KP_Add}) ASSERT_TRUE(kb.Key(ks));
    ASSERT_TRUE(kb.Key(XK_q, false, true));
    ASSERT_TRUE(kb.SetNumLock(false));
    ASSERT_TRUE(kb.Key(XK_KP_1));
    ASSERT_TRUE(kb.Key(XK_F12));
    EXPECT_EQ(r.Read(), L"[KP_1][KP_0][KP_Add]@[KP_End]");
    ASSERT_TRUE(kb.SetLayout("us"));
}

TEST(XtestKeyboard, TypesNothingOfATextWithACharacterTheLayoutLacks) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
    corvex::xtest::Keyboard kb;
    ASSERT_TRUE(kb.Ok());
    Receiver r;
    struct Case {
        const char *layout, *text, *error;
    };
    // German ^ is a dead key: no key types it by itself.
    for (const Case &c : {Case{"us", "abcü", "no key of the layout types U+00FC"},
                          Case{"de", "a^b", "no key of the layout types '^' (U+005E)"},
                          Case{"us", "x\xffy", "no key of the layout types U+FFFD"}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(kb.SetLayout(c.layout));
        std::string error;
        EXPECT_FALSE(kb.Type(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    ASSERT_TRUE(kb.Key(XK_F12));
    EXPECT_EQ(r.Read(), L"");
    EXPECT_FALSE(kb.SetLayout("no-such-layout"));
    ASSERT_TRUE(kb.SetLayout("us"));
}
