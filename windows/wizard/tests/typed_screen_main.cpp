// Keys typed through the X server (XTEST), as a person's keyboard sends them,
// into the wizard in real windows: SDL2 on an X server of the test's own
// without a window manager (xvfb-run inside the rig's private network),
// against the simulated camera. The pages are reached through the display
// seam; every character checked is typed through the X server, in the X
// keyboard layout in force, and reaches the wizard only through the X input
// focus: what the fields hold, what the camera gets, and where the X focus
// stays when a tooltip or a message box comes and goes, and where the
// keyboard focus goes back to after a box. The Managed cases run the same
// under openbox, a window manager that places, decorates and focuses the
// windows. One wizard run per process: ctest runs each case in its own (see
// CMakeLists.txt).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/display.h"
#include "platform/display/tests/window_manager.h"
#include "platform/display/tests/xtest_keyboard.h"
#include "tests/camera/simcam_fixture.h"
#include "windows/platform/stringapiset.h"
#include "windows/wizard/connect_dlg.h"
#include "windows/wizard/finish_dlg.h"
#include "windows/wizard/first_step.h"
#include "windows/wizard/tests/finish_sandbox.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using namespace std::chrono_literals;

namespace {

auto In(const char *kind) {
    return [kind](const LogEntry &e) { return e.dir == "in" && e.kind == kind; };
}

std::wstring TextHere(const CWnd &field) {
    CString text;
    field.GetWindowText(text);
    return text.str();
}

bool BoxHere() { return g_pActiveMsgBox && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd); }

bool IsSearch(const LogEntry &e) { return e.dir == "in" && e.kind == "search"; }

