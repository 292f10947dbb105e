#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "windows/wizard/qv_list_box.h"

namespace {

// A parent that records the hover reports of its list.
class Parent : public CWnd {
public:
    std::vector<WPARAM> hovers;
    LRESULT OnHover(WPARAM w, LPARAM) {
        hovers.push_back(w);
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Parent, CWnd)
    ON_MESSAGE(WM_WIFILIST_HOVER, OnHover)
END_MESSAGE_MAP()

constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE |
                         LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;

struct Fixture {
    Parent parent;
    CQvListBox list;
    Fixture() {
        setenv("CORVEX_DISPLAY", "headless", 1);
        EXPECT_TRUE(parent.CreateEx(0, L"STATIC", L"p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
        EXPECT_TRUE(list.Create(kStyle, CRect(183, 27, 319, 127), &parent, 1114));
    }
    ~Fixture() { parent.DestroyWindow(); }
};

TEST(QvListBox, EntriesGiveNameAndSecurity) {
    struct Case {
        const wchar_t *entry;
        const wchar_t *name;
        int secured;
    } cases[] = {
        {L"Home", L"Home", 1},                      // no LF: secured
        {L"Cafe\nNone", L"Cafe", 0},                // exactly "None": open
        {L"Office\nnone", L"Office", 1},            // any other spelling: secured
        {L"Lab\nNone\nextra", L"Lab", 0},           // what follows a second LF is not read
        {L"Attic\nWPA2-PSK", L"Attic", 1},
        {L"\nNone", L"", 0},
    };
    Fixture f;
    for (const Case &c : cases) {
        int index = f.list.AddItem(c.entry);
        ASSERT_GE(index, 0) << c.entry;
        CString name;
        f.list.GetText(index, name);
        EXPECT_EQ(name, CString(c.name)) << c.entry;
        EXPECT_EQ(f.list.GetSecurityFlag(index), c.secured) << c.entry;
        EXPECT_EQ(f.list.GetItemHeight(index), 20);
    }
    EXPECT_EQ(f.list.GetSecurityFlag(-1), -1);  // no item, no flag
    EXPECT_EQ(f.list.GetSecurityFlag(f.list.GetCount()), -1);
}

TEST(QvListBox, KeepsAFlagForEveryItemBeyondTwoHundredFiftySix) {
    Fixture f;
    for (int i = 0; i < 300; ++i) {
        std::wstring entry = L"net" + std::to_wstring(i) + (i % 2 ? L"\nNone" : L"\nWPA");
        ASSERT_EQ(f.list.AddItem(entry.c_str()), i);
    }
    for (int i : {0, 1, 255, 256, 257, 298, 299}) EXPECT_EQ(f.list.GetSecurityFlag(i), i % 2 ? 0 : 1) << i;
}

TEST(QvListBox, HoverReportsTheItemUnderTheMouseAndWheelNotchesAddALine) {
    Fixture f;
    for (int i = 0; i < 12; ++i) f.list.AddItem((L"n" + std::to_wstring(i)).c_str());
    f.list.SetTopIndex(3);
    ASSERT_EQ(f.list.GetTopIndex(), 3);
    f.list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 25));
    f.list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 99));
    EXPECT_EQ(f.parent.hovers, (std::vector<WPARAM>{4, 7}));
    f.list.SetTopIndex(8);  // the last items on view: below them lies no item
    f.parent.hovers.clear();
    f.list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(20, 95));
    EXPECT_EQ(f.parent.hovers, (std::vector<WPARAM>{12}));

    // A plain list scrolls three lines a notch; this one adds a line of its
    // own for exactly one notch, and none for two notches reported at once.
    f.list.SetTopIndex(0);
    f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(f.list.GetTopIndex(), 4);
    f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    EXPECT_EQ(f.list.GetTopIndex(), 0);
    f.list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(f.list.GetTopIndex(), 6);
}

} // namespace
