// Text fields through injected events on a headless window: typing whole
// UTF-8 characters, editing keys, selection, the delegate's calls, the
// secure field's bullets, and focus given back through a saved chain.
#include <gtest/gtest.h>

#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/tests/appkit_test_support.h"

using namespace appkit_test;
namespace key = corvex::display::key;

namespace {

// Records each delegate call with the field's text at that moment, so tests compare the whole
// sequence of calls.
class Watcher : public NSObject, public NSControlTextEditingDelegate {
public:
    // doCommandBySelector answers only when takeCommands is set, so with it off the field never
    // asks and handles every command itself.
    BOOL respondsToSelector(SEL s) const override {
        return s == "controlTextDidBeginEditing:" || s == "controlTextDidChange:" || s == "controlTextDidEndEditing:" ||
               (s == "control:textView:doCommandBySelector:" && takeCommands);
    }
    void controlTextDidBeginEditing(const NSNotificationRef &n) override { log.push_back("begin:" + text(n)); }
    void controlTextDidChange(const NSNotificationRef &n) override { log.push_back("change:" + text(n)); }
    void controlTextDidEndEditing(const NSNotificationRef &n) override { log.push_back("end:" + text(n)); }
    BOOL controlTextViewDoCommandBySelector(const NSControlRef &, const NSTextViewRef &, SEL s) override {
        log.push_back("command:" + std::string(s));
        // Claims only insertNewline:; returning NO for any other command leaves it to the editor.
        return s == "insertNewline:";
    }
    static std::string text(const NSNotificationRef &n) {
        // Gives "?" when the notification has no text field as its object.
        auto field = n ? std::dynamic_pointer_cast<NSTextField>(n->object()) : nullptr;
        return field ? field->stringValue().UTF8String() : "?";
    }
    BOOL takeCommands = NO;
    std::vector<std::string> log;
};

// A key window holding two editable fields, field above other, with a Watcher as the first field's
// delegate.
struct Form {
    NSWindowRef window;
    NSTextFieldRef field;
    NSTextFieldRef other;
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();