class WizardTyped : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (xvfb-run)";
        ASSERT_TRUE(kb_.Ok()) << "no X server with XTEST";
        ASSERT_TRUE(kb_.SetLayout("us"));
        if (Managed()) {
            wm_ = std::make_unique<xtest::WindowManager>();
            ASSERT_TRUE(wm_->Ok()) << "openbox does not run: " << wm_->Log();
        }
        auto sdl = display::Display::Make("sdl");
        ASSERT_EQ(sdl->Name(), "sdl");
        w_ = std::make_unique<corvex::testing::WizardRun>(std::make_unique<walk::DrivenDisplay>(std::move(sdl)));
        ASSERT_TRUE(w_->Await([] { return g_pMainFrame && ::IsWindowVisible(g_pMainFrame->m_hWnd); }));
        w_->Settle();
        if (Managed()) {
            // The manager reparents the frame into its decoration and focuses it.
            w_->WaitUntil([&] { return (frameX_ = wm_->ClientNamed("MERIVANE.VELMORA")) != 0; }, 30s);
            ASSERT_NE(frameX_, 0u) << "the window manager does not manage the frame";
            EXPECT_TRUE(w_->Await([&] { return kb_.FocusWindow() == frameX_; }, 30s));
            // Where the manager put the frame, also in the layer, before a
            // click through the display is placed.
            ASSERT_TRUE(w_->AwaitPlaced(w_->Frame(), [&](int &x, int &y) { return wm_->ContentOrigin(frameX_, x, y); }))
                << "the layer does not know where the manager put the wizard";
            return;
        }
        frameX_ = XWindowOf(w_->Frame());
        ASSERT_NE(frameX_, 0u) << "the frame's X window is not on the screen";
        // Without a window manager the program's first window takes the focus.
        ASSERT_EQ(kb_.FocusWindow(), frameX_);
    }
    virtual bool Managed() const { return false; }
    void TearDown() override { w_.reset(); }

    // The X window of a top-level window, once the X server shows it; 0 when it does not.
    unsigned long XWindowOf(HWND top) {
        unsigned long x = 0;
        w_->WaitUntil(
            [&] {
                RECT r{};
                ::GetWindowRect(top, &r);
                x = kb_.TopLevelAt(r.left, r.top, r.right - r.left, r.bottom - r.top);
                return x != 0;
            },
            30s);
        return x;
    }
    std::wstring TextOf(const CWnd &field) {
        std::wstring text;
        w_->Sync([&] { text = TextHere(field); });
        return text;
    }
    void Clear(CWnd &field) {
        w_->Sync([&] { field.SetWindowText(L""); });
    }
    // Types through the X server and waits for the field to show `shown`.
    void TypeAndExpect(const CWnd &field, const std::string &typed, const std::wstring &shown) {
        std::string error;
        ASSERT_TRUE(kb_.Type(typed, &error)) << error;
        w_->WaitUntil([&] { return TextHere(field) == shown; }, 30s);
        EXPECT_EQ(TextOf(field), shown) << "typed: " << typed;
    }
    // A click through the display seam at the middle of a control.
    void Click(const CWnd &wnd) {
        HWND h = nullptr;
        w_->Sync([&] { h = wnd.m_hWnd; });
        w_->Click(h);
    }
    // A click through the X server at a point of a window's client area.
    void ClickX(const CWnd &wnd, int x, int y) {
        POINT p{x, y};
        w_->Sync([&] { ::ClientToScreen(wnd.m_hWnd, &p); });
        kb_.Click(p.x, p.y);
    }
    ::testing::AssertionResult FocusIs(const CWnd &wnd) {
        return w_->Await([&] { return ::GetFocus() == wnd.m_hWnd; }, 30s);
    }
    // From the welcome page through the hardware page's search to the camera
    // list, the first camera ticked; the camera refuses the default password,
    // so its password field shows with the focus.
    void ToCameraPassword() {
        Click(g_pMainFrame->m_pageWelcome.m_btnStart);
        ASSERT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 261; }));
        SearchToCameraPassword();
    }
    void SearchToCameraPassword() {
        Click(g_pMainFrame->m_pageHardware.m_btnNext);
        CNetwork &list = g_pMainFrame->m_pageCameraList;
        ASSERT_TRUE(w_->Await(
            [&] {
                return g_pMainFrame->CurrentPage() == 162 && list.GetRowCount() > 0 && !g_bFrameDimmed &&
                       !g_hKeslWorker.load();
            },
            60s));
        HWND box = nullptr;
        w_->Sync([&] { box = list.Row(0).m_chkSelect.m_hWnd; });
        w_->Click(box, {12, 12});  // the box's picture
        ASSERT_TRUE(w_->Await(
            [&] {
                return list.IsPasswordArea() && !g_bFrameDimmed && ::IsWindowVisible(list.m_editPassword.m_hWnd) &&
                       ::GetFocus() == list.m_editPassword.m_hWnd;
            },
            40s));
    }

    // The control of the page with the keyboard focus, once one has it
    // (null when the focus stays elsewhere).
    HWND ControlWithFocus(const CWnd &page) {
        HWND focus = nullptr;
        w_->WaitUntil(
            [&] {
                focus = ::GetFocus();
                return focus && ::IsChild(page.m_hWnd, focus) && ::IsWindowVisible(focus);
            },
            30s);
        return focus && ::IsChild(page.m_hWnd, focus) ? focus : nullptr;
    }
    // The connection page, its Wireless button clicked (through the display
    // seam): the camera scans and the page lists its two networks.
    void ToScannedWifiList() {
        CConnectDlg &page = g_pMainFrame->m_pageConnect;
        w_->Sync([&] {
            g_strCameraIp = L"198.18.0.10";
            g_bCameraBound = 0;
            g_bShowUnplugPage = 0;
        });
        w_->SwitchTo(271);
        ASSERT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 271; }));
        w_->Settle();
        Click(page.m_btnWireless);  // the camera scans
        ASSERT_TRUE(w_->Await(
            [&] { return page.m_listWifi.GetCount() == 2 && !g_bFrameDimmed && !g_hKeslWorker.load(); }, 40s));
    }
    // The connection page in wireless mode with the camera's two networks
    // listed, the first (secured) one picked and its password field clicked:
    // the field has the keyboard. `clicked`: the list's point the pick took.
    void ToFirstNetworksPassword(POINT &clicked) {
        ASSERT_NO_FATAL_FAILURE(ToScannedWifiList());
        CConnectDlg &page = g_pMainFrame->m_pageConnect;
        RECT item{};
        w_->Sync([&] { page.m_listWifi.GetItemRect(0, &item); });
        clicked = {item.left + 30, (item.top + item.bottom) / 2};
        ClickX(page.m_listWifi, clicked.x, clicked.y);
        ASSERT_TRUE(w_->Await([&] { return ::IsWindowVisible(page.m_editPassword.m_hWnd) != 0; }));
        ClickX(page.m_editPassword, 20, 7);
        ASSERT_TRUE(FocusIs(page.m_editPassword));
    }

    // The X server's pointer rests on the Wi-Fi list at `at` (the list's
    // client point; made the screen point here) until the tooltip shows
    // `name`: the tooltip's window, null when it does not show.
    HWND RestOnWifiList(POINT &at, const wchar_t *name) {
        CConnectDlg &page = g_pMainFrame->m_pageConnect;
        w_->Sync([&] { ::ClientToScreen(page.m_listWifi.m_hWnd, &at); });
        kb_.MoveMouse(at.x - 1, at.y);
        kb_.MoveMouse(at.x, at.y);
        HWND tip = nullptr;
        const bool shown = w_->WaitUntil(
            [&] {
                tip = page.m_pToolTip ? page.m_pToolTip->m_hWnd : nullptr;
                if (!tip || !::IsWindowVisible(tip)) return false;
                CString text;
                page.m_pToolTip->GetText(text, &page.m_listWifi);
                return text == CString(name);
            },
            30s);
        return shown ? tip : nullptr;
    }
    // The message box, once it shows and has settled; its picture.
    UINT WaitForBox(std::chrono::seconds limit = 60s) {
        UINT picture = 0;
        w_->WaitUntil(
            [&] {
                picture = BoxHere() ? g_pActiveMsgBox->GetPictureId() : 0;
                return picture != 0;
            },
            limit);
        w_->Settle();
        return picture;
    }
    // Hardware page, nobody answers: Enter typed through the X server starts
    // the search, and does again after "No camera found" is closed by
    // Escape, then by Return, and after a Tab; the page's control keeps the
    // keyboard each time.
    void EnterSearchesAgainAfterTheNoCameraBox() {
        SimCamera cam("camera mute\naddress 198.18.0.10\nreply search silence\n");
        Click(g_pMainFrame->m_pageWelcome.m_btnStart);
        ASSERT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 261; }));
        w_->Settle();
        CFirstStep &page = g_pMainFrame->m_pageHardware;
        struct Round {
            const char *how;
            bool tabFirst;
            unsigned long close;
        };
        const Round rounds[] = {{"Enter, closed by Escape", false, XK_Escape},
                                {"Enter, closed by Return", false, XK_Return},
                                {"Tab then Enter", true, XK_Escape}};
        std::size_t searches = 0;
        for (const Round &r : rounds) {
            SCOPED_TRACE(r.how);
            const HWND before = ControlWithFocus(page);
            EXPECT_NE(before, nullptr) << "no control of the page has the keyboard";
            if (r.tabFirst) {
                ASSERT_TRUE(kb_.Key(XK_Tab));
                HWND after = nullptr;
                EXPECT_TRUE(w_->Await([&] { return (after = ControlWithFocus(page)) && after != before; }, 30s))
                    << "Tab did not move the focus (" << Where() << ")";
            }
            ASSERT_TRUE(kb_.Key(XK_Return));
            searches += 10;  // one search: ten broadcasts
            EXPECT_EQ(cam.WaitForLogCount(IsSearch, searches).size(), searches)
                << "Enter started no search (" << Where() << ")";
            EXPECT_EQ(WaitForBox(), 349u);  // no camera found
            ASSERT_TRUE(kb_.Key(r.close));
            ASSERT_TRUE(w_->Await([] { return !BoxHere() && !g_bFrameDimmed && !g_hKeslWorker.load(); }, 30s))
                << "the box did not close";
            w_->Settle();
            EXPECT_EQ(g_pMainFrame->CurrentPage(), 261u);
        }
        std::size_t total = 0;
        for (const LogEntry &e : cam.Fence()) total += IsSearch(e) ? 1 : 0;
        EXPECT_EQ(total, searches);
    }

    // Where the keys go, for a failure's message: the X input focus, the
    // manager's active client, and the layer's active and focused windows.
    std::string Where() {
        HWND active = nullptr, focus = nullptr;
        w_->Sync([&] {
            active = ::GetActiveWindow();
            focus = ::GetFocus();
        });
        char text[200];
        std::snprintf(text, sizeof text, "X focus 0x%lx, the frame 0x%lx, active client 0x%lx; the layer's active %p, focus %p",
                      kb_.FocusWindow(), frameX_, wm_ ? wm_->Active() : 0ul, static_cast<void *>(active),
                      static_cast<void *>(focus));
        return text;
    }

    xtest::Keyboard kb_;
    std::unique_ptr<xtest::WindowManager> wm_;
    std::unique_ptr<corvex::testing::WizardRun> w_;
    unsigned long frameX_ = 0;
};

