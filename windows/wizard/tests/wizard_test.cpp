/*
 * Runs the real wizard headless on its own UI thread through Wizard, a WizardRun that adds mouse
 * input in frame points and a list of the visible pages. Each shell test starts a run, waits for
 * the welcome page, gives input through the headless display, waits with Settle or WaitUntil and
 * then reads the frame's state or its presented snapshot. The resource, button-picture and
 * text-conversion tests at the end call the program's routines directly. As WizardRun's own
 * message says, a process holds one wizard run, so each test is meant to run alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/display/headless.h"
#include "platform/gfx/image.h"
#include "windows/platform/synchapi.h"
#include "windows/wizard/app.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/my_button.h"
#include "windows/wizard/qv_button.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/wizard_state.h"
#include "windows/wizard/tests/finish_sandbox.h"
#include "windows/wizard/tests/temp_dir.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using namespace std::chrono_literals;

namespace {

// The real program on a UI thread of its own, headless.
class Wizard : public corvex::testing::WizardRun {
public:
    using WizardRun::Mouse;
    // Mouse input at a point of the frame.
    void Mouse(display::EventType type, int x, int y, unsigned mods = 0) { Mouse(Frame(), type, x, y, mods); }
    // Looks at a fixed list of seven page ids and keeps each whose page exists and is visible;
    // comparing the result with a one-element list therefore checks that exactly that page of
    // these shows.
    std::vector<UINT> VisiblePages() {
        std::vector<UINT> out;
        // The result keeps this list's order, not the order in which the pages are walked.
        for (UINT id : {262u, 261u, 162u, 263u, 271u, 281u, 385u})
            if (CDialog *p = g_pMainFrame->PageById(id); p && ::IsWindowVisible(p->m_hWnd)) out.push_back(id);
        return out;
    }
};

// The frame pointer is tested first, so VisiblePages never runs before the frame exists; the
// welcome page must be current and the only one of the seven visible.
bool Welcome(Wizard &w) { return g_pMainFrame && g_pMainFrame->CurrentPage() == 262 && w.VisiblePages() == std::vector<UINT>{262}; }

} // namespace

TEST(WizardShell, StartsWithTheWelcomePageAndClosesOnlyWithTheMarker) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    w.Settle();
    gfx::Surface shot = w.Snapshot();
    ASSERT_TRUE(shot.Valid());
    // The frame is 728 by 506 points, the same size as resource picture 297 in the cache test
    // below.
    EXPECT_EQ(shot.Dimensions(), (gfx::Size{728, 506}));
    EXPECT_EQ(shot.ColorAt(0, 0).a, 0);       // a curved corner
    EXPECT_EQ(shot.ColorAt(364, 300).a, 255);  // the page
    if (const char *out = std::getenv("CORVEX_SCREENSHOT_DIR")) gfx::SavePng(shot, std::string(out) + "/welcome.png");

    ::PostMessageW(w.Frame(), WM_CLOSE, 0, 0);  // Alt+F4, the task bar
    // The display's close request for the frame's window is the second close without the marker.
    w.display_->Inject({display::EventType::CloseRequest, corvex::win::DisplayWindowOf(w.Frame())});
    w.Settle();
    // Settle first, so both requests have been handled before Done is read; otherwise the check
    // could pass before either was looked at.
    EXPECT_FALSE(w.Done());
    ::PostMessageW(w.Frame(), WM_CLOSE, 100, 0);
    // Only WM_CLOSE with wParam 100 ends the wizard, and it ends with exit code 0.
    ASSERT_TRUE(w.WaitForEnd());
    EXPECT_EQ(w.ExitCode(), 0);
}

// The close button (string 136 "696,1,30,20", placed at y 0) ends the wizard
// at once on any page, also while the frame is dimmed; the close requests
// without the marker stay ignored.
TEST(WizardShell, CloseButtonEndsTheWizardOnAnyPage) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    // The hardware page is shown, so the button is tried on a page other than the welcome page.
    w.SwitchTo(261);
    w.OnUi([&] {
        // The dim flag is set on the UI thread, and the invalidation repaints the frame dimmed.
        g_bFrameDimmed = 1;
        ::InvalidateRect(w.Frame(), nullptr, FALSE);
    });
    ::PostMessageW(w.Frame(), WM_CLOSE, 0, 0);
    // The unmarked WM_CLOSE posted while dimmed must have been handled and ignored before the
    // click.
    w.Settle();
    ASSERT_FALSE(w.Done());
    // String 136 gives x 696, y 1, 30 wide and 20 high, so x 711 is the button's middle column and
    // y 10 lies inside its rows 1 to 20.
    w.Click(w.Frame(), POINT{696 + 15, 10}, false);
    ASSERT_TRUE(w.WaitForEnd());
    EXPECT_EQ(w.ExitCode(), 0);
}

// The welcome page's second button (1124, no pictures, at its template
// place) hands the current directory to the shell's "open".
TEST(WizardShell, FolderButtonOpensTheCurrentDirectory) {
    // Both guards must outlive the Wizard, so they are made before it.
    corvex::testing::FinishSandbox shell;  // an opener that writes down what it is handed
    corvex::testing::TempDir tmp;  // puts the current directory back
    const std::filesystem::path start = tmp.Make("start");
    // The current directory is changed before the program starts, so the folder it hands on is
    // this one.
    std::filesystem::current_path(start);
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    HWND folder = nullptr;
    RECT at{};
    w.OnUi([&] {
        folder = g_pMainFrame->m_pageWelcome.m_btnOpenFolder.m_hWnd;
        ::GetWindowRect(folder, &at);
    });
    // The button must exist and have a width, or the click would land on nothing.
    ASSERT_NE(folder, nullptr);
    EXPECT_GT(at.right - at.left, 0);
    w.Click(folder);
    // The shell call records inside the click's handling, which Click waits for.
    EXPECT_EQ(shell.Opened(), start.string() + "\n");
    // Opening the folder leaves the wizard on its welcome page.
    EXPECT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
}

TEST(WizardShell, SwallowedKeysThenEnterLeadsToTheHardwarePage) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    // F1, Escape and Space are each given to the welcome page and must change nothing.
    for (int k : {display::key::kF1, display::key::kEscape, display::key::kSpace}) w.Key(k);
    // Settle makes sure the three keys were handled; the welcome check after it would otherwise
    // pass before they arrived.
    w.Settle();
    EXPECT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    w.Key(display::key::kReturn);
    // Return alone moves on: the hardware page, 261, is then the only one of the seven visible.
    EXPECT_TRUE(w.WaitUntil([&] { return w.VisiblePages() == std::vector<UINT>{261}; }));
}

TEST(WizardShell, StartButtonLeadsToTheHardwarePage) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    w.Settle();
    // Start lies at layout 2109 (58,244) on the page, which sits at y 71.
    w.Mouse(display::EventType::MouseMove, 100, 71 + 260);
    w.Mouse(display::EventType::MouseDown, 100, 71 + 260, display::kLeftButton);
    w.Mouse(display::EventType::MouseUp, 100, 71 + 260);
    EXPECT_TRUE(w.WaitUntil([&] { return w.VisiblePages() == std::vector<UINT>{261}; }));
}

// Dimming is expected to scale each colour channel of the frame by 230/255.
TEST(WizardShell, DimmingDarkensTheFrameTo230Of255) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    w.Settle();
    gfx::Surface before = w.Snapshot();
    // The predicate sets the flag and returns true at once, so WaitUntil runs the statement once.
    w.WaitUntil([&] {
        g_bFrameDimmed = 1;
        ::InvalidateRect(w.Frame(), nullptr, FALSE);
        return true;
    });
    // Wait until the repaint shows (the machine may be busy), then check the strip.
    gfx::Surface after = w.Snapshot();
    // Up to 30 seconds of Settle and snapshot, stopping when pixel (10, 480) has changed its red
    // value; if it never does, the loop ends at the limit and the checks below fail.
    for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
        w.Settle();
        after = w.Snapshot();
        if (after.ColorAt(10, 480).r != before.ColorAt(10, 480).r) break;
    }
    // The footer strip: frame only.
    for (int y = 480; y < 500; ++y)
        for (int x = 10; x < 700; ++x) {
            // Every pixel of the strip from y 480 to 499 and x 10 to 699 is checked against its
            // undimmed colour.
            gfx::Color a = before.ColorAt(x, y), b = after.ColorAt(x, y);
            // The expected value is the old one times 230/255, with 1 of room for rounding: 255
            // becomes 230, and 200 becomes 180.39, so 179 to 181 pass.
            ASSERT_NEAR(b.r, a.r * 230 / 255.0, 1) << x << "," << y;
            ASSERT_NEAR(b.g, a.g * 230 / 255.0, 1);
            ASSERT_NEAR(b.b, a.b * 230 / 255.0, 1);
        }
    // The flag is cleared again before the Wizard ends.
    w.WaitUntil([&] {
        g_bFrameDimmed = 0;
        return true;
    });
}

TEST(WizardShell, DragMovesOnlyWithTheLeftButtonAlone) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    RECT start{};
    ::GetWindowRect(w.Frame(), &start);
    // With Ctrl held the key state is not the left button alone.
    w.Mouse(display::EventType::MouseDown, 300, 30, display::kLeftButton | display::kCtrl);
    w.Mouse(display::EventType::MouseMove, 310, 40, display::kLeftButton | display::kCtrl);
    w.Mouse(display::EventType::MouseUp, 310, 40, display::kCtrl);
    w.Settle();
    RECT r{};
    ::GetWindowRect(w.Frame(), &r);
    // With Ctrl held the frame has not moved.
    EXPECT_EQ(r.left, start.left);
    // Screen points: the frame moves under the pointer.
    const POINT press{start.left + 300, start.top + 30};
    // MouseAt takes screen points, so each event follows the frame as it moves.
    w.MouseAt(display::EventType::MouseDown, press, display::kLeftButton);
    w.MouseAt(display::EventType::MouseMove, {press.x + 5, press.y + 3}, display::kLeftButton);
    // The second move is (40, 20) from the press, not from the first move.
    w.MouseAt(display::EventType::MouseMove, {press.x + 40, press.y + 20}, display::kLeftButton);
    w.MouseAt(display::EventType::MouseUp, {press.x + 40, press.y + 20});
    // The move may lag the input, so the rectangle is polled; a failure prints the offset reached.
    EXPECT_TRUE(w.WaitUntil([&] {
        ::GetWindowRect(w.Frame(), &r);
        return r.left == start.left + 40 && r.top == start.top + 20;  // from where the button went down
    })) << r.left - start.left << "," << r.top - start.top;
}

// The window follows the pointer from the press on: the first movement
// (which starts the move) moves it too, by exactly as much, and each later
// one adds to it; the pointer stays on the same spot of the title band.
TEST(WizardShell, DragByTheTitleBandFollowsThePointerFromThePress) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    w.Settle();
    RECT start{};
    // The rectangle is read on the UI thread, as each offset below is.
    w.OnUi([&] { ::GetWindowRect(w.Frame(), &start); });
    // Gives the frame's offset from where it stood before the press.
    auto moved = [&] {
        RECT r{};
        w.OnUi([&] { ::GetWindowRect(w.Frame(), &r); });
        return POINT{r.left - start.left, r.top - start.top};
    };
    // Screen points: the press on the title band, then two moves.
    const POINT press{start.left + 300, start.top + 30};
    // The pointer is moved onto the title band before the press.
    w.MouseAt(display::EventType::MouseMove, press);
    w.MouseAt(display::EventType::MouseDown, press, display::kLeftButton);
    w.Settle();
    // The press alone does not move the frame.
    EXPECT_EQ(moved().x, 0);
    w.MouseAt(display::EventType::MouseMove, {press.x + 7, press.y + 4}, display::kLeftButton);
    w.Settle();
    // The first move, (7, 4) from the press, moves the frame by exactly (7, 4).
    POINT once = moved();
    EXPECT_EQ(once.x, 7);
    EXPECT_EQ(once.y, 4);
    // The second move goes to (-5, 13) from the press, so the frame's total offset becomes (-5,
    // 13).
    w.MouseAt(display::EventType::MouseMove, {press.x + 7 - 12, press.y + 4 + 9}, display::kLeftButton);
    w.Settle();
    POINT twice = moved();
    EXPECT_EQ(twice.x, 7 - 12);
    EXPECT_EQ(twice.y, 4 + 9);
    // The release ends the move where the second move left it.
    w.MouseAt(display::EventType::MouseUp, {press.x + 7 - 12, press.y + 4 + 9});
    w.Settle();
    // Released: moves no longer move it.
    w.MouseAt(display::EventType::MouseMove, {press.x + 40, press.y + 40});
    w.Settle();
    POINT after = moved();
    EXPECT_EQ(after.x, twice.x);
    EXPECT_EQ(after.y, twice.y);
}

TEST(WizardShell, SecondInstanceOpensNoWindow) {
    // A lock folder of its own, so the mutex name below does not meet other test processes.
    std::string dir = std::filesystem::temp_directory_path() / ("corvexwin-second-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    // A headless display is installed, because this test runs no WizardRun.
    display::Display::Install(std::make_unique<display::HeadlessDisplay>());
    // The test takes the single-instance mutex itself, as a first copy of the program would hold
    // it.
    HANDLE first = CreateMutexW(nullptr, TRUE, L"VELMORA-IPCAMERA");
    ASSERT_NE(first, nullptr);
    // The other holder is this process; a second start sees it taken.
    EXPECT_EQ(AfxGetApp(), static_cast<CWinApp *>(&theApp));
    // The program's main runs on a thread of its own, sees the mutex taken and returns 0.
    std::thread t([] { EXPECT_EQ(AfxWinMain(), 0); });
    t.join();
    // No top-level window is left behind by the second start.
    EXPECT_TRUE(corvex::win::TopLevelWindows().empty());
    CloseHandle(first);
}

TEST(ResourceRoutines, LayoutStringsAndNumbers) {
    // The lookups are pointed at this executable's module before any is made.
    g_hResourceModule = GetModuleHandleW(nullptr);
    RECT def{1, 2, 3, 4}, r{};
    // Layout string 101 fills the rectangle with 476, 347, 568 and 380.
    GetLayoutRect(101, def, &r);
    EXPECT_EQ(r.left, 476);
    EXPECT_EQ(r.top, 347);
    EXPECT_EQ(r.right, 568);
    EXPECT_EQ(r.bottom, 380);
    // For an id with no string, the default rectangle is copied unchanged.
    GetLayoutRect(9999, def, &r);  // missing
    EXPECT_EQ(r.left, 1);
    // GetIntFromString gives 56 for string 142 and 0 for an id with no string.
    EXPECT_EQ(GetIntFromString(142), 56);
    EXPECT_EQ(GetIntFromString(9999), 0);
}

TEST(ResourceRoutines, PictureCacheKeepsOneObjectPerIdAndType) {
    g_hResourceModule = GetModuleHandleW(nullptr);
    // The second call must hand back the very same object as the first.
    Gdiplus::Image *a = GetImage(297, L"PNG");
    EXPECT_EQ(GetImage(297, L"PNG"), a);
    EXPECT_EQ(a->GetWidth(), 728u);
    EXPECT_EQ(a->GetHeight(), 506u);
    // A second free after the cache is already empty must not fail.
    FreeImageCache();
    FreeImageCache();
}

TEST(ResourceRoutines, MissingPictureEndsTheProgramAfterTheBox) {
    // The block runs in a child process, which must end with code 1 and print the error with the
    // id.
    EXPECT_EXIT(
        {
            display::Display::Install(std::make_unique<display::HeadlessDisplay>());
            auto *d = static_cast<display::HeadlessDisplay *>(&display::Display::Get());
            std::thread([d] {
                // Enter is pressed every 50 ms without end, so the box shown for the missing
                // picture is closed whenever it appears; the child's exit ends the loop.
                for (;;) {  // the user presses Enter on the box
                    std::this_thread::sleep_for(50ms);
                    display::Event e;
                    e.type = display::EventType::KeyDown;
                    e.key = display::key::kReturn;
                    d->Inject(e);
                }
            }).detach();
            GetImage(320, L"PNG");
        },
        ::testing::ExitedWithCode(1), "Image Resource Error:320");
}

// Each case covers one padding length: one byte gives two characters and "==", two give three and
// "=", three give four with no padding, and the empty input gives the empty string.
TEST(ResourceRoutines, Base64Vectors) {
    struct {
        const char *in;
        const char *out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}};
    for (auto &c : cases)
        EXPECT_EQ(Base64Encode(reinterpret_cast<const BYTE *>(c.in), static_cast<int>(std::strlen(c.in))), c.out);
}

// A whole-text match needs the pattern inside braces; the same pattern without them fails, and a
// pattern that does not parse gives false.
TEST(ResourceRoutines, RegexMatchWholeUsesBracesAsGroups) {
    struct {
        const wchar_t *text, *expr;
        bool match;
    } cases[] = {
        {L"cam_01", L"{[a-z0-9_]+}", true},
        {L"cam 01", L"{[a-z0-9_]+}", false},
        {L"cam_01", L"[a-z0-9_]+", false},  // no group
        {L"a@b.cn", L"{[a-zA-Z0-9_.]+@[a-zA-Z0-9]+(\\.[a-zA-Z0-9]+)+}", true},
        {L"a@b", L"{[a-zA-Z0-9_.]+@[a-zA-Z0-9]+(\\.[a-zA-Z0-9]+)+}", false},
        {L"x", L"{[a-", false},  // parse error
    };
    // The text's pointer identifies the failing case in the message.
    for (auto &c : cases) EXPECT_EQ(RegexMatchWhole(c.text, c.expr), c.match) << static_cast<const void *>(c.text);
}

TEST(ResourceRoutines, CStringToMultiByteNeedsRoomForTheTerminator) {
    // Twenty-five characters need 26 bytes with the terminator.
    CString text(L"abcdefghijklmnopqrstuvwxy");  // 25 characters
    char buf[26];
    std::memset(buf, 'Z', sizeof buf);
    // A buffer of 25 bytes is too small: the call gives 0 and leaves even the first byte
    // untouched.
    EXPECT_EQ(CStringToMultiByte(text, buf, 25), 0);
    EXPECT_EQ(buf[0], 'Z');
    // With 26 bytes the call gives 1 and the whole text, terminated.
    EXPECT_EQ(CStringToMultiByte(text, buf, 26), 1);
    EXPECT_STREQ(buf, "abcdefghijklmnopqrstuvwxy");
    // A null buffer gives 0 whatever size is passed.
    EXPECT_EQ(CStringToMultiByte(text, nullptr, 26), 0);
    // Characters that take several bytes must fit as well.
    CString wide(L"\u00e9\u00e9\u00e9");
    char small[4];
    // The three accented characters take more than the four bytes given, so the call gives 0.
    EXPECT_EQ(CStringToMultiByte(wide, small, 4), 0);
}

// The picture depends on the state, the state before it and whether the button is enabled.
TEST(QvButton, PictureTableByStatePreviousStateAndEnabled) {
    enum { N = QVBP_NORMAL, H = QVBP_HOVER, P = QVBP_PRESSED, D = QVBP_DISABLED };
    struct {
        int state, prev;
        BOOL enabled;
        int picture;
    } cases[] = {
        {QVBS_HOVER, QVBS_NORMAL, TRUE, H},     {QVBS_HOVER, QVBS_PRESSED, TRUE, P},
        {QVBS_NORMAL, QVBS_HOVER, TRUE, N},     {QVBS_NORMAL, QVBS_PRESSED, TRUE, P},
        {QVBS_RELEASED, QVBS_NORMAL, TRUE, N},  {QVBS_RELEASED, QVBS_PRESSED, TRUE, H},
        {QVBS_PRESSED, QVBS_NORMAL, TRUE, N},   {QVBS_PRESSED, QVBS_HOVER, TRUE, P},
        {QVBS_PRESSED, QVBS_HOVER, FALSE, D},   {7, QVBS_HOVER, TRUE, N},
    };
    for (auto &c : cases)
        EXPECT_EQ(CQvButton::ChoosePicture(QVBK_PICTURE, c.state, c.prev, c.enabled, FALSE, -1), c.picture)
            << c.state << "/" << c.prev;
    // A latching button shows the pressed picture in its normal state when the fifth argument is
    // TRUE.
    EXPECT_EQ(CQvButton::ChoosePicture(QVBK_LATCHING, QVBS_NORMAL, QVBS_NORMAL, TRUE, TRUE, -1), P);
    EXPECT_EQ(CQvButton::ChoosePicture(QVBK_SELECTED, QVBS_NORMAL, QVBS_NORMAL, TRUE, FALSE, 9), N);
}

TEST(MyButton, ClickDragOffAndDoubleClick) {
    Wizard w;
    ASSERT_TRUE(w.WaitUntil([&] { return Welcome(w); }));
    // The page's button 1143 is subclassed and placed at (100, 100) with size 18 by 18, then the
    // page is switched to so it shows.
    static CMyButton box;  // on the hardware page's spare button, at (100, 100) of the page
    ASSERT_TRUE(w.WaitUntil([&] {
        CDialog *page = g_pMainFrame->PageById(261);
        box.SubclassWindow(::GetDlgItem(page->m_hWnd, 1143));
        box.SetWindowPos(nullptr, 100, 100, 18, 18, SWP_NOZORDER | SWP_SHOWWINDOW);
        ::SendMessageW(w.Frame(), WM_WIZARD_SWITCH_PAGE, 261, 0);
        return box.m_hWnd != nullptr;
    }));
    // The page sits at y 71 in the frame, so (105, 176) is 5 points inside the button's top-left
    // corner.
    int x = 105, y = 71 + 105;
    // Reads the checked flag on the frame's thread; -1 means the read never ran.
    auto checked = [&] {
        int v = -1;
        corvex::win::RunOnWindowThread(w.Frame(), [&] { v = box.m_bChecked; });
        return v;
    };
    auto settle = [&] { w.Settle(); };
    w.Mouse(display::EventType::MouseDown, x, y, display::kLeftButton);
    w.Mouse(display::EventType::MouseUp, x, y);
    settle();
    EXPECT_EQ(checked(), 1);  // a click toggles
    w.Mouse(display::EventType::MouseDown, x, y, display::kLeftButton);
    // The drag ends at x 165, past the button's right edge at 118.
    w.Mouse(display::EventType::MouseMove, x + 60, y, display::kLeftButton);
    w.Mouse(display::EventType::MouseUp, x + 60, y);
    settle();
    EXPECT_EQ(checked(), 1);  // pressed, dragged off, released: unchanged
    w.Mouse(display::EventType::MouseDown, x, y, display::kLeftButton);
    w.Mouse(display::EventType::MouseUp, x, y);
    // Built by hand so the second press carries clicks = 2, as a double click's second press does.
    display::Event second;
    second.type = display::EventType::MouseDown;
    second.window = corvex::win::DisplayWindowOf(w.Frame());
    second.x = x;
    second.y = y;
    second.button = display::MouseButton::Left;
    second.clicks = 2;
    second.modifiers = display::kLeftButton;
    w.display_->Inject(second);
    w.Mouse(display::EventType::MouseUp, x, y);
    settle();
    // The double click's two presses together toggle once, from 1 to 0.
    EXPECT_EQ(checked(), 0);  // a double click toggles once
    // The button is let go of before the wizard ends.
    w.WaitUntil([&] {
        box.UnsubclassWindow();
        return true;
    });
}
