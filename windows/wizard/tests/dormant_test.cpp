// The facilities of the frame and the first pages that nothing in the wizard
// starts: the settings file, the font descriptions, the hardware page's
// status answer and button, the tray menu and its commands, and the
// activation of a first copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>

#include "windows/kesl/nas_kesl.h"
#include "windows/platform/afx_menu.h"
#include "windows/platform/stringapiset.h"
#include "windows/wizard/app.h"
#include "windows/wizard/first_step.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/tests/temp_dir.h"
#include "windows/wizard/tests/wizard_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using corvex::testing::TempDir;
using corvex::testing::WizardRun;

// The start-up directory's file is used whenever it exists, even without the key; the current
// directory's file is used only when that one is missing. Values are cut to 512 characters. In the
// malformed case the reader skips lines it cannot use and the ;-line, and finds the key regardless
// of case, the spaces around it and the quotes around the value.
TEST(SettingsFile, ServerNameFromTheStartupDirectoryElseTheCurrentOne) {
    TempDir tmp;
    fs::path start = tmp.Make("start"), current = tmp.Make("current");
    // The current directory is the second place the reader looks; the start-up one is passed in as
    // an argument.
    fs::current_path(current);
    // 600 characters are written; the overlong case expects the first 512.
    const std::string longName(600, 'n');
    struct {
        const char *name;
        const char *startFile;    // null: no file in the start-up directory
        const char *currentFile;  // null: none in the current directory
        std::string want;
    } cases[] = {
        {"start-up directory first", "[GLOBAL]\nServerName=alpha\n", "[GLOBAL]\nServerName=beta\n", "alpha"},
        {"current directory when missing", nullptr, "[GLOBAL]\nServerName=beta\n", "beta"},
        {"neither", nullptr, nullptr, ""},
        // The file is there but lacks the key: no second look.
        {"no key, no fallback", "[OTHER]\nServerName=x\n", "[GLOBAL]\nServerName=beta\n", ""},
        {"overlong value", nullptr, nullptr, std::string(512, 'n')},
        {"malformed lines", "garbage\n[GLOBAL\n=x\nServerName\n[ Global ]\n;ServerName=no\n  servername = \"gamma\" \n", nullptr,
         "gamma"},
    };
    for (auto &c : cases) {
        // Each case starts with neither file present, then writes only the ones it names.
        fs::remove(start / "IPAutoRun.ini");
        fs::remove(current / "IPAutoRun.ini");
        if (c.startFile) TempDir::Write(start / "IPAutoRun.ini", c.startFile);
        if (c.currentFile) TempDir::Write(current / "IPAutoRun.ini", c.currentFile);
        // An expectation of 512 characters marks the overlong case, whose start-up file holds the
        // 600-character value.
        if (c.want.size() == 512) TempDir::Write(start / "IPAutoRun.ini", "[GLOBAL]\nServerName=" + longName + "\n");
        EXPECT_EQ(std::string(WideToAnsi(ReadAutoRunServerName(TempDir::Wide(start)).GetString(), CP_UTF8)), c.want)
            << c.name;
    }
    // The start-up directory is the folder of the running program, as /proc/self/exe resolves it.
    EXPECT_EQ(std::string(WideToAnsi(GetStartupDirectory().GetString(), CP_UTF8)),
              fs::canonical("/proc/self/exe").parent_path().string());
}

TEST(SettingsFile, FrameReadsItAtStartUp) {
    TempDir tmp;
    fs::path current = tmp.Make("current");
    // Line ends of CR LF must parse as well.
    TempDir::Write(current / "IPAutoRun.ini", "[GLOBAL]\r\nServerName=relay.example\r\n");
    fs::current_path(current);  // the test program's folder holds no such file
    WizardRun w;
    CString name;
    // The frame holds the name once the wizard has started; nothing in the test asks for it.
    w.Sync([&] { name = g_pMainFrame->m_strServerName; });
    EXPECT_EQ(std::wstring(name.GetString()), L"relay.example");
}

// A string table of the test's own for the font descriptions.
HMODULE FontSizes(const std::vector<std::pair<std::uint32_t, std::string>> &strings, std::uintptr_t handle) {
    static std::vector<std::vector<std::uint8_t>> packs;  // kept for the registration
    std::vector<corvex::win::ResourcePackEntry> entries;
    for (auto &[id, text] : strings) entries.push_back({"STRING", id, text});
    packs.push_back(corvex::win::BuildResourcePack(entries));
    // The number given is the handle the pack is registered under; it then serves as the resource
    // module for the edge cases.
    HMODULE module = reinterpret_cast<HMODULE>(handle);
    EXPECT_TRUE(corvex::win::RegisterResourcePack(module, packs.back()));
    return module;
}