class WizardTypedManaged : public WizardTyped {
protected:
    bool Managed() const override { return true; }
};

} // namespace

// Camera list page, password field: every printable character of a US
// keyboard but the blank (the page drops a typed Space), the keypad with Num
// Lock on, a German keyboard's punctuation, umlauts, sharp s and AltGr
// characters; then a password typed on the German keyboard logs in.
TEST_F(WizardTyped, CameraPasswordTakesWhatUsAndGermanKeyboardsType) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\npassword Güäß-.x@\n");
    ASSERT_NO_FATAL_FAILURE(ToCameraPassword());
    CEdit &field = g_pMainFrame->m_pageCameraList.m_editPassword;

    struct Case {
        const char *layout;
        std::string typed;
        std::wstring shown;
    };
    const Case cases[] = {
        {"us", " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNO", L"!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNO"},
        {"us", "PQRSTUVWXYZ[\\]^_`abcdefghij klmnopqrstuvwxyz{|}~", L"PQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
        {"de", "-.,#+<>;:_'*!\"§$%&/()=?", L"-.,#+<>;:_'*!\"§$%&/()=?"},
        {"de", "üäöÜÄÖßyz{[]}\\~|€µ²³", L"üäöÜÄÖßyz{[]}\\~|€µ²³"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(kb_.SetLayout(c.layout));
        Clear(field);
        TypeAndExpect(field, c.typed, c.shown);
    }

    // AltGr+Q on the German keyboard, and the keypad with Num Lock on.
    Clear(field);
    ASSERT_TRUE(kb_.Key(XK_q, false, true));
    ASSERT_TRUE(kb_.Key(XK_q, true, false));
    ASSERT_TRUE(kb_.SetNumLock(true));
    for (unsigned long ks : {XK_KP_0, XK_KP_1, XK_KP_2, XK_KP_3, XK_KP_4, XK_KP_5, XK_KP_6, XK_KP_7, XK_KP_8, XK_KP_9,
                             XK_KP_Add, XK_KP_Subtract, XK_KP_Multiply, XK_KP_Divide})
        ASSERT_TRUE(kb_.Key(ks));
    const std::wstring keys = L"@Q0123456789+-*/";
    w_->WaitUntil([&] { return TextHere(field) == keys; }, 30s);
    EXPECT_EQ(TextOf(field), keys);
    ASSERT_TRUE(kb_.SetNumLock(false));

    // A password with punctuation, umlauts and an AltGr character, and Enter.
    Clear(field);
    TypeAndExpect(field, "Güäß-.x@", L"Güäß-.x@");
    ASSERT_TRUE(kb_.Key(XK_Return));
    auto logins = cam.WaitForLogCount(In("login"), 2);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].Text(), "kelpo\rGüäß-.x@");
    EXPECT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 271; }, 40s));
}

