// Owned top-level windows on the display, headless: each display window is
// told its owner's display window, and whether it is modal (its owner
// disabled while it shows, as a modal dialog's loop and a message box do); a
// press on an owner that its modal popup has disabled brings the popup
// forward; a window manager's move of a window moves the window's rectangle
// (with WM_MOVE) and leaves the display window where the manager put it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/display/headless.h"
#include "windows/platform/tests/settle_pump.h"
#include "windows/platform/winuser.h"
#include "windows/platform/winuser_controls.h"
#include "windows/platform/winuser_ui.h"

namespace {

namespace display = corvex::display;

// Where the display window was at each WM_MOVE (the message's own point and
// the display's rectangle then).
struct MoveSeen {
    POINT message;
    corvex::gfx::Rect shown;
};
std::vector<MoveSeen> g_moves;
display::HeadlessDisplay *g_screen = nullptr;

std::optional<display::HeadlessWindowInfo> Info(HWND top) {
    const display::WindowId id = corvex::win::DisplayWindowOf(top);
    for (const auto &w : g_screen->Windows())
        if (w.id == id) return w;
    return std::nullopt;
}

LRESULT OwnedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOVE) {
        auto info = Info(hwnd);
        g_moves.push_back({{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, info ? info->rect : corvex::gfx::Rect{}});
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class OwnedWindows : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CORVEX_DISPLAY", "headless", 1);
        corvex::win::EnsureUiThread();
        ASSERT_TRUE(corvex::win::testing::TestWindowClass(L"CorvexOwnedTest", OwnedProc));
        g_screen = dynamic_cast<display::HeadlessDisplay *>(&display::Display::Get());
        ASSERT_NE(g_screen, nullptr);
        g_moves.clear();
        owner_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, 100, 80, 400, 300);
        child_ = CreateWindowExW(0, L"CorvexOwnedTest", L"", WS_CHILD | WS_VISIBLE, 20, 30, 100, 40, owner_, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(child_, nullptr);
    }
    void TearDown() override {
        if (IsWindow(owner_)) DestroyWindow(owner_);
    }
    static HWND Make(DWORD style, HWND parent, int x, int y, int w, int h, LPCWSTR cls = L"CorvexOwnedTest") {
        return CreateWindowExW(0, cls, L"owned", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }
    // The display windows, bottom first.
    static std::vector<display::WindowId> Stacking() {
        std::vector<display::WindowId> ids;
        for (const auto &w : g_screen->Windows())
            if (w.visible) ids.push_back(w.id);
        return ids;
    }
    // An event of the top-level window's display window at a screen point
    // (a mouse event's x, y within the window, a move's on the screen).
    static display::Event At(display::EventType type, HWND top, POINT screen) {
        display::Event e;
        e.type = type;
        e.window = corvex::win::DisplayWindowOf(top);
        RECT r{};
        if (type != display::EventType::Moved) GetWindowRect(top, &r);
        e.x = screen.x - r.left;
        e.y = screen.y - r.top;
        return e;
    }
    void Press(HWND top, POINT screen) {
        display::Event e = At(display::EventType::MouseDown, top, screen);
        e.button = display::MouseButton::Left;
        e.modifiers = display::kLeftButton;
        g_screen->Inject(e);
        e.type = display::EventType::MouseUp;
        e.modifiers = 0;
        g_screen->Inject(e);
        corvex::win::testing::PumpUntilSettled(owner_);
    }
    // The manager put the window's content at `to` (screen).
    void ManagerMoves(HWND top, POINT to) { g_screen->Inject(At(display::EventType::Moved, top, to)); }

    HWND owner_ = nullptr;
    HWND child_ = nullptr;
};

// Each popup's display window: its owner's display window, modal or not, and
// its kind, as the owner and the popup's class make it (a dialog: see the
// message box below).
TEST_F(OwnedWindows, TheDisplayKnowsEachPopupsOwnerAndWhetherItIsModal) {
    struct Case {
        const char *what;
        bool ownedByChild;  // created with a child of the owner as its parent
        bool ownerDisabled;  // before the popup shows
        LPCWSTR cls;
        bool modal;
        display::WindowKind kind;
    };
    const Case cases[] = {
        {"a popup of an enabled owner", false, false, L"CorvexOwnedTest", false, display::WindowKind::Normal},
        {"a popup of a disabled owner", false, true, L"CorvexOwnedTest", true, display::WindowKind::Normal},
        {"a popup of a control of a disabled window", true, true, L"CorvexOwnedTest", true,
         display::WindowKind::Normal},
        {"a tooltip of a disabled owner", false, true, TOOLTIPS_CLASSW, false, display::WindowKind::Tooltip},
    };
    const display::WindowId ownerId = corvex::win::DisplayWindowOf(owner_);
    ASSERT_NE(ownerId, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EnableWindow(owner_, c.ownerDisabled ? FALSE : TRUE);
        HWND popup = Make(WS_POPUP, c.ownedByChild ? child_ : owner_, 150, 120, 200, 100, c.cls);
        ASSERT_NE(popup, nullptr);
        ShowWindow(popup, SW_SHOWNOACTIVATE);
        auto info = Info(popup);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->owner, ownerId);
        EXPECT_EQ(info->modal, c.modal);
        EXPECT_EQ(info->kind, c.kind);
        DestroyWindow(popup);
        EnableWindow(owner_, TRUE);
    }

    // Disabled and enabled again while the popup shows: modal, then not.
    HWND popup = Make(WS_POPUP | WS_VISIBLE, owner_, 150, 120, 200, 100);
    ASSERT_FALSE(Info(popup)->modal);
    EnableWindow(owner_, FALSE);
    EXPECT_TRUE(Info(popup)->modal);
    EnableWindow(owner_, TRUE);
    EXPECT_FALSE(Info(popup)->modal);
    EXPECT_EQ(Info(popup)->owner, ownerId);

    // A window without an owner belongs to nobody.
    HWND alone = Make(WS_POPUP | WS_VISIBLE, nullptr, 10, 10, 50, 50);
    EXPECT_EQ(Info(alone)->owner, 0u);
    EXPECT_FALSE(Info(alone)->modal);
    DestroyWindow(alone);
}

