// Copy, cut, paste and select all in text fields, through keys injected into
// a headless display (Command and Control) and the display's clipboard: the
// secure field hands nothing out, and pasted text keeps the field's rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "mac/platform/appkit/NSComboBox.h"
#include "mac/platform/appkit/NSPasteboard.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/tests/appkit_test_support.h"

using namespace appkit_test;
namespace key = corvex::display::key;

namespace {

std::string Clipboard() { return display::Display::Get().ClipboardText(); }
void SetClipboard(const std::string &text) { display::Display::Get().SetClipboardText(text); }

// Every change the field reports, and a page's rule when `limit` is set:
// a text longer than that is set back to the last one kept.
class Page : public NSObject, public NSControlTextEditingDelegate {
public:
    BOOL respondsToSelector(SEL s) const override {
        return s == "controlTextDidBeginEditing:" || s == "controlTextDidChange:";
    }
    void controlTextDidBeginEditing(const NSNotificationRef &) override { log.push_back("begin"); }
    void controlTextDidChange(const NSNotificationRef &n) override {
        auto field = std::dynamic_pointer_cast<NSTextField>(n->object());
        NSString text = field->stringValue();
        if (limit && text.length() > limit)
            field->setStringValue(kept);
        else
            kept = text;
        log.push_back("change:" + field->stringValue().UTF8String());
    }
    NSUInteger limit = 0;
    NSString kept = "";
    std::vector<std::string> log;
};

// A window with the field under test (first responder) inside a view that
// logs the keys that come up the chain.
struct Form {
    std::vector<std::string> chain;
    NSWindowRef window = MakeWindow(NSMakeRect(100, 100, 300, 200));
    std::shared_ptr<LogView> parent = std::make_shared<LogView>(NSMakeRect(0, 0, 300, 200), "parent", chain);
    NSTextFieldRef field;
    std::shared_ptr<Page> page = std::make_shared<Page>();