    // Whatever field is passed in gets the same frame and setup, so subclass fields behave like
    // the default one.
    explicit Form(NSTextFieldRef f = std::make_shared<NSTextField>(NSMakeRect(20, 100, 200, 24))) : field(std::move(f)) {
        window = MakeWindow(NSMakeRect(100, 100, 300, 200));
        window->makeKeyAndOrderFront(nullptr);
        field->setFrame(NSMakeRect(20, 100, 200, 24));
        field->setEditable(YES);
        field->setBezeled(YES);
        field->setDrawsBackground(YES);
        field->setDelegate(watcher);
        other = std::make_shared<NSTextField>(NSMakeRect(20, 40, 200, 24));
        other->setEditable(YES);
        window->contentView()->addSubview(field);
        window->contentView()->addSubview(other);
        // Runs the queued events, so the window is key and the views are in place before a test
        // injects input.
        Drain();
    }
    ~Form() { window->close(); }
    void click(NSTextFieldRef f, CGFloat x = 5) {
        // Hits the field at x points from its left edge and at its vertical middle; callers use x
        // to choose where the caret lands.
        NSPoint p = NSMakePoint(NSMinX(f->frame()) + x, NSMidY(f->frame()));
        Mouse(window, display::EventType::MouseDown, p);
        Mouse(window, display::EventType::MouseUp, p);
        Drain();
    }
    // Each press sends both key down and key up, then drains, so its effects are visible on
    // return.
    void press(int k, unsigned modifiers = 0) {
        Key(window, display::EventType::KeyDown, k, false, modifiers);
        Key(window, display::EventType::KeyUp, k, false, modifiers);
        Drain();
    }
    void type(const std::string &text) {
        Text(window, text);
        Drain();
    }
};

TEST(TextField, TypingWholeCharactersWithTheDelegateTold) {
    Form f;
    EXPECT_FALSE(f.field->currentEditor());
    // Clicking makes the field first responder and gives it an editor; before that it has none.
    f.click(f.field);
    ASSERT_EQ(f.window->firstResponder(), f.field);
    ASSERT_TRUE(f.field->currentEditor());
    f.type("h");
    f.type("é");
    f.type("😀");  // a surrogate pair in UTF-16
    f.type("z");
    EXPECT_EQ(f.field->stringValue(), NSString("hé😀z"));
    f.press(key::kBackspace);
    // One backspace removes the whole emoji, both UTF-16 halves; afterward the caret sits at 2,
    // the length of "hé".
    f.press(key::kBackspace);  // takes the whole pair
    EXPECT_EQ(f.field->stringValue(), NSString("hé"));
    EXPECT_EQ(f.field->currentEditor()->selectedRange().location, 2u);
    // begin comes once, with the text still empty, before the first change; each keystroke then
    // yields one change with the new text.
    EXPECT_EQ(f.watcher->log, (std::vector<std::string>{"begin:", "change:h", "change:hé", "change:hé😀", "change:hé😀z",
                                                         "change:hé😀", "change:hé"}));
    // Losing the keyboard ends the session.
    f.click(f.other);
    EXPECT_EQ(f.window->firstResponder(), f.other);
    // Clicking other removes the field's editor and ends with the field's final text.
    EXPECT_FALSE(f.field->currentEditor());
    EXPECT_EQ(f.watcher->log.back(), "end:hé");
}

// Each key types what the text after its press says, once: punctuation and
// keypad keys, a key the layer has no Mac key for, AltGr's characters.
TEST(TextField, EveryKeyTypesItsTextOnce) {
    Form f;
    f.click(f.field);
    struct Typed {
        int key;
        unsigned modifiers;
        const char *text;
    };
    // Characters come only from the text events; the key codes and modifiers beside them must type
    // nothing on their own.
    const Typed keys[] = {{key::kMinus, 0, "-"},          {key::kMinus, display::kShift, "_"},
                          {key::kPeriod, 0, "."},         {key::kKeypad0 + 7, 0, "7"},
                          {key::kKeypadDecimal, 0, ","},  {key::kOther, 0, "\xc3\xbc"},
                          {'Q', display::kAltGr, "@"},    {key::kNonUsBackslash, display::kShift, ">"}};
    // Down, text, then up: a key that typed by itself as well would add an extra character to the
    // string checked below.
    for (const Typed &k : keys) {
        Key(f.window, display::EventType::KeyDown, k.key, false, k.modifiers);
        Text(f.window, k.text);
        Key(f.window, display::EventType::KeyUp, k.key, false, k.modifiers);
        Drain();
    }
    EXPECT_EQ(f.field->stringValue(), NSString("-_.7,\xc3\xbc@>"));
}

TEST(TextField, EditingKeysAndSelection) {
    Form f;
    f.click(f.field);
    f.type("abcd");
    // Two lefts from the end of "abcd" put the caret at 2, where X goes in.
    f.press(key::kLeft);
    f.press(key::kLeft);
    f.type("X");
    EXPECT_EQ(f.field->stringValue(), NSString("abXcd"));
    f.press(key::kDelete);  // forward
    EXPECT_EQ(f.field->stringValue(), NSString("abXd"));
    f.press(key::kHome);
    // From Home, two shift-rights select "ab", range (0, 2), which the Z typed next replaces.
    f.press(key::kRight, display::kShift);
    f.press(key::kRight, display::kShift);
    NSRange r = f.field->currentEditor()->selectedRange();
    EXPECT_EQ(r.location, 0u);
    EXPECT_EQ(r.length, 2u);
    f.type("Z");  // replaces the selection
    EXPECT_EQ(f.field->stringValue(), NSString("ZXd"));
    f.press(key::kEnd);
    // End, then a shift-left selects the final d, so backspace removes only that.
    f.press(key::kLeft, display::kShift);
    f.press(key::kBackspace);
    EXPECT_EQ(f.field->stringValue(), NSString("ZX"));
    // Select all with Command-A.
    f.press('A', display::kMeta);
    r = f.field->currentEditor()->selectedRange();
    EXPECT_EQ(r.length, 2u);
    // A selection set by code is kept within the text.
    f.field->currentEditor()->setSelectedRange(NSMakeRange(1, 99));
    r = f.field->currentEditor()->selectedRange();
    EXPECT_EQ(r.location, 1u);
    EXPECT_EQ(r.length, 1u);
    f.field->currentEditor()->setSelectedRange(NSMakeRange(50, 3));
    EXPECT_EQ(f.field->currentEditor()->selectedRange().location, 2u);
}

TEST(TextField, ReturnSendsTheActionAndTheDelegateMayTakeCommands) {
    // A local target whose table offers one action with a sender.
    struct Target : NSObject {
        int hits = 0;
        void fire(const std::shared_ptr<NSObject> &) { ++hits; }
        CORVEX_OBJC(Target, NSObject, CORVEX_ACTION("fire:", fire))
    };
    Form f;
    auto target = std::make_shared<Target>();
    f.field->setTarget(target);
    f.field->setAction("fire:");
    f.click(f.field);
    f.type("ok");
    // Return sends fire: once and ends editing ("end:ok"), but the field stays first responder
    // with its whole text selected.
    f.press(key::kReturn);
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(f.watcher->log.back(), "end:ok");
    EXPECT_EQ(f.window->firstResponder(), f.field);  // still editing, text selected
    EXPECT_EQ(f.field->currentEditor()->selectedRange().length, 2u);

    f.watcher->takeCommands = YES;
    // Now the delegate is asked about insertNewline:, returns YES, and the action is not sent
    // again.
    f.press(key::kReturn);
    EXPECT_EQ(target->hits, 1);  // the delegate took insertNewline:
    // The delegate declines deleteBackward-type commands, so the editor deletes the selected "ok"
    // and reports the empty change.
    f.press(key::kBackspace);
    EXPECT_EQ(f.field->stringValue(), NSString(""));  // not taken: the editor deletes
    EXPECT_EQ(f.watcher->log.back(), "change:");
}

TEST(TextField, KeysTheEditorDoesNotUseGoUpTheChain) {
    std::vector<std::string> log;
    Form f;
    // Replacing the content view leaves field as the only field, inside a parent that logs the key
    // events passed up to it.
    auto catcher = std::make_shared<LogView>(NSMakeRect(0, 0, 300, 200), "parent", log);
    f.window->setContentView(catcher);
    catcher->addSubview(f.field);
    f.click(f.field);
    ASSERT_TRUE(f.field->currentEditor());
    f.press(key::kEscape);
    f.press(key::kTab);  // the only field: nowhere to go
    // Escape and the Tab with no other field both reach the parent, each as a down and an up.
    EXPECT_EQ(log, (std::vector<std::string>{"parent:keyDown", "parent:keyUp", "parent:keyDown", "parent:keyUp"}));
}

TEST(TextField, TabMovesBetweenTheWindowsFields) {
    Form f;  // field above other
    // Hidden and placed between the two fields, so the Tab order must skip it.
    auto hidden = std::make_shared<NSTextField>(NSMakeRect(20, 70, 200, 24));
    hidden->setEditable(YES);
    hidden->setHidden(YES);
    f.window->contentView()->addSubview(hidden);
    f.click(f.field);
    f.press(key::kTab);
    EXPECT_EQ(f.window->firstResponder(), f.other);
    f.press(key::kTab);  // round again, past the hidden one
    EXPECT_EQ(f.window->firstResponder(), f.field);
    f.press(key::kTab, display::kShift);
    EXPECT_EQ(f.window->firstResponder(), f.other);
    // Moving focus with clicks and Tab alone produces no delegate calls here.
    EXPECT_EQ(f.watcher->log.size(), 0u);  // nothing typed, nothing told
}

TEST(TextField, LabelsTakeNoKeyboardAndDisabledFieldsTakeNoTyping) {
    Form f;
    auto label = NSTextField::labelWithString("Title");
    label->setFrame(NSMakeRect(20, 150, 100, 20));
    f.window->contentView()->addSubview(label);
    // A label refuses first responder, so a click on it leaves the focus where it was.
    EXPECT_FALSE(label->acceptsFirstResponder());
    f.click(label);
    EXPECT_NE(f.window->firstResponder(), label);

    // Disabled, the field neither takes focus from a click nor accepts typed text.
    f.field->setEnabled(NO);
    f.click(f.field);
    EXPECT_NE(f.window->firstResponder(), f.field);
    f.type("x");
    EXPECT_EQ(f.field->stringValue(), NSString(""));
}

TEST(TextField, AttributedLabelDrawsItsColourAndUnderline) {
    Form f;
    auto label = NSTextField::labelWithString("");
    label->setFrame(NSMakeRect(20, 150, 200, 24));
    label->setFont(NSFont::systemFontOfSize(16));
    NSAttributes attrs;
    // Red ink and a single underline, applied to the whole string.
    attrs[NSForegroundColorAttributeName] = NSColor::colorWithCalibratedRedGreenBlueAlpha(1, 0, 0, 1);
    attrs[NSUnderlineStyleAttributeName] = static_cast<NSInteger>(NSUnderlineStyleSingle);
    attrs[NSFontAttributeName] = NSFont::systemFontOfSize(16);
    label->setAttributedStringValue(std::make_shared<NSAttributedString>(NSString("Terms of use"), attrs));
    f.window->contentView()->addSubview(label);
    Drain();
    EXPECT_EQ(label->stringValue(), NSString("Terms of use"));
    NSApp->presentWindows();
    // The window's pixels as drawn off screen after presentWindows.
    auto shot = Headless().Snapshot(static_cast<display::WindowId>(f.window->windowNumber()));
    ASSERT_TRUE(shot.Valid());
    // Red ink, and one row of it that runs most of the text's width (the line).
    int longest = 0;
    // Rows 26 to 49 match the label's span of 150 to 174, counted from the top of the 200-high
    // window; a red run longer than 60 pixels in one row is the underline, not glyph strokes.
    for (int y = 26; y < 50; ++y) {
        int run = 0;
        for (int x = 20; x < 220; ++x) {
            auto c = shot.ColorAt(x, y);
            run += c.r > 150 && c.g < 100 && c.b < 100;
        }
        longest = std::max(longest, run);
    }
    EXPECT_GT(longest, 60);
}

TEST(TextField, SecureFieldShowsBulletsAndKeepsItsTextToItself) {
    auto secure = std::make_shared<NSSecureTextField>(NSMakeRect(20, 100, 200, 24));
    Form f(secure);
    f.click(secure);
    f.type("pá😀");
    EXPECT_EQ(secure->stringValue(), NSString("pá😀"));
    // One bullet per character, so the emoji, two UTF-16 units, still shows as a single bullet.
    EXPECT_EQ(secure->displayString(secure->stringValue()), NSString("\u2022\u2022\u2022"));
    // Neither the field's nor its editor's description contains the typed text.
    EXPECT_EQ(secure->description().UTF8String().find("p"), std::string::npos);
    EXPECT_EQ(secure->currentEditor()->description().UTF8String().find("p\xc3\xa1"), std::string::npos);

    // Its pixels are those of a plain field showing three bullets.
    f.click(f.other);
    f.other->setStringValue("");
    auto plain = std::make_shared<NSTextField>(NSMakeRect(20, 100, 200, 24));
    plain->setEditable(YES);
    plain->setBezeled(YES);
    plain->setDrawsBackground(YES);
    plain->setStringValue("\u2022\u2022\u2022");
    auto window2 = MakeWindow(NSMakeRect(500, 100, 300, 200));
    window2->contentView()->addSubview(plain);
    Drain();
    NSApp->presentWindows();
    auto shot1 = Headless().Snapshot(static_cast<display::WindowId>(f.window->windowNumber()));
    auto shot2 = Headless().Snapshot(static_cast<display::WindowId>(window2->windowNumber()));
    ASSERT_TRUE(shot1.Valid() && shot2.Valid());
    int differing = 0, inked = 0;
    // Rows 76 to 99 are the field's span of 100 to 124, counted from the top of the 200-high
    // window.
    for (int y = 76; y < 100; ++y)
        for (int x = 20; x < 220; ++x) {
            auto a = shot1.ColorAt(x, y), b = shot2.ColorAt(x, y);
            differing += !(a == b);
            inked += a.r < 128;
        }
    EXPECT_EQ(differing, 0);
    // Some dark ink must be present, so an identical but blank area cannot pass.
    EXPECT_GT(inked, 10);
    window2->close();
}

TEST(TextField, FocusGivenBackThroughASavedChainResumesEditing) {
    Form f;
    f.click(f.field);
    f.type("ab");
    // What the kit saves before a sheet: the first responder and its chain.
    std::vector<NSResponderRef> chain;
    // Walks nextResponder from the first responder; chain[0] is the field itself.
    for (NSResponderRef r = f.window->firstResponder(); r; r = r->nextResponder()) chain.push_back(r);
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain[0], f.field);
    // Something else takes the keyboard, then the chain is given back.
    f.click(f.other);
    EXPECT_FALSE(f.field->currentEditor());
    // Re-links the saved chain in order before handing focus back, the way the kit restores it.
    for (std::size_t i = 1; i < chain.size(); ++i) chain[i - 1]->setNextResponder(chain[i]);
    // makeFirstResponder gives the field a new editor, and End puts the caret after "ab", so "c"
    // is appended.
    EXPECT_TRUE(f.window->makeFirstResponder(chain[0]));
    ASSERT_TRUE(f.field->currentEditor());
    f.press(key::kEnd);
    f.type("c");
    EXPECT_EQ(f.field->stringValue(), NSString("abc"));
}

