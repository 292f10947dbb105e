#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "windows/platform/wingdi.h"
#include "windows/platform/winuser_controls.h"

namespace {

struct Parent {
    std::vector<WORD> notes;  // EN_* codes in order
    std::vector<UINT> colorMessages;
    HBRUSH brush = nullptr;
};

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *p = reinterpret_cast<Parent *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (p && message == WM_COMMAND) p->notes.push_back(HIWORD(wParam));
    if (p && (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC)) {
        p->colorMessages.push_back(message);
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
        static bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = L"EditTestParent";
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        parent_.brush = CreateSolidBrush(RGB(0xFA, 0xFA, 0xFA));
        top_ = CreateWindowExW(0, L"EditTestParent", L"p", WS_POPUP, 0, 0, 300, 60, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(top_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&parent_));
        corvex::win::SetClipboardText(L"");
    }
    void TearDown() override {
        DestroyWindow(top_);
        DeleteObject(parent_.brush);
    }
    HWND Make(DWORD style, int width = 200) {
        edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | style, 10, 10, width, 20, top_,
                                reinterpret_cast<HMENU>(1151), nullptr, nullptr);
        parent_.notes.clear();
        return edit_;
    }
    std::wstring Text() const {
        wchar_t buf[512] = {};
        GetWindowTextW(edit_, buf, 512);
        return buf;
    }
    void Type(const std::wstring &s) {
        for (wchar_t c : s) SendMessageW(edit_, WM_CHAR, static_cast<WPARAM>(c), 1);
    }
    void Key(int vk) { SendMessageW(edit_, WM_KEYDOWN, static_cast<WPARAM>(vk), 1); }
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
    std::wstring clipboard;  // the clipboard afterwards
};