// Heights are in pixels at 96 per inch, so 10 points give 13 and 9 give 12. Weight and italics
// belong to the control, not the string: 1003 is bold in both tables.
TEST(FontDescriptions, SizeWeightAndStyleByControl) {
    HINSTANCE saved = g_hResourceModule;
    struct Case {
        UINT control;
        LONG height, weight;
        BYTE italic;
    };
    // The program's own string table: 10 points for the controls with a
    // string of their own, 9 for the others.
    g_hResourceModule = GetModuleHandleW(nullptr);
    const Case shipped[] = {
        {1001, 13, 400, 0}, {1002, 13, 400, 0}, {1023, 13, 400, 0}, {1029, 13, 400, 0}, {1032, 13, 400, 0},
        {1003, 12, 700, 0}, {1022, 12, 700, 0}, {1025, 12, 700, 0}, {1026, 12, 400, 1}, {1188, 12, 400, 0},
    };
    // Sizes at and beyond the edges of 1..100.
    g_hResourceModule = FontSizes({{1005, "0"}, {1001, "1"}, {1002, "100"}, {1023, "101"}, {1029, "-5"},
                                   {1030, "abc"}, {1031, " 72pt"}},
                                  0x464F4E54);
    // Sizes 1 to 100 are taken: 1 gives 1, 100 gives 133, and " 72pt" gives 96 from its number. A
    // size of 0, 101 or -5, text, or a missing string gives height 8.
    const Case edges[] = {
        {1005, 8, 400, 0}, {1003, 8, 700, 0}, {1001, 1, 400, 0}, {1002, 133, 400, 0}, {1023, 8, 400, 0},
        {1029, 8, 400, 0}, {1030, 8, 400, 0}, {1031, 96, 400, 0}, {1032, 8, 400, 0},  // 1032: no entry
    };
    // Each module is paired with its own cases and made the resource module before they run.
    for (auto [module, cases, count] : {std::tuple{GetModuleHandleW(nullptr), shipped, std::size(shipped)},
                                        std::tuple{g_hResourceModule, edges, std::size(edges)}}) {
        g_hResourceModule = module;
        for (std::size_t i = 0; i < count; ++i) {
            const Case &c = cases[i];
            LOGFONTW lf;
            // Filling with 0x5A means each field checked below must have been written, not left
            // over.
            std::memset(&lf, 0x5A, sizeof lf);
            BuildControlLogFont(c.control, &lf);
            EXPECT_EQ(lf.lfHeight, c.height) << c.control;
            EXPECT_EQ(lf.lfWeight, c.weight) << c.control;
            EXPECT_EQ(lf.lfItalic, c.italic) << c.control;
            EXPECT_EQ(lf.lfWidth, 0);
            EXPECT_EQ(lf.lfUnderline, 0);
            EXPECT_EQ(lf.lfStrikeOut, 0);
            EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
            EXPECT_EQ(lf.lfPitchAndFamily, FF_SWISS);
            EXPECT_EQ(lf.lfFaceName[0], L'\0');
        }
    }
    // Put back to what it was before the test.
    g_hResourceModule = saved;
}