// Completion page, the rename field: its typing rule keeps letters, digits,
// . - _ ' @ and single blanks and refuses the rest; Enter renames the camera.
TEST_F(WizardTyped, RenameFieldKeepsTheNameCharactersTyped) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\n");
    corvex::testing::FinishSandbox sandbox;
    CFinish &page = g_pMainFrame->m_pageFinish;
    w_->Sync([&] {
        g_strCameraIp = L"198.18.0.10";
        g_strCameraName = L"Hall";
        g_strCameraPassword = L"kelpo";
        g_strCloudAccount = L"ann@example.com";
        g_pMainFrame->SendMessage(WM_WIZARD_SWITCH_PAGE, 281, 1);
    });
    w_->Settle();
    Click(page.m_btnEditName);
    ASSERT_TRUE(w_->Await([&] { return ::IsWindowVisible(page.m_editName.m_hWnd) != 0; }));
    ASSERT_TRUE(FocusIs(page.m_editName));
    // The whole old name is selected: the first letter replaces it.
    TypeAndExpect(page.m_editName, "Porch!  2#-x.y_z'a@b(c)", L"Porch 2-x.y_z'a@bc");
    ASSERT_TRUE(kb_.Key(XK_Return));
    auto rename = cam.WaitForLog(In("rename"));
    ASSERT_TRUE(rename.has_value());
    EXPECT_EQ(rename->Text(), "dev_name Porch 2-x.y_z'a@bc");
}

