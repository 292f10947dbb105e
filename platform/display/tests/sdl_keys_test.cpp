// The SDL display's keys and focus on a virtual X server without a window
// manager, with key presses sent through the X server (XTEST) as a keyboard
// sends them: each key's code, modifiers and text in a US and a German
// layout; a tooltip or popup never keeps the X focus; a dialog that goes
// gives it back to the window that had it; whether the focus is on a window
// of the display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/tests/xtest_keyboard.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef FocusIn
#undef FocusOut

using namespace corvex;
namespace key = display::key;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the X focus away from every window, as a window that SDL focused
// leaves it when it goes.
void DropFocus() {
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XSetInputFocus(x, None, RevertToNone, CurrentTime);
    XCloseDisplay(x);  // sends the request
}

struct Seen {
    int key = 0;
    unsigned modifiers = 0;
    std::string text;
};

class SdlKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
        ASSERT_TRUE(keys_.Ok()) << "no XTEST on the X server";
        ASSERT_TRUE(keys_.SetLayout("us"));
        display_ = display::Display::Make("sdl");
        ASSERT_EQ(display_->Name(), "sdl");
        display::WindowOptions o;
        o.x = 40, o.y = 40, o.width = 200, o.height = 120, o.title = "keys";
        main_ = display_->CreateWindow(o);
        main_->Show(true);
        ASSERT_TRUE(Await([&] { return focusIn_.count(main_->Id()) > 0; })) << "the window never got the focus";
        mainX_ = keys_.FocusWindow();
    }
    void TearDown() override {
        if (display_) keys_.SetLayout("us");
    }

    // Pumps the display's events until `done` holds or 30 s pass (the limit
    // only ends a hang).
    template <class Pred>
    bool Await(Pred done) {
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
            if (done()) return true;
            display::Event e;
            if (!display_->WaitEvent(e, 50)) continue;
            if (e.type == display::EventType::FocusIn) ++focusIn_[e.window];
            if (e.type == display::EventType::FocusOut) ++focusOut_[e.window];
            // The modifier keys held for a key are not what the test looks at.
            if (e.type == display::EventType::KeyDown && e.key != key::kShift && e.key != key::kAlt)
                seen_.push_back({e.key, e.modifiers, ""});
            if (e.type == display::EventType::Text && !seen_.empty()) seen_.back().text += e.text;
        }
        return done();
    }
    // Presses the key and returns what the display made of it (code, modifiers, text).
    Seen Type(KeySym sym, const std::vector<unsigned long> &held = {}) {
        seen_.clear();
        keys_.Chord(held, sym);
        // The fence: a key after it, whose press comes after everything the first one brought.
        keys_.Key(XK_F12);
        Await([&] { return !seen_.empty() && seen_.back().key == key::kF1 + 11; });
        if (seen_.size() != 2) return {-static_cast<int>(seen_.size()), 0, ""};
        return seen_.front();
    }

    xtest::Keyboard keys_;
    std::unique_ptr<display::Display> display_;
    std::unique_ptr<display::Window> main_;
    Window mainX_ = 0;
    std::map<display::WindowId, int> focusIn_, focusOut_;
    std::vector<Seen> seen_;
};

struct KeyCase {
    const char *name;
    KeySym sym;
    std::vector<unsigned long> held;
    int key;
    unsigned modifiers;
    std::string text;
};

TEST_F(SdlKeys, EveryKeyHasItsCodeAndTextInAUsAndAGermanLayout) {
    const unsigned shift = display::kShift;
    const std::vector<KeyCase> us = {
        {"a letter", XK_h, {}, 'H', 0, "h"},
        {"a digit, shifted", XK_2, {XK_Shift_L}, '2', shift, "@"},
        {"minus", XK_minus, {}, key::kMinus, 0, "-"},
        {"underscore", XK_minus, {XK_Shift_L}, key::kMinus, shift, "_"},
        {"period", XK_period, {}, key::kPeriod, 0, "."},
        {"comma", XK_comma, {}, key::kComma, 0, ","},
        {"slash", XK_slash, {}, key::kSlash, 0, "/"},
        {"semicolon", XK_semicolon, {}, key::kSemicolon, 0, ";"},
        {"equals", XK_equal, {}, key::kEquals, 0, "="},
        {"brackets", XK_bracketleft, {}, key::kLeftBracket, 0, "["},
        {"backslash", XK_backslash, {}, key::kBackslash, 0, "\\"},
        {"apostrophe", XK_apostrophe, {}, key::kApostrophe, 0, "'"},
        {"tilde", XK_grave, {XK_Shift_L}, key::kGrave, shift, "~"},
        {"keypad 1, Num Lock off: End", XK_KP_End, {}, key::kEnd, 0, ""},
        {"right Alt is Alt", XK_q, {XK_Alt_R}, 'Q', display::kAlt, "q"},
    };
    auto check = [&](const std::vector<KeyCase> &cases) {
        for (const KeyCase &c : cases) {
            SCOPED_TRACE(c.name);
            Seen s = Type(c.sym, c.held);
            EXPECT_EQ(s.key, c.key);
            EXPECT_EQ(s.modifiers, c.modifiers);
            EXPECT_EQ(s.text, c.text);
        }
    };
    check(us);
    {
        SCOPED_TRACE("keypad with Num Lock on");
        Type(XK_Num_Lock);
        Seen one = Type(XK_KP_End);
        EXPECT_EQ(one.key, key::kKeypad0 + 1);
        EXPECT_EQ(one.text, "1");
        Seen nine = Type(XK_KP_Prior);
        EXPECT_EQ(nine.key, key::kKeypad0 + 9);
        EXPECT_EQ(nine.text, "9");
        Type(XK_Num_Lock);
    }

    ASSERT_TRUE(keys_.SetLayout("de"));
    const std::vector<KeyCase> de = {
        {"a letter where US has Y", XK_z, {}, 'Z', 0, "z"},
        {"sharp s, where US has minus", XK_ssharp, {}, key::kMinus, 0, "\xc3\x9f"},
        {"u umlaut, where US has [", XK_udiaeresis, {}, key::kLeftBracket, 0, "\xc3\xbc"},
        {"A umlaut", XK_adiaeresis, {XK_Shift_L}, key::kApostrophe, shift, "\xc3\x84"},
        {"minus, where US has slash", XK_minus, {}, key::kMinus, 0, "-"},
        {"plus", XK_plus, {}, key::kEquals, 0, "+"},
        {"less than, beside the left Shift", XK_less, {}, key::kNonUsBackslash, 0, "<"},
        {"AltGr+Q", XK_q, {XK_ISO_Level3_Shift}, 'Q', display::kAltGr, "@"},
    };
    check(de);
}