// State words map by range: 0–9 to 261, 10–29 to 162, 30–40 to 271 and 50–59 to 263, while 41–49
// and 60 upward give 0. The cases sit on each range's edges.
TEST(HardwarePageStatus, ButtonLeadsByTheStateWord) {
    struct {
        int state;
        UINT page;
    } cases[] = {{0, 261},  {9, 261},  {10, 162}, {29, 162}, {30, 271}, {40, 271}, {41, 0},
                 {49, 0},   {50, 263}, {59, 263}, {60, 0},   {65535, 0}};
    for (auto &c : cases) EXPECT_EQ(CFirstStep::StatusButtonTarget(c.state), c.page) << c.state;

    // On the page: hidden at (308, 282), 90 x 32; the state word is 0, so a
    // click leads to the hardware page.
    WizardRun w;
    HWND button = nullptr;
    // Control 1143 on page 261 is the status button.
    w.Sync([&] { button = ::GetDlgItem(g_pMainFrame->PageById(261)->m_hWnd, 1143); });
    ASSERT_NE(button, nullptr);
    RECT rc{};
    // The screen rectangle, taken as its two corner points, mapped into the page's client
    // coordinates.
    w.Sync([&] { ::GetWindowRect(button, &rc); ::MapWindowPoints(nullptr, ::GetParent(button), reinterpret_cast<LPPOINT>(&rc), 2); });
    EXPECT_EQ(rc.left, 308);
    EXPECT_EQ(rc.top, 282);
    EXPECT_EQ(rc.right - rc.left, 90);
    EXPECT_EQ(rc.bottom - rc.top, 32);
    w.Sync([&] { EXPECT_FALSE(::GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE); });
    // A hidden button takes no mouse click, so its click notification is sent to the page
    // directly.
    w.Sync([&] {
        ::SendMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(1143, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    });
    // State word 0 lies in 0–9, so the page to show is 261.
    EXPECT_TRUE(w.WaitUntil([&] { return g_pMainFrame->CurrentPage() == 261 && ::IsWindowVisible(g_pMainFrame->PageById(261)->m_hWnd); }));
}

// The status answer asks for pictures 320 and 321, which the resources do not
// hold: the program ends with the resource error.
TEST(HardwarePageStatus, StatusAnswerEndsTheProgramWithTheResourceError) {
    // The child process must end with code 1 and the error text on standard error. If the status
    // answer returned, "still running" and exit code 0 would fail the check. The detached thread
    // presses Enter every 50 ms to close the box the answer raises.
    EXPECT_EXIT(
        {
            WizardRun w;
            HWND page = nullptr;
            w.Sync([&] { page = g_pMainFrame->PageById(261)->m_hWnd; });
            std::thread([&w] {
                for (;;) {  // the user presses Enter on the box
                    std::this_thread::sleep_for(50ms);
                    w.Key(corvex::display::key::kReturn);
                }
            }).detach();
            ::SendMessageW(page, WM_KESL_STATUS_RESULT, 2, 0);
            std::fprintf(stderr, "still running\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Image Resource Error:320");
}

// ---- the tray menu ------------------------------------------------------------

HWND MenuPopup() {
    // The open menu is the visible top-level window of the standard pop-up menu class.
    for (HWND h : corvex::win::TopLevelWindows()) {
        wchar_t cls[16] = {};
        ::GetClassNameW(h, cls, 16);
        if (std::wstring(cls) == L"#32768" && ::IsWindowVisible(h)) return h;
    }
    return nullptr;
}

TEST(TrayMenu, OwnerDrawnPopupOfMenu234) {
    WizardRun w;
    CMenu *popup = nullptr;
    w.Sync([&] { popup = g_pMainFrame->m_trayMenu.GetSubMenu(0); });
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(CMenu::FromHandlePermanent(popup->m_hMenu), nullptr);  // the kit's own object draws it
    // Display, About and Exit, each drawn by its owner.
    ASSERT_EQ(popup->GetMenuItemCount(), 3u);
    const UINT ids[] = {ID_TRAY_DISPLAY, ID_TRAY_ABOUT, ID_TRAY_EXIT};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(popup->GetMenuItemID(i), ids[i]);
        EXPECT_TRUE(popup->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_OWNERDRAW);
    }

    std::atomic<int> chosen{-1};
    // Posted, not run with Sync, because TrackPopupMenu holds the UI thread in its own loop until
    // an item is chosen. With TPM_RETURNCMD the chosen id is its return value instead of a
    // WM_COMMAND.
    w.Post([&] { chosen = popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 200, 150, g_pMainFrame); });
    HWND menu = nullptr;
    ASSERT_TRUE(w.WaitUntil([&] { return (menu = MenuPopup()) != nullptr; }));
    RECT rc{};
    ::GetWindowRect(menu, &rc);
    // Three equal rows lie between a 2-pixel edge at top and bottom, as the row centres at 2 +
    // item / 2 below assume.
    const int width = rc.right - rc.left, item = (rc.bottom - rc.top - 4) / 3;
    EXPECT_GE(item, 24);
    // A new snapshot is taken for each read, so waiting sees repaints.
    auto pixel = [&](int x, int y) { return w.Snapshot(menu).ColorAt(x, y); };
    auto waitFor = [&](int x, int y, corvex::gfx::Color want) {
        for (auto end = std::chrono::steady_clock::now() + 30s;;) {
            corvex::gfx::Color c = pixel(x, y);
            if (c.r == want.r && c.g == want.g && c.b == want.b) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(20ms);
        }
    };
    // The icon column and the face; then the highlight under the mouse.
    EXPECT_TRUE(waitFor(6, 2 + item / 2, {240, 242, 245, 255}));
    EXPECT_TRUE(waitFor(width - 8, 2 + item + item / 2, {255, 255, 255, 255}));
    // Moving the mouse over the second row turns its face from white to the highlight colour.
    w.Mouse(menu, corvex::display::EventType::MouseMove, width - 8, 2 + item + item / 2, 0);
    EXPECT_TRUE(waitFor(width - 8, 2 + item + item / 2, {214, 230, 250, 255}));
    WizardRun::SaveShot(w.Snapshot(menu), "tray-menu.png");
    w.Click(menu, 40, 2 + 2 * item + item / 2);  // "EXit"
    ASSERT_TRUE(w.WaitUntil([&] { return chosen.load() != -1; }));
    EXPECT_EQ(chosen.load(), static_cast<int>(ID_TRAY_EXIT));
    // The returned id was not sent to the frame, so the wizard keeps running.
    EXPECT_FALSE(w.Done());  // the command was returned, not sent
}

TEST(TrayMenu, CommandsAndNotificationThroughTheFrame) {
    WizardRun w;
    w.Sync([&] { EXPECT_FALSE(ActivateFirstCopy()); });  // no window of the wizard carries the property

    static CWnd other;
    w.Sync([&] { other.CreateEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr); });
    RECT centred{};
    // Each case starts from a hidden frame at (5, 7), with another window active.
    auto hideAway = [&] {
        w.Sync([&] {
            ::SetWindowPos(w.Frame(), nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ::ShowWindow(w.Frame(), SW_HIDE);
            ::SetActiveWindow(other.m_hWnd);
        });
    };
    auto state = [&](RECT &rc, bool &visible, bool &active) {
        w.Sync([&] {
            ::GetWindowRect(w.Frame(), &rc);
            visible = ::IsWindowVisible(w.Frame());
            active = ::GetActiveWindow() == w.Frame();
        });
    };
    w.Sync([&] {
        // Where a shown frame must land: its 728 by 506 box centred in the full-screen client
        // area.
        int left = (::GetSystemMetrics(SM_CXFULLSCREEN) - 728) / 2, top = (::GetSystemMetrics(SM_CYFULLSCREEN) - 506) / 2;
        centred = RECT{left, top, left + 728, top + 506};
    });
    // About, a right-button release and a left-button press leave the frame hidden and in place. A
    // left-button release and Display show it, activate it and centre it.
    struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool shows;
    } cases[] = {
        {WM_COMMAND, ID_TRAY_ABOUT, 0, false},
        {WM_TRAY_NOTIFY, 0, WM_RBUTTONUP, false},
        {WM_TRAY_NOTIFY, 0, WM_LBUTTONDOWN, false},
        {WM_TRAY_NOTIFY, 0, WM_LBUTTONUP, true},
        {WM_COMMAND, ID_TRAY_DISPLAY, 0, true},
    };
    for (auto &c : cases) {
        hideAway();
        w.Sync([&] { ::SendMessageW(w.Frame(), c.message, c.wParam, c.lParam); });
        RECT rc{};
        bool visible = false, active = false;
        state(rc, visible, active);
        EXPECT_EQ(visible, c.shows) << c.message << "/" << c.lParam;
        EXPECT_EQ(active, c.shows) << c.message << "/" << c.lParam;
        if (c.shows) {
            EXPECT_EQ(rc.left, centred.left);
            EXPECT_EQ(rc.top, centred.top);
        } else {
            EXPECT_EQ(rc.left, 5);
            EXPECT_EQ(rc.top, 7);
        }
    }
    w.Sync([&] { other.DestroyWindow(); });

    // "EXit" ends the message loop, and with it the program.
    ::PostMessageW(w.Frame(), WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_TRUE(w.WaitForEnd(30s));
    EXPECT_EQ(w.ExitCode(), 0);
}

// ---- the first copy -----------------------------------------------------------

TEST(FirstCopy, ActivatesTheWindowCarryingTheNameAndItsLastPopup) {
    // The windows below are made without WizardRun, on the headless display.
    setenv("CORVEX_DISPLAY", "headless", 1);
    CWnd main, popup, other;
    ASSERT_TRUE(main.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(popup.CreateEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, main.m_hWnd, nullptr));
    ASSERT_TRUE(other.CreateEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr));
    // No window carries the property yet.
    EXPECT_FALSE(ActivateFirstCopy());
    ::SetPropW(main.m_hWnd, L"velmora-ipcamera", main.m_hWnd);
    ::ShowWindow(main.m_hWnd, SW_MINIMIZE);
    ::SetActiveWindow(popup.m_hWnd);
    ::SetActiveWindow(other.m_hWnd);
    // Found by its property, the minimized window is restored and shown.
    EXPECT_TRUE(ActivateFirstCopy());
    EXPECT_FALSE(::IsIconic(main.m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(main.m_hWnd));
    EXPECT_EQ(::GetActiveWindow(), popup.m_hWnd);  // the last active pop-up ends in front

    ::RemovePropW(main.m_hWnd, L"VELMORA-IPCAMERA");
    ::SetActiveWindow(other.m_hWnd);
    // The property was removed under an upper-case spelling. Property names are atoms, which
    // Windows matches without regard to case, so none is found and the active window stays.
    EXPECT_FALSE(ActivateFirstCopy());
    EXPECT_EQ(::GetActiveWindow(), other.m_hWnd);
}

} // namespace