// Connection page: the tooltip of the Wi-Fi list (the mouse resting on an
// entry, through the X server) never keeps the X focus, and keys typed after
// it reach the Wi-Fi password field.
TEST_F(WizardTyped, TooltipOverTheWifiListLeavesTheKeysToThePasswordField) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\n"
                  "wifi_list Corvex-Upstairs-Long-Name\\nWPA2-PSK\\rCafe\\nNone\n");
    CConnectDlg &page = g_pMainFrame->m_pageConnect;
    // The secured network picked, its password field has the focus.
    POINT picked{};
    ASSERT_NO_FATAL_FAILURE(ToFirstNetworksPassword(picked));
    TypeAndExpect(page.m_editPassword, "ab", L"ab");

    // The list open again; the mouse rests on the long name until its tooltip shows.
    Click(page.m_btnDropDown);
    ASSERT_TRUE(w_->Await([&] { return ::IsWindowVisible(page.m_listWifi.m_hWnd) != 0; }));
    HWND before = nullptr;
    w_->Sync([&] { before = ::GetFocus(); });
    POINT at = picked;
    HWND tip = RestOnWifiList(at, L"Corvex-Upstairs-Long-Name");
    ASSERT_NE(tip, nullptr) << "no tooltip";
    const unsigned long tipX = XWindowOf(tip);
    ASSERT_NE(tipX, 0u) << "the tooltip is not on the screen";
    // Without a window manager the X server gives a window that shows the
    // focus; the display hands it back. While the tooltip shows, the frame
    // has the X focus and the control that had the keyboard focus keeps it.
    unsigned long focusX = 0;
    HWND focus = nullptr;
    w_->WaitUntil(
        [&] {
            focusX = kb_.FocusWindow();
            focus = ::GetFocus();
            return focusX == frameX_ && focus == before;
        },
        30s);
    EXPECT_NE(focusX, tipX) << "the tooltip keeps the X focus";
    EXPECT_EQ(focusX, frameX_);
    EXPECT_NE(focus, tip) << "the tooltip has the keyboard focus";
    EXPECT_EQ(focus, before);
    bool shown = false;
    w_->Sync([&] { shown = ::IsWindowVisible(tip) != 0; });
    EXPECT_TRUE(shown) << "the tooltip went before the focus came back";

    // The same network picked again (its password kept): the tooltip goes.
    ClickX(page.m_listWifi, picked.x, picked.y);
    ASSERT_TRUE(w_->Await([&] {
        return !::IsWindowVisible(page.m_listWifi.m_hWnd) && ::IsWindowVisible(page.m_editPassword.m_hWnd) &&
               !::IsWindowVisible(tip);
    }));
    EXPECT_TRUE(w_->Await([&] { return kb_.FocusWindow() == frameX_; }, 30s));
    ClickX(page.m_editPassword, 20, 7);
    ASSERT_TRUE(FocusIs(page.m_editPassword));
    ASSERT_TRUE(kb_.Key(XK_End));  // after the password kept
    TypeAndExpect(page.m_editPassword, "c-d.e", L"abc-d.e");
}