TEST_F(EditTest, RulesAsATable) {
    using S = Step;
    const std::vector<Case> cases = {
        {"typing and caret keys", ES_AUTOHSCROLL, 0,
         {{S::Type, L"abcd"}, {S::Key, L"", VK_LEFT}, {S::Key, L"", VK_LEFT}, {S::Type, L"X"}, {S::Key, L"", VK_HOME},
          {S::Key, L"", VK_DELETE}, {S::Key, L"", VK_END}, {S::Type, L"\b"}, {S::Key, L"", VK_RIGHT}, {S::Type, L"!"}},
         L"bXc!", L""},
        {"selection replaced by typing, backspace deletes it", ES_AUTOHSCROLL, 0,
         {{S::Type, L"hello"}, {S::Select, L"", 1, 3}, {S::Type, L"A"}, {S::Select, L"", 0, 2}, {S::Type, L"\b"}},
         L"lo", L""},
        {"control characters refused when typed", ES_AUTOHSCROLL, 0,
         {{S::Type, L"a\rb\nc\td\x07" L"e\x7f" L"f\x1b"}}, L"abcdef", L""},
        {"paste cut at its first line break, other controls dropped", ES_AUTOHSCROLL, 0,
         {{S::Type, L"<>"}, {S::Key, L"", VK_LEFT}, {S::Paste, L"a\tb\x01" L"c\r\nsecond line"}}, L"<abc>",
         L"a\tb\x01" L"c\r\nsecond line"},
        {"paste of a leading line break inserts nothing", ES_AUTOHSCROLL, 0, {{S::Type, L"x"}, {S::Paste, L"\nabc"}}, L"x",
         L"\nabc"},
        {"limit stops typing", ES_AUTOHSCROLL, 5, {{S::Type, L"abcdefg"}}, L"abcde", L""},
        {"limit cuts a paste", ES_AUTOHSCROLL, 5, {{S::Type, L"ab"}, {S::Paste, L"123456"}}, L"ab123", L"123456"},
        {"limit counts the replaced selection", ES_AUTOHSCROLL, 5,
         {{S::Type, L"abcde"}, {S::Select, L"", 1, 4}, {S::Paste, L"WXYZ"}}, L"aWXYe", L"WXYZ"},
        {"limit does not apply to set-text", ES_AUTOHSCROLL, 5, {{S::SetText, L"0123456789"}}, L"0123456789", L""},
        {"copy and cut", ES_AUTOHSCROLL, 0,
         {{S::Type, L"camera"}, {S::Select, L"", 0, 3}, {S::Copy}, {S::Select, L"", 3, 6}, {S::Cut}}, L"cam", L"era"},
        {"password refuses copy and cut", ES_AUTOHSCROLL | ES_PASSWORD, 0,
         {{S::Type, L"secret"}, {S::Select, L"", 0, 6}, {S::Copy}, {S::Cut}}, L"secret", L""},
        {"password takes a paste", ES_AUTOHSCROLL | ES_PASSWORD, 0, {{S::Paste, L"pw\r\n"}}, L"pw", L"pw\r\n"},
        {"undo restores, a second undo redoes", ES_AUTOHSCROLL, 0,
         {{S::Type, L"abc"}, {S::Paste, L"XY"}, {S::Undo}}, L"abc", L"XY"},
        {"undo after undo", ES_AUTOHSCROLL, 0, {{S::Type, L"abc"}, {S::Paste, L"XY"}, {S::Undo}, {S::Undo}}, L"abcXY", L"XY"},
        {"typing is one undo step", ES_AUTOHSCROLL, 0, {{S::Type, L"abc"}, {S::Undo}}, L"", L""},
        {"set-text empties the undo", ES_AUTOHSCROLL, 0, {{S::Type, L"abc"}, {S::SetText, L"new"}, {S::Undo}}, L"new", L""},
        {"ctrl codes: select all, copy, paste over", ES_AUTOHSCROLL, 0,
         {{S::Type, L"one"}, {S::Type, L"\x01"}, {S::Type, L"\x03"}, {S::Key, L"", VK_END}, {S::Type, L"\x16"},
          {S::Type, L"\x18"}},
         L"oneone", L"one"},
        {"without autoscroll only what fits", 0, 0, {{S::Type, std::wstring(200, L'W')}}, L"", L""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        corvex::win::SetClipboardText(L"");
        Make(c.style, c.style & ES_AUTOHSCROLL ? 200 : 40);
        if (c.limit) SendMessageW(edit_, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        for (const Step &s : c.steps) {
            switch (s.kind) {
            case Step::Type: Type(s.text); break;
            case Step::Key: Key(s.a); break;
            case Step::Paste:
                corvex::win::SetClipboardText(s.text);
                SendMessageW(edit_, WM_PASTE, 0, 0);
                break;
            case Step::Copy: SendMessageW(edit_, WM_COPY, 0, 0); break;
            case Step::Cut: SendMessageW(edit_, WM_CUT, 0, 0); break;
            case Step::Undo: SendMessageW(edit_, EM_UNDO, 0, 0); break;
            case Step::Select: SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(s.a), s.b); break;
            case Step::SetText: SetWindowTextW(edit_, s.text.c_str()); break;
            }
        }
        if (std::string(c.name) == "without autoscroll only what fits") {
            // Some characters fit, the rest were refused.
            EXPECT_GT(Text().size(), 0u);
            EXPECT_LT(Text().size(), 20u);
        } else {
            EXPECT_EQ(Text(), c.text);
        }
        EXPECT_EQ(corvex::win::ClipboardText(), c.clipboard);
        DestroyWindow(edit_);
    }
}

TEST_F(EditTest, NotifiesUpdateThenChangeAlsoOnSetText) {
    Make(ES_AUTOHSCROLL);
    SetWindowTextW(edit_, L"kelpo");
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    parent_.notes.clear();
    Type(L"x\r");  // the refused CR changes nothing
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    parent_.notes.clear();
    SendMessageW(edit_, EM_LIMITTEXT, 6, 0);
    Type(L"y");
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_MAXTEXT}));
    EXPECT_EQ(Sel(), std::make_pair(1, 1));  // set-text put the caret first; it stays after the x
    parent_.notes.clear();
    SetFocus(edit_);
    SetFocus(top_);
    EXPECT_EQ(parent_.notes, (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
}

TEST_F(EditTest, PaintsWithTheParentsColoursEditOrStatic) {
    ShowWindow(top_, SW_SHOW);
    Make(ES_AUTOHSCROLL | ES_PASSWORD);
    SetWindowTextW(edit_, L"secret");
    EXPECT_NE(SendMessageW(edit_, EM_GETPASSWORDCHAR, 0, 0), 0);
    parent_.colorMessages.clear();
    RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_FALSE(parent_.colorMessages.empty());
    EXPECT_EQ(parent_.colorMessages.back(), WM_CTLCOLOREDIT);
    HDC dc = GetDC(edit_);
    EXPECT_EQ(GetPixel(dc, 190, 18), RGB(0xFA, 0xFA, 0xFA));  // the parent's brush, right of the text
    ReleaseDC(edit_, dc);

    EnableWindow(edit_, FALSE);
    parent_.colorMessages.clear();
    RedrawWindow(top_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_FALSE(parent_.colorMessages.empty());
    EXPECT_EQ(parent_.colorMessages.back(), WM_CTLCOLORSTATIC);
}

} // namespace