    explicit Form(NSTextFieldRef f, const NSString &text = "") : field(std::move(f)) {
        window->makeKeyAndOrderFront(nullptr);
        window->setContentView(parent);
        field->setFrame(NSMakeRect(20, 100, 200, 24));
        field->setEditable(YES);
        field->setStringValue(text);
        field->setDelegate(page);
        parent->addSubview(field);
        window->makeFirstResponder(field);
        Drain();
    }
    ~Form() { window->close(); }
    void chord(int k, unsigned modifiers) {
        Key(window, display::EventType::KeyDown, k, false, modifiers);
        Key(window, display::EventType::KeyUp, k, false, modifiers);
        Drain();
    }
    void press(int k, unsigned modifiers = 0) { chord(k, modifiers); }
    NSRange selection() const { return field->currentEditor()->selectedRange(); }
    // Key presses that went on up the chain (every release does).
    std::size_t passedOn() const { return std::count(chain.begin(), chain.end(), "parent:keyDown"); }
};

// Both routes: the command key as macOS has it, and Control as a Linux
// desktop leaves it to the program.
class EditKeys : public ::testing::TestWithParam<unsigned> {};

TEST_P(EditKeys, SelectAllCopyCutAndPaste) {
    const unsigned mod = GetParam();
    Form f(std::make_shared<NSTextField>(NSZeroRect), "hello world");
    ASSERT_TRUE(f.field->currentEditor());
    SetClipboard("untouched");
    f.press(key::kEnd);
    f.chord('C', mod);  // nothing selected: nothing copied
    EXPECT_EQ(Clipboard(), "untouched");

    f.chord('A', mod);
    EXPECT_EQ(f.selection().location, 0u);
    EXPECT_EQ(f.selection().length, 11u);
    f.chord('C', mod);
    EXPECT_EQ(Clipboard(), "hello world");
    EXPECT_EQ(f.field->stringValue(), NSString("hello world"));

    f.press(key::kEnd);
    for (int i = 0; i < 5; ++i) f.press(key::kLeft, display::kShift);
    f.chord('X', mod);
    EXPECT_EQ(Clipboard(), "world");
    EXPECT_EQ(f.field->stringValue(), NSString("hello "));

    SetClipboard("to you 😀");
    f.chord('V', mod);
    EXPECT_EQ(f.field->stringValue(), NSString("hello to you 😀"));
    EXPECT_EQ(f.selection().location, f.field->stringValue().length());  // the caret after the pasted text
    // Each edit told the page, as typing does.
    EXPECT_EQ(f.page->log, (std::vector<std::string>{"begin", "change:hello ", "change:hello to you 😀"}));
    // The edit keys stay in the field: none travels up the chain (Control-C
    // would arrive there as character 3, Enter's).
    EXPECT_EQ(f.passedOn(), 0u);
    // Another chord still goes up.
    f.chord('B', mod);
    EXPECT_EQ(f.passedOn(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Clipboard, EditKeys, ::testing::Values(display::kMeta, display::kCtrl),
                         [](const auto &p) { return p.param == display::kMeta ? "Command" : "Control"; });

// A desktop may follow Super-V with the text "v" (modifiers still held):
// one paste, and no "v" typed.
TEST(Clipboard, TextAfterACommandChordIsNotTyped) {
    Form f(std::make_shared<NSTextField>(NSZeroRect), "");
    SetClipboard("pw");
    for (unsigned mod : {display::kMeta, display::kCtrl}) {
        Key(f.window, display::EventType::KeyDown, 'V', false, mod);
        display::Event text;
        text.type = display::EventType::Text;
        text.window = static_cast<display::WindowId>(f.window->windowNumber());
        text.text = "v";
        text.modifiers = mod;
        Headless().Inject(text);
        Key(f.window, display::EventType::KeyUp, 'V', false, mod);
        Drain();
    }
    EXPECT_EQ(f.field->stringValue(), NSString("pwpw"));
    // A plain key still types.
    Key(f.window, display::EventType::KeyDown, 'X');
    Text(f.window, "x");
    Key(f.window, display::EventType::KeyUp, 'X');
    Drain();
    EXPECT_EQ(f.field->stringValue(), NSString("pwpwx"));
}

TEST(Clipboard, SecureFieldCopiesAndCutsNothing) {
    auto secure = std::make_shared<NSSecureTextField>(NSZeroRect);
    Form f(secure, "s3cret pw");
    const std::string before = "left as it was";
    for (unsigned mod : {display::kMeta, display::kCtrl}) {
        SetClipboard(before);
        f.chord('A', mod);
        ASSERT_EQ(f.selection().length, 9u);
        f.chord('C', mod);
        f.chord('X', mod);
        EXPECT_EQ(Clipboard(), before);
        EXPECT_EQ(secure->stringValue(), NSString("s3cret pw"));
    }
    // Called by name, on the field and on its editor: the same.
    secure->copy(nullptr);
    secure->cut(nullptr);
    secure->currentEditor()->copy(nullptr);
    secure->currentEditor()->cut(nullptr);
    EXPECT_EQ(Clipboard(), before);
    EXPECT_EQ(secure->stringValue(), NSString("s3cret pw"));
    EXPECT_TRUE(f.page->log.empty());  // no edit began
    EXPECT_EQ(f.passedOn(), 0u);

    // The editor keeps the text after the field lets go; it leaves no more then.
    NSTextRef editor = secure->currentEditor();
    f.window->makeFirstResponder(nullptr);
    ASSERT_FALSE(secure->currentEditor());
    editor->selectAll(nullptr);
    editor->copy(nullptr);
    EXPECT_EQ(Clipboard(), before);
}

struct PasteCase {
    const char *name;
    bool secure;
    const char *text;         // the field's text before
    NSRange selection;        // selected before the paste
    std::string clipboard;    // what the clipboard holds
    NSUInteger limit;         // the page's length limit (0: none)
    const char *expected;     // the field's text after
};

void PrintTo(const PasteCase &c, std::ostream *os) { *os << c.name; }

class PasteRules : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteRules, PasteKeepsTheFieldsRules) {
    const PasteCase &c = GetParam();
    NSTextFieldRef field = c.secure ? std::make_shared<NSSecureTextField>(NSZeroRect)
                                    : std::make_shared<NSTextField>(NSZeroRect);
    Form f(field, c.text);
    f.page->limit = c.limit;
    f.page->kept = c.text;
    f.field->currentEditor()->setSelectedRange(c.selection);
    SetClipboard(c.clipboard);
    f.chord('V', display::kMeta);
    EXPECT_EQ(f.field->stringValue().UTF8String(), std::string(c.expected));
    EXPECT_EQ(Clipboard(), c.clipboard);  // pasting leaves the clipboard as it was
    EXPECT_EQ(f.passedOn(), 0u);
}

const NSRange kAtEnd = NSMakeRange(99, 0);

INSTANTIATE_TEST_SUITE_P(
    Clipboard, PasteRules,
    ::testing::Values(
        PasteCase{"SpaceKept", true, "", kAtEnd, "pass word", 0, "pass word"},
        PasteCase{"LineBreaksAndTabLeftOut", true, "", kAtEnd, "pa\r\nss\tword\n", 0, "password"},
        PasteCase{"SeparatorsAndControlsLeftOut", false, "", kAtEnd,
                  std::string("a\xE2\x80\xA8" "b\xC2\x85" "c\x7F" "d\0e", 12), 0, "abcde"},
        PasteCase{"ReplacesTheSelection", true, "abcdef", NSMakeRange(2, 2), "XY", 0, "abXYef"},
        PasteCase{"WholeCharacters", false, "x", kAtEnd, "é😀", 0, "xé😀"},
        PasteCase{"EmptyClipboardChangesNothing", true, "abc", NSMakeRange(0, 3), "", 0, "abc"},
        PasteCase{"NotUtf8ChangesNothing", false, "abc", NSMakeRange(0, 3), "\xff\xfe\xc3", 0, "abc"},
        PasteCase{"OnlyControlsChangeNothing", false, "abc", NSMakeRange(0, 3), "\r\n\t", 0, "abc"},
        PasteCase{"PagesLimitHolds", true, "12345", kAtEnd, "6789", 8, "12345"},
        PasteCase{"PagesLimitAllowsWhatFits", true, "12345", kAtEnd, "678", 8, "12345678"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(Clipboard, FieldThatIsNotEditableTakesNoPasteButCopies) {
    auto field = std::make_shared<NSTextField>(NSZeroRect);
    Form f(field, "read only");
    field->setEditable(NO);
    field->setSelectable(YES);
    f.window->makeFirstResponder(nullptr);
    f.window->makeFirstResponder(field);
    ASSERT_TRUE(field->currentEditor());
    SetClipboard("new");
    f.chord('V', display::kCtrl);
    EXPECT_EQ(field->stringValue(), NSString("read only"));
    f.chord('X', display::kCtrl);
    EXPECT_EQ(field->stringValue(), NSString("read only"));
    EXPECT_EQ(Clipboard(), "new");
    f.chord('A', display::kCtrl);
    f.chord('C', display::kCtrl);
    EXPECT_EQ(Clipboard(), "read only");
    EXPECT_TRUE(f.page->log.empty());
}

TEST(Clipboard, OpenComboBoxListLeavesTheEditKeysToTheField) {
    auto box = std::make_shared<NSComboBox>(NSZeroRect);
    box->addItemsWithObjectValues({"Home", "Cafe"});
    Form f(box, "");
    box->popUp();
    f.press(key::kDown);
    ASSERT_TRUE(box->isPopUpOpen());
    ASSERT_GE(box->highlightedItem(), 0);
    SetClipboard("My Net");
    f.chord('V', display::kCtrl);
    f.chord('C', display::kCtrl);  // character 3: not the list's Enter
    EXPECT_EQ(box->stringValue(), NSString("My Net"));
    EXPECT_EQ(box->indexOfSelectedItem(), -1);
    EXPECT_TRUE(box->isPopUpOpen());
}

TEST(Clipboard, PasteboardHoldsPlainTextOnly) {
    Headless();
    NSPasteboardRef board = NSPasteboard::generalPasteboard();
    const NSInteger count = board->changeCount();
    EXPECT_EQ(board->clearContents(), count + 1);
    EXPECT_EQ(Clipboard(), "");
    EXPECT_TRUE(board->stringForType(NSPasteboardTypeString).isNil());
    EXPECT_TRUE(board->setStringForType("día 1", NSPasteboardTypeString));
    EXPECT_EQ(Clipboard(), "día 1");
    EXPECT_EQ(board->stringForType(NSPasteboardTypeString), NSString("día 1"));
    EXPECT_FALSE(board->setStringForType("x", "public.html"));
    EXPECT_FALSE(board->setStringForType(NSString(), NSPasteboardTypeString));
    EXPECT_TRUE(board->stringForType("public.html").isNil());
    EXPECT_EQ(Clipboard(), "día 1");
}

} // namespace