// Hardware page: the search finds no camera and says so in a message box;
// Escape typed through the X server closes it, and the keys typed after it
// reach the wizard again (the camera list's password field after a search
// that finds the camera).
TEST_F(WizardTyped, MessageBoxClosedByEscapeGivesTheKeysBack) {
    Click(g_pMainFrame->m_pageWelcome.m_btnStart);
    ASSERT_TRUE(w_->Await([] { return g_pMainFrame->CurrentPage() == 261; }));
    Click(g_pMainFrame->m_pageHardware.m_btnNext);  // nobody answers the search
    UINT picture = 0;
    ASSERT_TRUE(w_->Await(
        [&] {
            picture = BoxHere() ? g_pActiveMsgBox->GetPictureId() : 0;
            return picture != 0;
        },
        60s));
    EXPECT_EQ(picture, 349u);  // no camera found
    HWND box = nullptr;
    w_->Sync([&] { box = g_pActiveMsgBox->m_hWnd; });
    const unsigned long boxX = XWindowOf(box);
    ASSERT_NE(boxX, 0u);
    w_->Settle();
    ASSERT_EQ(kb_.FocusWindow(), boxX) << "the message box has no X focus for its Escape";
    ASSERT_TRUE(kb_.Key(XK_Escape));
    ASSERT_TRUE(w_->Await([] { return !BoxHere() && !g_bFrameDimmed; }, 30s)) << "Escape did not close the box";
    w_->Settle();
    EXPECT_EQ(kb_.FocusWindow(), frameX_) << "the X focus did not come back to the frame";

    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\npassword s3-cr.t\n");
    ASSERT_NO_FATAL_FAILURE(SearchToCameraPassword());
    CEdit &field = g_pMainFrame->m_pageCameraList.m_editPassword;
    TypeAndExpect(field, "s3-cr.t", L"s3-cr.t");
    ASSERT_TRUE(kb_.Key(XK_Return));
    auto logins = cam.WaitForLogCount(In("login"), 2);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[1].Text(), "kelpo\rs3-cr.t");
}

// Connection page: a network's tooltip shows by the pointer resting on the
// list, where the X server has the pointer (moved through XTEST), both on the
// list that the scan opens and on the list opened again by its button; the
// clicks that open them come through the display seam, elsewhere, so the
// scripted pointer is not where the real one rests.
TEST_F(WizardTyped, TooltipOfTheWifiListShowsByThePointer) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\n"
                  "wifi_list Corvex-Upstairs-Long-Name\\nWPA2-PSK\\rCafe-On-The-Corner-Long\\nNone\n");
    CConnectDlg &page = g_pMainFrame->m_pageConnect;
    ASSERT_NO_FATAL_FAILURE(ToScannedWifiList());
    ASSERT_TRUE(w_->Await([&] { return ::IsWindowVisible(page.m_listWifi.m_hWnd) != 0; }));  // the scan opened it
    w_->Settle();
    // The pointer rests on an entry until its tooltip shows: the tip's
    // corner is by the pointer (the X server's window where the layer put it).
    auto expectTipByThePointer = [&](int index, const wchar_t *name) {
        SCOPED_TRACE(index);
        RECT item{};
        w_->Sync([&] { page.m_listWifi.GetItemRect(index, &item); });
        POINT at{item.left + 40, (item.top + item.bottom) / 2};
        HWND tip = RestOnWifiList(at, name);
        ASSERT_NE(tip, nullptr) << "no tooltip";
        RECT r{};
        w_->Sync([&] { ::GetWindowRect(tip, &r); });
        EXPECT_NE(kb_.TopLevelAt(r.left, r.top, r.right - r.left, r.bottom - r.top), 0u)
            << "the tooltip is not where the layer put it";
        EXPECT_LE(std::abs(r.left - at.x), 4) << "pointer at " << at.x << "," << at.y << ", tip at " << r.left << "," << r.top;
        EXPECT_TRUE(r.top > at.y && r.top - at.y <= 32)
            << "pointer at " << at.x << "," << at.y << ", tip at " << r.left << "," << r.top;
    };
    expectTipByThePointer(0, L"Corvex-Upstairs-Long-Name");

    // The list closed by a pick, and opened again by its button.
    ClickX(page.m_listWifi, 40, 10);
    ASSERT_TRUE(w_->Await([&] { return !::IsWindowVisible(page.m_listWifi.m_hWnd); }));
    Click(page.m_btnDropDown);
    ASSERT_TRUE(w_->Await([&] { return ::IsWindowVisible(page.m_listWifi.m_hWnd) != 0; }));
    w_->Settle();
    expectTipByThePointer(1, L"Cafe-On-The-Corner-Long");
}