TEST(TextField, SelectionHookOfTheFieldSteersTheEditor) {
    // A field that keeps the caret out of its first character.
    class Guarded : public NSTextField {
    public:
        using NSTextField::NSTextField;
        // The field's hook sees every proposed selection the editor makes and can replace it.
        NSRange textViewWillChangeSelectionFromCharacterRangeToCharacterRange(const NSTextViewRef &, NSRange,
                                                                               NSRange proposed) override {
            ++asked;
            // Only an empty selection at 0 is moved to 1; other proposals pass unchanged.
            if (proposed.location == 0 && proposed.length == 0) return NSMakeRange(1, 0);
            return proposed;
        }
        int asked = 0;
    };
    auto guarded = std::make_shared<Guarded>(NSMakeRect(20, 100, 200, 24));
    Form f(guarded);
    f.click(guarded);
    f.type("xyz");
    // Home proposes the caret at 0, and the hook moves it to 1.
    f.press(key::kHome);
    EXPECT_GT(guarded->asked, 0);
    EXPECT_EQ(guarded->currentEditor()->selectedRange().location, 1u);
}

TEST(TextField, DraggingTheMouseSelects) {
    Form f;
    f.field->setStringValue("abcdefgh");
    f.click(f.field, 2);
    ASSERT_TRUE(f.field->currentEditor());
    CGFloat y = NSMidY(f.field->frame());
    // One point past the caret position after the eighth character, so the drag covers all of
    // "abcdefgh".
    CGFloat xEnd = NSMinX(f.field->frame()) + f.field->caretXForIndex(8) + 1;
    Mouse(f.window, display::EventType::MouseDown, NSMakePoint(NSMinX(f.field->frame()) + 2, y));
    Mouse(f.window, display::EventType::MouseMove, NSMakePoint(xEnd, y));
    // Down near the left edge, move to xEnd, up: the selection runs from 0 to 8.
    Mouse(f.window, display::EventType::MouseUp, NSMakePoint(xEnd, y));
    Drain();
    NSRange r = f.field->currentEditor()->selectedRange();
    EXPECT_EQ(r.location, 0u);
    EXPECT_EQ(r.length, 8u);
    f.type("Z");
    EXPECT_EQ(f.field->stringValue(), NSString("Z"));
}

TEST(TextField, ClickPlacesTheCaretAndDrawsIt) {
    Form f;
    f.field->setStringValue("iiiiiiii");
    // A click at x = 190, past the narrow text, places the caret at the end, index 8.
    f.click(f.field, 190);  // far right: after the text
    ASSERT_TRUE(f.field->currentEditor());
    EXPECT_EQ(f.field->currentEditor()->selectedRange().location, 8u);
    f.click(f.field, 2);
    EXPECT_EQ(f.field->currentEditor()->selectedRange().location, 0u);
    // The caret is drawn: the field's pixels change when it moves.
    int x0 = 0, y0 = 0;
    // Converts the field's origin to window pixels; y0 + 12 falls in the field's row of text.
    f.window->pixelForPoint(f.field->convertPointToView(NSMakePoint(0, 0), nullptr), x0, y0);
    auto snapshot = [&] {
        std::vector<corvex::gfx::Color> px;
        for (int x = 20; x < 120; ++x) px.push_back(Pixel(f.window, x, y0 + 12));
        return px;
    };
    // Pressing End moves the caret from 0 to 8, so at least one sampled pixel must differ.
    auto before = snapshot();
    f.press(key::kEnd);
    EXPECT_NE(snapshot(), before);
}

} // namespace
