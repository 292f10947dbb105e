/*
 * Drives the LISTBOX window class and the CListBox wrapper on a headless display. HostProc records
 * the list's WM_MEASUREITEM, WM_DRAWITEM and WM_COMMAND traffic into g_host and answers every
 * measure with a 20-pixel item; all the pixel arithmetic in the tests builds on that height.
 * MakeHost clears the record, so each test reads only its own messages. The tests check measuring
 * on add, drawing from the top index, that selection notifies only on user input, scroll limits
 * and wheel accumulation, and that the class library reflects measure and draw to a CListBox
 * subclass.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "windows/platform/afx_listbox.h"

namespace {

// What the list asked of its parent, each vector in arrival order.
struct Host {
    std::vector<UINT> measured;      // item ids asked for
    std::vector<UINT> drawn;         // item ids painted
    std::vector<WORD> notifications; // LBN_ codes
};
Host g_host;

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
        auto *mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        g_host.measured.push_back(mis->itemID);
        // Every item is 20 pixels high.
        mis->itemHeight = 20;
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        g_host.drawn.push_back(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->itemID);
        return TRUE;
    }
    // Focus codes are left out, so the comparisons see only the other notifications, such as
    // LBN_SELCHANGE.
    if (message == WM_COMMAND && HIWORD(wParam) != LBN_SETFOCUS && HIWORD(wParam) != LBN_KILLFOCUS)
        g_host.notifications.push_back(HIWORD(wParam));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeHost() {
    // The headless display is set before EnsureUiThread and before any window is made.
    setenv("CORVEX_DISPLAY", "headless", 1);
    corvex::win::EnsureUiThread();
    // The static makes registration happen once per process; later calls reuse its result.
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = L"ListTestHost";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // Empties the record so each test starts clean.
    g_host = {};
    return CreateWindowExW(0, L"ListTestHost", L"h", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                           nullptr);
}

// Variable owner-draw items are measured one by one. LBS_HASSTRINGS keeps the text for LB_GETTEXT,
// LBS_NOTIFY enables selection notifications, and LBS_NOINTEGRALHEIGHT keeps the full 100-pixel
// height rather than rounding it to whole items.
constexpr DWORD kOwnerList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
                             LBS_NOINTEGRALHEIGHT;

HWND MakeList(HWND host, DWORD style = kOwnerList) {
    // 136 by 100 at (10, 10) with control id 1114; inside the border, the client area is 98 pixels
    // high, as the tests count it.
    return CreateWindowExW(0, L"LISTBOX", nullptr, style, 10, 10, 136, 100, host,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(1114)), nullptr, nullptr);
}

// Dispatches everything queued, such as the paint messages UpdateWindow leaves behind.
void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

void Click(HWND list, int x, int y) {
    // Both are sent, not posted, so the click is fully handled when Click returns.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void Fill(HWND list, int count) {
    for (int i = 0; i < count; ++i) {
        std::wstring name = L"net" + std::to_wstring(i);
        // The style has no LBS_SORT, so each new string lands at the end and LB_ADDSTRING returns
        // index i.
        EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())), i);
    }
}

TEST(ListBox, OwnerDrawnVariableItemsAreMeasuredOnAddAndDrawnFromTheTop) {
    HWND host = MakeHost();
    HWND list = MakeList(host);
    Fill(list, 8);
    // Each added item is measured once, with its own index as itemID.
    EXPECT_EQ(g_host.measured, (std::vector<UINT>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 3, 0), 20);
    wchar_t text[32] = {};
    // The length comes back without the terminator ("net2" is 4). Index 8 is past the last of the
    // eight items, so it gives LB_ERR.
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, L"net2");
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 8, reinterpret_cast<LPARAM>(text)), LB_ERR);

    SendMessageW(list, LB_SETTOPINDEX, 3, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3);
    g_host.drawn.clear();
    // UpdateWindow and then Pump make the paint run before `drawn` is read.
    UpdateWindow(host);
    Pump();
    // 98 pixels inside the border: items 3 to 7, the last one cut.
    EXPECT_EQ(g_host.drawn, (std::vector<UINT>{3, 4, 5, 6, 7}));
    DestroyWindow(host);
}

TEST(ListBox, SelectionNotifiesOnlyForTheUser) {
    HWND host = MakeHost();
    HWND list = MakeList(host);
    Fill(list, 3);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 7, 0), LB_ERR);  // out of range clears
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // Selection set by message sends the parent nothing.
    EXPECT_TRUE(g_host.notifications.empty());

    // y = 1 pixel of border + 20 for item 0 + 5 into item 1.
    Click(list, 20, 1 + 20 + 5);  // item 1
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    Click(list, 20, 1 + 20 + 5);  // the same item again still notifies
    // The three items end at y 61, so y 90 hits no item.
    Click(list, 20, 90);          // below the last item: nothing
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);  // at the end: no change, no notification
    // Three notifications: two clicks on item 1 and one key press. The blank-area click and the
    // key at the end add none.
    EXPECT_EQ(g_host.notifications, (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));

    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    // Emptying the list also clears the selection.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    DestroyWindow(host);
}

TEST(ListBox, ScrollsByBarMessagesAndWheelWithinItsItems) {
    HWND host = MakeHost();
    HWND list = MakeList(host);
    // 10 items of 20 pixels, shown in a 98-pixel client area.
    Fill(list, 10);  // 200 pixels of items in 98
    auto top = [&] { return static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)); };
    SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top(), 1);
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(top(), 6);  // items 6 to 9 fill 80 of 98 pixels; 5 would not fit
    SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top(), 6);
    // A positive WHEEL_DELTA scrolls up by a notch, three lines here: 6 goes to 3.
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    EXPECT_EQ(top(), 3);  // three lines a notch
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(60)), 0);
    EXPECT_EQ(top(), 3);  // half a notch waits for the other half
    // The two halves of 60 add up to 120, one full notch: 3 goes to 0.
    SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(60)), 0);
    EXPECT_EQ(top(), 0);
    // The item under a point follows the top index.
    SendMessageW(list, LB_SETTOPINDEX, 3, 0);
    // With item 3 at the top, y 25 is 1 pixel of border + 20 of item 3 + 4, which falls in item 4.
    // A high word of 0 means the point is inside the client area.
    LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(20, 25));
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(hit)), 4);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(hit)), 0);
    DestroyWindow(host);
}

TEST(ListBox, ClassLibraryReflectsMeasureAndDrawToTheControl) {
    struct Counting : CListBox {
        int measured = 0, drawn = 0;
        void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
            ++measured;
            // A 30-pixel height, so the later GetItemHeight check shows the override's answer was
            // used.
            mis->itemHeight = 30;
        }
        void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
    };
    setenv("CORVEX_DISPLAY", "headless", 1);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"STATIC", L"p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    Counting list;
    // The parent is a STATIC window with no owner-draw handling, so the counts can only rise if
    // the class library hands WM_MEASUREITEM and WM_DRAWITEM to the CListBox object.
    ASSERT_TRUE(list.Create(kOwnerList, CRect(0, 0, 100, 100), &parent, 1114));
    list.AddString(L"a");
    list.AddString(L"b");
    // One measure for each added string.
    EXPECT_EQ(list.measured, 2);
    EXPECT_EQ(list.GetItemHeight(1), 30);
    CString text;
    list.GetText(1, text);
    EXPECT_EQ(text, CString(L"b"));
    list.UpdateWindow();
    parent.UpdateWindow();
    Pump();
    // At least 2, since both items are visible and repaints may draw an item more than once.
    EXPECT_GE(list.drawn, 2);
    parent.DestroyWindow();
}

} // namespace