// A message box (the layer's modal loop) is its owner's modal dialog.
TEST_F(OwnedWindows, AMessageBoxIsItsOwnersModalDialog) {
    static std::optional<display::HeadlessWindowInfo> seen;
    static HWND box;
    seen.reset();
    box = nullptr;
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        box = GetActiveWindow();
        seen = Info(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(MessageBoxW(owner_, L"No camera found", L"Search", MB_OK), IDOK);
    ASSERT_NE(box, owner_);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->owner, corvex::win::DisplayWindowOf(owner_));
    EXPECT_TRUE(seen->modal);
    EXPECT_EQ(seen->kind, display::WindowKind::Dialog);
}

// The owner came forward over its modal popup (as a window manager raises a
// clicked window, or activates one): a press on it brings the popup forward
// again and activates it; the owner gets no click.
TEST_F(OwnedWindows, APressOnTheDisabledOwnerBringsItsModalPopupForward) {
    EnableWindow(owner_, FALSE);
    HWND popup = Make(WS_POPUP | WS_VISIBLE, owner_, 150, 120, 200, 100);
    const display::WindowId ownerId = corvex::win::DisplayWindowOf(owner_), popupId = corvex::win::DisplayWindowOf(popup);
    ASSERT_EQ(GetActiveWindow(), popup);
    ASSERT_EQ(Stacking().back(), popupId);
    struct Case {
        const char *what;
        bool activateOwner;  // the layer's active window is the owner too
    };
    for (const Case c : {Case{"raised", false}, Case{"raised and activated", true}}) {
        SCOPED_TRACE(c.what);
        if (c.activateOwner) SetActiveWindow(owner_);  // raises it too
        else BringWindowToTop(owner_);
        ASSERT_EQ(Stacking().back(), ownerId);
        Press(owner_, {120, 100});  // outside the popup
        EXPECT_EQ(Stacking().back(), popupId);
        EXPECT_EQ(GetActiveWindow(), popup);
    }
    // Enabled again, the owner takes its own clicks and comes forward.
    DestroyWindow(popup);
    EnableWindow(owner_, TRUE);
    HWND other = Make(WS_POPUP | WS_VISIBLE, owner_, 150, 120, 200, 100);
    Press(owner_, {120, 100});
    EXPECT_EQ(GetActiveWindow(), owner_);
    EXPECT_NE(Stacking().back(), corvex::win::DisplayWindowOf(other));
}

// A window manager moves the window twice (it placed it, then the person
// dragged it by the title bar): the window's rectangle, its children's screen
// places and WM_MOVE follow each move, and the display window stays where
// the manager put it last. A move by the program moves the display window.
TEST_F(OwnedWindows, TheManagersMoveMovesTheRectangleNotTheDisplayWindow) {
    ManagerMoves(owner_, {103, 104});
    ManagerMoves(owner_, {250, 190});
    corvex::win::testing::PumpUntilSettled(owner_);
    RECT r{};
    GetWindowRect(owner_, &r);
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 190);
    EXPECT_EQ(r.right - r.left, 400);
    POINT c{0, 0};
    ClientToScreen(child_, &c);
    EXPECT_EQ(c.x, 270);
    EXPECT_EQ(c.y, 220);
    ASSERT_EQ(g_moves.size(), 2u);
    EXPECT_EQ(g_moves[0].message.x, 103);
    EXPECT_EQ(g_moves[0].message.y, 104);
    EXPECT_EQ(g_moves[1].message.x, 250);
    EXPECT_EQ(g_moves[1].message.y, 190);
    for (const MoveSeen &m : g_moves) {
        EXPECT_EQ(m.shown.x, 250) << "the display window was moved back";
        EXPECT_EQ(m.shown.y, 190);
    }
    EXPECT_EQ(Info(owner_)->rect.x, 250);
    EXPECT_EQ(Info(owner_)->rect.y, 190);

    SetWindowPos(owner_, nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Info(owner_)->rect.x, 60);
    EXPECT_EQ(Info(owner_)->rect.y, 70);
}

} // namespace
