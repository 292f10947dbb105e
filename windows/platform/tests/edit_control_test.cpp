/*
 * Tests the EDIT control on a headless display: a popup parent records the EN_* codes and
 * WM_CTLCOLOR* messages it receives, and an edit control is created under it for each case. A
 * table drives the control with sent messages (characters, keys, clipboard commands, undo,
 * selection, set-text) and checks its text and the display's UTF-8 clipboard afterwards.
 * EditKeysTest instead injects key and text events into the headless display and pumps this
 * thread's queue until it settles, so each key is routed and translated as a keyboard would
 * deliver it. The last tests check the order of notifications and the colours the parent supplies
 * when the control paints.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/headless.h"
#include "windows/platform/tests/settle_pump.h"
#include "windows/platform/stringapiset.h"
#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_controls.h"

namespace {

namespace display = corvex::display;

// The clipboard the edit copies to and pastes from: the display's (UTF-8).
std::string Clipboard() { return display::Display::Get().ClipboardText(); }
void SetClipboard(const std::string &utf8) { display::Display::Get().SetClipboardText(utf8); }

// SetUp stores the address of the fixture's copy in the parent's GWLP_USERDATA, so ParentProc
// writes straight into the fixture; the fixture outlives the window, which TearDown destroys.
struct Parent {
    // Only the high word of each WM_COMMAND's wParam is kept, so notes from any child land here in
    // order, without the sender's id.
    std::vector<WORD> notes;  // EN_* codes in order
    std::vector<UINT> colorMessages;
    // Returned to the control for every WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC; the fixture creates
    // it before the window and deletes it only after the window is destroyed.
    HBRUSH brush = nullptr;
};

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // This stays null until SetUp has set the user data after CreateWindowExW returns, so messages
    // during creation fall through to DefWindowProcW unrecorded.
    auto *p = reinterpret_cast<Parent *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (p && message == WM_COMMAND) p->notes.push_back(HIWORD(wParam));
    if (p && (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC)) {
        p->colorMessages.push_back(message);
        // With a transparent text background, the area around the glyphs shows the returned brush,
        // which is what the pixel check in the painting test reads.
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(p->brush);
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVEX_DISPLAY", "headless", 1);
        corvex::win::EnsureUiThread();
        // A function-local static runs the registration once per process; without it, the next
        // test's SetUp would register the same class name again and the assertion below would
        // fail.
        static bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = L"EditTestParent";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        parent_.brush = CreateSolidBrush(RGB(0xFA, 0xFA, 0xFA));
        // The popup has no WS_VISIBLE, so it stays hidden until a test shows it, as the key and
        // painting tests do.
        top_ = CreateWindowExW(0, L"EditTestParent", L"p", WS_POPUP, 0, 0, 300, 60, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(top_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&parent_));
        // The clipboard belongs to the display rather than the window, so it is emptied here and
        // before each table case; a case's expected clipboard then reflects only its own steps.
        SetClipboard("");
    }
    void TearDown() override {
        DestroyWindow(top_);
        DeleteObject(parent_.brush);
    }
    // Each edit gets id 1151 and a height of 20. The notes are cleared after creation, so only
    // notifications caused by a case's steps are compared.
    HWND Make(DWORD style, int width = 200) {
        edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | style, 10, 10, width, 20, top_,
                                reinterpret_cast<HMENU>(1151), nullptr, nullptr);
        parent_.notes.clear();
        return edit_;
    }
    // Reads at most 511 characters; a longer text would be cut short before the comparison.
    std::wstring Text() const {
        wchar_t buf[512] = {};
        GetWindowTextW(edit_, buf, 512);
        return buf;
    }
    void Type(const std::wstring &s) {
        // Each character becomes its own WM_CHAR with a repeat count of 1, so control codes such
        // as \b, \x01 or \x16 take the path of typed keys.
        for (wchar_t c : s) SendMessageW(edit_, WM_CHAR, static_cast<WPARAM>(c), 1);
    }
    // Sends only WM_KEYDOWN with no WM_CHAR after it, so this reaches caret movement and Delete,
    // never typed text.
    void Key(int vk) { SendMessageW(edit_, WM_KEYDOWN, static_cast<WPARAM>(vk), 1); }
    // EM_GETSEL reports the start and end of the selection as character offsets; when nothing is
    // selected, both equal the caret.
    std::pair<int, int> Sel() const {
        DWORD a = 0, b = 0;
        SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {static_cast<int>(a), static_cast<int>(b)};
    }

    Parent parent_;
    HWND top_ = nullptr;
    HWND edit_ = nullptr;
};

// One step of a case: what the user does.
struct Step {
    // a holds the virtual key for Key steps; a and b hold the start and end for Select steps,
    // where an end of -1 (the EM_SETSEL convention) reaches the end of the text.
    enum Kind { Type, Key, Paste, Copy, Cut, Undo, Select, SetText } kind;
    std::wstring text;
    int a = 0, b = 0;
};

struct Case {
    const char *name;
    DWORD style;
    int limit;  // 0: none
    std::vector<Step> steps;
    std::wstring text;       // the edit's text afterwards
    std::string clipboard;  // the clipboard afterwards (UTF-8)
};

TEST_F(EditTest, RulesAsATable) {
    using S = Step;
    // The first case traced: "abcd", two Lefts put the caret after b, X gives "abXcd", Home then
    // Delete gives "bXcd", End then backspace gives "bXc", Right at the end moves nothing, and !
    // gives "bXc!". In "limit counts the replaced selection", selecting 1..4 frees three of the
    // five places, so only WXY of WXYZ fits, giving "aWXYe".
    const std::vector<Case> cases = {
        {"typing and caret keys", ES_AUTOHSCROLL, 0,
         {{S::Type, L"abcd"}, {S::Key, L"", VK_LEFT}, {S::Key, L"", VK_LEFT}, {S::Type, L"X"}, {S::Key, L"", VK_HOME},
          {S::Key, L"", VK_DELETE}, {S::Key, L"", VK_END}, {S::Type, L"\b"}, {S::Key, L"", VK_RIGHT}, {S::Type, L"!"}},
         L"bXc!", ""},
        {"selection replaced by typing, backspace deletes it", ES_AUTOHSCROLL, 0,
         {{S::Type, L"hello"}, {S::Select, L"", 1, 3}, {S::Type, L"A"}, {S::Select, L"", 0, 2}, {S::Type, L"\b"}},
         L"lo", ""},
        {"control characters refused when typed", ES_AUTOHSCROLL, 0,
         {{S::Type, L"a\rb\nc\td\x07" L"e\x7f" L"f\x1b"}}, L"abcdef", ""},
        {"paste cut at its first line break, other controls dropped", ES_AUTOHSCROLL, 0,
         {{S::Type, L"<>"}, {S::Key, L"", VK_LEFT}, {S::Paste, L"a\tb\x01" L"c\r\nsecond line"}}, L"<abc>",
         "a\tb\x01" "c\r\nsecond line"},
        {"paste of a leading line break inserts nothing", ES_AUTOHSCROLL, 0, {{S::Type, L"x"}, {S::Paste, L"\nabc"}}, L"x",
         "\nabc"},
        {"limit stops typing", ES_AUTOHSCROLL, 5, {{S::Type, L"abcdefg"}}, L"abcde", ""},
        {"limit cuts a paste", ES_AUTOHSCROLL, 5, {{S::Type, L"ab"}, {S::Paste, L"123456"}}, L"ab123", "123456"},
        {"limit counts the replaced selection", ES_AUTOHSCROLL, 5,
         {{S::Type, L"abcde"}, {S::Select, L"", 1, 4}, {S::Paste, L"WXYZ"}}, L"aWXYe", "WXYZ"},
        {"limit does not apply to set-text", ES_AUTOHSCROLL, 5, {{S::SetText, L"0123456789"}}, L"0123456789", ""},
        {"copy and cut", ES_AUTOHSCROLL, 0,
         {{S::Type, L"camera"}, {S::Select, L"", 0, 3}, {S::Copy}, {S::Select, L"", 3, 6}, {S::Cut}}, L"cam", "era"},
        {"password refuses copy and cut, the clipboard keeps what it held", ES_AUTOHSCROLL | ES_PASSWORD, 0,
         {{S::Paste, L"kept"}, {S::Type, L"secret"}, {S::Select, L"", 0, -1}, {S::Copy}, {S::Cut}}, L"keptsecret",
         "kept"},
        {"password takes a paste", ES_AUTOHSCROLL | ES_PASSWORD, 0, {{S::Paste, L"pw\r\n"}}, L"pw", "pw\r\n"},
        {"undo restores, a second undo redoes", ES_AUTOHSCROLL, 0,
         {{S::Type, L"abc"}, {S::Paste, L"XY"}, {S::Undo}}, L"abc", "XY"},
        {"undo after undo", ES_AUTOHSCROLL, 0, {{S::Type, L"abc"}, {S::Paste, L"XY"}, {S::Undo}, {S::Undo}}, L"abcXY", "XY"},
        {"typing is one undo step", ES_AUTOHSCROLL, 0, {{S::Type, L"abc"}, {S::Undo}}, L"", ""},
        {"set-text empties the undo", ES_AUTOHSCROLL, 0, {{S::Type, L"abc"}, {S::SetText, L"new"}, {S::Undo}}, L"new", ""},
        {"ctrl codes: select all, copy, paste over", ES_AUTOHSCROLL, 0,
         {{S::Type, L"one"}, {S::Type, L"\x01"}, {S::Type, L"\x03"}, {S::Key, L"", VK_END}, {S::Type, L"\x16"},
          {S::Type, L"\x18"}},
         L"oneone", "one"},
        {"without autoscroll only what fits", 0, 0, {{S::Type, std::wstring(200, L'W')}}, L"", ""},
    };
    // In the ctrl-codes case, \x01 selects all, \x03 copies "one", End and \x16 paste it after
    // itself, and \x18 with nothing selected cuts nothing, so the clipboard still holds "one".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetClipboard("");
        // Without ES_AUTOHSCROLL the field is only 40 wide, so the 200 W's of that case cannot all
        // fit.
        Make(c.style, c.style & ES_AUTOHSCROLL ? 200 : 40);
        // The limit is set before any step runs, so the limit cases count every typed or pasted
        // character against it.
        if (c.limit) SendMessageW(edit_, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        for (const Step &s : c.steps) {
            switch (s.kind) {
            case Step::Type: Type(s.text); break;
            case Step::Key: Key(s.a); break;
            case Step::Paste:
                // A Paste step first puts its text on the clipboard as UTF-8 and then sends
                // WM_PASTE, which is why those cases expect the pasted text to remain on the
                // clipboard.
                SetClipboard(WideToAnsi(s.text, CP_UTF8));
                SendMessageW(edit_, WM_PASTE, 0, 0);
                break;
            case Step::Copy: SendMessageW(edit_, WM_COPY, 0, 0); break;
            case Step::Cut: SendMessageW(edit_, WM_CUT, 0, 0); break;
            case Step::Undo: SendMessageW(edit_, EM_UNDO, 0, 0); break;
            // EM_SETSEL takes the start in wParam and the end in lParam.
            case Step::Select: SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(s.a), s.b); break;
            case Step::SetText: SetWindowTextW(edit_, s.text.c_str()); break;
            }
        }
        // This case is matched by its exact name, so renaming it in the table would send it to the
        // plain comparison against its unused expected text.
        if (std::string(c.name) == "without autoscroll only what fits") {
            // Some characters fit, the rest were refused.
            EXPECT_GT(Text().size(), 0u);
            // Only bounds are checked, since how many W's fit in 40 units depends on the font.
            EXPECT_LT(Text().size(), 20u);
        } else {
            EXPECT_EQ(Text(), c.text);
        }
        EXPECT_EQ(Clipboard(), c.clipboard);
        // Each case destroys its edit and the next Make creates a fresh one under the same parent,
        // so no text, limit or undo state carries over.
        DestroyWindow(edit_);
    }
}

// The clipboard keys as a keyboard gives them: key events on the display,
// routed, translated and handled by this thread's queue until the display's
// fence behind them comes back.
class EditKeysTest : public EditTest {
protected:
    // When text is set, it is injected as a separate Text event between the press and the release,
    // as a keyboard delivers a character after its key.
    struct Press {
        int key;
        unsigned mods;
        const char *text = nullptr;  // what the key types (UTF-8), as the Text event after its press
    };
    // The parent is shown so it can take the focus. The text is set after the limit, since
    // set-text ignores the limit, and the focus is set last so key events reach the edit.
    void Show(DWORD style, int limit, const std::wstring &text) {
        ShowWindow(top_, SW_SHOW);
        Make(style);
        if (limit) SendMessageW(edit_, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
        SetWindowTextW(edit_, text.c_str());
        SetFocus(edit_);
    }
    void Keys(const std::vector<Press> &presses) {
        // Only the headless display can inject events; under any other display the assertion ends
        // the test.
        auto *screen = dynamic_cast<display::HeadlessDisplay *>(&display::Display::Get());
        ASSERT_NE(screen, nullptr);
        display::Event e;
        // Every event is addressed to the parent's display window; reaching the focused edit is
        // left to the queue's routing.
        e.window = corvex::win::DisplayWindowOf(top_);
        for (const Press &p : presses) {
            e.key = p.key;
            e.modifiers = p.mods;
            e.text.clear();
            e.type = display::EventType::KeyDown;
            screen->Inject(e);
            if (p.text) {
                display::Event typed = e;
                typed.type = display::EventType::Text;
                typed.text = p.text;
                screen->Inject(typed);
            }
            e.type = display::EventType::KeyUp;
            screen->Inject(e);
        }
        // The queue is pumped once, after all presses have been injected, so the checks see every
        // press handled.
        corvex::win::testing::PumpUntilSettled(top_);
    }
};

TEST_F(EditKeysTest, CopyCutPasteAndSelectAllByTheirKeys) {
    namespace key = display::key;
    // These presses type nothing, so only the clipboard and selection handling of the edit acts on
    // them.
    const Press ctrlA{'A', display::kCtrl}, ctrlC{'C', display::kCtrl}, ctrlX{'X', display::kCtrl},
        ctrlV{'V', display::kCtrl}, ctrlInsert{key::kInsert, display::kCtrl}, shiftDelete{key::kDelete, display::kShift},
        shiftInsert{key::kInsert, display::kShift}, end{key::kEnd, 0}, shiftLeft{key::kLeft, display::kShift};
    struct KeyCase {
        const char *name;
        DWORD style;
        int limit;
        std::wstring before;
        std::string clipboardBefore;  // UTF-8
        std::vector<Press> presses;
        std::wstring after;
        std::string clipboardAfter;
    };
    const DWORD kPassword = ES_AUTOHSCROLL | ES_PASSWORD;
    // In the Ctrl+X case, End and three Shift+Lefts select "era", which is cut, leaving "cam". In
    // the limited password case, the paste stops at the line break ("pass word", 9 characters) and
    // the limit of 8 then leaves "pass wor".
    const std::vector<KeyCase> cases = {
        {"Ctrl+A, Ctrl+C copy all", ES_AUTOHSCROLL, 0, L"camera", "old", {ctrlA, ctrlC}, L"camera", "camera"},
        {"Ctrl+X cuts the selection", ES_AUTOHSCROLL, 0, L"camera", "old",
         {end, shiftLeft, shiftLeft, shiftLeft, ctrlX}, L"cam", "era"},
        {"Ctrl+V replaces the selection", ES_AUTOHSCROLL, 0, L"ab", "X Y", {ctrlA, ctrlV}, L"X Y", "X Y"},
        {"Ctrl+Insert copies, Shift+Insert pastes", ES_AUTOHSCROLL, 0, L"one", "old", {ctrlA, ctrlInsert, end, shiftInsert},
         L"oneone", "one"},
        {"Shift+Delete cuts", ES_AUTOHSCROLL, 0, L"one two", "old", {ctrlA, shiftDelete}, L"", "one two"},
        {"UTF-8 both ways", ES_AUTOHSCROLL, 0, L"Z\u00fcrich \u20ac", "old", {ctrlA, ctrlC, end, ctrlV},
         L"Z\u00fcrich \u20acZ\u00fcrich \u20ac", "Z\xc3\xbcrich \xe2\x82\xac"},
        {"password: copy and cut keys hand nothing out", kPassword, 0, L"s3cret", "kept",
         {ctrlA, ctrlC, ctrlInsert, ctrlX, shiftDelete}, L"s3cret", "kept"},
        {"password: Ctrl+V pastes up to the line break, within the limit", kPassword, 8, L"", "pass word\r\nnext",
         {ctrlV}, L"pass wor", "pass word\r\nnext"},
        {"password: Shift+Insert pastes over the selection", kPassword, 0, L"old", "new one", {ctrlA, shiftInsert},
         L"new one", "new one"},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard is set before the edit exists, so the paste keys find it already filled.
        SetClipboard(c.clipboardBefore);
        Show(c.style, c.limit, c.before);
        Keys(c.presses);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Clipboard(), c.clipboardAfter);
        DestroyWindow(edit_);
    }
}

// What a key types reaches the field whatever key typed it: the punctuation
// and keypad keys, a key that has no virtual key, AltGr's characters (AltGr
// is no Alt chord); an Alt chord types nothing.
TEST_F(EditKeysTest, EveryKeyDeliversWhatItTypes) {
    namespace key = display::key;
    struct TypeCase {
        const char *name;
        std::vector<Press> presses;
        std::wstring after;
    };
    const unsigned shift = display::kShift, altGr = display::kAltGr;
    const std::vector<TypeCase> cases = {
        {"US punctuation, shifted and not",
         {{'H', 0, "h"}, {key::kMinus, 0, "-"}, {key::kMinus, shift, "_"}, {key::kPeriod, 0, "."},
          {key::kComma, 0, ","}, {key::kSlash, 0, "/"}, {key::kSemicolon, 0, ";"}, {key::kEquals, 0, "="},
          {key::kApostrophe, shift, "\""}, {key::kGrave, shift, "~"}, {key::kLeftBracket, 0, "["},
          {key::kBackslash, shift, "|"}, {'2', shift, "@"}},
         L"h-_.,/;=\"~[|@"},
        {"the keypad's digits and operators",
         {{key::kKeypad0 + 1, 0, "1"}, {key::kKeypad0 + 9, 0, "9"}, {key::kKeypadDecimal, 0, "."},
          {key::kKeypadAdd, 0, "+"}, {key::kKeypadDivide, 0, "/"}},
         L"19.+/"},
        {"a key without a virtual key", {{key::kOther, 0, "\xc3\xbc"}, {key::kOther, shift, "\xc3\x84"}}, L"\u00fc\u00c4"},
        {"AltGr's characters", {{key::kAlt, altGr}, {'Q', altGr, "@"}, {key::kMinus, altGr, "\\"}}, L"@\\"},
        {"an Alt chord types nothing", {{key::kAlt, display::kAlt}, {'Q', display::kAlt, "q"}}, L""},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Show(ES_AUTOHSCROLL, 0, L"");
        Keys(c.presses);
        EXPECT_EQ(Text(), c.after);
        Keys({{key::kAlt, 0}});  // any Alt let go
        DestroyWindow(edit_);
    }
}

// An Alt whose release reached no window of ours (the box that saw its press
// went first, as when the window manager's Alt+F4 closes it) is not left
// down: the keyboard's state that the next event carries, or that the focus
// brings back, lets it go, and the next letter is typed, not an Alt chord.
TEST_F(EditKeysTest, AnAltReleasedElsewhereIsNotLeftDown) {
    namespace key = display::key;
    struct LostReleaseCase {
        const char *name;
        bool focusComesBack;  // a FocusIn (modifiers as the keyboard holds them) before the letter
    };
    // Both cases inject an Alt press whose release never comes; only the second follows it with a
    // FocusIn before the letter.
    for (const LostReleaseCase &c : {LostReleaseCase{"by the next key's state", false},
                                     LostReleaseCase{"by the focus coming back", true}}) {
        SCOPED_TRACE(c.name);
        Show(ES_AUTOHSCROLL, 0, L"");
        auto *screen = dynamic_cast<display::HeadlessDisplay *>(&display::Display::Get());
        ASSERT_NE(screen, nullptr);
        display::Event alt;
        alt.window = corvex::win::DisplayWindowOf(top_);
        alt.type = display::EventType::KeyDown;
        alt.key = key::kAlt;
        alt.modifiers = display::kAlt;
        screen->Inject(alt);  // its release never comes
        if (c.focusComesBack) {
            display::Event focus;
            focus.window = alt.window;
            focus.type = display::EventType::FocusIn;
            screen->Inject(focus);
        }
        corvex::win::testing::PumpUntilSettled(top_);
        if (c.focusComesBack) {
            // GetKeyState has its high bit set while a key is down, so a value below zero would
            // mean Alt is still held.
            EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt is still down after the focus came back";
        }
        SetFocus(edit_);
        // In the first case, this press carries no Alt modifier, and that state is what must
        // release the Alt left down; otherwise 'Q' would arrive as an Alt chord and type nothing.
        Keys({{'Q', 0, "q"}});
        EXPECT_EQ(Text(), L"q");
        DestroyWindow(edit_);
    }
}

TEST_F(EditTest, NotifiesUpdateThenChangeAlsoOnSetText) {
    Make(ES_AUTOHSCROLL);
    // Set-text notifies too, with EN_UPDATE before EN_CHANGE.
    SetWindowTextW(edit_, L"kelpo");
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    parent_.notes.clear();
    // The x sends one EN_UPDATE and EN_CHANGE pair; the refused CR adds nothing.
    Type(L"x\r");  // the refused CR changes nothing
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    parent_.notes.clear();
    // Set-text left the caret at 0, so the x made "xkelpo", six characters. With the limit at 6,
    // the y is refused and only EN_MAXTEXT is sent.
    SendMessageW(edit_, EM_LIMITTEXT, 6, 0);
    Type(L"y");
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_MAXTEXT}));
    EXPECT_EQ(Sel(), std::make_pair(1, 1));  // set-text put the caret first; it stays after the x
    parent_.notes.clear();
    SetFocus(edit_);
    // Moving the focus to the parent takes it from the edit, which sends EN_KILLFOCUS.
    SetFocus(top_);
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(EditTest, PaintsWithTheParentsColoursEditOrStatic) {
    ShowWindow(top_, SW_SHOW);
    Make(ES_AUTOHSCROLL | ES_PASSWORD);
    SetWindowTextW(edit_, L"secret");
    // A password edit has a nonzero mask character, which is what it paints instead of "secret".
    EXPECT_NE(SendMessageW(edit_, EM_GETPASSWORDCHAR, 0, 0), 0);
    parent_.colorMessages.clear();
    // RDW_UPDATENOW paints before the call returns, so the colour messages have been recorded by
    // the time it is checked.
    RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_FALSE(parent_.colorMessages.empty());
    EXPECT_EQ(parent_.colorMessages.back(), WM_CTLCOLOREDIT);
    HDC dc = GetDC(edit_);
    // In the edit's own coordinates, (190, 18) lies inside its 200-by-20 area and past the six
    // masked characters, so it shows the parent's brush.
    EXPECT_EQ(GetPixel(dc, 190, 18), RGB(0xFA, 0xFA, 0xFA));  // the parent's brush, right of the text
    ReleaseDC(edit_, dc);

    // Once the edit is disabled, the last colour message it sends is WM_CTLCOLORSTATIC instead of
    // WM_CTLCOLOREDIT.
    EnableWindow(edit_, FALSE);
    parent_.colorMessages.clear();
    RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_FALSE(parent_.colorMessages.empty());
    EXPECT_EQ(parent_.colorMessages.back(), WM_CTLCOLORSTATIC);
}

} // namespace