TEST_F(SdlKeys, TooltipsAndPopupsNeverKeepTheFocusAndADialogGivesItBack) {
    ASSERT_NE(mainX_, 0u);
    for (display::WindowKind kind : {display::WindowKind::Tooltip, display::WindowKind::Popup}) {
        SCOPED_TRACE(kind == display::WindowKind::Tooltip ? "tooltip" : "popup");
        display::WindowOptions o;
        o.x = 60, o.y = 60, o.width = 80, o.height = 20, o.borderless = true, o.kind = kind, o.owner = main_->Id();
        auto tip = display_->CreateWindow(o);
        const display::WindowId id = tip->Id();
        tip->Show(true);
        EXPECT_EQ(keys_.FocusWindow(), mainX_);
        EXPECT_EQ(Type(XK_a).text, "a");  // the keys still reach the window
        tip->Show(false);
        EXPECT_EQ(keys_.FocusWindow(), mainX_);
        EXPECT_EQ(Type(XK_a).text, "a");  // a fence behind the focus events the window may have had
        EXPECT_EQ(focusIn_[id], 0);
    }
    // A dialog takes the focus while it is shown, and gives it back when it
    // is hidden or destroyed.
    display::WindowOptions o;
    o.x = 80, o.y = 80, o.width = 100, o.height = 60, o.kind = display::WindowKind::Dialog, o.owner = main_->Id();
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        auto dialog = display_->CreateWindow(o);
        dialog->Show(true);
        ASSERT_TRUE(Await([&] { return focusIn_[dialog->Id()] > 0; }));
        EXPECT_NE(keys_.FocusWindow(), mainX_);
        if (destroy)
            dialog.reset();
        else
            dialog->Show(false);
        EXPECT_EQ(keys_.FocusWindow(), mainX_);
        EXPECT_EQ(Type(XK_b).text, "b");
    }
    // Where the focus went to no window after all, a click in a window gives
    // it to that window.
    DropFocus();
    EXPECT_EQ(keys_.FocusWindow(), static_cast<Window>(None));
    keys_.Click(100, 100);
    EXPECT_TRUE(Await([&] { return keys_.FocusWindow() == mainX_; }));
    EXPECT_EQ(Type(XK_c).text, "c");
}

// Whether the keyboard focus is on one of the display's windows, as the X
// server has it: on a window that takes the focus, yes; on no window, or on
// a popup that kept it (shown while the focus was on no window, its
// hand-back found none), no: the popup's focus events are dropped, so none
// would tell when the focus leaves it for another program.
TEST_F(SdlKeys, TheKeyboardFocusIsHereOnlyOnAWindowThatTakesIt) {
    ASSERT_NE(mainX_, 0u);
    EXPECT_EQ(display_->KeyboardFocusHere(), std::optional<bool>(true));
    display::WindowOptions o;
    o.x = 80, o.y = 80, o.width = 100, o.height = 60, o.kind = display::WindowKind::Dialog, o.owner = main_->Id();
    auto dialog = display_->CreateWindow(o);
    dialog->Show(true);
    ASSERT_TRUE(Await([&] { return focusIn_[dialog->Id()] > 0; }));
    EXPECT_EQ(display_->KeyboardFocusHere(), std::optional<bool>(true)) << "on the dialog";
    dialog.reset();
    ASSERT_EQ(keys_.FocusWindow(), mainX_);

    DropFocus();
    ASSERT_EQ(keys_.FocusWindow(), static_cast<Window>(None));
    EXPECT_EQ(display_->KeyboardFocusHere(), std::optional<bool>(false)) << "on no window";
    for (display::WindowKind kind : {display::WindowKind::Popup, display::WindowKind::Tooltip}) {
        SCOPED_TRACE(kind == display::WindowKind::Tooltip ? "tooltip" : "popup");
        DropFocus();
        o.x = 60, o.y = 60, o.width = 80, o.height = 20, o.borderless = true, o.kind = kind;
        auto popup = display_->CreateWindow(o);
        popup->Show(true);
        const Window focus = keys_.FocusWindow();
        ASSERT_NE(focus, static_cast<Window>(None)) << "SDL gave the shown window no focus";
        ASSERT_NE(focus, mainX_);
        EXPECT_EQ(display_->KeyboardFocusHere(), std::optional<bool>(false)) << "on a window that never takes it";
    }
}

} // namespace