// Hardware page without a window manager: Enter starts the search again
// after each "No camera found".
TEST_F(WizardTyped, EnterSearchesAgainAfterTheNoCameraBox) { EnterSearchesAgainAfterTheNoCameraBox(); }

// The same under openbox: the manager places and focuses the box and gives
// the X focus back to the frame; the layer gives the keyboard to the page's
// control.
TEST_F(WizardTypedManaged, EnterSearchesAgainAfterTheNoCameraBox) { EnterSearchesAgainAfterTheNoCameraBox(); }

// Connection page: a Wi-Fi password typed, Next by Return; the camera
// refuses and "Wireless connection failed" is closed by Escape, then by
// Return: each time the password field has the keyboard again (its caret
// shows), Backspace and letters edit it and Return sends it; Tab moves on
// to the next control of the page.
TEST_F(WizardTyped, WifiPasswordTakesTheKeysAfterTheFailedConnectionBox) {
    SimCamera cam("camera a\naddress 198.18.0.10\nname Hall\nwifi_list Home\\nWPA2-PSK\\rCafe\\nNone\n"
                  "reply wifi_set info=3\nreply wifi_set info=3\n");
    CConnectDlg &page = g_pMainFrame->m_pageConnect;
    POINT picked{};
    ASSERT_NO_FATAL_FAILURE(ToFirstNetworksPassword(picked));  // Home, secured
    TypeAndExpect(page.m_editPassword, "wrong", L"wrong");

    auto isSet = [](const LogEntry &e) { return e.dir == "in" && e.kind == "wifi_set"; };
    struct Round {
        const char *how;
        unsigned long close;
        std::string typed;
        std::wstring shown;
    };
    // Two Backspaces, then the letters typed.
    const Round rounds[] = {{"closed by Escape", XK_Escape, "ng9", L"wrong9"}, {"closed by Return", XK_Return, "x", L"wronx"}};
    std::size_t sets = 0;
    for (const Round &r : rounds) {
        SCOPED_TRACE(r.how);
        ASSERT_TRUE(kb_.Key(XK_Return));  // Next
        auto set = cam.WaitForLogCount(isSet, ++sets);
        ASSERT_EQ(set.size(), sets) << "Return sent nothing";
        EXPECT_EQ(WaitForBox(), 389u);  // wireless connection failed
        ASSERT_TRUE(kb_.Key(r.close));
        ASSERT_TRUE(w_->Await([] { return !BoxHere() && !g_bFrameDimmed && !g_hKeslWorker.load(); }, 30s))
            << "the box did not close";
        EXPECT_TRUE(FocusIs(page.m_editPassword)) << "the password field has not the keyboard again";
        ASSERT_TRUE(kb_.Key(XK_BackSpace));
        ASSERT_TRUE(kb_.Key(XK_BackSpace));
        TypeAndExpect(page.m_editPassword, r.typed, r.shown);
    }
    ASSERT_TRUE(kb_.Key(XK_Return));
    auto set = cam.WaitForLogCount(isSet, ++sets);
    ASSERT_EQ(set.size(), sets);
    EXPECT_NE(set.back().Text().find("Home\rwronx"), std::string::npos) << set.back().Text();
    EXPECT_EQ(WaitForBox(), 389u);
    ASSERT_TRUE(kb_.Key(XK_Escape));
    ASSERT_TRUE(w_->Await([] { return !BoxHere() && !g_bFrameDimmed; }, 30s));
    ASSERT_TRUE(FocusIs(page.m_editPassword));
    ASSERT_TRUE(kb_.Key(XK_Tab));
    HWND next = nullptr;
    EXPECT_TRUE(w_->Await(
        [&] {
            next = ::GetFocus();
            return next != page.m_editPassword.m_hWnd && ::IsChild(page.m_hWnd, next) && ::IsWindowVisible(next);
        },
        30s))
        << "Tab did not move the focus to another control of the page";
}
