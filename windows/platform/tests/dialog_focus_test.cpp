// The dialog manager's focus rules: a dialog given the focus passes it to
// the control it saved, else to its first visible, enabled tab stop (a page
// inside it, a control parent, stands for its own tab stops); a top-level
// dialog saves its focused control when it is deactivated and gives it back
// when it is activated; a child window hidden, disabled or destroyed while
// it holds the focus gives it to its parent. Headless.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "windows/platform/winuser_ui.h"

namespace corvex::win {
HWND CreateDialogFromText(HINSTANCE instance, const std::string &text, HWND parent, DLGPROC proc, LPARAM param);
}

namespace {

constexpr UINT kCloseTheBox = WM_APP + 1;
constexpr unsigned kField = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// What the other window saw while the message box was up.
HWND g_focusRootUnderBox = nullptr;  // the top-level window of the focused one
HWND g_activeUnderBox = nullptr;

// The other top-level dialog closes the message box when told: it is no
// owner of the box, so its messages are still dispatched under it.
INT_PTR CALLBACK_Other(HWND, UINT message, WPARAM, LPARAM) {
    if (message != kCloseTheBox) return FALSE;
    g_focusRootUnderBox = GetAncestor(GetFocus(), GA_ROOT);
    g_activeUnderBox = GetActiveWindow();
    SendMessageW(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}

std::string Hex(unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
}

std::string Control(int id, const char *cls, unsigned style) {
    static int y = 0;
    y = (y + 12) % 120;
    char line[128];
    std::snprintf(line, sizeof line, "CONTROL %d %s %x 0 4 %d 40 10 \n", id, cls, style, y);
    return line;
}

// frame: a top-level dialog with a button of its own (900) under a page,
// a child dialog made after it and so above it, holding a static text, a
// disabled field, a hidden field, then two tab stops (203, 204). other:
// another top-level dialog with two fields and a button.
class DialogFocus : public ::testing::Test {
public:
    void SetUp() override {
        setenv("CORVEX_DISPLAY", "headless", 1);
        ReleaseDC(nullptr, GetDC(nullptr));
        Make();
    }
    void TearDown() override { Destroy(); }
    void Make() {
        other = corvex::win::CreateDialogFromText(nullptr,
                                                  "DIALOG 90000000 0 0 0 120 80\n" + Control(101, "EDIT", kField) +
                                                      Control(102, "EDIT", kField) + Control(103, "BUTTON", kField),
                                                  nullptr, CALLBACK_Other, 0);
        frame = corvex::win::CreateDialogFromText(nullptr,
                                                  "DIALOG 90000000 0 200 0 160 100\n" + Control(900, "BUTTON", kField),
                                                  nullptr, nullptr, 0);
        page = corvex::win::CreateDialogFromText(
            nullptr,
            "DIALOG " + Hex(WS_CHILD | WS_VISIBLE | DS_CONTROL) + " " + Hex(WS_EX_CONTROLPARENT) +
                " 0 0 150 80\n" + Control(200, "STATIC", WS_CHILD | WS_VISIBLE) +
                Control(201, "EDIT", kField | WS_DISABLED) + Control(202, "EDIT", kField & ~WS_VISIBLE) +
                Control(203, "EDIT", kField) + Control(204, "BUTTON", kField),
            frame, nullptr, 0);
        ASSERT_TRUE(other && frame && page);
    }
    void Destroy() {
        DestroyWindow(frame);
        DestroyWindow(other);
    }
    // The id of the control with the focus, or what else has it.
    std::string Focus() const {
        HWND f = GetFocus();
        if (!f) return "nothing";
        if (f == frame) return "the frame";
        if (f == page) return "the page";
        if (f == other) return "the other dialog";
        return std::to_string(GetDlgCtrlID(f));
    }
    HWND In(HWND dialog, int id) const { return GetDlgItem(dialog, id); }

    HWND other = nullptr, frame = nullptr, page = nullptr;
};

} // namespace

TEST_F(DialogFocus, RulesAsATable) {
    struct Case {
        const char *what;
        std::function<void(DialogFocus &)> act;
        std::string focus;
    };
    const Case cases[] = {
        {"a top-level dialog given the focus, nothing saved: the first tab stop, in its page, past a disabled and a "
         "hidden field",
         [](DialogFocus &t) { SetFocus(t.frame); }, "203"},
        {"a page given the focus, nothing saved: its first tab stop",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 204));
             SetFocus(t.page);
         },
         "203"},
        {"the focused field hidden: its page passes the focus on",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 203));
             ShowWindow(t.In(t.page, 203), SW_HIDE);
         },
         "204"},
        {"the focused field disabled",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 203));
             EnableWindow(t.In(t.page, 203), FALSE);
         },
         "204"},
        {"the focused field destroyed",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 203));
             DestroyWindow(t.In(t.page, 203));
         },
         "204"},
        {"the page hidden while its field has the focus: the frame's own tab stop",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 203));
             ShowWindow(t.page, SW_HIDE);
         },
         "900"},
        {"the page disabled while its field has the focus",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 203));
             EnableWindow(t.page, FALSE);
         },
         "900"},
        {"deactivated and activated again: the control it saved",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 204));
             SetFocus(t.In(t.other, 102));  // activates the other dialog
             SetActiveWindow(t.frame);
         },
         "204"},
        {"the saved control hidden meanwhile: the first tab stop",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 204));
             SetActiveWindow(t.other);
             ShowWindow(t.In(t.page, 204), SW_HIDE);
             SetActiveWindow(t.frame);
         },
         "203"},
        {"the other dialog activated: the field it saved when it was left",
         [](DialogFocus &t) {
             SetFocus(t.In(t.other, 102));
             SetFocus(t.In(t.page, 203));
             SetActiveWindow(t.other);
         },
         "102"},
        {"a message box over the frame closed: the field that had the focus",
         [](DialogFocus &t) {
             SetFocus(t.In(t.page, 203));
             g_focusRootUnderBox = g_activeUnderBox = nullptr;
             PostMessageW(t.other, kCloseTheBox, 0, 0);
             MessageBoxW(t.frame, L"Nothing found", L"Search", MB_OK);
             EXPECT_NE(g_activeUnderBox, nullptr);
             EXPECT_NE(g_activeUnderBox, t.frame) << "the box was not active";
             EXPECT_EQ(g_focusRootUnderBox, g_activeUnderBox) << "the box had no focus";
         },
         "203"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Destroy();
        Make();
        SetFocus(In(frame, 900));
        c.act(*this);
        EXPECT_EQ(Focus(), c.focus);
    }
}

// Tab walks the page's tab stops, then the frame's own, and comes round;
// Shift is not held.
TEST_F(DialogFocus, TabGoesThroughThePageIntoTheFrame) {
    SetFocus(frame);
    std::string order = Focus();
    for (int i = 0; i < 3; ++i) {
        MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        EXPECT_TRUE(IsDialogMessageW(frame, &msg));
        order += " " + Focus();
    }
    EXPECT_EQ(order, "203 204 900 203");
}
