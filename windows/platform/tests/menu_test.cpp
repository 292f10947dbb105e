/*
 * Tests menus loaded from a resource pack that is registered for a made-up module handle, the
 * queries on their items, and the modal loop of TrackPopupMenu. Keyboard and mouse input is posted
 * from a second thread while the test thread sits inside the loop. WaitForPopup lets that thread
 * wait until the menu window (class "#32768") is visible, and PollUntil until it has been painted,
 * before sending anything. OwnerProc records owner-draw measuring, drawing and WM_COMMAND into
 * g_owner, which MakeOwner clears. The last test checks that CMenu maps its handle to the object
 * and routes owner-drawn items to the object's overrides.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "windows/platform/afx_menu.h"
#include "windows/platform/winuser_menu.h"

namespace {

using namespace std::chrono_literals;

// A resource pack of menus for a module of the test's own.
HMODULE MenuModule() {
    // Menu 10 is well formed: a bar with pop-up Tray holding One, a separator, Two and the nested
    // pop-up More with Three. Ids 11 to 15 are each broken in the one way their comment names.
    static const std::vector<std::pair<std::uint32_t, std::string>> menus = {
        {10, "POPUP Tray\nMENUITEM 1 One\nMENUITEM SEPARATOR\nMENUITEM 2 Two\nPOPUP More\nMENUITEM 3 Three\nEND\nEND\n"},
        {11, "POPUP A\nMENUITEM 1 One\n"},  // no END
        {12, "MENUITEM x One\n"},           // no number
        {13, "END\n"},                      // END without a pop-up
        {14, "ITEM 1 One\n"},               // unknown word
        {15, "MENUITEM 70000 One\n"},       // not a command id
    };
    // Static, so the pack is built once and its bytes last for the whole process.
    static std::vector<std::uint8_t> pack = [] {
        std::vector<corvex::win::ResourcePackEntry> entries;
        for (auto &[id, text] : menus) entries.push_back({"MENU", id, text});
        return corvex::win::BuildResourcePack(entries);
    }();
    // A made-up handle that names no loaded module; it only keys the registered pack.
    HMODULE module = reinterpret_cast<HMODULE>(0x4D454E55);
    // Registered on the first call only; later calls return the same handle.
    static bool registered = corvex::win::RegisterResourcePack(module, pack);
    EXPECT_TRUE(registered);
    return module;
}

TEST(Menus, LoadFromResourceAndAskAboutItems) {
    HMENU bar = LoadMenuW(MenuModule(), MAKEINTRESOURCEW(10));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    // GetMenuItemID returns -1 for a pop-up entry, and also for position 9, which does not exist.
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a pop-up
    HMENU tray = GetSubMenu(bar, 0);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(GetMenuItemCount(tray), 4);
    EXPECT_EQ(GetMenuItemID(tray, 0), 1u);
    // A separator's id is 0.
    EXPECT_EQ(GetMenuItemID(tray, 1), 0u);  // the separator
    EXPECT_EQ(GetMenuItemID(tray, 2), 2u);
    EXPECT_EQ(GetMenuItemID(tray, 9), static_cast<UINT>(-1));
    EXPECT_TRUE(GetMenuState(tray, 1, MF_BYPOSITION) & MF_SEPARATOR);
    wchar_t text[8];
    // By command, the search goes into nested pop-ups: id 3 is found in More, inside Tray, and
    // "Three" has 5 characters.
    EXPECT_EQ(GetMenuStringW(bar, 3, text, 8, MF_BYCOMMAND), 5);  // found inside the nested pop-up
    EXPECT_STREQ(text, L"Three");
    // A buffer of 3 holds two characters and the terminator, so the result is 2 and the text is
    // "On".
    EXPECT_EQ(GetMenuStringW(tray, 0, text, 3, MF_BYPOSITION), 2);  // cut to the buffer
    EXPECT_STREQ(text, L"On");
    EXPECT_EQ(GetMenuState(tray, 99, MF_BYCOMMAND), static_cast<UINT>(-1));

    // Owner-drawn: the text goes, the data is kept.
    static int data;
    // With MF_OWNERDRAW, the last argument is the item's data, not text, so afterwards the item
    // has no string (length 0).
    EXPECT_TRUE(ModifyMenuW(tray, 2, MF_BYCOMMAND | MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(&data)));
    EXPECT_TRUE(GetMenuState(tray, 2, MF_BYCOMMAND) & MF_OWNERDRAW);
    EXPECT_EQ(GetMenuStringW(tray, 2, text, 8, MF_BYCOMMAND), 0);

    // Fetched before the destroy, so the test can check that it goes too.
    HMENU more = GetSubMenu(tray, 3);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(tray));  // pop-ups go with their menu
    EXPECT_FALSE(IsMenu(more));
    // The handle is gone, so a second destroy fails.
    EXPECT_FALSE(DestroyMenu(bar));
}

TEST(Menus, MalformedMenuResourcesLoadNothing) {
    // Id 99 is not in the pack at all.
    for (WORD id : {11, 12, 13, 14, 15, 99}) EXPECT_EQ(LoadMenuW(MenuModule(), MAKEINTRESOURCEW(id)), nullptr) << id;
}

// ---- the pop-up loop ----------------------------------------------------------

struct Owner {
    std::atomic<int> paints{0};  // read by the input threads
    // These are only touched on the thread that runs the menu loop, and read after the input
    // thread is joined.
    std::vector<UINT> measured, drawn, commands;
    std::vector<HMENU> drawnMenus;
    std::vector<ULONG_PTR> drawnData;
};
Owner g_owner;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only menu requests are counted (CtlType ODT_MENU); each is answered with 90 by 30.
    if (message == WM_MEASUREITEM && reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlType == ODT_MENU) {
        auto *mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        g_owner.measured.push_back(mis->itemID);
        mis->itemWidth = 90;
        mis->itemHeight = 30;
        return TRUE;
    }
    if (message == WM_DRAWITEM && reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->CtlType == ODT_MENU) {
        auto *dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        g_owner.drawn.push_back(dis->itemID);
        // For menu items, hwndItem carries the menu handle, which the test compares with the
        // tracked menu.
        g_owner.drawnMenus.push_back(reinterpret_cast<HMENU>(dis->hwndItem));
        g_owner.drawnData.push_back(dis->itemData);
        ++g_owner.paints;
        return TRUE;
    }
    // The low word of wParam is the command id.
    if (message == WM_COMMAND) g_owner.commands.push_back(LOWORD(wParam));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeOwner() {
    setenv("CORVEX_DISPLAY", "headless", 1);
    corvex::win::EnsureUiThread();
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = L"MenuTestOwner";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // Cleared field by field: the atomic member makes Owner non-assignable, so `g_owner = {}`
    // would not compile.
    g_owner.paints = 0;
    g_owner.measured.clear();
    g_owner.drawn.clear();
    g_owner.commands.clear();
    g_owner.drawnMenus.clear();
    g_owner.drawnData.clear();
    return CreateWindowExW(0, L"MenuTestOwner", L"o", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                           nullptr);
}

// Polls from another thread until `done` holds or 30 s have passed (only a
// hang takes that long).
template <typename Done> bool PollUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The pop-up window while a menu is up (looked for from another thread).
HWND WaitForPopup() {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        for (HWND h : corvex::win::TopLevelWindows()) {
            wchar_t cls[16] = {};
            GetClassNameW(h, cls, 16);
            // Only a visible menu window counts, so input is not sent before the menu is shown.
            if (std::wstring(cls) == L"#32768" && IsWindowVisible(h)) return h;
        }
        std::this_thread::sleep_for(5ms);
    }
    return nullptr;
}

// Positions: 0 First (101), 1 separator, 2 greyed (102), 3 owner-drawn (103). The argument becomes
// item 103's data.
HMENU ThreeItems(ULONG_PTR ownerDrawnData) {
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_STRING, 101, L"First");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m, MF_STRING | MF_GRAYED, 102, L"Greyed");
    AppendMenuW(m, MF_OWNERDRAW, 103, reinterpret_cast<LPCWSTR>(ownerDrawnData));
    return m;
}

TEST(PopupMenus, KeysSkipSeparatorsAndGreyedItemsAndOwnerDrawnItemsAskTheOwner) {
    HWND owner = MakeOwner();
    HMENU menu = ThreeItems(0xD47A);
    struct {
        std::vector<WPARAM> keys;
        UINT want;
    } cases[] = {
        {{VK_DOWN, VK_RETURN}, 101},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 103},           // past the separator and the greyed item
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 101},  // round again
        {{VK_UP, VK_RETURN}, 103},
        {{VK_DOWN, VK_ESCAPE}, 0},
        {{VK_RETURN, VK_ESCAPE}, 0},  // Enter with nothing highlighted leaves the menu up
    };
    for (auto &c : cases) {
        // Keys go to the owner window's queue. The menu loop in TrackPopupMenu on the test thread
        // takes them from there.
        std::thread input([&] {
            HWND popup = WaitForPopup();
            ASSERT_NE(popup, nullptr);
            for (WPARAM k : c.keys) PostMessageW(owner, WM_KEYDOWN, k, 0);
        });
        // With TPM_RETURNCMD, the chosen id or 0 is returned and no WM_COMMAND is posted.
        UINT got = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 60, 0, owner, nullptr));
        input.join();
        EXPECT_EQ(got, c.want) << c.keys.size();
    }
    EXPECT_FALSE(g_owner.measured.empty());
    // 103 is the only owner-drawn item, so it is what the owner is asked to measure.
    EXPECT_EQ(g_owner.measured.front(), 103u);
    MSG msg;
    // Drains at most 20 pending messages, so any posted command would reach OwnerProc.
    for (int i = 0; i < 20 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&msg);
    EXPECT_TRUE(g_owner.commands.empty());  // TPM_RETURNCMD: nothing posted
    DestroyMenu(menu);
    DestroyWindow(owner);
}

TEST(PopupMenus, MouseChoosesPostsTheCommandAndAPressOutsideCancels) {
    HWND owner = MakeOwner();
    HMENU menu = ThreeItems(0xD47A);
    std::atomic<int> width{0};
    // Items: 20+ pixels each from y 2; the owner-drawn one is 30 high and
    // comes last.
    std::thread input([&] {
        HWND popup = WaitForPopup();
        ASSERT_NE(popup, nullptr);
        RECT rc{};
        GetWindowRect(popup, &rc);
        EXPECT_EQ(rc.left, 50);
        EXPECT_EQ(rc.top, 60);
        width = rc.right - rc.left;
        // Popup height minus the 2-pixel bottom border minus 15 lands in the middle of the
        // 30-pixel last item.
        int lastY = rc.bottom - rc.top - 2 - 15;
        // Waits for the first paint, so the mouse messages reach a menu that has been laid out.
        EXPECT_TRUE(PollUntil([] { return g_owner.paints > 0; }));  // drawn first
        PostMessageW(popup, WM_MOUSEMOVE, 0, MAKELPARAM(10, static_cast<WORD>(lastY)));
        PostMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, static_cast<WORD>(lastY)));
        PostMessageW(popup, WM_LBUTTONUP, 0, MAKELPARAM(10, static_cast<WORD>(lastY)));
    });
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 50, 60, 0, owner, nullptr));
    input.join();
    // At least the owner's 90 plus 2 pixels of border on each side.
    EXPECT_GE(width.load(), 94);  // the owner's 90 and the borders
    MSG msg;
    for (int i = 0; i < 20 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&msg);
    // Without TPM_RETURNCMD the choice arrives as a posted WM_COMMAND 103, handled during the
    // drain above.
    EXPECT_EQ(g_owner.commands, std::vector<UINT>{103});
    ASSERT_FALSE(g_owner.drawn.empty());
    EXPECT_EQ(g_owner.drawn.back(), 103u);
    EXPECT_EQ(g_owner.drawnMenus.back(), menu);
    // itemData is the value given when the item was appended.
    EXPECT_EQ(g_owner.drawnData.back(), 0xD47Au);

    // A release over the greyed item chooses nothing; a press outside cancels.
    std::thread outside([&] {
        HWND popup = WaitForPopup();
        ASSERT_NE(popup, nullptr);
        // y = 2 of border + 20 for First + 8 for the separator as this test counts it + 5, which
        // lands on the greyed item.
        PostMessageW(popup, WM_LBUTTONUP, 0, MAKELPARAM(10, 2 + 20 + 8 + 5));
        // -20 is cast to WORD so MAKELPARAM keeps it as a negative point above and left of the
        // popup.
        PostMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-20), static_cast<WORD>(-20)));
    });
    // Returns 0: the release over the greyed item chose nothing, and the press outside cancelled.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 60, 0, owner, nullptr), 0);
    outside.join();

    // WM_QUIT ends the menu and stays in the queue.
    std::thread quit([&] {
        ASSERT_NE(WaitForPopup(), nullptr);
        // The custom message reaches the owner during the menu loop, and Quitter answers it by
        // posting WM_QUIT.
        PostMessageW(owner, WM_USER + 77, 0, 0);
    });
    struct Quitter {
        static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == WM_USER + 77) PostQuitMessage(5);
            return OwnerProc(h, m, w, l);
        }
    };
    // Swaps in Quitter::Proc, which still forwards every message to OwnerProc.
    SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Quitter::Proc));
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 60, 0, owner, nullptr), 0);
    quit.join();
    // GetMessageW returns FALSE for WM_QUIT; wParam 5 shows it is the quit posted during the menu.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 5u);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

// A CMenu of its own measures and draws its owner-drawn items when the owner
// leaves the messages to the class library.
class DrawingMenu : public CMenu {
public:
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        // A 77 by 33 item, so the popup's height shows this override was used.
        mis->itemWidth = 77;
        mis->itemHeight = 33;
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        drawn.push_back(dis->itemID);
        ++paints;
    }
    std::vector<UINT> drawn;
    // Atomic because the input thread polls it.
    std::atomic<int> paints{0};
};

// A CWnd with no handlers of its own, so owner-draw messages fall to the class library's default
// handling.
class OwnerWnd : public CWnd {};

TEST(PopupMenus, ClassLibraryHandsOwnerDrawnItemsToTheMenuObject) {
    // Called for its setup only: headless display, UI thread and the window class; the window it
    // returns is not used.
    MakeOwner();
    OwnerWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    DrawingMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // After CreatePopupMenu, the handle maps back to this object.
    EXPECT_EQ(CMenu::FromHandlePermanent(menu.m_hMenu), &menu);
    // The owner-drawn item's data is 1, passed where text would go.
    menu.AppendMenu(MF_OWNERDRAW, 7, reinterpret_cast<LPCWSTR>(1));
    std::atomic<int> height{0};
    std::thread input([&] {
        HWND popup = WaitForPopup();
        ASSERT_NE(popup, nullptr);
        RECT rc{};
        GetWindowRect(popup, &rc);
        height = rc.bottom - rc.top;
        EXPECT_TRUE(PollUntil([&] { return menu.paints > 0; }));  // drawn first
        PostMessageW(owner.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
    input.join();
    // 33 from MeasureItem plus 2-pixel borders above and below.
    EXPECT_EQ(height.load(), 33 + 4);
    ASSERT_FALSE(menu.drawn.empty());
    EXPECT_EQ(menu.drawn.front(), 7u);
    HMENU h = menu.m_hMenu;
    menu.DestroyMenu();
    // After DestroyMenu, the handle no longer maps to any object.
    EXPECT_EQ(CMenu::FromHandlePermanent(h), nullptr);
}

} // namespace
