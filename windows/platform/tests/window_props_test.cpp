/*
 * Tests three things on hidden headless pop-ups made by Make: window properties, top-level
 * enumeration and last-active-pop-up tracking. Property names compare without case, an integer
 * atom and its "#n" text name the same slot, and properties go away with their window. EnumWindows
 * must list top-level windows in creation order without their children and must stop as soon as
 * the callback returns FALSE. GetLastActivePopup must return the owned window activated last, and
 * must ignore it once it is hidden or destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "windows/platform/winuser_ui.h"

namespace {

// Selects the headless display and the UI thread before creating anything; owner makes the new
// window an owned pop-up for the last-active-pop-up test.
HWND Make(HWND owner = nullptr) {
    setenv("CORVEX_DISPLAY", "headless", 1);
    corvex::win::EnsureUiThread();
    // The initializer of a function-local static runs once per process, so repeated Make calls
    // reuse the first registration instead of registering the class again.
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"PropsTest";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"PropsTest", L"", WS_POPUP, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
}

TEST(WindowProperties, SetGetRemoveByNameOrAtom) {
    HWND a = Make(), b = Make();
    int x = 0, y = 0;
    EXPECT_EQ(GetPropW(a, L"Marker"), nullptr);
    EXPECT_TRUE(SetPropW(a, L"Marker", &x));
    EXPECT_EQ(GetPropW(a, L"MARKER"), &x);  // names ignore case
    EXPECT_EQ(GetPropW(b, L"Marker"), nullptr);
    EXPECT_TRUE(SetPropW(a, L"marker", &y));  // the same property again
    EXPECT_EQ(GetPropW(a, L"Marker"), &y);
    EXPECT_TRUE(SetPropW(a, MAKEINTATOM(0xC123), &x));
    EXPECT_EQ(GetPropW(a, MAKEINTATOM(0xC123)), &x);
    // 0xC123 is 49443 in decimal, so the text form reaches the value that was set through the
    // atom.
    EXPECT_EQ(GetPropW(a, L"#49443"), &x);  // an atom and its "#n" text are one name
    EXPECT_EQ(RemovePropW(a, L"Marker"), &y);
    EXPECT_EQ(RemovePropW(a, L"Marker"), nullptr);
    // A null name is refused rather than being stored under some property.
    EXPECT_FALSE(SetPropW(a, nullptr, &x));
    DestroyWindow(a);
    EXPECT_EQ(GetPropW(a, MAKEINTATOM(0xC123)), nullptr);  // gone with the window
    // Once the window is destroyed, the handle no longer accepts properties.
    EXPECT_FALSE(SetPropW(a, L"Marker", &x));
    DestroyWindow(b);
}

TEST(WindowProperties, EnumWindowsWalksTopLevelWindowsUntilToldToStop) {
    HWND a = Make(), b = Make(), c = Make();
    HWND child = CreateWindowExW(0, L"PropsTest", L"", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
    std::vector<HWND> seen;
    auto collect = [](HWND h, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(l)->push_back(h);
        return TRUE;
    };
    EXPECT_TRUE(EnumWindows(collect, reinterpret_cast<LPARAM>(&seen)));
    std::erase_if(seen, [&](HWND h) { return h != a && h != b && h != c && h != child; });  // the layer's own
    EXPECT_EQ(seen, (std::vector<HWND>{a, b, c}));  // in order, no child windows
    // Only b carries this property, so the callback below returns FALSE at b; EnumWindows then
    // returns FALSE, and found holds b.
    SetPropW(b, L"Stop", b);
    HWND found = nullptr;
    EXPECT_FALSE(EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            if (!GetPropW(h, L"Stop")) return TRUE;
            *reinterpret_cast<HWND *>(l) = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found)));
    EXPECT_EQ(found, b);
    for (HWND h : {a, b, c}) DestroyWindow(h);
}

TEST(WindowProperties, LastActivePopupIsTheOwnedWindowActivatedLast) {
    HWND main = Make();
    HWND first = Make(main), second = Make(main), other = Make();
    for (HWND h : {main, first, second, other}) ShowWindow(h, SW_SHOWNA);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);  // the display's own activation
    SetActiveWindow(first);
    SetActiveWindow(second);
    // other has no owner, so activating it does not replace second as main's last active pop-up.
    SetActiveWindow(other);
    EXPECT_EQ(GetLastActivePopup(main), second);
    ShowWindow(second, SW_HIDE);  // a hidden pop-up does not count
    EXPECT_EQ(GetLastActivePopup(main), main);
    ShowWindow(second, SW_SHOWNA);
    // Shown again first, so the check that follows tests destruction rather than hiding.
    DestroyWindow(second);
    EXPECT_EQ(GetLastActivePopup(main), main);
    // A null owner yields null instead of a window.
    EXPECT_EQ(GetLastActivePopup(nullptr), nullptr);
    for (HWND h : {main, other}) DestroyWindow(h);
}

} // namespace
